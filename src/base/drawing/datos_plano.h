#pragma once
// A piece's drawing data (its `datos_plano`) read once, before anything is
// drawn, into the records the page's steps work from. Each value is read as
// the step that uses it takes it: forgivingly (_safe_float: a decimal comma
// reads, what does not read is 0) or plainly (plain_float: a value that does
// not read leaves its entry out of that step), with the step's default for a
// key absent. What does not read as a record (a list that is not a list, an
// entry or a command that is not a map) is kept as the page's error text, for
// the step that walks it to throw where it reaches it.
#include "base/core/json.h"
#include "base/core/result.h"

#include <QString>

#include <optional>
#include <vector>

namespace drawing::detail {

// A drill of "taladros".
struct DatosTaladro
{
    double x = 0, y = 0, dia = 0; // forgiving; 0 for a key absent
    double dp = 0; // forgiving; the panel's thickness for a key absent
    double hondo = 0; // the depth its label gives: the thickness also where "dp" does not read
    // x and y read plainly (0 for a key absent), as the counts per panel half
    // take them; nothing for one that does not read.
    std::optional<double> x_exacta{}, y_exacta{};
};

enum class TipoComando { Start, Line, Arc, Other };

// A command of a route's "paths", read forgivingly (0 for a key absent).
struct DatosComando
{
    TipoComando tipo = TipoComando::Other; // "type" "start", "line" or "arc"; Other for anything else or none
    bool has_x = false, has_y = false;
    double x = 0, y = 0; // its end point
    double xc = 0, yc = 0; // an arc's centre
    bool ccw = true; // "dir" absent or "dirCCW"
};

// An entry of "cortes" or "rutas" as the side view takes it: read
// forgivingly, 0 for a key absent or a value that does not read. An entry
// with "paths" is a route to it, whichever list holds it.
struct DatosMecanizado
{
    double x = 0, y = 0, w = 0, h = 0, az = 0;
    std::optional<double> dp{}; // nothing when the entry has no "dp"
    bool con_paths = false; // the entry has "paths"
    bool paths_legibles = false; // "paths" is a list of maps: every one is in `comandos`
    std::vector<DatosComando> comandos{};
};

// A cut-out of "cortes". The plan reads its rectangle and depth plainly.
struct DatosCorte : DatosMecanizado
{
    // "x", "y", "w", "h" and "dp" (0 for a key absent); nothing for one that
    // does not read.
    std::optional<double> x_exacta{}, y_exacta{}, w_exacta{}, h_exacta{}, dp_exacta{};
};

// A route of "rutas".
struct DatosRuta : DatosMecanizado
{
    // Why the plan cannot draw it, in the page's words: its "paths" neither a
    // list nor empty, or one of its commands not a map. Empty when it reads.
    QString fallo{};
};

// One of the lists: its entries up to the first that is not a map, and why
// the list stops there ("\"taladros\" no es una lista", "la entrada 3 de
// \"taladros\" no es un mapa"; empty: every entry read).
template <typename T>
struct ListaDatos
{
    std::vector<T> entradas{};
    QString fallo{};
    // Throws the list's failure as DrawingError: called by the step that
    // first walks the list, after its entries, where the page stops.
    void comprobar() const;
};
extern template struct ListaDatos<DatosTaladro>;
extern template struct ListaDatos<DatosCorte>;
extern template struct ListaDatos<DatosRuta>;

// An entry of "mecanizados_no_leidos": the kind of machining the page does
// not show and its count, read forgivingly.
struct NoLeido
{
    QString tipo{};
    double cantidad = 0;
};

struct DatosPlano
{
    double lpx = 0, lpy = 0; // forgiving; 0 for a key absent
    double lpz = 18; // forgiving; 18 absent, not read or not finite
    ListaDatos<DatosTaladro> taladros{};
    ListaDatos<DatosCorte> cortes{};
    ListaDatos<DatosRuta> rutas{};
    std::vector<NoLeido> no_leidos{}; // in the map's order
};

// Reads the whole of `datos_plano`; fails only when it is not a map.
Result<DatosPlano> leer_datos_plano(const Json &datos_plano);

} // namespace drawing::detail
