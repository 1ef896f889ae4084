#pragma once
// The page canvas of the workshop drawings. Geometry is in points with the
// origin at the page's lower-left corner and y growing upward; `mm` is
// 72/25.4 points and the page is A4 portrait, taken as the constants below
// (a device may round its own size; backends flip by the device's height).
//
// The base class keeps the graphics state (colours, line width, dash in
// points, font, translate and rotate) with save and restore; each drawing
// operation hands its user-space geometry and the state in force to a
// backend, which paints it (PainterCanvas) or logs it (RecordingCanvas).
// Failures (an unknown font, a restore without a save, a coordinate that is
// not finite, a painter that cannot draw) throw CanvasError; the drawing
// function turns them into an error value. Geometry reaching past
// kCoordinateLimit on the page is cut there before a backend sees it (a
// rectangle or circle cut so becomes a path). One thread at a time.
#include <QColor>
#include <QPointF>
#include <QString>
#include <QTransform>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace drawing {

inline constexpr double mm = 72.0 / 25.4;
inline constexpr double kPageWidth = 210.0 * mm; // A4 portrait, points
inline constexpr double kPageHeight = 297.0 * mm;
// How far from the page's origin a backend is ever handed a point, either
// way on both axes (about 35 m): lines, paths and the parts of shapes beyond
// it are cut away and a text anchored beyond it is left out, so the sheet
// shows what it would show and no writer meets a number it cannot print.
inline constexpr double kCoordinateLimit = 100000.0; // points

class CanvasError : public std::runtime_error
{
public:
    explicit CanvasError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

// A path of straight segments, built with move-to and line-to and painted
// once with draw_path, in the user space in force at that moment. A line-to
// on a path without a current point starts a sub-path at its own point.
class CanvasPath
{
public:
    struct SubPath
    {
        std::vector<QPointF> points;
        bool closed = false;
    };

    void move_to(double x, double y);
    void line_to(double x, double y);
    void close(); // closes the last sub-path
    bool empty() const { return m_subpaths.empty(); }
    const std::vector<SubPath> &subpaths() const { return m_subpaths; }
    size_t point_count() const;

private:
    std::vector<SubPath> m_subpaths;
};

enum class TextAlign { Left, Centre };

// The state in force for an operation. Colours are opaque RGB.
struct CanvasState
{
    QRgb stroke = 0xff000000;
    QRgb fill = 0xff000000;
    double line_width = 1.0;
    std::vector<double> dash; // on, off, ... in points; empty: solid
    QString font = QStringLiteral("Helvetica");
    double font_size = 12.0;
    QTransform ctm; // user space to page
    double angle = 0.0; // rotation of the user space, degrees counter-clockwise
};

class PageCanvas
{
public:
    PageCanvas() = default;
    virtual ~PageCanvas() = default;
    PageCanvas(const PageCanvas &) = delete;
    PageCanvas &operator=(const PageCanvas &) = delete;

    // Colours as "#RRGGBB" texts (another form throws) or as RGB values.
    void set_stroke_color(QLatin1String hex);
    void set_fill_color(QLatin1String hex);
    void set_stroke_color(QRgb rgb) { m_state.stroke = rgb | 0xff000000; }
    void set_fill_color(QRgb rgb) { m_state.fill = rgb | 0xff000000; }
    void set_line_width(double width) { m_state.line_width = width; }
    void set_dash(std::vector<double> on_off);
    // The same from a list written in place (`set_dash({2, 2})`): kept in the
    // state's own room, so a pattern set at every mark costs no allocation.
    void set_dash(std::initializer_list<double> on_off);
    // "Helvetica" or "Helvetica-Bold" at a size in points; other names throw.
    void set_font(const QString &name, double size);

    void save_state();
    void restore_state(); // throws without a matching save
    void translate(double dx, double dy);
    void rotate(double degrees); // counter-clockwise on the page

    void line(double x1, double y1, double x2, double y2);
    void rect(double x, double y, double w, double h, bool stroke, bool fill);
    void circle(double cx, double cy, double r, bool stroke, bool fill);
    void draw_path(const CanvasPath &path, bool stroke, bool fill); // fill even-odd
    void draw_string(double x, double y, const QString &text); // left end of the baseline
    void draw_centred_string(double x, double y, const QString &text); // middle of the baseline

    // Ends the current page: the saved states still open are dropped and the
    // next page starts from the default state.
    void end_page();

    const CanvasState &state() const { return m_state; }
    int saved_levels() const { return int(m_levels); }

protected:
    // Backends get user-space geometry; state().ctm maps it to the page.
    virtual void paint_line(QPointF a, QPointF b) = 0;
    virtual void paint_rect(double x, double y, double w, double h, bool stroke, bool fill) = 0;
    virtual void paint_circle(QPointF centre, double r, bool stroke, bool fill) = 0;
    virtual void paint_path(const CanvasPath &path, bool stroke, bool fill) = 0;
    virtual void paint_text(QPointF anchor, const QString &text, TextAlign align) = 0;
    virtual void page_ended() = 0;

private:
    // The shape cut at the limit, as a path of the current user space.
    void paint_cut(const CanvasPath &path, bool stroke, bool fill);

    CanvasState m_state;
    // The saved states, the first `m_levels` of them open: a closed one keeps
    // its room for the next save.
    std::vector<CanvasState> m_saved;
    size_t m_levels = 0;
    // The colour texts ("#RRGGBB") parsed last and their values: a page sets
    // a few colours thousands of times.
    struct KnownColour
    {
        uint64_t hex = ~uint64_t(0); // its seven characters in the low bytes; this, none yet
        QRgb rgb = 0;
    };
    std::array<KnownColour, 8> m_colours{};
    size_t m_next_colour = 0; // the one replaced next
    QRgb colour_of(QLatin1String hex);
};

// Parses "#RRGGBB"; throws CanvasError on any other text.
QRgb parse_hex_color(QLatin1String hex);
// "#RRGGBB", upper case.
QString hex_color(QRgb rgb);

} // namespace drawing
