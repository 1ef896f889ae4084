// What a label's box meets on the page: the other texts, the bore circles
// and the lines, looked up in the page's grids, and what a failed try met
// (`Blocker`), so that a search can skip the moves that would meet it too.
#include "base/drawing/labels/label_register.h"

#include "base/drawing/labels/label_register_geometry.h"

#include <algorithm>
#include <cmath>

namespace drawing {

using namespace label_geometry;

namespace {

// How far a text keeps from a line of this kind, beyond its stroke.
double air(LabelRegister::Line what)
{
    // A text stands 0.8 mm from its own dimension line, 0.2 mm from the next
    // level's; a short form's leader lies on its line or on its text's baseline.
    return what == LabelRegister::Line::DimensionLine || what == LabelRegister::Line::Leader ? 0.0 : kCruce;
}

// A dimension's text keeps kHueco along its line from another dimension's
// extension line across it: one that close at the text's end reads as a "1".
// The grown box of `box` (a text of that angle) for segment `s`, kept `g`
// from it otherwise.
QRectF grown_for(const QRectF &box, double angle, const LabelRegister::Segment &s, double g, bool dimension)
{
    const bool across = turned(angle) ? s.a.y() == s.b.y() : s.a.x() == s.b.x();
    if (!dimension || s.what != LabelRegister::Line::Extension || !across)
        return box.adjusted(-g, -g, g, g);
    const double along = kHueco + half_width(s.what);
    return turned(angle) ? box.adjusted(-g, -along, g, along) : box.adjusted(-along, -g, along, g);
}

bool is_contour(LabelRegister::Line what)
{
    return what == LabelRegister::Line::Contour || what == LabelRegister::Line::Axis;
}

} // namespace

bool LabelRegister::Blocker::meets(const QRectF &c, double candidate_angle) const
{
    switch (kind) {
    case Kind::None: return false;
    case Kind::Text: return too_close(c, candidate_angle, box, angle, dimensions);
    case Kind::Circle: {
        const double dx = std::max({c.left() - a.x(), 0.0, a.x() - c.right()});
        const double dy = std::max({c.top() - a.y(), 0.0, a.y() - c.bottom()});
        return dx * dx + dy * dy < reach * reach; // as circles_clear finds it
    }
    case Kind::Line: return segment_meets(a, b, c.adjusted(-reach, -reach, reach, reach));
    }
    return false;
}

double LabelRegister::Blocker::leave(const QRectF &c, double candidate_angle, bool along_x, bool up) const
{
    // The candidate's extent along the way (u) and across it (v).
    const double u0 = along_x ? c.left() : c.top(), u1 = along_x ? c.right() : c.bottom();
    const double v0 = along_x ? c.top() : c.left(), v1 = along_x ? c.bottom() : c.right();
    // The stretch of u where its low edge meets this: (lo, hi); how far the candidate goes to leave it.
    double lo = 0, hi = 0;
    const double w = u1 - u0;
    switch (kind) {
    case Kind::None: return 0;
    case Kind::Text: {
        const double t0 = along_x ? box.left() : box.top(), t1 = along_x ? box.right() : box.bottom();
        const double s0 = along_x ? box.top() : box.left(), s1 = along_x ? box.bottom() : box.right();
        const double fixed = std::max(s0 - v1, v0 - s1); // the gap across the way
        if (dimensions && fixed < kHueco) {
            // Two dimensions' texts: kHueco every way, whichever rule below asks more.
            Blocker plain = *this;
            plain.dimensions = false;
            const double away = up ? t1 + kHueco - u0 : u0 - (t0 - w - kHueco);
            const bool in = u0 > t0 - w - kHueco && u0 < t1 + kHueco;
            return std::max(in ? away : 0.0, plain.leave(c, candidate_angle, along_x, up));
        }
        double gap_overlap, gap_side; // the gap needed when they overlap across the way / stand side by side
        if (turned(candidate_angle) != turned(angle)) {
            if (fixed >= kHolgura)
                return 0;
            gap_overlap = gap_side = kHolgura;
        } else if (turned(candidate_angle) == !along_x) {
            // Moving along the texts' line: across is fixed.
            if (fixed >= kPila)
                return 0;
            if (fixed >= kHolgura) {
                // Only side by side: the stretch on this side of the other text.
                const double here = (u0 + u1) / 2 < (t0 + t1) / 2 ? 0 : 1;
                lo = here == 0 ? t0 - w - kHueco : t1;
                hi = here == 0 ? t0 - w : t1 + kHueco;
                break;
            }
            gap_overlap = gap_side = kHueco;
        } else {
            // Moving across their line: along is fixed.
            if (fixed >= kHueco)
                return 0;
            gap_overlap = fixed < 0 ? kHolgura : kPila;
            gap_side = gap_overlap;
        }
        lo = t0 - w - gap_side;
        hi = t1 + gap_overlap;
        break;
    }
    case Kind::Circle: {
        const double cu = along_x ? a.x() : a.y(), cv = along_x ? a.y() : a.x();
        const double f = std::max({v0 - cv, 0.0, cv - v1});
        if (f >= reach)
            return 0;
        const double q = std::sqrt(reach * reach - f * f);
        lo = cu - w - q;
        hi = cu + q;
        break;
    }
    case Kind::Line: {
        // The line's stretch along u within the candidate's band across it.
        const double av = along_x ? a.y() : a.x(), bv = along_x ? b.y() : b.x();
        const double au = along_x ? a.x() : a.y(), bu = along_x ? b.x() : b.y();
        const double band0 = v0 - reach, band1 = v1 + reach;
        double t_lo = 0, t_hi = 1;
        if (av == bv) {
            if (av < band0 || av > band1)
                return 0;
        } else {
            double ta = (band0 - av) / (bv - av), tb = (band1 - av) / (bv - av);
            if (ta > tb)
                std::swap(ta, tb);
            t_lo = std::max(0.0, ta);
            t_hi = std::min(1.0, tb);
            if (t_lo > t_hi)
                return 0;
        }
        const double p = au + (bu - au) * t_lo, q = au + (bu - au) * t_hi;
        lo = std::min(p, q) - w - reach;
        hi = std::max(p, q) + reach;
        break;
    }
    }
    if (!(u0 > lo && u0 < hi))
        return 0;
    return up ? hi - u0 : u0 - lo;
}

bool LabelRegister::texts_clear(const QRectF &box, double angle, const Checks &checks, Blocker *blocker) const
{
    ++m_stamp;
    m_seen_text.resize(m_texts.size());
    // Parallel texts meet within kHueco along their line and kPila across it; others within kHolgura.
    const double along = kHueco, across = kPila;
    const QRectF near =
        turned(angle) ? box.adjusted(-across, -along, across, along) : box.adjusted(-along, -across, along, across);
    return !m_text_grid.visit(near, [&](int id) {
        if (id == checks.except || m_seen_text[size_t(id)] == m_stamp)
            return false;
        m_seen_text[size_t(id)] = m_stamp;
        const Text &t = m_texts[size_t(id)];
        const bool dimensions = checks.dimension && t.label.kind == LabelKind::Dimension;
        if (!too_close(box, angle, t.box, t.label.style.angle, dimensions))
            return false;
        if (blocker)
            *blocker = {
                .kind = Blocker::Kind::Text, .box = t.box, .angle = t.label.style.angle, .dimensions = dimensions};
        return true;
    });
}

bool LabelRegister::circles_clear(const QRectF &box, Blocker *blocker) const
{
    const QRectF near = box.adjusted(-kHolgura, -kHolgura, kHolgura, kHolgura);
    if (m_circles.empty() || !overlaps(near, m_circle_bounds))
        return true;
    ++m_stamp;
    m_seen_circle.resize(m_circles.size());
    return !m_circle_grid.visit(near, [&](int id) {
        if (m_seen_circle[size_t(id)] == m_stamp)
            return false;
        m_seen_circle[size_t(id)] = m_stamp;
        const Circle &c = m_circles[size_t(id)];
        const double dx = std::max({box.left() - c.centre.x(), 0.0, c.centre.x() - box.right()});
        const double dy = std::max({box.top() - c.centre.y(), 0.0, c.centre.y() - box.bottom()});
        const double reach = c.r + kHolgura;
        if (dx * dx + dy * dy >= reach * reach)
            return false;
        if (blocker)
            *blocker = {.kind = Blocker::Kind::Circle, .a = c.centre, .reach = c.r + kHolgura};
        return true;
    });
}

bool LabelRegister::lines_clear(const QRectF &box, double angle, const Checks &checks, Blocker *blocker) const
{
    if (m_segments.empty() || (!checks.lines && !checks.contours))
        return true;
    ++m_stamp;
    m_seen_segment.resize(m_segments.size());
    const double reach = checks.dimension ? std::max(kCruce + kHalfStroke, kHueco + 0.2) : kCruce + kHalfStroke;
    const QRectF near = box.adjusted(-reach, -reach, reach, reach);
    return !m_segment_grid.visit(near, [&](int id) {
        if (m_seen_segment[size_t(id)] == m_stamp)
            return false;
        m_seen_segment[size_t(id)] = m_stamp;
        const Segment &s = m_segments[size_t(id)];
        if (is_contour(s.what) ? !checks.contours : !checks.lines)
            return false;
        if ((s.what == Line::Guide || s.what == Line::Pending) && !checks.guides)
            return false;
        const double g = air(s.what) + half_width(s.what);
        if (!segment_meets(s.a, s.b, grown_for(box, angle, s, g, checks.dimension)))
            return false;
        if (blocker) // the least it keeps: what the search skips with it surely meets
            *blocker = {.kind = Blocker::Kind::Line, .a = s.a, .b = s.b, .reach = g};
        return true;
    });
}

namespace {

// The distance from p to the segment a-b.
double distance_to(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    const double t = len2 > 0 ? std::clamp(((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2, 0.0, 1.0) : 0.0;
    const QPointF q = a + t * d;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

} // namespace

bool LabelRegister::own_lines_clear(std::span<const Segment> own) const
{
    m_seen_circle.resize(m_circles.size());
    m_seen_text.resize(m_texts.size());
    for (const Segment &s : own) {
        // A dimension's line through a bore circle would read as the bore's.
        ++m_stamp;
        const QRectF near = bounds(s, kCruce);
        const bool through =
            !m_circles.empty() && overlaps(near, m_circle_bounds) && m_circle_grid.visit(near, [&](int id) {
                if (m_seen_circle[size_t(id)] == m_stamp)
                    return false;
                m_seen_circle[size_t(id)] = m_stamp;
                const Circle &c = m_circles[size_t(id)];
                return distance_to(c.centre, s.a, s.b) < c.r + kCruce;
            });
        if (through)
            return false;
        const double g = air(s.what) + half_width(s.what);
        const double reach = s.what == Line::Extension ? std::max(g, kHueco + half_width(s.what)) : g;
        ++m_stamp;
        const bool met = m_text_grid.visit(bounds(s, reach), [&](int id) {
            if (m_seen_text[size_t(id)] == m_stamp)
                return false;
            m_seen_text[size_t(id)] = m_stamp;
            const Text &t = m_texts[size_t(id)];
            return segment_meets(s.a, s.b,
                                 grown_for(t.box, t.label.style.angle, s, g, t.label.kind == LabelKind::Dimension));
        });
        if (met)
            return false;
    }
    return true;
}

bool LabelRegister::clear_by(const QRectF &box, double gap, int except) const
{
    const QRectF field = box.adjusted(-gap, -gap, gap, gap);
    // The frame's and the title block's lines, which the register keeps as its room's edges.
    static const QRectF lines = room().adjusted(-0.5 * mm + 0.6, -0.5 * mm + 0.6, 0.5 * mm - 0.6, 0.5 * mm - 0.6);
    if (!finite(field) || !holds(lines, field))
        return false;
    ++m_stamp;
    m_seen_text.resize(m_texts.size());
    const bool text = m_text_grid.visit(field, [&](int id) {
        if (id == except || m_seen_text[size_t(id)] == m_stamp)
            return false;
        m_seen_text[size_t(id)] = m_stamp;
        return overlaps(field, m_texts[size_t(id)].box);
    });
    if (text)
        return false;
    // A circle's rim is stroked 1 pt wide.
    const QRectF near = field.adjusted(-0.5, -0.5, 0.5, 0.5);
    if (!m_circles.empty() && overlaps(near, m_circle_bounds)) {
        ++m_stamp;
        m_seen_circle.resize(m_circles.size());
        const bool circle = m_circle_grid.visit(near, [&](int id) {
            if (m_seen_circle[size_t(id)] == m_stamp)
                return false;
            m_seen_circle[size_t(id)] = m_stamp;
            const Circle &c = m_circles[size_t(id)];
            const double dx = std::max({field.left() - c.centre.x(), 0.0, c.centre.x() - field.right()});
            const double dy = std::max({field.top() - c.centre.y(), 0.0, c.centre.y() - field.bottom()});
            const double reach = c.r + 0.5;
            return dx * dx + dy * dy < reach * reach;
        });
        if (circle)
            return false;
    }
    if (m_segments.empty())
        return true;
    ++m_stamp;
    m_seen_segment.resize(m_segments.size());
    const QRectF wide = field.adjusted(-kHalfStroke, -kHalfStroke, kHalfStroke, kHalfStroke);
    return !m_segment_grid.visit(wide, [&](int id) {
        if (m_seen_segment[size_t(id)] == m_stamp)
            return false;
        m_seen_segment[size_t(id)] = m_stamp;
        const Segment &s = m_segments[size_t(id)];
        const double g = half_width(s.what);
        return segment_meets(s.a, s.b, field.adjusted(-g, -g, g, g));
    });
}

bool LabelRegister::fits(const QRectF &box, double angle, std::span<const Segment> own, const Checks &checks) const
{
    return fits(box, angle, own, checks, nullptr);
}

bool LabelRegister::fits(const QRectF &box, double angle, std::span<const Segment> own, const Checks &checks,
                         Blocker *blocker) const
{
    static const QRectF zone = room();
    if (blocker)
        *blocker = {};
    return finite(box) && holds(zone, box) && texts_clear(box, angle, checks, blocker) && circles_clear(box, blocker)
        && lines_clear(box, angle, checks, blocker) && (!checks.lines || own_lines_clear(own));
}

} // namespace drawing
