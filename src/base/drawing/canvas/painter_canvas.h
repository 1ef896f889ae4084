#pragma once
// The page canvas over a QPainter: a QPdfWriter page and a QImage draw alike.
// Geometry is mapped to device pixels here (line widths and dashes are kept
// in points and scaled with it); text is drawn unflipped and unscaled at its
// device position, turned by the canvas rotation, in the fill colour, with the
// exports' registered fonts (Liberation Sans for Helvetica). Needs a
// QGuiApplication for the fonts.
#include "base/drawing/canvas/page_canvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <map>
#include <memory>

namespace drawing {

class PainterCanvas : public PageCanvas
{
public:
    // `painter` is active on a page device of `dpi` pixels per inch whose
    // height is `device_height_pt` points (page y 0 lies at its bottom edge).
    PainterCanvas(QPainter &painter, double dpi, double device_height_pt);

protected:
    // Called before anything reaches the painter (a document starts its
    // next page here).
    virtual void before_paint() {}
    void page_ended() override;

    void paint_line(QPointF a, QPointF b) override;
    void paint_rect(double x, double y, double w, double h, bool stroke, bool fill) override;
    void paint_circle(QPointF centre, double r, bool stroke, bool fill) override;
    void paint_path(const CanvasPath &path, bool stroke, bool fill) override;
    void paint_text(QPointF anchor, const QString &text, TextAlign align) override;

private:
    struct FontEntry
    {
        QFont font;
        std::unique_ptr<QFontMetricsF> metrics;
        // The texts drawn in it (a page's repeat): whether once or more,
        // their width once measured, and from their second time their glyphs
        // as placed from the left end of the baseline.
        struct Text
        {
            int drawn = 0; // 0, 1, or 2 for twice and more
            qreal advance = -1;
            QList<QGlyphRun> runs;
        };
        QHash<QString, Text> texts;
    };

    void begin_paint();
    void begin_shape(bool stroke, bool fill);
    const QTransform &to_device();
    FontEntry &font_entry();
    FontEntry::Text &text_entry(FontEntry &fe, const QString &text);
    QList<QGlyphRun> glyphs_of(const FontEntry &fe, const QString &text);
    QPen stroke_pen() const;

    QPainter &m_painter;
    double m_scale; // device pixels per point
    QTransform m_page_to_device;
    // What the painter holds now, so unchanged state is not set again.
    bool m_transform_valid = false;
    bool m_device_valid = false;
    QTransform m_device_ctm;
    QTransform m_to_device; // user space to device pixels
    bool m_pen_valid = false;
    bool m_pen_on = false;
    bool m_pen_text = false; // a text's plain pen, not a stroke's
    QRgb m_pen_color = 0;
    double m_pen_width = 0;
    std::vector<double> m_pen_dash;
    bool m_brush_valid = false;
    bool m_brush_on = false;
    QRgb m_brush_color = 0;
    std::map<std::pair<bool, double>, FontEntry> m_fonts;
    const FontEntry *m_font_set = nullptr; // the painter's font, when one of these
};

// One drawing page as an image: white A4 portrait at `dpi`.
class PageImage
{
public:
    explicit PageImage(double dpi = 150);
    ~PageImage();
    PageCanvas &canvas() { return *m_canvas; }
    // Ends painting and hands the image over.
    QImage take();

private:
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<PainterCanvas> m_canvas;
};

} // namespace drawing
