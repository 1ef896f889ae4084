// The machining a page must tie down besides its bores: every cut-out strip
// located from its nearest edge and its width printed.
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

double read(const Json &map, const char *key, double fallback = 0)
{
    const auto it = map.find(key);
    static const Json null;
    return drawing::_safe_float(it == map.end() ? null : *it, fallback);
}

const Json &list_at(const Json &map, const char *key)
{
    static const Json empty = Json::array();
    const auto it = map.find(key);
    return it != map.end() && it->is_array() ? *it : empty;
}

struct Panel
{
    double lpx = 0, lpy = 0, lpz = 18;
    double k = 0; // page points per panel mm
};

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
        if (along_x ? std::abs(std::sin(a)) >= 0.01 : std::abs(std::cos(a)) >= 0.01)
            continue;
        for (const auto &[value, count] : values_shown(l.text)) {
            bool ok = false;
            const double v = value.toDouble(&ok);
            if (ok)
                out.push_back(v);
        }
    }
    return out;
}

} // namespace

std::vector<GrooveStrip> grooves_to_locate(const Json &datos)
{
    std::vector<GrooveStrip> out;
    const auto panel = panel_of(datos);
    if (!panel)
        return out;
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
        if (!x || !y || !w || !h || !dp || !std::isfinite(*x + *w) || !std::isfinite(*y + *h) || !std::isfinite(*dp))
            continue;
        GrooveStrip g;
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
    return out;
}

namespace detail {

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
        const bool located = at_edge || shown(g.from) || shown(g.length - g.to);
        const bool measured = width <= 0.05 || width >= g.length - 1 || shown(width);
        if (!located || !measured)
            report.grooves_unlocated << g.name + QStringLiteral(": ")
                    + (!located && !measured ? QStringLiteral("neither located nor its width printed")
                           : !located        ? QStringLiteral("not located")
                                             : QStringLiteral("width not printed"));
    }
}

} // namespace detail

} // namespace label_check
