#pragma once
// The tests on boxes and lines the label register's files share: a
// line's stroke, a box that is finite or inside another, two texts too
// close (see label_register.h for the gaps).
#include "base/drawing/labels/label_register.h"

#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace drawing::label_geometry {

// Half the widest stroke a text keeps clear of (the panel outline's 1.5 pt).
inline constexpr double kHalfStroke = 0.75;

inline double half_width(LabelRegister::Line what)
{
    // The axes and every thinner line: 0.2 pt.
    return what == LabelRegister::Line::Contour ? kHalfStroke : 0.2;
}

inline QRectF bounds(const LabelRegister::Segment &s, double grow)
{
    const double x0 = std::min(s.a.x(), s.b.x()), x1 = std::max(s.a.x(), s.b.x());
    const double y0 = std::min(s.a.y(), s.b.y()), y1 = std::max(s.a.y(), s.b.y());
    return QRectF(x0, y0, x1 - x0, y1 - y0).adjusted(-grow, -grow, grow, grow); // QRectF::normalized, inline
}

// Whether the segment a-b meets the rectangle (Liang-Barsky clipping).
inline bool segment_meets(QPointF a, QPointF b, const QRectF &r)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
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

inline bool finite(const QRectF &r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom());
}

// QRectF::contains, without the call: both normalized.
inline bool holds(const QRectF &outer, const QRectF &inner)
{
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top()
        && inner.bottom() <= outer.bottom();
}

// Whether two normalized boxes share a point (edges touching count).
inline bool overlaps(const QRectF &a, const QRectF &b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// A cell number `v` (a whole number, or not finite) held to [lo, hi]
// before it becomes an int: whatever a page's data hands over, no
// conversion leaves the int's range. NaN gives `lo`.
inline int clamp_cell(double v, int lo, int hi)
{
    if (!(v > lo))
        return lo;
    if (!(v < hi))
        return hi;
    return int(v);
}

inline bool turned(double angle)
{
    return std::abs(angle - 90) < 1e-9;
}

// Whether two texts stand too close: see the header. Two dimensions' texts
// (`dimensions`) keep kHueco in every direction besides.
inline bool too_close(const QRectF &a, double angle_a, const QRectF &b, double angle_b, bool dimensions = false)
{
    const double dx = std::max(b.left() - a.right(), a.left() - b.right());
    const double dy = std::max(b.top() - a.bottom(), a.top() - b.bottom());
    if (dimensions && dx < kHueco && dy < kHueco)
        return true;
    if (turned(angle_a) != turned(angle_b))
        return dx < kHolgura && dy < kHolgura;
    const double along = turned(angle_a) ? dy : dx, across = turned(angle_a) ? dx : dy;
    if (along >= 0)
        return along < kHueco && across < kPila;
    return across < kHolgura;
}

// `checks` for a text of `kind`.
inline LabelChecks of_kind(LabelChecks checks, LabelKind kind)
{
    checks.dimension = checks.dimension || kind == LabelKind::Dimension;
    return checks;
}

} // namespace drawing::label_geometry
