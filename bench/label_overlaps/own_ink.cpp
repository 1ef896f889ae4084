/*
 * Finds which of a page's recorded drawing operations belong to one label's feature, and can bound
 * a record's ink or draw it again. The choice rests on drawing order for dimensions and on
 * distances between shapes for bores and radii. The results are indexes into the records and leave
 * out the label's own text, which the benchmark adds itself. It then bounds the chosen records to
 * find a page where they and the other crops do not meet, and replays them there at their original
 * place.
 */
#include "own_ink.h"

#include <QLineF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace own_ink {

using drawing::CanvasRecord;
using drawing::mm;
using label_check::Kind;

namespace {

// Distance from p to the segment, not to the endless line: t is clamped to its ends. From (13, 4)
// to the segment (0, 0)-(10, 0), t goes from 1.3 to 1 and the result is 5. A segment of no length
// counts as the point a.
double to_segment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * d).length();
}

// Zero inside the box, else the distance to its nearest edge or corner.
double to_box(QPointF p, const QRectF &box)
{
    const double dx = std::max({box.left() - p.x(), 0.0, p.x() - box.right()});
    const double dy = std::max({box.top() - p.y(), 0.0, p.y() - box.bottom()});
    return std::hypot(dx, dy);
}

// The point count is tested too, since callers go on to read both ends.
bool is_line(const CanvasRecord &r)
{
    return r.op == CanvasRecord::Op::Line && r.points.size() == 2;
}

// The dimension's lines, drawn just before its text: a short form (a text
// left-aligned past its leader) has one more, the solid leader last.
std::optional<std::vector<size_t>> dimension(std::span<const CanvasRecord> records, size_t text)
{
    const bool short_form = records[text].align == drawing::TextAlign::Left;
    const size_t n = short_form ? 6 : 5;
    // Must come before the loop: text - n is unsigned and would wrap round.
    if (text < n)
        return std::nullopt;
    std::vector<size_t> out;
    for (size_t i = text - n; i < text; ++i) {
        if (!is_line(records[i]))
            return std::nullopt;
        out.push_back(i);
    }
    // Five lines and a dashed sixth are not the short form, so the feature stays unknown rather
    // than guessed.
    if (short_form && !records[text - 1].dash.empty())
        return std::nullopt;
    return out;
}

// Works from the diameter written in the label: circles of that size nearby come first, then the
// lines tied to one of their centres. Without a readable diameter or a positive scale the list is
// empty, which still counts as a known result.
std::vector<size_t> bore(std::span<const CanvasRecord> records, size_t text, double ppm)
{
    static const QRegularExpression diameter(QStringLiteral("\u00D8(\\d+(?:\\.\\d+)?)"));
    const auto m = diameter.match(records[text].text);
    std::vector<size_t> out;
    if (!m.hasMatch() || ppm <= 0)
        return out;
    // From the written diameter to a radius on the page: at 2 points per mm, a diameter of 8 gives
    // 8 points, and circles from 7.79 to 8.21 match below.
    const double r = m.captured(1).toDouble() / 2 * ppm;
    const QRectF ink = label_check::ink_box(records[text]).bounds();
    // Its own bores: those of its diameter within a counted row's reach (a
    // leader is at most 18 mm long).
    const double reach = 60 * ppm + 20 * mm;
    std::vector<QPointF> centres;
    for (size_t i = 0; i < records.size(); ++i) {
        const CanvasRecord &c = records[i];
        if (c.op != CanvasRecord::Op::Circle || c.points.empty() || std::abs(c.r - r) > 0.02 * r + 0.05)
            continue;
        if (to_box(c.points[0], ink) > reach)
            continue;
        out.push_back(i);
        centres.push_back(c.points[0]);
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const CanvasRecord &l = records[i];
        if (!is_line(l))
            continue;
        for (const QPointF c : centres) {
            // A line through the centre belongs to the bore only if both ends stay within 6 mm of
            // the rim; a longer one crossing the same centre is left out.
            const bool through = to_segment(c, l.points[0], l.points[1]) < 0.3
                && QLineF(c, l.points[0]).length() < r + 6 * mm && QLineF(c, l.points[1]).length() < r + 6 * mm;
            // A leader is solid and thin, with an end by the text's ink and an end near the rim.
            const bool leader = l.dash.empty() && l.line_width < 0.35
                && std::min(to_box(l.points[0], ink), to_box(l.points[1], ink)) < 2.5 * mm
                && std::min(QLineF(c, l.points[0]).length(), QLineF(c, l.points[1]).length()) < r + 2 * mm;
            if (through || leader) {
                out.push_back(i);
                // One matching centre is enough; going on would list the line again for each
                // further bore in a row.
                break;
            }
        }
    }
    return out;
}

// Takes the line nearest the text's anchor as the leader, if closer than 4 mm, then each path
// passing within 1 point of either of its ends. With no such line the list is empty.
std::vector<size_t> radius(std::span<const CanvasRecord> records, size_t text)
{
    std::vector<size_t> out;
    const QPointF at = records[text].points[0];
    size_t best = records.size();
    double nearest = 4 * mm;
    for (size_t i = 0; i < records.size(); ++i)
        if (is_line(records[i])) {
            const double d = to_segment(at, records[i].points[0], records[i].points[1]);
            if (d < nearest) {
                nearest = d;
                best = i;
            }
        }
    if (best == records.size())
        return out;
    out.push_back(best);
    const QPointF a = records[best].points[0], b = records[best].points[1];
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].op != CanvasRecord::Op::Path)
            continue;
        bool on = false;
        for (const auto &s : records[i].subpaths)
            for (size_t k = 0; k + 1 < s.points.size(); ++k)
                on = on || to_segment(a, s.points[k], s.points[k + 1]) < 1.0
                    || to_segment(b, s.points[k], s.points[k + 1]) < 1.0;
        if (on)
            out.push_back(i);
    }
    return out;
}

} // namespace

std::optional<std::vector<size_t>> records_of(std::span<const CanvasRecord> records, size_t text, Kind kind,
                                              double points_per_mm)
{
    switch (kind) {
    case Kind::Dimension: return dimension(records, text);
    case Kind::Bore: return bore(records, text, points_per_mm);
    case Kind::Radius: return radius(records, text);
    // Other kinds have no ink besides their text: an empty list, not nullopt, so the label still
    // counts as known.
    default: return std::vector<size_t>{};
    }
}

// Draws the record with its own style, at its recorded place. The saved state keeps its colours,
// dash and any turn from reaching the next record.
void replay(drawing::PageCanvas &c, const CanvasRecord &r)
{
    c.save_state();
    c.set_stroke_color(r.stroke_color);
    c.set_fill_color(r.fill_color);
    c.set_line_width(r.line_width);
    c.set_dash(std::vector<double>(r.dash.begin(), r.dash.end()));
    switch (r.op) {
    case CanvasRecord::Op::Line: c.line(r.points[0].x(), r.points[0].y(), r.points[1].x(), r.points[1].y()); break;
    case CanvasRecord::Op::Rect:
        // Moving first and then turning makes the rectangle pivot on its recorded point, so it is
        // drawn from 0, 0.
        c.translate(r.points[0].x(), r.points[0].y());
        c.rotate(r.angle);
        c.rect(0, 0, r.w, r.h, r.stroke, r.fill);
        break;
    case CanvasRecord::Op::Circle: c.circle(r.points[0].x(), r.points[0].y(), r.r, r.stroke, r.fill); break;
    case CanvasRecord::Op::Path: {
        drawing::CanvasPath p;
        for (const auto &s : r.subpaths) {
            for (size_t i = 0; i < s.points.size(); ++i)
                i == 0 ? p.move_to(s.points[i].x(), s.points[i].y()) : p.line_to(s.points[i].x(), s.points[i].y());
            if (s.closed)
                p.close();
        }
        c.draw_path(p, r.stroke, r.fill);
        break;
    }
    case CanvasRecord::Op::Text:
        c.set_font(r.font, r.font_size);
        c.translate(r.points[0].x(), r.points[0].y());
        c.rotate(r.angle);
        r.align == drawing::TextAlign::Centre ? c.draw_centred_string(0, 0, r.text) : c.draw_string(0, 0, r.text);
        break;
    case CanvasRecord::Op::Page: break;
    }
    c.restore_state();
}

// The upright box around the record's ink, widened by at least half a point on each side. The
// widening matters for a level or plumb line: its bare box has no area, and QRectF::intersects
// would never report it.
QRectF bounds(const CanvasRecord &r)
{
    const double w = std::max(r.line_width, 0.5);
    QRectF b;
    switch (r.op) {
    // Normalized because the ends come in either order, and widening a box of negative width would
    // shrink it.
    case CanvasRecord::Op::Line: b = QRectF(r.points[0], r.points[1]).normalized(); break;
    case CanvasRecord::Op::Rect: {
        const double a = r.angle * M_PI / 180;
        const QPointF o = r.points[0], u(std::cos(a), std::sin(a)), v(-std::sin(a), std::cos(a));
        // The four corners after the turn. At 90 degrees, a 20 by 5 rectangle at 0, 0 spans x from
        // -5 to 0 and y from 0 to 20.
        const QPointF ps[4] = {o, o + r.w * u, o + r.h * v, o + r.w * u + r.h * v};
        double x0 = ps[0].x(), x1 = x0, y0 = ps[0].y(), y1 = y0;
        for (const QPointF &p : ps) {
            x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x()), y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
        }
        b = QRectF(QPointF(x0, y0), QPointF(x1, y1));
        break;
    }
    case CanvasRecord::Op::Circle: b = QRectF(r.points[0] - QPointF(r.r, r.r), r.points[0] + QPointF(r.r, r.r)); break;
    case CanvasRecord::Op::Path: {
        // The limits start inside out so that the first point sets them all; if x0 is still above
        // x1, the path had no points.
        double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
        for (const auto &s : r.subpaths)
            for (const QPointF &p : s.points)
                x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x()), y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
        b = x0 <= x1 ? QRectF(QPointF(x0, y0), QPointF(x1, y1)) : QRectF();
        break;
    }
    case CanvasRecord::Op::Text: return label_check::ink_box(r).bounds().adjusted(-0.5, -0.5, 0.5, 0.5);
    case CanvasRecord::Op::Page: return {};
    }
    return b.adjusted(-w, -w, w, w);
}

} // namespace own_ink
