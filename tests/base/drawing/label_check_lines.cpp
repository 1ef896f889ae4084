// The lines and rectangles of a page as the check reads them: the frame,
// the title block and its cells, the panel outline, the other stroked
// contours, the dimension marks and extension lines, and how far a text's
// box stands from them and from a bore's circle.
#include "label_check.h"
#include "label_check_parts.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace label_check {

using namespace detail;

namespace {

std::array<QPointF, 4> band(QPointF a, QPointF b, double width)
{
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    const QPointF n = len > 0 ? QPointF(-d.y(), d.x()) * (width / 2 / len) : QPointF(0, 0);
    return {a + n, b + n, b - n, a - n};
}

Band band_of(QPointF a, QPointF b, double width)
{
    Band out{band(a, b, std::max(width, 0.1)), QRectF()};
    double l = INFINITY, r = -INFINITY, t = INFINITY, bt = -INFINITY;
    for (const QPointF &p : out.corners) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        bt = std::max(bt, p.y());
    }
    out.bounds = QRectF(QPointF(l, t), QPointF(r, bt));
    return out;
}

} // namespace

namespace detail {

bool near(double a, double b, double tol)
{
    return std::abs(a - b) <= tol;
}

QRectF rect_of(const CanvasRecord &r)
{
    return QRectF(r.points[0].x(), r.points[0].y(), r.w, r.h).normalized();
}

// The frame: the first plain stroked rectangle of the page.
std::optional<QRectF> find_frame(std::span<const CanvasRecord> records)
{
    for (const CanvasRecord &r : records)
        if (r.op == Op::Rect && r.stroke && !r.fill && r.angle == 0)
            return rect_of(r);
    return std::nullopt;
}

// The title block: a filled, stroked rectangle standing on the frame's bottom
// edge across its whole width; with the index of its record (the renderer
// draws it last, its texts after it).
std::optional<std::pair<QRectF, size_t>> find_title_block(std::span<const CanvasRecord> records,
                                                          const std::optional<QRectF> &frame)
{
    if (!frame)
        return std::nullopt;
    for (size_t i = 0; i < records.size(); ++i) {
        const CanvasRecord &r = records[i];
        if (r.op != Op::Rect || !r.stroke || !r.fill || r.angle != 0)
            continue;
        const QRectF b = rect_of(r);
        if (near(b.top(), frame->top()) && near(b.left(), frame->left()) && near(b.width(), frame->width()))
            return std::make_pair(b, i);
    }
    return std::nullopt;
}

// The plan view's panel outline: the rectangle stroked 1.5 pt wide.
std::optional<QRectF> find_panel(std::span<const CanvasRecord> records)
{
    for (const CanvasRecord &r : records)
        if (r.op == Op::Rect && r.stroke && r.line_width == 1.5 && r.angle == 0)
            return rect_of(r);
    return std::nullopt;
}

// The title block's cells: split by the lines that cross it whole.
std::vector<QRectF> find_cells(std::span<const CanvasRecord> records, const QRectF &block)
{
    std::set<double> xs{block.left(), block.right()}, ys{block.top(), block.bottom()};
    for (const CanvasRecord &r : records) {
        if (r.op != Op::Line)
            continue;
        const QPointF a = r.points[0], b = r.points[1];
        if (near(a.x(), b.x(), 0.01) && a.x() > block.left() + 0.5 && a.x() < block.right() - 0.5
            && near(std::min(a.y(), b.y()), block.top()) && near(std::max(a.y(), b.y()), block.bottom()))
            xs.insert(a.x());
        if (near(a.y(), b.y(), 0.01) && a.y() > block.top() + 0.5 && a.y() < block.bottom() - 0.5
            && near(std::min(a.x(), b.x()), block.left()) && near(std::max(a.x(), b.x()), block.right()))
            ys.insert(a.y());
    }
    std::vector<QRectF> cells;
    for (auto x = xs.begin(); std::next(x) != xs.end(); ++x)
        for (auto y = ys.begin(); std::next(y) != ys.end(); ++y)
            cells.emplace_back(QPointF(*x, *y), QPointF(*std::next(x), *std::next(y)));
    return cells;
}

// The four sides of a stroked rectangle as bands of the stroke's width.
std::vector<QRectF> outline_bands(const QRectF &r, double width)
{
    const double h = width / 2;
    return {QRectF(r.left() - h, r.top() - h, r.width() + width, width),
            QRectF(r.left() - h, r.bottom() - h, r.width() + width, width),
            QRectF(r.left() - h, r.top() - h, width, r.height() + width),
            QRectF(r.right() - h, r.top() - h, width, r.height() + width)};
}

// The dimension marks of the page as bands of their stroke: the 45° ticks
// at a dimension line's ends, the dimension lines between them and the
// short forms' leaders (a line from a tick's middle). Extension lines run
// through a tick's middle, not from it, and are left out.
std::vector<std::array<QPointF, 4>> dimension_marks(std::span<const CanvasRecord> records)
{
    constexpr double tick = 2.4 * drawing::mm;
    std::vector<QPointF> middles;
    std::vector<const CanvasRecord *> lines;
    std::vector<std::array<QPointF, 4>> marks;
    for (const CanvasRecord &r : records) {
        if (r.op != Op::Line || r.line_width != 0.4)
            continue;
        const QPointF d = r.points[1] - r.points[0];
        if (near(std::abs(d.x()), tick, 0.05) && near(std::abs(d.y()), tick, 0.05)) {
            middles.push_back((r.points[0] + r.points[1]) / 2);
            marks.push_back(band(r.points[0], r.points[1], r.line_width));
        } else {
            lines.push_back(&r);
        }
    }
    const auto at_middle = [&](QPointF p) {
        return std::any_of(middles.begin(), middles.end(),
                           [&](QPointF m) { return near(m.x(), p.x(), 0.05) && near(m.y(), p.y(), 0.05); });
    };
    for (const CanvasRecord *r : lines)
        if (at_middle(r->points[0]) || at_middle(r->points[1]))
            marks.push_back(band(r->points[0], r->points[1], r->line_width));
    return marks;
}

// The least distance between two convex quadrilaterals (0 when they meet).
double distance(const std::array<QPointF, 4> &a, const std::array<QPointF, 4> &b)
{
    if (penetration(a, b) > 0)
        return 0;
    const auto point_segment = [](QPointF p, QPointF s0, QPointF s1) {
        const QPointF d = s1 - s0;
        const double len2 = d.x() * d.x() + d.y() * d.y();
        const double t =
            len2 > 0 ? std::clamp(((p.x() - s0.x()) * d.x() + (p.y() - s0.y()) * d.y()) / len2, 0.0, 1.0) : 0.0;
        return std::hypot(p.x() - s0.x() - t * d.x(), p.y() - s0.y() - t * d.y());
    };
    double least = INFINITY;
    for (const auto *poly : {&a, &b}) {
        const auto &other = poly == &a ? b : a;
        for (const QPointF &p : *poly)
            for (size_t i = 0; i < 4; ++i)
                least = std::min(least, point_segment(p, other[i], other[(i + 1) % 4]));
    }
    return least;
}

// Distance from a quadrilateral to a disc's rim (0 when they meet).
double distance_to_circle(const std::array<QPointF, 4> &box, QPointF centre, double r)
{
    const std::array<QPointF, 4> dot{centre, centre, centre, centre};
    const bool centre_inside = penetration(box, dot) >= 0;
    if (centre_inside)
        return 0;
    return std::max(0.0, distance(box, dot) - r);
}

// The stroked contours of the page other than the frame, the title block
// and the panel outline: path segments and rectangle sides.
std::vector<Band> contour_bands(std::span<const CanvasRecord> records, const std::set<size_t> &skip)
{
    std::vector<Band> out;
    for (size_t i = 0; i < records.size(); ++i) {
        const CanvasRecord &r = records[i];
        if (!r.stroke || skip.count(i))
            continue;
        if (r.op == Op::Path) {
            for (const drawing::CanvasPath::SubPath &s : r.subpaths) {
                for (size_t k = 0; k + 1 < s.points.size(); ++k)
                    out.push_back(band_of(s.points[k], s.points[k + 1], r.line_width));
                if (s.closed && s.points.size() > 2)
                    out.push_back(band_of(s.points.back(), s.points.front(), r.line_width));
            }
        } else if (r.op == Op::Rect) {
            const QPointF o = r.points[0];
            const std::array<QPointF, 4> c{o, o + turn(QPointF(r.w, 0), r.angle), o + turn(QPointF(r.w, r.h), r.angle),
                                           o + turn(QPointF(0, r.h), r.angle)};
            for (size_t k = 0; k < 4; ++k)
                out.push_back(band_of(c[k], c[(k + 1) % 4], r.line_width));
        }
    }
    return out;
}

// Extension lines: the dimensions' 0.4 lines that run through a tick's
// middle (the dimension lines and leaders start there instead).
std::vector<Band> extension_lines(std::span<const CanvasRecord> records)
{
    constexpr double tick = 2.4 * drawing::mm;
    std::vector<QPointF> middles;
    std::set<QRgb> colours;
    for (const CanvasRecord &r : records) {
        if (r.op != Op::Line || r.line_width != 0.4)
            continue;
        const QPointF d = r.points[1] - r.points[0];
        if (near(std::abs(d.x()), tick, 0.05) && near(std::abs(d.y()), tick, 0.05)) {
            middles.push_back((r.points[0] + r.points[1]) / 2);
            colours.insert(r.stroke_color);
        }
    }
    std::vector<Band> out;
    for (const CanvasRecord &r : records) {
        if (r.op != Op::Line || r.line_width != 0.4 || !colours.count(r.stroke_color))
            continue;
        const QPointF a = r.points[0], b = r.points[1], d = b - a;
        const double len = std::hypot(d.x(), d.y());
        if (len <= 0 || (near(std::abs(d.x()), tick, 0.05) && near(std::abs(d.y()), tick, 0.05)))
            continue;
        const bool through = std::any_of(middles.begin(), middles.end(), [&](QPointF m) {
            const double t = ((m.x() - a.x()) * d.x() + (m.y() - a.y()) * d.y()) / (len * len);
            const double off = std::abs((m.x() - a.x()) * d.y() - (m.y() - a.y()) * d.x()) / len;
            return off < 0.05 && t * len > 0.05 && (1 - t) * len > 0.05;
        });
        if (through)
            out.push_back(band_of(a, b, r.line_width));
    }
    return out;
}

std::vector<Band> plain_lines(std::span<const CanvasRecord> records, const std::optional<QRectF> &title_block)
{
    const auto marks = dimension_marks(records);
    const auto extensions = extension_lines(records);
    const auto same = [](const std::array<QPointF, 4> &a, const std::array<QPointF, 4> &b) {
        for (size_t k = 0; k < 4; ++k)
            if (!near(a[k].x(), b[k].x(), 0.01) || !near(a[k].y(), b[k].y(), 0.01))
                return false;
        return true;
    };
    std::vector<Band> out;
    for (const CanvasRecord &r : records) {
        if (r.op != Op::Line || !r.stroke)
            continue;
        const QPointF a = r.points[0], b = r.points[1];
        if (title_block && title_block->adjusted(-0.5, -0.5, 0.5, 0.5).contains(a)
            && title_block->adjusted(-0.5, -0.5, 0.5, 0.5).contains(b))
            continue;
        const Band l = band_of(a, b, r.line_width);
        const std::array<QPointF, 4> exact = band(a, b, r.line_width);
        if (std::any_of(marks.begin(), marks.end(), [&](const auto &m) { return same(m, exact); })
            || std::any_of(extensions.begin(), extensions.end(),
                           [&](const Band &e) { return same(e.corners, l.corners); }))
            continue;
        out.push_back(l);
    }
    return out;
}

bool leads_to(std::span<const CanvasRecord> records, const std::array<QPointF, 4> &box, QPointF centre, double r)
{
    for (const CanvasRecord &rec : records) {
        if (rec.op != Op::Line)
            continue;
        for (int k = 0; k < 2; ++k) {
            const QPointF rim = rec.points[size_t(k)], end = rec.points[size_t(1 - k)];
            const double from_centre = std::hypot(rim.x() - centre.x(), rim.y() - centre.y());
            const std::array<QPointF, 4> dot{end, end, end, end};
            if (std::abs(from_centre - r) <= 0.5 * drawing::mm && distance(box, dot) <= 2 * drawing::mm)
                return true;
        }
    }
    return false;
}

double bore_diameter(const QString &text)
{
    return values_shown(text).front().first.mid(1).section(QLatin1Char(' '), 0, 0).toDouble();
}

bool touches(const Label &l, const std::vector<Band> &bands, double tol)
{
    const QRectF bounds = l.box.bounds();
    const auto corners = l.box.corners();
    return std::any_of(bands.begin(), bands.end(), [&](const Band &b) {
        return b.bounds.intersects(bounds) && penetration(corners, b.corners) > tol;
    });
}

} // namespace detail
} // namespace label_check
