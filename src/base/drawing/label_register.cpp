/*
 * Keeps the texts, bore circles and lines of a page, each kind in a list with a grid over it, and
 * finds labels a free place among them. A candidate from place() goes through fits(), which asks
 * the grids what stands near and reports the first thing met as a Blocker; place() uses that to
 * skip moves bound to fail, then records the text and its lines as obstacles for later labels.
 * Recorded texts are drawn later, once each, by draw_pending() or draw_recorded(). Ids are list
 * indices, so the lists shrink only through undo(), which takes back what was recorded since its
 * mark(). The shortcut maps m_covered and m_blocked may miss an obstacle but must not claim one
 * that is gone.
 */
#include "base/drawing/label_register.h"

#include "base/drawing/metricas_texto.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <climits>
#include <cmath>

namespace drawing {
namespace {

// Half the widest stroke a text keeps clear of (the panel outline's 1.5 pt).
constexpr double kHalfStroke = 0.75;

// Half the stroke in page points. lines_clear() searches with kHalfStroke as the largest value, so
// a kind with a wider stroke would need that margin raised too.
double half_width(LabelRegister::Line what)
{
    switch (what) {
    case LabelRegister::Line::Contour: return kHalfStroke;
    case LabelRegister::Line::Axis: return 0.2;
    default: return 0.2;
    }
}

// How far a text keeps from a line of this kind, beyond its stroke.
double air(LabelRegister::Line what)
{
    // A text stands 0.8 mm from its own dimension line, 0.2 mm from the next
    // level's; a short form's leader lies on its line or on its text's baseline.
    return what == LabelRegister::Line::DimensionLine || what == LabelRegister::Line::Leader ? 0.0 : kCruce;
}

// Axes go with the outline here: Checks::contours switches both, while Checks::lines switches the
// other kinds.
bool is_contour(LabelRegister::Line what)
{
    return what == LabelRegister::Line::Contour || what == LabelRegister::Line::Axis;
}

// Normalizing first lets a segment run either way. A level segment has no height of its own, so
// its box gets one from `grow`: (10, 5)-(2, 5) grown by 0.75 spans x 1.25 to 10.75 and y 4.25 to
// 5.75.
QRectF bounds(const LabelRegister::Segment &s, double grow)
{
    return QRectF(s.a, s.b).normalized().adjusted(-grow, -grow, grow, grow);
}

// Whether the segment a-b meets the rectangle (Liang-Barsky clipping).
bool segment_meets(QPointF a, QPointF b, const QRectF &r)
{
    // t0 to t1 is the stretch of the segment still inside after the sides looked at so far, 0
    // being a and 1 being b.
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    // p is the travel towards a side and q the room left before it; a negative p means the segment
    // enters across that side. For (0, 5)-(10, 5) and a rectangle of x 4 to 6, y 0 to 10, the left
    // side gives -4/-10 = 0.4 and the right one 6/10 = 0.6, so the stretch 0.4 to 0.6 is inside.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this side never crosses it, so it is either outside for good or
        // not limited by it. This also avoids dividing by zero, and makes a segment of no length a
        // plain point test.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

// A NaN or infinite box has no cells to go in, so it must be stopped before it reaches a grid or a
// cell index.
bool finite(const QRectF &r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right())
           && std::isfinite(r.bottom());
}

// QRectF::contains, without the call: both normalized.
bool holds(const QRectF &outer, const QRectF &inner)
{
    // Shared edges count as inside, so a box moved exactly against the edge of the room still
    // passes.
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top()
           && inner.bottom() <= outer.bottom();
}

// Just 90 degrees counts as turned; a text at another angle is spaced and drawn as a level one.
bool turned(double angle)
{
    return std::abs(angle - 90) < 1e-9;
}

// Whether two texts stand too close: see the header.
bool too_close(const QRectF &a, double angle_a, const QRectF &b, double angle_b)
{
    // Signed gaps: negative where the boxes overlap in that direction, and then its size is the
    // depth of the overlap.
    const double dx = std::max(b.left() - a.right(), a.left() - b.right());
    const double dy = std::max(b.top() - a.bottom(), a.top() - b.bottom());
    if (turned(angle_a) != turned(angle_b))
        return dx < kHolgura && dy < kHolgura;
    // For parallel texts the gaps are taken relative to the reading direction, so two turned texts
    // follow the same rules as two level ones.
    const double along = turned(angle_a) ? dy : dx, across = turned(angle_a) ? dx : dy;
    // Side by side (no overlap along the line) they are too close only when both gaps are short.
    // Once they overlap along the line they are stacked, and the gap across must reach kHolgura by
    // itself.
    if (along >= 0)
        return along < kHueco && across < kPila;
    return across < kHolgura;
}

// Segments a page holds before lines drawn twice are looked for.
constexpr size_t kMergeFrom = 1024;

// Hundredths of a point: 12.341 and 12.344 both give 1234, so lines that differ by rounding share
// a key. Values either side of a half step do not: 12.346 gives 1235.
long long key_of(double v)
{
    return std::llround(v * 100);
}

} // namespace

// Repeats for one obstacle the test that fits() made through the grids, so place() can try it on
// the next box without a search. Each case must use the same distances as its counterpart there,
// or free places would be skipped.
bool LabelRegister::Blocker::meets(const QRectF &c, double candidate_angle) const
{
    switch (kind) {
    case Kind::None:
        return false;
    case Kind::Text:
        return too_close(c, candidate_angle, box, angle);
    case Kind::Circle: {
        // Distance from the centre to the nearest point of the box, zero in a direction where the
        // centre lies within it. For a box of x 10 to 20, y 0 to 5 and a centre at (23, 9) it is
        // hypot(3, 4) = 5.
        const double dx = std::max({c.left() - a.x(), 0.0, a.x() - c.right()});
        const double dy = std::max({c.top() - a.y(), 0.0, a.y() - c.bottom()});
        return std::hypot(dx, dy) < reach;
    }
    case Kind::Line:
        return segment_meets(a, b, c.adjusted(-reach, -reach, reach, reach));
    }
    return false;
}

// How far the box must travel along one axis before it is clear of this obstacle, or 0 if it does
// not meet it. place() skips the moves inside that distance, so a result that is too long would
// lose free places, while one that is too short costs just another try.
double LabelRegister::Blocker::leave(const QRectF &c, double candidate_angle, bool along_x, bool up) const
{
    // The candidate's extent along the way (u) and across it (v).
    const double u0 = along_x ? c.left() : c.top(), u1 = along_x ? c.right() : c.bottom();
    const double v0 = along_x ? c.top() : c.left(), v1 = along_x ? c.bottom() : c.right();
    // The stretch of u where its low edge meets this: (lo, hi); how far the candidate goes to leave it.
    double lo = 0, hi = 0;
    // The box meets the obstacle with its far edge first, so the stretch for its low edge begins
    // one box length early. With a text at 50 to 80, a box 20 long and a gap g, it runs from 30 -
    // g to 80 + g; going up from 40 takes 40 + g.
    const double w = u1 - u0;
    switch (kind) {
    case Kind::None:
        return 0;
    case Kind::Text: {
        const double t0 = along_x ? box.left() : box.top(), t1 = along_x ? box.right() : box.bottom();
        const double s0 = along_x ? box.top() : box.left(), s1 = along_x ? box.bottom() : box.right();
        const double fixed = std::max(s0 - v1, v0 - s1);   // the gap across the way
        double gap_overlap, gap_side;   // the gap needed when they overlap across the way / stand side by side
        // A level and a turned text need the same gap both ways, as in too_close().
        if (turned(candidate_angle) != turned(angle)) {
            if (fixed >= kHolgura)
                return 0;
            gap_overlap = gap_side = kHolgura;
        } else if (turned(candidate_angle) == !along_x) {
            // Moving along the texts' line: across is fixed.
            if (fixed >= kPila)
                return 0;
            // Here the gap across is enough for stacked texts but not for neighbours. The box is
            // free while it overlaps the other along the line, and blocked just before and just
            // after it, so there are two separate stretches.
            if (fixed >= kHolgura) {
                // Only side by side: the stretch on this side of the other text.
                const double here = (u0 + u1) / 2 < (t0 + t1) / 2 ? 0 : 1;
                // The middles tell which of the two stretches the box can be in; the other one is
                // left for a later try to find.
                lo = here == 0 ? t0 - w - kHueco : t1;
                hi = here == 0 ? t0 - w : t1 + kHueco;
                break;
            }
            gap_overlap = gap_side = kHueco;
        } else {
            // Moving across their line: along is fixed.
            if (fixed >= kHueco)
                return 0;
            // With the gap along fixed, it alone decides what is needed across: kHolgura when they
            // overlap along the line, kPila when they stand side by side.
            gap_overlap = fixed < 0 ? kHolgura : kPila;
            gap_side = gap_overlap;
        }
        lo = t0 - w - gap_side;
        hi = t1 + gap_overlap;
        break;
    }
    case Kind::Circle: {
        const double cu = along_x ? a.x() : a.y(), cv = along_x ? a.y() : a.x();
        // Gap across the way between the centre and the box's band; zero when the centre is level
        // with the box.
        const double f = std::max({v0 - cv, 0.0, cv - v1});
        if (f >= reach)
            return 0;
        // Half the chord the circle leaves at that distance: a reach of 5 and a gap of 3 give 4,
        // so a box passing near the rim has less to travel than one passing through the centre.
        const double q = std::sqrt(reach * reach - f * f);
        lo = cu - w - q;
        hi = cu + q;
        break;
    }
    case Kind::Line: {
        // The line's stretch along u within the candidate's band across it.
        const double av = along_x ? a.y() : a.x(), bv = along_x ? b.y() : b.x();
        const double au = along_x ? a.x() : a.y(), bu = along_x ? b.x() : b.y();
        // Only the part of the line inside this band can be hit while the box moves, so a long
        // slanted line blocks a short stretch.
        const double band0 = v0 - reach, band1 = v1 + reach;
        double t_lo = 0, t_hi = 1;
        // A line parallel to the way is in the band whole or not at all; the division below would
        // fail for it.
        if (av == bv) {
            if (av < band0 || av > band1)
                return 0;
        } else {
            // Where the line enters and leaves the band, as fractions of its length: from 0 to 10
            // across a band of 2 to 6 gives 0.2 and 0.6. A line running the other way gives them
            // reversed, hence the swap.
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
    // The stretch is open: a box standing exactly at either end has its full gap and need not
    // move.
    if (!(u0 > lo && u0 < hi))
        return 0;
    // `up` means towards larger coordinates, whatever the sign of the caller's step.
    return up ? hi - u0 : u0 - lo;
}

// The count changes the width of the text, so a label's box has to be taken again with box_of()
// whenever its count changes.
QString LabelRegister::Label::final_text() const
{
    return count > 1 ? text + QStringLiteral(" ×") + QString::number(count) : text;
}

LabelRegister::LabelRegister() = default;

QRectF LabelRegister::room()
{
    // The frame's 1.2 pt line at 11 mm, the title block's top at 29 mm.
    const double m = 0.5 * mm;
    return QRectF(QPointF(11 * mm + m, 29 * mm + m), QPointF(kPageWidth - 11 * mm - m, kPageHeight - 11 * mm - m));
}

// put(), count() and place() all measure through this, so stored boxes and tested boxes agree.
QRectF LabelRegister::box_of(const Label &l)
{
    return caja_texto(l.anchor.x(), l.anchor.y(), l.final_text(), l.style.bold, l.style.size, l.style.centred,
                      l.style.angle);
}

// Every line enters here, whichever add function it came by. One with a coordinate that is not
// finite is dropped without notice; add_pending() sees that from the unchanged list.
void LabelRegister::add_segment(const Segment &s)
{
    if (!std::isfinite(s.a.x()) || !std::isfinite(s.a.y()) || !std::isfinite(s.b.x()) || !std::isfinite(s.b.y()))
        return;
    const bool vertical = std::abs(s.a.x() - s.b.x()) < 1e-9;
    const bool horizontal = std::abs(s.a.y() - s.b.y()) < 1e-9;
    const double grow = half_width(s.what);
    // Lines drawn twice are merged once the page holds many (few pages do).
    const bool merge = !m_trials && m_segments.size() >= kMergeFrom;
    // Merging is off during a trial because undo() shortens the list but restores neither a
    // lengthened segment nor m_collinear. Ticks are compared by their midpoint alone, and a new
    // one goes on to the insertion at the end.
    if (merge && s.what == Line::Tick) {
        const QPointF mid = (s.a + s.b) / 2;
        if (!m_collinear.try_emplace({-1, false, key_of(mid.x()), key_of(mid.y())}, int(m_segments.size()))
                 .second)
            return;   // one tick drawn twice is one tick
    } else if (merge && (vertical || horizontal) && s.what != Line::Contour && s.what != Line::Pending) {
        // Collinear lines from one end (a shared edge) are one line: the longest.
        const double line = vertical ? s.a.x() : s.a.y();
        const double lo = vertical ? std::min(s.a.y(), s.b.y()) : std::min(s.a.x(), s.b.x());
        const double hi = vertical ? std::max(s.a.y(), s.b.y()) : std::max(s.a.x(), s.b.x());
        for (const bool from_lo : {true, false}) {
            // A line is filed under both its ends. A level one at y 50 from x 10 to 30 has the
            // keys (50.00, low end 10.00) and (50.00, high end 30.00), so one from 10 to 45 finds
            // it by the low end.
            const auto key = std::make_tuple(int(s.what) * 2 + (from_lo ? 0 : 1), vertical, key_of(line),
                                             key_of(from_lo ? lo : hi));
            const auto it = m_collinear.find(key);
            if (it == m_collinear.end())
                continue;
            Segment &o = m_segments[size_t(it->second)];
            const double olo = vertical ? std::min(o.a.y(), o.b.y()) : std::min(o.a.x(), o.b.x());
            const double ohi = vertical ? std::max(o.a.y(), o.b.y()) : std::max(o.a.x(), o.b.x());
            // Half a hundredth of slack, in keeping with the rounding of the keys: a line that the
            // stored one already covers adds nothing.
            if (olo <= lo + 0.005 && ohi >= hi - 0.005)
                return;
            // The shared end stays, so the union is the longer of the two lines with no gap
            // bridged.
            const double nlo = std::min(lo, olo), nhi = std::max(hi, ohi);
            // The other end's key moves with the line.
            m_collinear.erase(std::make_tuple(int(s.what) * 2 + (from_lo ? 1 : 0), vertical, key_of(line),
                                              key_of(from_lo ? ohi : olo)));
            // The stored segment is changed in place and keeps its id, so references to it stay
            // good.
            o.a = vertical ? QPointF(line, nlo) : QPointF(nlo, line);
            o.b = vertical ? QPointF(line, nhi) : QPointF(nhi, line);
            m_collinear[std::make_tuple(int(s.what) * 2 + (from_lo ? 1 : 0), vertical, key_of(line),
                                        key_of(from_lo ? nhi : nlo))] = it->second;
            // The longer stretch is added under the same id and the earlier entry stays. A visit
            // may therefore meet the id twice, which the stamps in the lookups filter out.
            m_segment_grid.insert(it->second, bounds(o, grow));
            return;
        }
        const int id = int(m_segments.size());
        // Both ends point to the index the segment is about to get, so these lines must come
        // before the push_back.
        m_collinear[std::make_tuple(int(s.what) * 2, vertical, key_of(line), key_of(lo))] = id;
        m_collinear[std::make_tuple(int(s.what) * 2 + 1, vertical, key_of(line), key_of(hi))] = id;
    }
    // The grid takes the size of the list as id, so it has to be filled before the list grows.
    m_segment_grid.insert(int(m_segments.size()), bounds(s, grow));
    m_segments.push_back(s);
}

void LabelRegister::add_line(QPointF a, QPointF b, Line what)
{
    add_segment({a, b, what});
}

// Returns the id for remove_line(), or -1 if the line was dropped. Pending lines are left out of
// merging so that each has a segment of its own and can be removed without taking another line
// with it.
int LabelRegister::add_pending(QPointF a, QPointF b)
{
    const size_t before = m_segments.size();
    add_segment({a, b, Line::Pending});
    return m_segments.size() > before ? int(before) : -1;
}

// Takes the line out of the grid but leaves its slot in the list, so later ids do not shift. An id
// of -1 is ignored, and during a trial the call does nothing.
void LabelRegister::remove_line(int id)
{
    if (id < 0 || size_t(id) >= m_segments.size() || m_trials)
        return;
    // Positions remembered as blocked may have been blocked by this very line. Removing an
    // obstacle must clear that memory; adding one need not, as it cannot free a position.
    m_blocked.clear();
    const Segment &s = m_segments[size_t(id)];
    m_segment_grid.remove(id, bounds(s, half_width(s.what)));
}

// Just the four sides become obstacles: a text that stands inside, clear of them, is not hindered
// by the rectangle.
void LabelRegister::add_rect(const QRectF &r, Line what)
{
    const QRectF n = r.normalized();
    add_segment({n.topLeft(), n.topRight(), what});
    add_segment({n.topRight(), n.bottomRight(), what});
    add_segment({n.bottomRight(), n.bottomLeft(), what});
    add_segment({n.bottomLeft(), n.topLeft(), what});
}

// Circles are not part of a Mark, so one added during a trial stays after undo().
void LabelRegister::add_circle(QPointF centre, double r)
{
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()) || !std::isfinite(r))
        return;
    m_circle_grid.insert(int(m_circles.size()), QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
    m_circles.push_back({centre, std::abs(r)});
}

bool LabelRegister::texts_clear(const QRectF &box, double angle, int except, Blocker *blocker) const
{
    // A grid may offer one text several times. Each query takes a new stamp and writes it on what
    // it has seen, which saves clearing the array between queries.
    ++m_stamp;
    m_seen_text.resize(m_texts.size());
    // Parallel texts meet within kHueco along their line and kPila across it; others within kHolgura.
    const double along = kHueco, across = kPila;
    // A first selection by distance; too_close() decides. kHolgura must not exceed kHueco or
    // kPila, or texts that need that gap could lie beyond this box and be missed.
    const QRectF near = turned(angle) ? box.adjusted(-across, -along, across, along)
                                      : box.adjusted(-along, -across, along, across);
    return !m_text_grid.visit(near, [&](int id) {
        // A text that is being lengthened by count() would otherwise be blocked by its own old
        // box.
        if (id == except || m_seen_text[size_t(id)] == m_stamp)
            return false;
        m_seen_text[size_t(id)] = m_stamp;
        const Text &t = m_texts[size_t(id)];
        if (!too_close(box, angle, t.box, t.label.style.angle))
            return false;
        if (blocker)
            *blocker = {.kind = Blocker::Kind::Text, .box = t.box, .angle = t.label.style.angle};
        return true;
    });
}

bool LabelRegister::circles_clear(const QRectF &box, Blocker *blocker) const
{
    if (m_circles.empty())
        return true;
    ++m_stamp;
    m_seen_circle.resize(m_circles.size());
    const QRectF near = box.adjusted(-kHolgura, -kHolgura, kHolgura, kHolgura);
    return !m_circle_grid.visit(near, [&](int id) {
        if (m_seen_circle[size_t(id)] == m_stamp)
            return false;
        m_seen_circle[size_t(id)] = m_stamp;
        const Circle &c = m_circles[size_t(id)];
        const double dx = std::max({box.left() - c.centre.x(), 0.0, c.centre.x() - box.right()});
        const double dy = std::max({box.top() - c.centre.y(), 0.0, c.centre.y() - box.bottom()});
        const double reach = c.r + kHolgura;
        // Compared as squares to spare the root. A box exactly at the required distance is clear.
        if (dx * dx + dy * dy >= reach * reach)
            return false;
        // The reach already holds the radius and the gap, so Blocker's methods need not know what
        // the circle was.
        if (blocker)
            *blocker = {.kind = Blocker::Kind::Circle, .a = c.centre, .reach = c.r + kHolgura};
        return true;
    });
}

bool LabelRegister::lines_clear(const QRectF &box, const Checks &checks, Blocker *blocker) const
{
    if (m_segments.empty() || (!checks.lines && !checks.contours))
        return true;
    ++m_stamp;
    m_seen_segment.resize(m_segments.size());
    // The largest margin that any kind can ask for; the exact one for each segment is taken below.
    const double reach = kCruce + kHalfStroke;
    const QRectF near = box.adjusted(-reach, -reach, reach, reach);
    return !m_segment_grid.visit(near, [&](int id) {
        if (m_seen_segment[size_t(id)] == m_stamp)
            return false;
        m_seen_segment[size_t(id)] = m_stamp;
        const Segment &s = m_segments[size_t(id)];
        // The switch that counts depends on the kind: outline and axes follow `contours`, the rest
        // `lines`.
        if (is_contour(s.what) ? !checks.contours : !checks.lines)
            return false;
        // Guides and pending lines hinder a text only if both `lines` and `guides` are on.
        if ((s.what == Line::Guide || s.what == Line::Pending) && !checks.guides)
            return false;
        const double g = air(s.what) + half_width(s.what);
        const QRectF grown = box.adjusted(-g, -g, g, g);
        if (!segment_meets(s.a, s.b, grown))
            return false;
        if (blocker)
            *blocker = {.kind = Blocker::Kind::Line, .a = s.a, .b = s.b, .reach = g};
        return true;
    });
}

namespace {

// The distance from p to the segment a-b.
double distance_to(QPointF p, QPointF a, QPointF b)
{
    // The nearest point is the projection of p, held to the ends of the segment. For (0, 0)-(10,
    // 0) and p (13, 4) the fraction 1.3 becomes 1, the point (10, 0) and the distance 5. A segment
    // of no length gives the distance to a.
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    const double t = len2 > 0 ? std::clamp(((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2, 0.0, 1.0) : 0.0;
    const QPointF q = a + t * d;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

} // namespace

// The counterpart of lines_clear(): the lines a candidate brings along, against the circles and
// texts already there. Crossing other lines is allowed, and its own text is not yet recorded and
// so not looked at.
bool LabelRegister::own_lines_clear(std::span<const Segment> own) const
{
    for (const Segment &s : own) {
        // A dimension's line through a bore circle would read as the bore's.
        ++m_stamp;
        m_seen_circle.resize(m_circles.size());
        const bool through = m_circle_grid.visit(bounds(s, kCruce), [&](int id) {
            if (m_seen_circle[size_t(id)] == m_stamp)
                return false;
            m_seen_circle[size_t(id)] = m_stamp;
            const Circle &c = m_circles[size_t(id)];
            return distance_to(c.centre, s.a, s.b) < c.r + kCruce;
        });
        if (through)
            return false;
        // The margin lines_clear() uses for the same kind, so a text and a line get the same
        // verdict whichever of them came first.
        const double g = air(s.what) + half_width(s.what);
        ++m_stamp;
        m_seen_text.resize(m_texts.size());
        const bool met = m_text_grid.visit(bounds(s, g), [&](int id) {
            if (m_seen_text[size_t(id)] == m_stamp)
                return false;
            m_seen_text[size_t(id)] = m_stamp;
            return segment_meets(s.a, s.b, m_texts[size_t(id)].box.adjusted(-g, -g, g, g));
        });
        if (met)
            return false;
    }
    return true;
}

bool LabelRegister::fits(const QRectF &box, double angle, std::span<const Segment> own, const Checks &checks) const
{
    return fits(box, angle, own, checks, nullptr);
}

bool LabelRegister::fits(const QRectF &box, double angle, std::span<const Segment> own, const Checks &checks,
                         Blocker *blocker) const
{
    static const QRectF zone = room();
    // Emptied first, so a failure with no single obstacle behind it (the room's edge, the
    // candidate's own lines) leaves Kind::None, and the caller then knows nothing about the next
    // moves.
    if (blocker)
        *blocker = {};
    // The order matters: the finite test guards the grid lookups, the room is a cheap test, and
    // the first check to fail fills the blocker and ends the search.
    return finite(box) && holds(zone, box) && texts_clear(box, angle, checks.except, blocker)
           && circles_clear(box, blocker) && lines_clear(box, checks, blocker)
           && (!checks.lines || own_lines_clear(own));
}

namespace {

// A map of the page in half-millimetre cells, one byte each, row after row. A set cell lies wholly
// under a text, so a box with its middle there must overlap that text.
constexpr double kCoverCell = 0.5 * mm;
const int kCoverCols = int(std::ceil(kPageWidth / kCoverCell));
const int kCoverRows = int(std::ceil(kPageHeight / kCoverCell));

} // namespace

void LabelRegister::cover(const QRectF &box)
{
    // undo() does not restore this map, so a mark left by a trial would keep a free place blocked.
    if (m_trials || !finite(box))
        return;   // a trial's texts go again: they are not marked
    if (m_covered.empty()) {
        // Worth its cost on a crowded page only: kept from the 64th text on.
        if (m_texts.size() < 64)
            return;
        // The map starts late, so the texts recorded before are entered now. The map is no longer
        // empty, so these inner calls go straight to mark_cells().
        m_covered.assign(size_t(kCoverCols * kCoverRows), 0);
        for (const Text &t : m_texts)
            if (finite(t.box))
                cover(t.box);
    }
    mark_cells(box, 1);
}

void LabelRegister::uncover(const QRectF &box)
{
    // Always sound: a cell wrongly left free only costs a look at the grid.
    if (!m_covered.empty() && finite(box))
        mark_cells(box, 0);
}

void LabelRegister::mark_cells(const QRectF &box, unsigned char value)
{
    // Only cells wholly inside the box: low edges round up, high edges round down, and the end is
    // exclusive. A box from 2.3 to 5.8 cells marks 3 and 4; one thinner than a cell may mark none.
    const int c0 = std::max(0, int(std::ceil(box.left() / kCoverCell)));
    const int c1 = std::min(kCoverCols, int(std::floor(box.right() / kCoverCell)));
    const int r0 = std::max(0, int(std::ceil(box.top() / kCoverCell)));
    const int r1 = std::min(kCoverRows, int(std::floor(box.bottom() / kCoverCell)));
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            m_covered[size_t(r * kCoverCols + c)] = value;
}

// How far the middle of a box can go in this direction and stay over texts, in points; -1 if it is
// not known to be over one now. A way of (0, 0) asks about the present cell alone.
double LabelRegister::covered_run(const QRectF &box, QPointF way) const
{
    if (m_covered.empty())
        return -1;
    const QPointF mid = box.center();
    // Written as a negation so that NaN is refused too. Small negative values must go as well,
    // since the conversion to int would turn them into cell 0.
    if (!(mid.x() >= 0 && mid.y() >= 0))
        return -1;
    int c = int(mid.x() / kCoverCell), r = int(mid.y() / kCoverCell);
    const int dc = way.x() > 0 ? 1 : way.x() < 0 ? -1 : 0, dr = way.y() > 0 ? 1 : way.y() < 0 ? -1 : 0;
    int n = 0;
    while (c >= 0 && r >= 0 && c < kCoverCols && r < kCoverRows && m_covered[size_t(r * kCoverCols + c)]) {
        ++n;
        // Without a direction the loop would stay on the same cell for ever.
        if (dc == 0 && dr == 0)
            break;
        c += dc;
        r += dr;
    }
    if (n == 0)
        return -1;
    // The middle may lie anywhere in its first cell: count that one as not covered.
    return (n - 1) * kCoverCell;
}

namespace {

// Cells here stand for the low corner of a box, not for its middle or its area: a set bit means
// that a box of the entry's size with its corner there is known to fail.
constexpr double kBlockedCell = 0.5 * mm;
const int kBlockedCols = int(std::ceil(kPageWidth / kBlockedCell));
const int kBlockedRows = int(std::ceil(kPageHeight / kBlockedCell));
// Rounded up to whole words: 421 cells take (421 + 63) / 64 = 7 words.
const int kBlockedWords = (kBlockedCols + 63) / 64; // a row's cells, one bit each
// Texts a page holds before failed tries are remembered.
constexpr size_t kBlockedFrom = 256;

} // namespace

void LabelRegister::Blocked::mark_rect(double x0, double y0, double x1, double y1)
{
    // The cells wholly inside the open rectangle, kept a hair inside for rounding.
    const double e = 1e-6;
    x0 += e, y0 += e, x1 -= e, y1 -= e;
    if (!(x0 < x1 && y0 < y1))
        return;
    // The first and last cells, both inclusive, that lie fully inside. From 2.3 to 6.7 cells they
    // are 3 and 7 - 2 = 5. An edge on a cell border may lose that cell, which costs a test but
    // never hides a free place.
    const int c0 = std::max(0, int(std::floor(x0 / kBlockedCell)) + 1);
    const int c1 = std::min(kBlockedCols - 1, int(std::ceil(x1 / kBlockedCell)) - 2);
    const int r0 = std::max(0, int(std::floor(y0 / kBlockedCell)) + 1);
    const int r1 = std::min(kBlockedRows - 1, int(std::ceil(y1 / kBlockedCell)) - 2);
    if (c0 > c1)
        return;
    const int w0 = c0 / 64, w1 = c1 / 64;
    // Masks for the partly filled words at both ends. For cells 60 to 70, `first` keeps bits 60 to
    // 63 of word 0 and `last` bits 0 to 6 of word 1.
    const uint64_t first = ~uint64_t(0) << (c0 % 64), last = ~uint64_t(0) >> (63 - c1 % 64);
    for (int r = r0; r <= r1; ++r) {
        uint64_t *row = cells.data() + size_t(r) * kBlockedWords;
        // With both ends in one word the masks must be combined, or cells beside the stretch would
        // be set.
        if (w0 == w1) {
            row[w0] |= first & last;
            continue;
        }
        row[w0] |= first;
        for (int w = w0 + 1; w < w1; ++w)
            row[w] = ~uint64_t(0);
        row[w1] |= last;
    }
}

// Turns an obstacle into the corner positions it rules out for this entry's box size. It may mark
// too little but not too much, since place() skips marked positions without testing them.
void LabelRegister::Blocked::mark(const Blocker &b)
{
    // The corners (x, y) of a w x h box that meets what b is, or a part of them.
    switch (b.kind) {
    case Blocker::Kind::None: return;
    case Blocker::Kind::Text: {
        const QRectF &t = b.box;
        // The smaller gap across is used even for neighbours that need kPila, so the band between
        // the two stays unmarked and is left to the full test.
        double gx = kHolgura, gy = kHolgura;
        if (turned(angle) == turned(b.angle))
            (turned(angle) ? gy : gx) = kHueco;
        mark_rect(t.left() - w - gx, t.top() - h - gy, t.right() + gx, t.bottom() + gy);
        return;
    }
    case Blocker::Kind::Circle: {
        // Two rectangles in a cross, one for boxes that span the centre sideways and one for boxes
        // level with it. The rounded corners between them are left out, as a box may pass there.
        const double cx = b.a.x(), cy = b.a.y(), r = b.reach;
        mark_rect(cx - w, cy - h - r, cx, cy + r);
        mark_rect(cx - w - r, cy - h, cx + r, cy);
        return;
    }
    case Blocker::Kind::Line: {
        const double g = b.reach;
        // For a level or upright line the ruled-out corners form one exact rectangle.
        if (b.a.x() == b.b.x() || b.a.y() == b.b.y()) {
            mark_rect(std::min(b.a.x(), b.b.x()) - w - g, std::min(b.a.y(), b.b.y()) - h - g,
                      std::max(b.a.x(), b.b.x()) + g, std::max(b.a.y(), b.b.y()) + g);
            return;
        }
        // A slanted line is stood for by nine points on it. What lies between their rectangles
        // stays unmarked and is tested in full.
        for (int i = 0; i <= 8; ++i) {
            const QPointF p = b.a + (b.b - b.a) * (i / 8.0);
            mark_rect(p.x() - w - g, p.y() - h - g, p.x() + g, p.y() + g);
        }
        return;
    }
    }
}

// No range check: callers must pass a cell on the page.
bool LabelRegister::Blocked::marked(int c, int r) const
{
    return (cells[size_t(r) * kBlockedWords + size_t(c / 64)] >> (c % 64)) & 1;
}

// How many moves in a row, counting the one at `corner` itself, are known to fail, at most `most`.
// 0 means the corner is not marked and has to be tested.
int LabelRegister::Blocked::run(QPointF corner, QPointF step, int most) const
{
    if (!(corner.x() >= 0 && corner.y() >= 0) || most <= 0)
        return 0;
    const int c = int(corner.x() / kBlockedCell), r = int(corner.y() / kBlockedCell);
    if (c >= kBlockedCols || r >= kBlockedRows || !marked(c, r))
        return 0;
    if (step.y() != 0 || step.x() == 0) {
        // Across the rows: cell by cell at the moves.
        int n = 0;
        for (QPointF p = corner; n < most; p += step, ++n) {
            if (!(p.x() >= 0 && p.y() >= 0))
                break;
            const int pc = int(p.x() / kBlockedCell), pr = int(p.y() / kBlockedCell);
            if (pc >= kBlockedCols || pr >= kBlockedRows || !marked(pc, pr))
                break;
        }
        return n;
    }
    // Along a row: the marked cells from the corner's on, a word at a time,
    // then the moves whose corner stays before the first unmarked one.
    const uint64_t *row = cells.data() + size_t(r) * kBlockedWords;
    const bool up = step.x() > 0;
    int u = c; // the first unmarked cell that way (or one past the row's end: the page's edge)
    if (up) {
        int w = u / 64;
        // Inverted, so free cells become set bits, and those before the starting cell are masked
        // off. Full words are then passed over in one comparison each.
        uint64_t bitsfree = ~row[w] & (~uint64_t(0) << (u % 64));
        while (!bitsfree && ++w < kBlockedWords)
            bitsfree = ~row[w];
        // Bits past the last column are never marked and so read as free; the limit keeps them
        // from counting as cells of the page.
        u = bitsfree ? std::min(kBlockedCols, w * 64 + std::countr_zero(bitsfree)) : kBlockedCols;
    } else {
        int w = u / 64;
        uint64_t bitsfree = ~row[w] & (~uint64_t(0) >> (63 - u % 64));
        while (!bitsfree && --w >= 0)
            bitsfree = ~row[w];
        // Going down, the free cell nearest to the start is the highest bit set; -1 means marked
        // right down to the page's edge.
        u = bitsfree ? w * 64 + 63 - std::countl_zero(bitsfree) : -1;
    }
    // The border between marked and free cells in points: the free cell's low side going up, its
    // high side going down.
    const double edge = up ? u * kBlockedCell : (u + 1) * kBlockedCell;
    const auto inside = [&](int j) {
        const double x = corner.x() + j * step.x();
        return up ? x < edge : x >= edge;
    };
    // The division gives a first guess and the two loops settle it. From 5.2 mm in steps of 0.3
    // towards 6 mm it gives 2; 5.8 is still inside, so the answer is 3.
    int n = std::clamp(int((edge - corner.x()) / step.x()), 0, most);
    while (n > 0 && !inside(n - 1))
        --n;
    while (n < most && inside(n))
        ++n;
    return n;
}

// Finds or starts the memory for boxes of this size, angle and set of checks. The pointer leads
// into m_blocked, so it must not be used after that is cleared.
LabelRegister::Blocked *LabelRegister::blocked_for(const QRectF &box, double angle, const Checks &checks)
{
    // A query that leaves out one text has other answers than the rest, so it neither reads nor
    // feeds the shared memory.
    if (m_texts.size() < kBlockedFrom || checks.except >= 0 || !(box.width() >= 0 && box.height() >= 0))
        return nullptr;
    // What meets a box meets every larger one at that corner: boxes share the
    // cells of their size taken down to half a millimetre.
    const double w = std::floor(box.width() / kBlockedCell) * kBlockedCell;
    const double h = std::floor(box.height() / kBlockedCell) * kBlockedCell;
    // The angle and the switches must match as well: they decide which obstacles count and at what
    // gap.
    for (Blocked &b : m_blocked)
        if (b.w == w && b.h == h && b.angle == angle && b.lines == checks.lines && b.contours == checks.contours
            && b.guides == checks.guides)
            return &b;
    m_blocked.push_back({.w = w,
                         .h = h,
                         .angle = angle,
                         .lines = checks.lines,
                         .contours = checks.contours,
                         .guides = checks.guides,
                         .cells = std::vector<uint64_t>(size_t(kBlockedWords * kBlockedRows), 0)});
    return &m_blocked.back();
}

// Adds the text without testing it. One with a box that is not finite is kept and will be drawn,
// but is in no grid and hinders nothing.
int LabelRegister::record(const Label &l, const QRectF &box)
{
    const int id = int(m_texts.size());
    m_texts.push_back({l, box, false});
    if (finite(box)) {
        m_text_grid.insert(id, box);
        // After the push_back, because cover() goes by the number of texts recorded, this one
        // included.
        cover(box);
    }
    return id;
}

void LabelRegister::record_lines(std::span<const Segment> lines)
{
    for (const Segment &s : lines)
        add_segment(s);
}

// For a text whose position is given: it is recorded even if it touches something, and it is not
// listed in m_countable.
int LabelRegister::put(const Label &l, std::span<const Segment> lines)
{
    const int id = record(l, box_of(l));
    record_lines(lines);
    return id;
}

// Raises the count of a recorded text if its longer form finds room within `slide` shifts. On
// failure the text is left as it was.
bool LabelRegister::count(int i, int slide)
{
    Label grown = m_texts[size_t(i)].label;
    ++grown.count;
    const QPointF at = grown.anchor;
    const bool up = turned(grown.style.angle);
    // Where the longer text no longer fits, it slides along its line by 0.5 mm steps, back first.
    for (int k = 0; k <= slide; ++k) {
        // For k = 0, 1, 2, 3, 4 the shift is 0, -0.5, +0.5, -1 and +1 mm.
        const double d = (k % 2 ? -1 : 1) * ((k + 1) / 2) * 0.5 * mm;
        grown.anchor = at + (up ? QPointF(0, d) : QPointF(d, 0));
        const QRectF b = box_of(grown);
        if (!fits(b, grown.style.angle, {}, {.except = i}))
            continue;
        Text &t = m_texts[size_t(i)];
        // The text may leave ground it blocked, so the remembered failures no longer hold.
        m_blocked.clear();
        // The grid entry has to go while t.box still has the value it was entered with.
        if (finite(t.box)) {
            m_text_grid.remove(i, t.box);
            uncover(t.box); // it may slide off cells it covered
        }
        t.label = grown;
        t.box = b;
        m_text_grid.insert(i, b);
        cover(b);
        return true;
    }
    return false;
}

// Tries the moves in order, each over its rows, and records the label at the first that fits.
// Returns the new text's id, the id of an equal text that took this label into its count, or -1.
// With counting, nothing is recorded for this label, not even its lines.
int LabelRegister::place(const Label &l, const LabelMoves &m, const Shape &shape, const Rule &rule,
                         const Checks &checks, std::pair<int, int> *chosen)
{
    const QRectF own_box = box_of(l);
    static const QRectF zone = room();
    // Positions come from one of three sources: a shape function, a list of offsets, or equal
    // steps. In a list, move 0 is the label's own place and the offsets begin at move 1.
    const bool listed = !shape && !m.places.empty();
    const auto at = [&](int move, int row) -> std::optional<Try> {
        if (shape)
            return shape(move, row);
        const QPointF d = listed ? (move == 0 ? QPointF() : m.places[size_t(move - 1)]) : move * m.step + row * m.row_step;
        return Try{l.anchor + d, own_box.translated(d), {}};
    };
    // A try that fails tells which of the next moves of its row, going the
    // same way, must fail too: those whose box still meets what it met (a
    // text, a bore's circle, a line), those whose middle stays on texts, all
    // of them once a try is held at the room's edge. For each row and way:
    // the first move number (counted outward) not known to fail.
    const double step_len = std::hypot(m.step.x(), m.step.y());
    // Skipping by distance is possible only for equal steps along one axis; other moves are looked
    // at one by one.
    const bool straight = !shape && !listed && step_len > 0 && (m.step.x() == 0 || m.step.y() == 0);
    const int reach = listed ? int(m.places.size()) : m.reach;
    const int rows = listed ? 1 : m.rows;
    const bool other_way = !listed && m.other_way;
    const bool along_x = m.step.y() == 0;
    // Up to eight rows use arrays on the stack; more rows take vectors.
    constexpr int kRowsHere = 8;
    std::array<std::array<int, 2>, kRowsHere> next_here{};
    std::array<std::array<Blocker, 2>, kRowsHere> met_here{};
    std::vector<std::array<int, 2>> next_far;
    std::vector<std::array<Blocker, 2>> met_far;
    if (rows > kRowsHere) {
        next_far.assign(size_t(rows), {0, 0});
        met_far.assign(size_t(rows), {});
    }
    std::array<int, 2> *next = rows > kRowsHere ? next_far.data() : next_here.data();
    std::array<Blocker, 2> *met = rows > kRowsHere ? met_far.data() : met_here.data();
    // Where a box of this size is known not to stand (a crowded page only).
    Blocked *memo = straight && !rule ? blocked_for(own_box, l.style.angle, checks) : nullptr;
    int equal = -1;   // an equal label a try met, that may tell this one
    int tries = 0;
    const int moves = other_way ? 2 * reach + 1 : reach + 1;
    for (int k = 0; k < moves; ++k) {
        // With a reach of 3, one way first gives 0, 1, 2, 3, -1, -2, -3; otherwise the moves
        // alternate as 0, 1, -1, 2, -2, 3, -3.
        const int move = m.one_way_first || !other_way ? (k <= reach ? k : reach - k) : (k % 2 ? 1 : -1) * ((k + 1) / 2);
        const size_t way = move < 0 ? 1 : 0;
        const int n = std::abs(move);
        for (int row = 0; row < rows; ++row, ++tries) {
            // While an equal text may still be found, known failures are tried all the same,
            // because the search for one needs the box of the try. A label that already carries a
            // count is not merged into another.
            const bool looking = tries < m.count_within && equal < 0 && l.count == 1;
            int &first_free = next[row][way];
            // A try known to fail is not made, but it counts as a failed one.
            if (looking || n >= first_free) {
                std::optional<Try> t = at(move, row);
                if (!t)
                    continue;
                bool held = false;   // moved back along its way by the room's edge
                if (m.into_room && !holds(zone, t->box)) {
                    const QRectF inside = dentro_de(t->box, zone);
                    const QPointF d = inside.topLeft() - t->box.topLeft();
                    // A shift purely across the way does not count: the next moves still lead to
                    // new places.
                    held = (along_x ? d.x() : d.y()) != 0;
                    t->anchor += d;
                    t->box = inside;
                }
                Blocker &last = met[row][way];
                bool known = false;
                if (memo && !looking) {
                    const QPointF unit = way == 0 ? m.step / step_len : -m.step / step_len;
                    // With n = 2 and three marked positions, moves 2, 3 and 4 fail and move 5 is
                    // the next to be tried.
                    if (const int marked = memo->run(t->box.topLeft(), unit * step_len, reach - n + 1); marked > 0) {
                        first_free = held ? INT_MAX : n + marked;
                        known = true;
                    }
                }
                if (!looking && !known) {
                    const QPointF unit = way == 0 ? m.step / step_len : -m.step / step_len;
                    // Uneven moves often stay near the same obstacle, so the one met last in this
                    // row and way is asked first.
                    if (!straight && last.meets(t->box, l.style.angle)) {
                        known = true;
                    } else if (const double run = straight ? covered_run(t->box, unit) : covered_run(t->box, QPointF());
                               run >= 0) {
                        // Seven covered cells give a run of 3 mm; with a step of 1 mm this move
                        // and the next three fail.
                        if (straight)
                            first_free = held ? INT_MAX : n + 1 + int(run / step_len);
                        known = true;
                    }
                }
                if (!known) {
                    Blocker blocker;
                    // The rule is asked only about positions that fit, and its refusal leaves the
                    // blocker empty.
                    if (fits(t->box, l.style.angle, t->lines, checks, &blocker) && (!rule || rule(*t, move, row))) {
                        Label placed = l;
                        placed.anchor = t->anchor;
                        if (chosen)
                            *chosen = {move, row};
                        const int id = record(placed, t->box);
                        record_lines(t->lines);
                        // Later labels with this text may now be counted on it.
                        if (m.count_within > 0)
                            m_countable[l.text].push_back(id);
                        return id;
                    }
                    last = blocker;
                    if (memo && (blocker.kind != Blocker::Kind::None))
                        memo->mark(blocker);
                    if (straight && !looking) {
                        if (held) {
                            first_free = INT_MAX;   // every further move on this way stands where this one did
                        } else {
                            // The moves whose box would still meet what this one met.
                            const bool up = (way == 0) == ((along_x ? m.step.x() : m.step.y()) > 0);
                            const double ahead = blocker.leave(t->box, l.style.angle, along_x, up);
                            // With 12 pt to leave and a step of 5, the ceiling of 2.4 is 3: the
                            // next two moves fail. The tiny deduction keeps an exact 10 at 2
                            // despite rounding, and at least one move is gone on when the distance
                            // is 0.
                            first_free =
                                std::max(first_free, n + std::max(1, int(std::ceil(ahead / step_len - 1e-9))));
                        }
                    }
                    if (looking) {
                        const auto same = m_countable.constFind(l.text);
                        if (same != m_countable.constEnd())
                            for (int id : *same) {
                                const Text &o = m_texts[size_t(id)];
                                // A text already drawn cannot take a longer form, so it is passed
                                // over.
                                if (o.label.kind == l.kind && !o.drawn
                                    && too_close(t->box, l.style.angle, o.box, o.label.style.angle)) {
                                    equal = id;
                                    break;
                                }
                            }
                    }
                }
            }
            // Merging waits for count_after tries, so a label gets the chance of a place of its
            // own first.
            if (equal >= 0 && tries >= m.count_after) {
                if (count(equal, m.count_slide))
                    return equal;
                equal = -1;   // the longer text found no room: this one goes on looking
                memo = straight && !rule ? blocked_for(own_box, l.style.angle, checks) : nullptr;
            }
        }
        // Every further move of every row known to fail, and no equal label to tell: done.
        if (straight && equal < 0 && tries >= m.count_within) {
            // The smallest move number that any row, in any way still open, has not ruled out.
            int lowest = INT_MAX;
            for (int row = 0; row < rows; ++row)
                lowest = std::min({lowest, next[row][0], other_way ? next[row][1] : INT_MAX});
            if (lowest > reach)
                break;
            // Alternating moves: the tries before the first move any row may take fail; they still count.
            if (other_way && !m.one_way_first && lowest > 1) {
                // In alternating order move +4 comes at k = 2 * 4 - 1 = 7, so all before it can go
                // at once.
                const int skip_to = std::min(moves, 2 * lowest - 1);
                if (skip_to > k + 1) {
                    // Skipped tries are added so that count_after keeps its meaning; k stops one
                    // short because the loop adds one.
                    tries += rows * (skip_to - (k + 1));
                    k = skip_to - 1;
                }
            }
        }
    }
    // Nothing fitted. With `stay` the label is recorded at its own place even though it touches
    // something; a shape may still refuse that place.
    if (!m.stay)
        return -1;
    if (chosen)
        *chosen = {0, 0};
    std::optional<Try> own = at(0, 0);
    if (!own)
        return -1;
    Label placed = l;
    placed.anchor = own->anchor;
    const int id = record(placed, own->box);
    record_lines(own->lines);
    return id;
}

void LabelRegister::draw(PageCanvas &c, const Label &l)
{
    const QString text = l.final_text();
    const QString font = l.style.bold ? QStringLiteral("Helvetica-Bold") : QStringLiteral("Helvetica");
    c.set_font(font, l.style.size);
    c.set_fill_color(l.style.colour);
    // The origin is moved to the anchor before turning, so the text starts or centres on the
    // anchor and runs up the page. The saved state keeps the turn from reaching later drawing.
    if (turned(l.style.angle)) {
        c.save_state();
        c.translate(l.anchor.x(), l.anchor.y());
        c.rotate(90);
        if (l.style.centred)
            c.draw_centred_string(0, 0, text);
        else
            c.draw_string(0, 0, text);
        c.restore_state();
    } else if (l.style.centred) {
        c.draw_centred_string(l.anchor.x(), l.anchor.y(), text);
    } else {
        c.draw_string(l.anchor.x(), l.anchor.y(), text);
    }
    // A log of what went onto the page, with the text as drawn, count included.
    m_drawn.push_back({.text = text,
                       .anchor = l.anchor,
                       .angle = l.style.angle,
                       .font = font,
                       .size = l.style.size,
                       .centred = l.style.centred,
                       .kind = l.kind,
                       .count = l.count});
}

void LabelRegister::draw_pending(PageCanvas &c)
{
    bool any = false;
    for (Text &t : m_texts) {
        if (t.drawn)
            continue;
        // The state is saved only once there is something to draw, so a page with nothing pending
        // gets no empty pair. The outer pair also undoes the font and colour that draw() sets.
        if (!any)
            c.save_state();
        any = true;
        draw(c, t.label);
        t.drawn = true;
    }
    if (any)
        c.restore_state();
}

// Draws without recording: later labels do not see this text as an obstacle.
void LabelRegister::draw_now(PageCanvas &c, const Label &l)
{
    draw(c, l);
}

// Draws one text ahead of the rest, and the flag keeps draw_pending() from repeating it. Unlike
// there, the font and colour stay set on the canvas.
void LabelRegister::draw_recorded(PageCanvas &c, int i)
{
    Text &t = m_texts[size_t(i)];
    if (t.drawn)
        return;
    draw(c, t.label);
    t.drawn = true;
}

// Opens a trial. Until undo() lowers m_trials again, line merging, cover marks and remove_line()
// are off. Trials may be nested.
LabelRegister::Mark LabelRegister::mark()
{
    ++m_trials;
    return {m_texts.size(), m_segments.size(), m_text_grid.mark(), m_segment_grid.mark()};
}

// Marks must be undone latest first: going back to an older one and then to a newer one would
// lengthen the lists with empty entries.
void LabelRegister::undo(const Mark &m)
{
    // Some remembered failures may come from texts or lines of the trial, which are about to go.
    m_blocked.clear();
    m_text_grid.undo(m.texts_grid);
    m_segment_grid.undo(m.segments_grid);
    m_texts.resize(m.texts);
    m_segments.resize(m.segments);
    --m_trials;
}

// Moves the box by the least shift that brings it inside, keeping its size. In a zone of 10 to
// 100, a box from 95 to 115 goes to 80 to 100. Where the box is larger than the zone it is not
// moved in that direction, and the room test in fits() then refuses it.
QRectF dentro_de(const QRectF &caja, const QRectF &zona)
{
    QRectF r = caja;
    if (r.width() <= zona.width()) {
        if (r.left() < zona.left())
            r.moveLeft(zona.left());
        else if (r.right() > zona.right())
            r.moveRight(zona.right());
    }
    if (r.height() <= zona.height()) {
        if (r.top() < zona.top())
            r.moveTop(zona.top());
        else if (r.bottom() > zona.bottom())
            r.moveBottom(zona.bottom());
    }
    return r;
}

} // namespace drawing
