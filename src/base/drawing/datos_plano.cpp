#include "base/drawing/datos_plano.h"

#include "base/cutlist/cix_reader.h"
#include "base/drawing/cotas.h"

#include <array>
#include <cmath>
#include <string_view>

namespace drawing::detail {
namespace {

// The values under `keys` (nullptr for one the map lacks), found in one pass
// over the map: a page reads thousands of entries.
template <size_t N>
std::array<const Json *, N> fields(const Json &map, const std::string_view (&keys)[N])
{
    std::array<const Json *, N> found{};
    for (const auto &[key, value] : map.get_ref<const Json::object_t &>())
        for (size_t i = 0; i < N; ++i)
            if (key == keys[i]) {
                if (!found[i])
                    found[i] = &value;
                break;
            }
    return found;
}

const Json &kZero()
{
    static const Json zero = 0;
    return zero;
}

// The forgiving reading of a value that may be absent (0 then).
double flexible(const Json *value)
{
    return _safe_float(value ? *value : kZero());
}

// The plain reading of a value that may be absent (0 then).
std::optional<double> exacta(const Json *value)
{
    return plain_float(value ? *value : kZero());
}

// Each entry of the list under `key` (an empty list when absent) read by
// `leer`, up to the first that is not a map.
template <typename T, typename Leer>
ListaDatos<T> leer_lista(const Json &datos, const char *key, Leer leer)
{
    ListaDatos<T> lista;
    const auto it = datos.find(key);
    if (it == datos.end())
        return lista;
    if (!it->is_array()) {
        lista.fallo = QStringLiteral("\"%1\" no es una lista").arg(QLatin1String(key));
        return lista;
    }
    lista.entradas.reserve(it->size());
    for (size_t i = 0; i < it->size(); ++i) {
        const Json &entry = (*it)[i];
        if (!entry.is_object()) {
            lista.fallo = QStringLiteral("la entrada %1 de \"%2\" no es un mapa").arg(i + 1).arg(QLatin1String(key));
            break;
        }
        lista.entradas.push_back(leer(entry, i));
    }
    return lista;
}

DatosTaladro leer_taladro(const Json &entry, double lpz)
{
    const auto [x, y, dia, dp] = fields(entry, {"x", "y", "dia", "dp"});
    DatosTaladro t;
    t.x = flexible(x);
    t.y = flexible(y);
    t.dia = flexible(dia);
    t.dp = dp ? _safe_float(*dp) : lpz;
    t.hondo = dp ? _safe_float(*dp, lpz) : lpz;
    t.x_exacta = exacta(x);
    t.y_exacta = exacta(y);
    return t;
}

TipoComando tipo_de(const Json *type)
{
    if (!type || !type->is_string())
        return TipoComando::Other;
    const std::string &t = type->get_ref<const std::string &>();
    return t == "start" ? TipoComando::Start
        : t == "line"   ? TipoComando::Line
        : t == "arc"    ? TipoComando::Arc
                        : TipoComando::Other;
}

DatosComando leer_comando(const Json &cmd)
{
    const auto [type, x, y, xc, yc, dir] = fields(cmd, {"type", "x", "y", "xc", "yc", "dir"});
    return {.tipo = tipo_de(type),
            .has_x = x != nullptr,
            .has_y = y != nullptr,
            .x = flexible(x),
            .y = flexible(y),
            .xc = flexible(xc),
            .yc = flexible(yc),
            .ccw = !dir || (dir->is_string() && dir->get_ref<const std::string &>() == "dirCCW")};
}

// Whether a "paths" that is not a list means "no commands", as a missing key does.
bool sin_comandos(const Json &paths)
{
    return paths.is_null() || (paths.is_object() && paths.empty())
        || (paths.is_string() && paths.get_ref<const std::string &>().empty())
        || (paths.is_boolean() && !paths.get<bool>()) || (paths.is_number() && paths == 0);
}

// The readings of either list's entries; the number of the first command
// that is not a map, when one is not.
std::optional<size_t> leer_mecanizado(DatosMecanizado &m, const Json &entry)
{
    const auto [x, y, w, h, dp, az, paths] = fields(entry, {"x", "y", "w", "h", "dp", "az", "paths"});
    m.x = flexible(x);
    m.y = flexible(y);
    m.w = flexible(w);
    m.h = flexible(h);
    m.az = flexible(az);
    if (dp)
        m.dp = _safe_float(*dp);
    m.con_paths = paths != nullptr;
    if (!paths || !paths->is_array())
        return std::nullopt;
    m.comandos.reserve(paths->size());
    for (size_t i = 0; i < paths->size(); ++i) {
        const Json &cmd = (*paths)[i];
        if (!cmd.is_object()) {
            m.comandos.clear();
            return i;
        }
        m.comandos.push_back(leer_comando(cmd));
    }
    m.paths_legibles = true;
    return std::nullopt;
}

DatosCorte leer_corte(const Json &entry)
{
    DatosCorte k;
    (void)leer_mecanizado(k, entry); // its commands are the side view's, which leaves out what does not read
    const auto [x, y, w, h, dp] = fields(entry, {"x", "y", "w", "h", "dp"});
    k.x_exacta = exacta(x);
    k.y_exacta = exacta(y);
    k.w_exacta = exacta(w);
    k.h_exacta = exacta(h);
    k.dp_exacta = exacta(dp);
    return k;
}

DatosRuta leer_ruta(const Json &entry, size_t n_ruta)
{
    DatosRuta r;
    if (const std::optional<size_t> no_mapa = leer_mecanizado(r, entry)) {
        r.fallo = QStringLiteral("el comando %1 de la ruta %2 no es un mapa").arg(*no_mapa + 1).arg(n_ruta + 1);
    } else if (r.con_paths && !r.paths_legibles) {
        const Json &paths = *entry.find("paths");
        if (!sin_comandos(paths))
            r.fallo = QStringLiteral("los comandos \"paths\" de una ruta no son una lista");
    }
    return r;
}

std::vector<NoLeido> leer_no_leidos(const Json &datos)
{
    std::vector<NoLeido> out;
    const auto it = datos.find(kLeftOutKey);
    if (it == datos.end() || !it->is_object())
        return out;
    for (const auto &[tipo, cant] : it->items())
        out.push_back({QString::fromStdString(tipo), _safe_float(cant)});
    return out;
}

} // namespace

template <typename T>
void ListaDatos<T>::comprobar() const
{
    if (!fallo.isEmpty())
        throw DrawingError(fallo);
}

template struct ListaDatos<DatosTaladro>;
template struct ListaDatos<DatosCorte>;
template struct ListaDatos<DatosRuta>;

Result<DatosPlano> leer_datos_plano(const Json &datos_plano)
{
    if (!datos_plano.is_object())
        return Result<DatosPlano>::failure(QStringLiteral("los datos del plano no son un mapa"));
    DatosPlano d;
    const auto [lpx, lpy, lpz] = fields(datos_plano, {"lpx", "lpy", "lpz"});
    d.lpx = flexible(lpx);
    d.lpy = flexible(lpy);
    d.lpz = lpz ? _safe_float(*lpz, 18) : 18;
    if (!std::isfinite(d.lpz))
        d.lpz = 18;
    d.taladros = leer_lista<DatosTaladro>(datos_plano, "taladros",
                                          [&](const Json &e, size_t) { return leer_taladro(e, d.lpz); });
    d.cortes = leer_lista<DatosCorte>(datos_plano, "cortes", [](const Json &e, size_t) { return leer_corte(e); });
    d.rutas = leer_lista<DatosRuta>(datos_plano, "rutas", leer_ruta);
    d.no_leidos = leer_no_leidos(datos_plano);
    return d;
}

} // namespace drawing::detail
