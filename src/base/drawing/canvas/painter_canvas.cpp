#include "base/drawing/canvas/painter_canvas.h"

#include "base/exports/pdf_fonts.h"

#include <QPainterPath>
#include <QTextLayout>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace drawing {

PainterCanvas::PainterCanvas(QPainter &painter, double dpi, double device_height_pt)
    : m_painter(painter), m_scale(dpi / 72.0), m_page_to_device(m_scale, 0, 0, -m_scale, 0, device_height_pt * m_scale)
{
}

void PainterCanvas::page_ended()
{
    // A new page may start from the painter's defaults: set everything again.
    m_transform_valid = m_pen_valid = m_brush_valid = false;
    m_font_set = nullptr;
}

namespace {

// A width, dash or font size the writer can print: never beyond the reach of
// the page's coordinates (the state only checks that they are finite).
double printable(double points)
{
    return std::min(std::abs(points), kCoordinateLimit);
}

// The widest pen the painter takes, device pixels.
constexpr double kWidestPen = 30000;

} // namespace

QPen PainterCanvas::stroke_pen() const
{
    const CanvasState &s = state();
    const double width = std::min(printable(s.line_width) * m_scale, kWidestPen); // device pixels
    QPen pen(QColor::fromRgb(s.stroke));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    // A width of 0 is the thinnest line the device draws (Qt's cosmetic pen).
    pen.setWidthF(width);
    std::vector<double> dash = s.dash;
    double total = 0;
    for (double d : dash)
        total += d;
    if (!dash.empty() && total > 0) {
        if (dash.size() % 2 == 1)
            dash.insert(dash.end(), s.dash.begin(), s.dash.end());
        // Qt counts dashes in pen widths; the canvas keeps them in points.
        const double unit = width > 0 ? width / m_scale : 1.0 / m_scale;
        QList<qreal> pattern;
        pattern.reserve(qsizetype(dash.size()));
        for (double d : dash)
            pattern << std::max(printable(d), 1e-6) / unit;
        pen.setDashPattern(pattern);
    }
    return pen;
}

const QTransform &PainterCanvas::to_device()
{
    const CanvasState &s = state();
    if (!m_device_valid || m_device_ctm != s.ctm) {
        m_device_ctm = s.ctm;
        m_to_device = s.ctm * m_page_to_device;
        m_device_valid = true;
    }
    return m_to_device;
}

void PainterCanvas::begin_paint()
{
    before_paint();
    if (!m_painter.isActive())
        throw CanvasError(QStringLiteral("el dispositivo de dibujo no está activo"));
    if (!m_transform_valid) {
        // Geometry is mapped here, not by the painter: the PDF then gets no
        // matrix change (and no repeated state) between shapes and text.
        m_painter.setWorldTransform(QTransform());
        m_transform_valid = true;
    }
}

void PainterCanvas::begin_shape(bool stroke, bool fill)
{
    begin_paint();
    const CanvasState &s = state();
    if (!m_pen_valid || m_pen_on != stroke
        || (stroke && (m_pen_text || m_pen_color != s.stroke || m_pen_width != s.line_width || m_pen_dash != s.dash))) {
        m_painter.setPen(stroke ? stroke_pen() : QPen(Qt::NoPen));
        m_pen_on = stroke;
        m_pen_text = false;
        m_pen_color = s.stroke;
        m_pen_width = s.line_width;
        m_pen_dash = s.dash;
        m_pen_valid = true;
    }
    if (!m_brush_valid || m_brush_on != fill || (fill && m_brush_color != s.fill)) {
        m_painter.setBrush(fill ? QBrush(QColor::fromRgb(s.fill)) : QBrush(Qt::NoBrush));
        m_brush_on = fill;
        m_brush_color = s.fill;
        m_brush_valid = true;
    }
}

void PainterCanvas::paint_line(QPointF a, QPointF b)
{
    begin_shape(true, false);
    const QTransform &t = to_device();
    m_painter.drawLine(t.map(a), t.map(b));
}

void PainterCanvas::paint_rect(double x, double y, double w, double h, bool stroke, bool fill)
{
    if (!stroke && !fill)
        return;
    begin_shape(stroke, fill);
    const QTransform &t = to_device();
    if (t.type() <= QTransform::TxScale) {
        m_painter.drawRect(QRectF(t.map(QPointF(x, y)), t.map(QPointF(x + w, y + h))));
        return;
    }
    const QPointF corners[4] = {t.map(QPointF(x, y)), t.map(QPointF(x + w, y)), t.map(QPointF(x + w, y + h)),
                                t.map(QPointF(x, y + h))};
    m_painter.drawPolygon(corners, 4);
}

void PainterCanvas::paint_circle(QPointF centre, double r, bool stroke, bool fill)
{
    if (!stroke && !fill)
        return;
    begin_shape(stroke, fill);
    const double rd = std::abs(r) * m_scale;
    m_painter.drawEllipse(to_device().map(centre), rd, rd);
}

void PainterCanvas::paint_path(const CanvasPath &path, bool stroke, bool fill)
{
    if ((!stroke && !fill) || path.empty())
        return;
    begin_shape(stroke, fill);
    const QTransform &t = to_device();
    QPainterPath qp;
    qp.setFillRule(Qt::OddEvenFill);
    qp.reserve(int(path.point_count() + path.subpaths().size()));
    for (const CanvasPath::SubPath &s : path.subpaths()) {
        qp.moveTo(t.map(s.points.front()));
        for (size_t i = 1; i < s.points.size(); ++i)
            qp.lineTo(t.map(s.points[i]));
        if (s.closed)
            qp.closeSubpath();
    }
    m_painter.drawPath(qp);
}

PainterCanvas::FontEntry &PainterCanvas::font_entry()
{
    const CanvasState &s = state();
    const bool bold = s.font == QLatin1String("Helvetica-Bold");
    const double size = printable(s.font_size);
    const auto key = std::make_pair(bold, size);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        FontEntry entry;
        entry.font = exports::pdf_font(size, bold);
        // Characters the two fonts lack show as their missing-glyph box: no
        // third font from the system enters the drawing.
        entry.font.setStyleStrategy(QFont::StyleStrategy(entry.font.styleStrategy() | QFont::NoFontMerging));
        // Point sizes follow the device's own resolution; correct for a
        // device whose logical dpi differs from the one it paints at.
        const double logical = m_painter.device()->logicalDpiY();
        if (logical > 0 && std::abs(logical - m_scale * 72.0) > 0.5)
            entry.font.setPointSizeF(size * m_scale * 72.0 / logical);
        entry.metrics = std::make_unique<QFontMetricsF>(entry.font, m_painter.device());
        it = m_fonts.emplace(key, std::move(entry)).first;
    }
    return it->second;
}

PainterCanvas::FontEntry::Text &PainterCanvas::text_entry(FontEntry &fe, const QString &text)
{
    constexpr qsizetype kKept = 4096;
    if (fe.texts.size() >= kKept && !fe.texts.contains(text))
        fe.texts.clear();
    return fe.texts[text];
}

QList<QGlyphRun> PainterCanvas::glyphs_of(const FontEntry &fe, const QString &text)
{
    // As the painter shapes a text it draws: one line, the baseline at y 0.
    QTextLayout layout(text, fe.font, m_painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(m_painter.layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return {};
    line.setPosition(QPointF(0, -line.ascent()));
    return layout.glyphRuns();
}

void PainterCanvas::paint_text(QPointF anchor, const QString &text, TextAlign align)
{
    begin_paint();
    const CanvasState &s = state();
    FontEntry &fe = font_entry();
    const QPointF at = to_device().map(anchor);
    // Qt paints text with the pen: the canvas paints it in the fill colour.
    // Only the pen's colour fills the glyphs, so a pen of that colour already
    // set (a line's, whatever its width or dash) stays: a writer told of a new
    // pen writes the whole of it again, and texts come between lines.
    if (!m_pen_valid || !m_pen_on || m_pen_color != s.fill) {
        m_painter.setPen(QColor::fromRgb(s.fill));
        m_pen_valid = m_pen_on = m_pen_text = true;
        m_pen_color = s.fill;
    }
    if (m_font_set != &fe) {
        m_painter.setFont(fe.font);
        m_font_set = &fe;
    }
    FontEntry::Text &kept = text_entry(fe, text);
    if (align == TextAlign::Centre && kept.advance < 0)
        kept.advance = fe.metrics->horizontalAdvance(text);
    const double dx = align == TextAlign::Centre ? -kept.advance / 2.0 : 0.0;
    // A writer shapes every text it is given anew: a text drawn again is
    // drawn from its glyphs, shaped the second time (shaping one to keep it
    // costs more than drawing it once).
    const bool again = kept.drawn > 0;
    if (kept.drawn == 1)
        kept.runs = glyphs_of(fe, text);
    kept.drawn = std::min(kept.drawn + 1, 2);
    const auto draw = [&](QPointF p) {
        if (!again) {
            m_painter.drawText(p, text);
            return;
        }
        for (const QGlyphRun &run : kept.runs)
            m_painter.drawGlyphRun(p, run);
    };
    if (s.angle == 0) {
        draw(QPointF(at.x() + dx, at.y()));
        return;
    }
    // Counter-clockwise on paper is clockwise in the device's y-down terms.
    QTransform t = QTransform::fromTranslate(at.x(), at.y());
    t.rotate(-s.angle);
    m_painter.setWorldTransform(t);
    draw(QPointF(dx, 0));
    m_painter.setWorldTransform(QTransform());
}

PageImage::PageImage(double dpi)
    : m_image(int(std::lround(210.0 / 25.4 * dpi)), int(std::lround(297.0 / 25.4 * dpi)), QImage::Format_RGB32)
{
    const int dpm = int(std::lround(dpi / 0.0254));
    m_image.setDotsPerMeterX(dpm);
    m_image.setDotsPerMeterY(dpm);
    m_image.fill(Qt::white);
    m_painter = std::make_unique<QPainter>(&m_image);
    m_painter->setRenderHint(QPainter::Antialiasing);
    m_painter->setRenderHint(QPainter::TextAntialiasing);
    m_canvas = std::make_unique<PainterCanvas>(*m_painter, dpi, m_image.height() * 72.0 / dpi);
}

PageImage::~PageImage() = default;

QImage PageImage::take()
{
    if (m_painter->isActive())
        m_painter->end();
    return std::move(m_image);
}

} // namespace drawing
