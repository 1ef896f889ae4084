// The field a reader's eye takes a bore's or a radius's label in: its ink
// box and `Options::field` around it, as the reading bench cuts it. Any
// other ink there (its own circle's rim, a centre line's dash, a
// neighbour's text or line) is read with it: "Ø8" becomes "98". A leader
// that ends in the field, the one thin solid line that joins the label to
// its feature, is allowed.
#include "label_check_parts.h"

#include "base/drawing/labels/label_register_geometry.h"

#include <algorithm>
#include <cmath>

namespace label_check::detail {

namespace {

using drawing::label_geometry::segment_meets;

bool is_leader_into(const CanvasRecord &r, const QRectF &field)
{
    return r.op == Op::Line && r.dash.empty() && r.line_width <= 0.3 + 1e-9
        && (field.contains(r.points[0]) != field.contains(r.points[1]));
}

// Whether the ink of record `r` comes into `field`.
bool inks(const CanvasRecord &r, const QRectF &field)
{
    const double half = r.stroke ? r.line_width / 2 : 0;
    const QRectF grown = field.adjusted(-half, -half, half, half);
    switch (r.op) {
    case Op::Page:
    case Op::Text: return false;
    case Op::Circle: {
        if (!r.stroke && !r.fill)
            return false;
        const QPointF c = r.points[0];
        const double dx = std::max({field.left() - c.x(), 0.0, c.x() - field.right()});
        const double dy = std::max({field.top() - c.y(), 0.0, c.y() - field.bottom()});
        const double d = std::hypot(dx, dy), rr = std::abs(r.r);
        if (d > rr + half)
            return false;
        if (r.fill)
            return true;
        // A ring only: the field may lie wholly inside it.
        const double far_x = std::max(std::abs(field.left() - c.x()), std::abs(field.right() - c.x()));
        const double far_y = std::max(std::abs(field.top() - c.y()), std::abs(field.bottom() - c.y()));
        return std::hypot(far_x, far_y) >= rr - half;
    }
    case Op::Line: return r.stroke && segment_meets(r.points[0], r.points[1], grown);
    case Op::Rect: {
        if (!r.stroke)
            return false;
        const QPointF o = r.points[0];
        const std::array<QPointF, 4> c{o, o + turn(QPointF(r.w, 0), r.angle), o + turn(QPointF(r.w, r.h), r.angle),
                                       o + turn(QPointF(0, r.h), r.angle)};
        for (size_t k = 0; k < 4; ++k)
            if (segment_meets(c[k], c[(k + 1) % 4], grown))
                return true;
        return false;
    }
    case Op::Path: {
        if (!r.stroke)
            return false;
        for (const drawing::CanvasPath::SubPath &s : r.subpaths) {
            for (size_t k = 0; k + 1 < s.points.size(); ++k)
                if (segment_meets(s.points[k], s.points[k + 1], grown))
                    return true;
            if (s.closed && s.points.size() > 2 && segment_meets(s.points.back(), s.points.front(), grown))
                return true;
        }
        return false;
    }
    }
    return false;
}

} // namespace

void check_fields(PageReport &report, std::span<const CanvasRecord> records, double gap)
{
    for (size_t i = 0; i < report.labels.size(); ++i) {
        const Label &l = report.labels[i];
        if (l.kind != Kind::Bore && l.kind != Kind::Radius)
            continue;
        const QRectF field = l.box.bounds().adjusted(-gap, -gap, gap, gap);
        bool crowded = false;
        for (size_t j = 0; j < report.labels.size() && !crowded; ++j)
            crowded = j != i && field.intersects(report.labels[j].box.bounds());
        for (size_t k = 0; k < records.size() && !crowded; ++k)
            crowded = !is_leader_into(records[k], field) && inks(records[k], field);
        if (crowded)
            report.crowded_field.push_back(int(i));
    }
}

} // namespace label_check::detail
