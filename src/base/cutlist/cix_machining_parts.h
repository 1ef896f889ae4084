#pragma once
// The values and small helpers the CIX machining reader works with: its
// defaults, the extents of groove passes and their clusters, and how a
// number that does not read is told.
#include "base/core/numbers.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace cix::detail {

inline constexpr double kRouteDepth = 18.0; // routes and saw cuts without DP
inline constexpr double kBoreDepth = 10.0;
inline constexpr double kBoreDiameter = 5.0;
inline constexpr double kGrooveDepth = 8.0; // PROFUNDIDAD_RANURA_DEFECTO
inline constexpr double kGrooveTool = 4.0;
inline constexpr double kClusterReach = 20.0; // mm between passes of one groove
inline constexpr double kCutsMeet = 0.01; // mm of board left between two passes that still make one groove

struct ReadFailure
{
    QString text; // for the log
    QString user; // for the user, in Spanish
};

inline const QString kOutOfRange = QStringLiteral("un valor está fuera de rango");

// Smallest and largest of a list of values, kept as they are added. Equal values
// keep the first one (so 0.0 and -0.0 come out as a list minimum would).
struct Extent
{
    double min = 0.0, max = 0.0;
    bool empty = true;

    void add(double v)
    {
        if (empty) {
            min = max = v;
            empty = false;
            return;
        }
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
    void add(const Extent &other)
    {
        if (other.empty)
            return;
        if (empty) {
            *this = other;
            return;
        }
        if (other.min < min)
            min = other.min;
        if (other.max > max)
            max = other.max;
    }
};

struct GroovePass
{
    Extent xs, ys;
    double dp = kGrooveDepth;
    double dia = kGrooveTool;
};

struct Cluster
{
    bool vertical = false;
    Extent xs, ys;
    Extent dps, dias;
};

// The widened box of a cluster and its depth.
struct ClusterBox
{
    double min_x, max_x, min_y, max_y, dp;
};

inline ClusterBox widened_box(const Cluster &c)
{
    const double radius = c.dias.max / 2;
    return {c.xs.min - radius, c.xs.max + radius, c.ys.min - radius, c.ys.max + radius, c.dps.max};
}

// Python's round() to a whole number, which refuses infinities and NaN.
inline double round_whole(double v)
{
    if (std::isnan(v))
        throw ReadFailure{QStringLiteral("cannot convert float NaN to integer"), kOutOfRange};
    if (std::isinf(v))
        throw ReadFailure{QStringLiteral("cannot convert float infinity to integer"), kOutOfRange};
    return numbers::round_half_even(v);
}

// A number run as the user is shown it: long runs are cut.
inline QString shortened(const QString &token)
{
    constexpr int kShown = 20;
    return token.size() > kShown ? token.left(kShown) + QChar(u'…') : token;
}

// A run of digits and points that does not read: with one point at most and a
// digit it is only too large for a double.
inline QString unreadable_number_reason(const QString &token)
{
    const QString shown = shortened(token);
    const bool has_digit = std::any_of(token.begin(), token.end(), [](QChar c) { return c.isDigit(); });
    const bool well_formed = token.count(QLatin1Char('.')) <= 1 && has_digit;
    return QStringLiteral("el número '") + shown
        + (well_formed ? QStringLiteral("' es demasiado grande") : QStringLiteral("' no es válido"));
}

inline QString normalize_side(const QString &side)
{
    if (side == u"L1")
        return QStringLiteral("L2");
    if (side == u"A1")
        return QStringLiteral("A2");
    return side;
}

} // namespace cix::detail
