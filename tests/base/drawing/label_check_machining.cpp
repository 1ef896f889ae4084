// The machining a page must tie down besides its bores: every cut-out strip
// located from its nearest edge and its width printed, an edge bevel's
// width printed, and every depth label
// of the side view standing nearer a pocket of its own depth than any other
// pocket (or joined by a leader to its own pocket's floor).
#include "label_check.h"
#include "label_check_parts.h"

#include "base/drawing/cotas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace label_check {

using namespace detail;

namespace {

// A missing key goes to _safe_float as null, so an absent value and an explicit null take the same
// path, with the caller's fallback beside them.
double read(const Json &map, const char *key, double fallback = 0)
{
    const auto it = map.find(key);
    static const Json null;
    return drawing::_safe_float(it == map.end() ? null : *it, fallback);
}

// The shared empty array gives a missing or non-array key something to refer to after the call
// returns, so callers can loop over the result without a check. The reference otherwise points
// into `map`, which must outlive it.
const Json &list_at(const Json &map, const char *key)
{
    static const Json empty = Json::array();
    const auto it = map.find(key);
    return it != map.end() && it->is_array() ? *it : empty;
}

struct Panel
{
    double lpx = 0, lpy = 0, lpz = 18;
    bool side_view = false;
    double k = 0; // page points per panel mm
};

// Gives nothing when the data is no object, a face size is not finite and positive, or the scale
// is not positive; grooves_to_locate and side_pockets then return empty lists. A thickness that is
// not finite falls back to 18.
std::optional<Panel> panel_of(const Json &datos)
{
    if (!datos.is_object())
        return std::nullopt;
    Panel p;
    p.lpx = read(datos, "lpx");
    p.lpy = read(datos, "lpy");
    if (!(std::isfinite(p.lpx) && p.lpx > 0 && std::isfinite(p.lpy) && p.lpy > 0))
        return std::nullopt;
    p.lpz = read(datos, "lpz", 18);
    if (!std::isfinite(p.lpz))
        p.lpz = 18;
    // The thickness is the fallback for a depth, so a route without "dp" counts as cut through. On
    // an 18 mm panel, dp 12 turns the side view on and a missing dp does not; a slanted route
    // turns it on at whatever depth.
    for (const Json &ruta : list_at(datos, "rutas"))
        p.side_view = p.side_view || (ruta.is_object() && (read(ruta, "dp", p.lpz) < p.lpz || read(ruta, "az") != 0));
    for (const Json &t : list_at(datos, "taladros"))
        p.side_view = p.side_view || (t.is_object() && read(t, "dp", p.lpz) < p.lpz);
    // The scale is a divisor in grooves_to_locate, so zero must not get past here; the negated
    // test also stops NaN.
    p.k = plan_scale(datos);
    if (!(p.k > 0))
        return std::nullopt;
    return p;
}

// The values of the dimension texts across x (horizontal texts) or y.
std::vector<double> dimension_values(const PageReport &report, bool along_x)
{
    std::vector<double> out;
    for (const Label &l : report.labels) {
        if (l.kind != Kind::Dimension)
            continue;
        const double a = l.box.angle * std::numbers::pi / 180.0;
        // The sine is near zero for text at 0 or 180 degrees, the cosine for text at 90 or 270.
        // The limit of 0.01 lets through a turn of a little over half a degree.
        if (along_x ? std::abs(std::sin(a)) >= 0.01 : std::abs(std::cos(a)) >= 0.01)
            continue;
        // A row text stands for several positions: "100 + 5×32" adds 100, 132, 164, 196, 228 and
        // 260, so a strip at 164 counts as dimensioned.
        for (const auto &[value, count] : values_shown(l.text)) {
            bool ok = false;
            const double v = value.toDouble(&ok);
            if (ok)
                out.push_back(v);
        }
    }
    return out;
}

// How near something under the band stands to a pocket: the gap along the
// band first, then (for pockets as near that way, within 0.5 pt) the
// height to the pocket's floor.
struct Nearness
{
    double along = 0, up = 0;
};

// The gap is zero as soon as the two spans touch or overlap, so a label partly under a pocket is
// as near that way as one centred below it.
Nearness nearness(double lo, double hi, double y, const SidePocket &p)
{
    return {std::max({0.0, p.x0 - hi, lo - p.x1}), std::abs(y - p.floor)};
}

// With gaps of 3.0 and 3.4 the heights decide, so {3.4, 2} is nearer than {3.0, 10}. Equal
// distances make neither nearer, which tie_depths relies on to let a tie pass.
bool nearer(const Nearness &a, const Nearness &b)
{
    return a.along < b.along - 0.5 || (a.along <= b.along + 0.5 && a.up < b.up);
}

double distance_to_box(QPointF p, const QRectF &r)
{
    const double dx = std::max({0.0, r.left() - p.x(), p.x() - r.right()});
    const double dy = std::max({0.0, r.top() - p.y(), p.y() - r.bottom()});
    return std::hypot(dx, dy);
}

} // namespace

// Positions and widths are in panel mm, measured across the strip, ready for locate_grooves to
// look up among the printed dimensions. Cut-outs come first, then the bevels found among the
// routes.
std::vector<GrooveStrip> grooves_to_locate(const Json &datos)
{
    std::vector<GrooveStrip> out;
    const auto panel = panel_of(datos);
    if (!panel)
        return out;
    // The last term is half a page point turned into panel mm: at 0.25 points per mm it adds 2 mm,
    // so a small-scale page is matched more loosely.
    const double tolerance = 0.05 + 1e-9 + 0.5 / panel->k;
    const Json zero = 0;
    for (const Json &corte : list_at(datos, "cortes")) {
        if (!corte.is_object())
            continue;
        const auto get = [&](const char *key) {
            const auto it = corte.find(key);
            return drawing::plain_float(it == corte.end() ? zero : *it);
        };
        const auto x = get("x"), y = get("y"), w = get("w"), h = get("h"), dp = get("dp");
        // Testing the sums catches an infinite or NaN term as well as an overflow. A missing key
        // was read as zero and does not drop the cut-out by itself.
        if (!x || !y || !w || !h || !dp || !std::isfinite(*x + *w) || !std::isfinite(*y + *h) || !std::isfinite(*dp))
            continue;
        GrooveStrip g;
        // A strip longer in y is located along x; a square one counts as horizontal. With x 100, w
        // 8 and h 600 on a panel 800 wide, the strip runs from 100 to 108 in a length of 800.
        g.vertical = *h > *w;
        g.from = g.vertical ? std::min(*x, *x + *w) : std::min(*y, *y + *h);
        g.to = g.vertical ? std::max(*x, *x + *w) : std::max(*y, *y + *h);
        g.length = g.vertical ? panel->lpx : panel->lpy;
        g.tolerance = tolerance;
        g.name = QStringLiteral("cut-out %1 wide at %2 %3")
                     .arg(printed(g.to - g.from), QLatin1String(g.vertical ? "x" : "y"), printed(g.from));
        if (g.from <= 0.5 && g.to >= g.length - 0.5)
            continue; // the whole panel: nothing to locate
        out.push_back(g);
    }
    // An edge bevel, a straight saw cut at an angle along an edge, takes a
    // strip off the face from that edge: its width must be printed.
    for (const Json &ruta : list_at(datos, "rutas")) {
        if (!ruta.is_object() || read(ruta, "az") == 0)
            continue;
        const auto paths = ruta.find("paths");
        // Exactly two points make one straight cut; a route with more is not taken for an edge
        // bevel.
        if (paths == ruta.end() || !paths->is_array() || paths->size() != 2 || !(*paths)[0].is_object()
            || !(*paths)[1].is_object())
            continue;
        const double az = read(ruta, "az"), dp = std::min(read(ruta, "dp", panel->lpz), panel->lpz);
        // The tangent grows without bound towards 90 degrees, so a nearly flat cut has no usable
        // width.
        if (!(std::abs(az) < 89.9 && dp > 0))
            continue;
        // The sign of the angle is dropped, since only the width matters here: 45 degrees through
        // 18 mm takes 18 mm off the face.
        const double width = std::abs(std::tan(az * std::numbers::pi / 180.0)) * dp;
        const double x0 = read((*paths)[0], "x"), y0 = read((*paths)[0], "y");
        const double x1 = read((*paths)[1], "x"), y1 = read((*paths)[1], "y");
        GrooveStrip g;
        g.tolerance = tolerance;
        if (std::abs(y1 - y0) < 0.5 && std::abs(x1 - x0) > 0.5) {
            g.length = panel->lpy;
            const double y = std::max(y0, y1);
            // The cut may lie up to the bevel's own width from the edge, plus 0.5 mm. With a width
            // of 18 on a panel 600 high, a cut at y 590 is 10 from the far edge and gives the
            // strip 582 to 600; one at y 300 belongs to neither edge and is skipped.
            if (std::min(y0, y1) <= width + 0.5)
                g.to = width;
            else if (panel->lpy - y <= width + 0.5)
                g.from = panel->lpy - width, g.to = panel->lpy;
            else
                continue;
        } else if (std::abs(x1 - x0) < 0.5 && std::abs(y1 - y0) > 0.5) {
            g.vertical = true;
            g.length = panel->lpx;
            const double x = std::max(x0, x1);
            if (std::min(x0, x1) <= width + 0.5)
                g.to = width;
            else if (panel->lpx - x <= width + 0.5)
                g.from = panel->lpx - width, g.to = panel->lpx;
            else
                continue;
        } else {
            continue;
        }
        // These are the limits outside which locate_grooves asks for no printed width, so a bevel
        // that gets past here does need one.
        if (!(width > 0.05 && width < g.length - 1))
            continue;
        g.name = QStringLiteral("bevel %1 wide at %2 %3")
                     .arg(printed(width), QLatin1String(g.vertical ? "x" : "y"), printed(g.from));
        out.push_back(g);
    }
    return out;
}

// Pockets are in page points, the unit of the label boxes they are compared with in tie_depths.
// The origin and top face computed below must agree with where the page draws its side view, or
// the distances shift.
std::vector<SidePocket> side_pockets(const Json &datos)
{
    std::vector<SidePocket> out;
    const auto panel = panel_of(datos);
    if (!panel || !panel->side_view)
        return out;
    using drawing::mm;
    const double k = panel->k;
    const double origin_x = (drawing::kPageWidth - panel->lpx * k) / 2;
    const double top = 40 * mm + panel->lpz * k;
    const auto add = [&](double from, double to, double dp) {
        // A cut as deep as the panel has no floor to label. The finite test also drops a route
        // without an "x", whose extent is still the infinities it started from.
        if (!(std::isfinite(from) && std::isfinite(to) && std::isfinite(dp)) || dp >= panel->lpz)
            return;
        double x0 = origin_x + from * k, x1 = origin_x + to * k;
        // A route straight along y has no extent in x, so it is given a width of 1.5 mm on the
        // page.
        if (x1 - x0 == 0)
            x1 = x0 + 1.5 * mm;
        // The page's y runs up, so a deeper pocket has a smaller floor value. The depth is kept as
        // text such as "P=12mm" because tie_depths matches it to labels by string.
        out.push_back({std::min(x0, x1), std::max(x0, x1), top - std::min(dp, panel->lpz) * k,
                       QStringLiteral("P=") + printed(dp) + QStringLiteral("mm")});
    };
    for (const Json &corte : list_at(datos, "cortes"))
        if (corte.is_object() && !corte.contains("paths") && read(corte, "az") == 0)
            add(read(corte, "x"), read(corte, "x") + read(corte, "w"), read(corte, "dp"));
    for (const Json &ruta : list_at(datos, "rutas")) {
        if (!ruta.is_object() || read(ruta, "az") != 0)
            continue;
        const auto paths = ruta.find("paths");
        if (paths == ruta.end() || !paths->is_array())
            continue;
        double from = INFINITY, to = -INFINITY;
        for (const Json &c : *paths)
            if (c.is_object() && c.contains("x")) {
                from = std::min(from, read(c, "x"));
                to = std::max(to, read(c, "x"));
            }
        add(from, to, read(ruta, "dp"));
    }
    return out;
}

namespace detail {

// The match is by value and direction alone; where the dimension stands on the page is not looked
// at.
void locate_grooves(PageReport &report, const std::vector<GrooveStrip> &grooves)
{
    if (grooves.empty())
        return;
    const std::vector<double> along_x = dimension_values(report, true), along_y = dimension_values(report, false);
    for (const GrooveStrip &g : grooves) {
        const std::vector<double> &values = g.vertical ? along_x : along_y;
        const auto shown = [&](double v) {
            return std::any_of(values.begin(), values.end(), [&](double p) { return std::abs(p - v) <= g.tolerance; });
        };
        const double width = g.to - g.from;
        const bool at_edge = g.from <= 0.5 || g.to >= g.length - 0.5;
        // The distance from either edge will do: the strip from 100 to 108 on a length of 800 is
        // located by a printed 100 or 692. A strip that starts or ends at an edge needs no
        // position, only its width.
        const bool located = at_edge || shown(g.from) || shown(g.length - g.to);
        const bool measured = width <= 0.05 || width >= g.length - 1 || shown(width);
        if (!located || !measured)
            report.grooves_unlocated << g.name + QStringLiteral(": ")
                    + (!located && !measured ? QStringLiteral("neither located nor its width printed")
                           : !located        ? QStringLiteral("not located")
                                             : QStringLiteral("width not printed"));
    }
}

void tie_depths(PageReport &report, std::span<const CanvasRecord> records, const std::vector<SidePocket> &pockets)
{
    if (pockets.empty())
        return;
    using drawing::mm;
    for (size_t i = 0; i < report.labels.size(); ++i) {
        const Label &l = report.labels[i];
        if (l.kind != Kind::Depth)
            continue;
        // A count is stripped off here, so "P=12mm ×3" is compared as "P=12mm". values_shown
        // returns at least one entry, which makes front() valid.
        const QString depth = values_shown(l.text).front().first;
        const QRectF box = l.box.bounds();
        // The bottom of a QRectF is its greatest y, which on this page is the label's upper edge,
        // the one facing the pockets above.
        double lo = box.left(), hi = box.right(), y = box.bottom();
        // A leader: a thin solid line from the label up to a pocket.
        for (const CanvasRecord &r : records) {
            if (r.op != Op::Line || !r.dash.empty() || r.line_width >= 0.35 || r.points.size() < 2)
                continue;
            for (int end = 0; end < 2; ++end) {
                const QPointF at = r.points[size_t(end)], far = r.points[size_t(1 - end)];
                // Either end of the line may be the one at the label; the other must rise clear of
                // the box. That far end then replaces the whole label in the distances, so a label
                // standing under a neighbour still counts for the pocket its leader reaches.
                if (distance_to_box(at, box) <= 0.6 * mm && far.y() > box.bottom() + 0.5 * mm) {
                    lo = hi = far.x();
                    y = far.y();
                }
            }
        }
        // Several pockets may share a depth, and the label is held to the nearest of them.
        std::optional<Nearness> own;
        for (const SidePocket &p : pockets)
            if (p.depth == depth) {
                const Nearness n = nearness(lo, hi, y, p);
                if (!own || nearer(n, *own))
                    own = n;
            }
        if (!own)
            continue; // a depth the page should not show: counted as such elsewhere
        // Only pockets of another depth can make a label astray, and only by being strictly
        // nearer. If both pockets overlap the label's span, the heights decide: with floors 15 and
        // 19 points above it, the label belongs to the first.
        if (std::any_of(pockets.begin(), pockets.end(),
                        [&](const SidePocket &p) { return p.depth != depth && nearer(nearness(lo, hi, y, p), *own); }))
            report.depth_astray.push_back(int(i));
    }
}

} // namespace detail

} // namespace label_check
