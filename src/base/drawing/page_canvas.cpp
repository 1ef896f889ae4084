/*
 * Validates drawing calls and keeps the graphics state they are painted with. The setters change a
 * current state that can be saved and restored as a stack, and the drawing calls check their
 * numbers before handing over to the matching paint function. Bad input throws CanvasError before
 * the state is changed or the shape painted, so a caught error leaves the canvas as it was.
 */
#include "base/drawing/page_canvas.h"

#include <cmath>

namespace drawing {
namespace {

void check_finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            throw CanvasError(QStringLiteral("coordenada no finita"));
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void CanvasPath::move_to(double x, double y)
{
    m_subpaths.push_back(SubPath{{QPointF(x, y)}, false});
}

// With no open subpath the point starts a new one and no segment is drawn to it: after move_to(0,
// 0), line_to(5, 0), close(), a line_to(9, 9) begins a second subpath holding just (9, 9).
void CanvasPath::line_to(double x, double y)
{
    if (m_subpaths.empty() || m_subpaths.back().closed)
        move_to(x, y);
    else
        m_subpaths.back().points.emplace_back(x, y);
}

// Sets a flag and adds no point, so point_count() does not grow; on an empty path it does nothing.
void CanvasPath::close()
{
    if (!m_subpaths.empty())
        m_subpaths.back().closed = true;
}

size_t CanvasPath::point_count() const
{
    size_t n = 0;
    for (const SubPath &s : m_subpaths)
        n += s.points.size();
    return n;
}

QRgb parse_hex_color(QLatin1String hex)
{
    if (hex.size() != 7 || hex[0] != QLatin1Char('#'))
        throw CanvasError(QStringLiteral("color no válido: ") + QString(hex));
    QRgb rgb = 0;
    for (int i = 1; i < 7; ++i) {
        const int d = hex_digit(hex.data()[i]);
        if (d < 0)
            throw CanvasError(QStringLiteral("color no válido: ") + QString(hex));
        // Each digit pushes the earlier ones up four bits, so "#1A2B3C" ends as 0x1A2B3C, red
        // highest.
        rgb = (rgb << 4) | QRgb(d);
    }
    return rgb | 0xff000000;
}

QString hex_color(QRgb rgb)
{
    // The mask drops alpha and the padding keeps six digits: 0xff00000a gives "#00000A".
    return QStringLiteral("#%1").arg(rgb & 0xffffff, 6, 16, QLatin1Char('0')).toUpper();
}

void PageCanvas::set_stroke_color(QLatin1String hex)
{
    m_state.stroke = parse_hex_color(hex);
}

void PageCanvas::set_fill_color(QLatin1String hex)
{
    m_state.fill = parse_hex_color(hex);
}

// An empty list and zero lengths are accepted.
void PageCanvas::set_dash(std::vector<double> on_off)
{
    for (double v : on_off)
        if (!std::isfinite(v) || v < 0)
            throw CanvasError(QStringLiteral("patrón de trazos no válido"));
    m_state.dash = std::move(on_off);
}

void PageCanvas::set_font(const QString &name, double size)
{
    if (name != QLatin1String("Helvetica") && name != QLatin1String("Helvetica-Bold"))
        throw CanvasError(QStringLiteral("fuente desconocida: ") + name);
    if (!std::isfinite(size) || size <= 0)
        throw CanvasError(QStringLiteral("tamaño de fuente no válido"));
    m_state.font = name;
    m_state.font_size = size;
}

void PageCanvas::save_state()
{
    m_saved.push_back(m_state);
}

void PageCanvas::restore_state()
{
    if (m_saved.empty())
        throw CanvasError(QStringLiteral("restauración sin estado guardado"));
    m_state = std::move(m_saved.back());
    m_saved.pop_back();
}

void PageCanvas::translate(double dx, double dy)
{
    check_finite({dx, dy});
    m_state.ctm.translate(dx, dy);
}

void PageCanvas::rotate(double degrees)
{
    check_finite({degrees});
    m_state.ctm.rotate(degrees);
    // A running sum kept beside the matrix and not reduced to one turn: four calls of 90 leave
    // 360. It is saved and restored with the rest of the state.
    m_state.angle += degrees;
}

void PageCanvas::line(double x1, double y1, double x2, double y2)
{
    // The line width is state rather than an argument, so it is checked when used.
    check_finite({x1, y1, x2, y2, m_state.line_width});
    paint_line(QPointF(x1, y1), QPointF(x2, y2));
}

void PageCanvas::rect(double x, double y, double w, double h, bool stroke, bool fill)
{
    check_finite({x, y, w, h, m_state.line_width});
    paint_rect(x, y, w, h, stroke, fill);
}

void PageCanvas::circle(double cx, double cy, double r, bool stroke, bool fill)
{
    check_finite({cx, cy, r, m_state.line_width});
    paint_circle(QPointF(cx, cy), r, stroke, fill);
}

void PageCanvas::draw_path(const CanvasPath &path, bool stroke, bool fill)
{
    check_finite({m_state.line_width});
    // All points are checked before painting starts, so one bad point means none of the path is
    // painted.
    for (const CanvasPath::SubPath &s : path.subpaths())
        for (const QPointF &p : s.points)
            check_finite({p.x(), p.y()});
    paint_path(path, stroke, fill);
}

void PageCanvas::draw_string(double x, double y, const QString &text)
{
    check_finite({x, y});
    paint_text(QPointF(x, y), text, TextAlign::Left);
}

void PageCanvas::draw_centred_string(double x, double y, const QString &text)
{
    check_finite({x, y});
    paint_text(QPointF(x, y), text, TextAlign::Centre);
}

// Resetting first means that page_ended() sees the default state, and that saves left unrestored
// do not reach the next page.
void PageCanvas::end_page()
{
    m_saved.clear();
    m_state = CanvasState();
    page_ended();
}

} // namespace drawing
