/*
 * Takes bores, grooves and routes with impossible values out of a stored piece's machining and
 * words the reasons in Spanish. check_machining_limits() reads the panel size, builds a Faults
 * from it and sifts the three lists in turn. Faults stops at an entry's first bad value and hands
 * back its reason. The JSON is edited in place, and the returned sentence says what went and why.
 */
#include "base/cutlist/cix_limits.h"

#include "base/drawing/cotas.h"

#include <initializer_list>
#include <string_view>

namespace cix {

QString limit_reason(Limit limit, const QString &shown)
{
    // Without a default case a compiler can warn about a Limit added without a text; the return
    // below serves a value outside the enum.
    switch (limit) {
    case Limit::Coordinate: return QStringLiteral("la coordenada %1 pasa de 100 m").arg(shown);
    case Limit::PanelSize: return QStringLiteral("el tamaño del tablero %1 pasa de 100 m").arg(shown);
    case Limit::Diameter: return QStringLiteral("el diámetro %1 es mayor que el tablero").arg(shown);
    case Limit::Depth: return QStringLiteral("la profundidad %1 es mayor que el tablero").arg(shown);
    case Limit::Angle: return QStringLiteral("el ángulo %1 no es válido").arg(shown);
    }
    return shown;
}

QString not_a_number(const QString &shown)
{
    return QStringLiteral("el valor %1 no es un número").arg(shown);
}

QString shown_number(double v)
{
    // Twelve significant digits hide binary noise: 0.1 + 0.2 shows as 0.3.
    return QString::number(v, 'g', 12);
}

namespace {

// What one check found: the first reason a stored entry breaks a limit.
class Faults
{
public:
    Faults(double lpx, double lpy) : m_lpx(lpx), m_lpy(lpy), m_largest(largest_tool(lpx, lpy)) {}

    // The entry's value under `key`, read as the page reads it; a missing key
    // is no fault (the page takes its default).
    bool check(const Json &entry, const char *key, Limit limit, QString &reason) const
    {
        const auto it = entry.find(key);
        if (it == entry.end())
            return true;
        const double v = drawing::_safe_float(*it);
        // Diameters and depths are compared in magnitude with the panel's larger side, 600 on a
        // 600 by 400 panel, and the rest with the machine's reach. NaN fails both tests, so it
        // gets its own wording below.
        const bool ok = limit == Limit::Diameter || limit == Limit::Depth ? tool_fits(v, m_largest) : within_reach(v);
        if (!ok)
            reason = std::isnan(v) ? not_a_number(upper(key) + QStringLiteral("=nan"))
                                   : limit_reason(limit, upper(key) + QLatin1Char('=') + shown_number(v));
        return ok;
    }

    bool coordinates(const Json &entry, std::initializer_list<const char *> keys, QString &reason) const
    {
        for (const char *key : keys)
            if (!check(entry, key, Limit::Coordinate, reason))
                return false;
        return true;
    }

    // A bore: its centre and size within reach, its centre on the panel.
    bool bore(const Json &e, QString &reason) const
    {
        if (!coordinates(e, {"x", "y"}, reason) || !check(e, "dia", Limit::Diameter, reason)
            || !check(e, "dp", Limit::Depth, reason))
            return false;
        // A missing x or y counts as 0 here, which is the panel's edge and still on it.
        const double x = number(e, "x"), y = number(e, "y");
        if (on_panel(x, y, m_lpx, m_lpy))
            return true;
        reason = QStringLiteral("el taladro X=%1, Y=%2 está fuera del tablero").arg(shown_number(x), shown_number(y));
        return false;
    }

    bool groove(const Json &e, QString &reason) const
    {
        // Width and height are held to the machine's reach, not to the panel's size.
        return coordinates(e, {"x", "y", "w", "h"}, reason) && check(e, "dp", Limit::Depth, reason);
    }

    bool route(const Json &r, QString &reason) const
    {
        if (!check(r, "dp", Limit::Depth, reason) || !check(r, "az", Limit::Angle, reason))
            return false;
        const auto paths = r.find("paths");
        // A route without a list of paths has no coordinates to check and is kept.
        if (paths == r.end() || !paths->is_array())
            return true;
        for (const Json &element : *paths)
            if (element.is_object() && !coordinates(element, {"x", "y", "xc", "yc"}, reason))
                return false;
        return true;
    }

private:
    static QString upper(const char *key) { return QString::fromLatin1(key).toUpper(); }
    static double number(const Json &e, const char *key)
    {
        const auto it = e.find(key);
        return it == e.end() ? 0.0 : drawing::_safe_float(*it);
    }

    double m_lpx, m_lpy, m_largest;
};

// "76 taladros", "1 ruta".
QString counted(qsizetype n, const char *one, const char *many)
{
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

} // namespace

QString check_machining_limits(Json &datos_plano)
{
    if (!datos_plano.is_object())
        return {};
    QStringList reasons; // the first of each, in order
    // Keeps at most three different reasons, while the counts still cover every entry removed.
    auto note = [&](const QString &reason) {
        if (!reasons.contains(reason) && reasons.size() < 3)
            reasons << reason;
    };
    // The panel size is left as stored (the page says when it cannot draw
    // it); a size beyond reach bounds nothing.
    double size[2] = {0, 0};
    const char *keys[2] = {"lpx", "lpy"};
    for (int i = 0; i < 2; ++i) {
        const auto it = datos_plano.find(keys[i]);
        const double v = it == datos_plano.end() ? 0.0 : drawing::_safe_float(*it);
        // A side beyond reach, or NaN, becomes 0: 200000 by 400 is held as 0 by 400, so diameters
        // are bounded by 400 and no centre counts as off the panel.
        size[i] = within_reach(v) ? v : 0.0;
    }
    const Faults faults(size[0], size[1]);

    // Takes out of the list under `key` the entries `keep` refuses; how many.
    auto sift = [&](const char *key, auto keep) -> qsizetype {
        const auto it = datos_plano.find(key);
        if (it == datos_plano.end() || !it->is_array())
            return 0;
        // Taken by reference, so the erase below changes datos_plano itself.
        Json::array_t &list = it->get_ref<Json::array_t &>();
        const size_t before = list.size();
        std::erase_if(list, [&](const Json &entry) {
            if (!entry.is_object())
                return false; // the page says what it cannot read
            QString reason;
            if (keep(entry, reason))
                return false;
            note(reason);
            return true;
        });
        return qsizetype(before - list.size());
    };
    // The order of these three calls is also the order of the reasons in the text.
    const qsizetype bores = sift("taladros", [&](const Json &e, QString &r) { return faults.bore(e, r); });
    const qsizetype grooves = sift("cortes", [&](const Json &e, QString &r) { return faults.groove(e, r); });
    const qsizetype routes = sift("rutas", [&](const Json &e, QString &r) { return faults.route(e, r); });

    QStringList removed;
    if (bores > 0)
        removed << counted(bores, "taladro", "taladros");
    if (grooves > 0)
        removed << counted(grooves, "ranura o corte", "ranuras o cortes");
    if (routes > 0)
        removed << counted(routes, "ruta", "rutas");
    if (removed.isEmpty())
        return {};
    // The last item is joined with "y": 2 bores, 1 groove and 1 route give "2 taladros, 1 ranura o
    // corte y 1 ruta". The verb is singular only when one entry went in total.
    const QString last = removed.takeLast();
    const QString list = removed.isEmpty() ? last : removed.join(QStringLiteral(", ")) + QStringLiteral(" y ") + last;
    const bool one = bores + grooves + routes == 1;
    return (one ? QStringLiteral("se quitó ") : QStringLiteral("se quitaron ")) + list + QStringLiteral(" (")
        + reasons.join(QStringLiteral("; ")) + QLatin1Char(')');
}

} // namespace cix
