// The values a page must show and the bores it must locate: what a piece's
// drawing data asks for, read the way the renderer reads it, and the page's
// dimension texts, bore, depth and radius labels checked against it.
#include "label_check.h"
#include "label_check_parts.h"

#include "base/drawing/cotas.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <tuple>

namespace label_check {

using namespace detail;

namespace {

// The values of the dimension texts along each axis: horizontal texts
// dimension x, vertical ones y.
struct AxisValues
{
    std::vector<double> along_x, along_y;
};

AxisValues dimension_values(const PageReport &report)
{
    AxisValues out;
    for (const Label &l : report.labels) {
        if (l.kind != Kind::Dimension)
            continue;
        const double a = l.box.angle * std::numbers::pi / 180.0;
        std::vector<double> *axis = std::abs(std::sin(a)) < 0.01 ? &out.along_x
            : std::abs(std::cos(a)) < 0.01                       ? &out.along_y
                                                                 : nullptr;
        if (!axis)
            continue;
        for (const auto &[value, count] : values_shown(l.text)) {
            bool ok = false;
            const double v = value.toDouble(&ok);
            if (ok)
                axis->push_back(v);
        }
    }
    return out;
}

} // namespace

namespace detail {

QString printed(double value)
{
    const auto text = drawing::limpiar_cota_str(value);
    return text ? text.value() : QString();
}

// Counts shown against counts wanted: fewer is a value missing, more (of
// counted marks: bores, depths, radii) a count that stands for marks the
// page does not have.
void look_for_values(PageReport &report, const std::vector<ExpectedValue> &expected)
{
    std::map<std::pair<Kind, QString>, int> shown;
    for (const Label &l : report.labels)
        for (const auto &[value, count] : values_shown(l.text))
            shown[{l.kind, value}] += count;
    std::map<std::pair<Kind, QString>, int> wanted;
    for (const ExpectedValue &e : expected) {
        int &n = wanted[{e.kind, e.text}];
        n = e.kind == Kind::Dimension ? 1 : n + e.count;
    }
    for (const auto &[key, count] : wanted) {
        const auto it = shown.find(key);
        const int have = it == shown.end() ? 0 : it->second;
        if (have < count)
            report.missing << QStringLiteral("%1 \"%2\": %3 wanted, %4 shown")
                                  .arg(kind_name(key.first), key.second)
                                  .arg(count)
                                  .arg(have);
    }
    for (const auto &[key, have] : shown) {
        if (key.first != Kind::Bore && key.first != Kind::Depth && key.first != Kind::Radius)
            continue;
        const auto it = wanted.find(key);
        const int count = it == wanted.end() ? 0 : it->second;
        if (have > count)
            report.miscounted << QStringLiteral("%1 \"%2\": %3 drawn, %4 counted")
                                     .arg(kind_name(key.first), key.second)
                                     .arg(count)
                                     .arg(have);
    }
}

void locate_bores(PageReport &report, const std::vector<BoreCentre> &bores)
{
    if (bores.empty())
        return;
    const AxisValues values = dimension_values(report);
    const auto printed_near = [](const std::vector<double> &list, double a, double b, double tol) {
        return std::any_of(list.begin(), list.end(),
                           [&](double v) { return std::abs(v - a) <= tol || std::abs(v - b) <= tol; });
    };
    for (const BoreCentre &bore : bores) {
        const bool x_ok = bore.x <= 0.5 || bore.x >= bore.lpx - 0.5
            || printed_near(values.along_x, bore.x, bore.lpx - bore.x, bore.tolerance);
        const bool y_ok = bore.y <= 0.5 || bore.y >= bore.lpy - 0.5
            || printed_near(values.along_y, bore.y, bore.lpy - bore.y, bore.tolerance);
        if (!x_ok || !y_ok)
            report.unlocated << bore.name + QStringLiteral(": ")
                    + (!x_ok && !y_ok ? QStringLiteral("x and y")
                           : !x_ok    ? QStringLiteral("x")
                                      : QStringLiteral("y"))
                    + QStringLiteral(" not printed");
    }
}

} // namespace detail

// ---- The values a piece's drawing must show ---------------------------------

namespace {

const Json &value_at(const Json &map, const char *key, const Json &fallback)
{
    const auto it = map.find(key);
    return it == map.end() ? fallback : *it;
}

const Json &list_at(const Json &map, const char *key)
{
    static const Json empty = Json::array();
    const auto it = map.find(key);
    return it != map.end() && it->is_array() ? *it : empty;
}

double read(const Json &map, const char *key, double fallback = 0)
{
    static const Json null;
    return drawing::_safe_float(value_at(map, key, null), fallback);
}

struct Values
{
    double lpx = 0, lpy = 0;
    std::vector<ExpectedValue> out;
    std::set<std::tuple<double, double, double>> radii; // one label per centre and radius on the page

    std::set<QString> dimensions; // a value is dimensioned once, however many points it measures
    // Page points per panel millimetre, and the page positions dimensioned
    // on each axis: a point within 0.5 pt of one of them is not dimensioned
    // again (it could not be told apart).
    double k = 0;
    std::vector<double> xs, ys;

    void add(Kind kind, const QString &text)
    {
        if (text.isEmpty() || (kind == Kind::Dimension && !dimensions.insert(text).second))
            return;
        out.push_back({kind, text, 1});
    }
    static bool fresh(std::vector<double> &seen, double at)
    {
        for (double s : seen)
            if (std::abs(s - at) < 0.5)
                return false;
        seen.push_back(at);
        return true;
    }
    // The point dimensions of one panel point, from its nearest edges, in
    // the order the renderer draws them. `wanted` false: the point takes
    // its place but its values are not listed.
    void point(double x, double y, bool wanted = true)
    {
        if (0.5 < x && x < lpx - 0.5 && fresh(xs, x * k) && wanted)
            add(Kind::Dimension, printed(x <= lpx / 2 ? x : lpx - x));
        if (0.5 < y && y < lpy - 0.5 && fresh(ys, y * k) && wanted)
            add(Kind::Dimension, printed(y >= lpy / 2 ? lpy - y : y));
    }
};

// The plan's scale as the renderer lays the page out.
double page_points_per_mm(double lpx, double lpy, bool side_view)
{
    using drawing::mm;
    const double y_start = 35 * mm + (side_view ? 45 * mm : 0);
    const double max_w = drawing::kPageWidth - 2 * 15 * mm - 2 * 22 * mm;
    const double max_h = (drawing::kPageHeight - 15 * mm - y_start) - 2 * 22 * mm;
    return std::min(max_w / (lpx * mm), max_h / (lpy * mm)) * mm;
}

bool side_view_drawn(const Json &datos, double lpz)
{
    for (const Json &ruta : list_at(datos, "rutas"))
        if (ruta.is_object() && (read(ruta, "dp", lpz) < lpz || read(ruta, "az") != 0))
            return true;
    for (const Json &t : list_at(datos, "taladros"))
        if (t.is_object() && read(t, "dp", lpz) < lpz)
            return true;
    return false;
}

void route_values(Values &v, const Json &ruta)
{
    const auto it = ruta.find("paths");
    if (it == ruta.end() || !it->is_array())
        return;
    int arcs = 0, lines = 0;
    for (const Json &cmd : *it) {
        if (!cmd.is_object())
            return;
        const Json type = value_at(cmd, "type", Json());
        arcs += type == "arc";
        lines += type == "line";
    }
    const bool complex = arcs > 4 || lines > 8;
    if (complex) {
        // The box of a complex route that is not centred on the panel
        // dimensions its centre point.
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        for (const Json &cmd : *it) {
            if (cmd.contains("x")) {
                x0 = std::min(x0, read(cmd, "x"));
                x1 = std::max(x1, read(cmd, "x"));
            }
            if (cmd.contains("y")) {
                y0 = std::min(y0, read(cmd, "y"));
                y1 = std::max(y1, read(cmd, "y"));
            }
        }
        const bool centred = std::abs(x0 - (v.lpx - x1)) <= 1 && std::abs(y0 - (v.lpy - y1)) <= 1 && x0 > 5 && y0 > 5;
        if (std::isfinite(x0) && std::isfinite(y0) && !centred)
            v.point((x0 + x1) / 2, (y0 + y1) / 2, false);
    }
    double px = 0, py = 0;
    for (const Json &cmd : *it) {
        const Json type = value_at(cmd, "type", Json());
        const double x = read(cmd, "x"), y = read(cmd, "y");
        if (type == "arc") {
            const double xc = read(cmd, "xc"), yc = read(cmd, "yc");
            const double r = std::hypot(px - xc, py - yc);
            const auto tenth = [](double d) { return std::round(d * 10) / 10 + 0.0; };
            if (v.radii.insert({tenth(xc), tenth(yc), tenth(r)}).second)
                v.add(Kind::Radius, QStringLiteral("R") + printed(r));
        } else if (!complex) {
            v.point(x, y);
        }
        if (type == "start" || type == "line" || type == "arc") {
            px = x;
            py = y;
        }
    }
}

// A blind pocket of the side view: its x extent (panel mm) and printed depth.
struct Pocket
{
    double from = 0, to = 0;
    QString depth;
};

// The plan points of a route's commands that carry both coordinates.
std::vector<QPointF> plan_points(const Json &paths)
{
    std::vector<QPointF> out;
    for (const Json &c : paths)
        if (c.is_object() && c.contains("x") && c.contains("y"))
            out.emplace_back(read(c, "x"), read(c, "y"));
    return out;
}

// The side view's distinct blind pockets: every blind, unbevelled route
// with x points; a cut-out holding the plan points of such a route of its
// depth is that route's groove; equal extents and depths count once.
std::vector<Pocket> pockets(const Json &datos, double lpz)
{
    struct Route
    {
        Pocket pocket;
        std::vector<QPointF> points;
    };
    std::vector<Route> routes;
    for (const Json &ruta : list_at(datos, "rutas")) {
        if (!ruta.is_object() || read(ruta, "az") != 0)
            continue;
        const auto paths = ruta.find("paths");
        if (paths == ruta.end() || !paths->is_array() || paths->empty())
            continue;
        double from = INFINITY, to = -INFINITY;
        for (const Json &c : *paths)
            if (c.is_object() && c.contains("x")) {
                from = std::min(from, read(c, "x"));
                to = std::max(to, read(c, "x"));
            }
        const double dp = read(ruta, "dp");
        if (!std::isfinite(from) || !std::isfinite(dp) || dp >= lpz)
            continue;
        routes.push_back({{from, to, QStringLiteral("P=") + printed(dp) + QStringLiteral("mm")}, plan_points(*paths)});
    }
    std::vector<Pocket> out;
    for (const Json &corte : list_at(datos, "cortes")) {
        if (!corte.is_object() || corte.contains("paths") || read(corte, "az") != 0)
            continue;
        const double x = read(corte, "x"), y = read(corte, "y"), w = read(corte, "w"), h = read(corte, "h");
        const double dp = read(corte, "dp");
        if (!(std::isfinite(x) && std::isfinite(w) && std::isfinite(dp)) || dp >= lpz)
            continue;
        const QString depth = QStringLiteral("P=") + printed(dp) + QStringLiteral("mm");
        const QRectF area = QRectF(x, y, w, h).normalized().adjusted(-0.5, -0.5, 0.5, 0.5);
        const bool groove_of_a_route = std::any_of(routes.begin(), routes.end(), [&](const Route &r) {
            return r.pocket.depth == depth && !r.points.empty()
                && std::all_of(r.points.begin(), r.points.end(), [&](QPointF p) { return area.contains(p); });
        });
        if (!groove_of_a_route)
            out.push_back({std::min(x, x + w), std::max(x, x + w), depth});
    }
    for (const Route &r : routes)
        out.push_back(r.pocket);
    std::vector<Pocket> distinct;
    const auto tenth = [](double v) { return std::llround(v * 10); };
    for (const Pocket &p : out)
        if (std::none_of(distinct.begin(), distinct.end(), [&](const Pocket &q) {
                return q.depth == p.depth && tenth(q.from) == tenth(p.from) && tenth(q.to) == tenth(p.to);
            }))
            distinct.push_back(p);
    return distinct;
}

} // namespace

std::vector<ExpectedValue> expected_values(const Json &datos)
{
    if (!datos.is_object())
        return {};
    Values v;
    v.lpx = read(datos, "lpx");
    v.lpy = read(datos, "lpy");
    if (!(std::isfinite(v.lpx) && v.lpx > 0 && std::isfinite(v.lpy) && v.lpy > 0))
        return {};
    double lpz = read(datos, "lpz", 18);
    if (!std::isfinite(lpz))
        lpz = 18;
    const bool side_view = side_view_drawn(datos, lpz);
    v.k = page_points_per_mm(v.lpx, v.lpy, side_view);
    // Routes first, then drills, as they are drawn.
    for (const Json &ruta : list_at(datos, "rutas"))
        if (ruta.is_object())
            route_values(v, ruta);
    for (const Json &t : list_at(datos, "taladros")) {
        if (!t.is_object())
            continue;
        const double x = read(t, "x"), y = read(t, "y"), dia = read(t, "dia");
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(dia))
            continue;
        // A blind bore's label gives its depth; one as deep as the board or deeper is through.
        const double dp = read(t, "dp", lpz);
        v.add(Kind::Bore,
              QString(QChar(0x00D8)) + printed(dia)
                  + (dp < lpz ? QStringLiteral(" P=") + printed(dp) + QStringLiteral("mm") : QString()));
        v.point(x, y);
    }
    v.add(Kind::Dimension, printed(v.lpx));
    v.add(Kind::Dimension, printed(v.lpy));
    if (side_view) {
        v.add(Kind::Dimension, printed(lpz));
        std::map<QString, int> depths;
        for (const Pocket &p : pockets(datos, lpz))
            ++depths[p.depth];
        for (const auto &[depth, count] : depths)
            v.out.push_back({Kind::Depth, depth, count});
    }
    return v.out;
}

double plan_scale(const Json &datos)
{
    if (!datos.is_object())
        return 0;
    const double lpx = read(datos, "lpx"), lpy = read(datos, "lpy");
    if (!(std::isfinite(lpx) && lpx > 0 && std::isfinite(lpy) && lpy > 0))
        return 0;
    double lpz = read(datos, "lpz", 18);
    if (!std::isfinite(lpz))
        lpz = 18;
    const double k = page_points_per_mm(lpx, lpy, side_view_drawn(datos, lpz));
    return std::isfinite(k) && k > 0 ? k : 0;
}

std::vector<BoreCentre> bores_to_locate(const Json &datos)
{
    std::vector<BoreCentre> out;
    if (!datos.is_object())
        return out;
    const double lpx = read(datos, "lpx"), lpy = read(datos, "lpy");
    if (!(std::isfinite(lpx) && lpx > 0 && std::isfinite(lpy) && lpy > 0))
        return out;
    double lpz = read(datos, "lpz", 18);
    if (!std::isfinite(lpz))
        lpz = 18;
    // Printed to the tenth, and one value stands for the points within
    // 0.5 pt of its own on the page.
    const double tolerance = 0.05 + 1e-9 + 0.5 / page_points_per_mm(lpx, lpy, side_view_drawn(datos, lpz));
    for (const Json &t : list_at(datos, "taladros")) {
        if (!t.is_object())
            continue;
        const double x = read(t, "x"), y = read(t, "y"), dia = read(t, "dia");
        if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(dia)) || x < 0 || x > lpx || y < 0 || y > lpy)
            continue;
        out.push_back(
            {x, y, lpx, lpy, tolerance,
             QString(QChar(0x00D8)) + printed(dia) + QStringLiteral(" at (%1, %2)").arg(printed(x), printed(y))});
    }
    return out;
}

} // namespace label_check
