#pragma once
// One cut piece of the cut list and its flat map form (PieceDict).
//
// A Pieza is a plain record: no Qt object, no lock, no I/O. The engine's piece
// list holds pieces by shared ownership (see despiece_engine.h).
#include "base/core/json.h"
#include "base/core/result.h"

#include <QString>

#include <array>

// Default groove distance of the report import (text, mm).
inline constexpr const char *DISTANCIA_RANURA_DEFECTO = "18";
// Default groove depth of the CIX reader (text, mm; used as the number 8.0).
inline constexpr const char *PROFUNDIDAD_RANURA_DEFECTO = "8";

// An edge-band thickness in mm. Reads as a double; remembers whether it came in
// as a JSON integer so that a stored project writes it back with the same kind.
struct Thickness
{
    double value = 0.0;
    bool integer = false;

    Thickness() = default;
    Thickness(double v) : value(v) {}
    Thickness &operator=(double v)
    {
        value = v;
        integer = false;
        return *this;
    }
    operator double() const { return value; }
    Json to_json() const;
};

// One row of the piece table, in table order: mat, cant, l, a, l_corte, a_corte,
// v, l1, l2, a1, a2, bl, bc, rl, rd, rp, re, special-cut text, etiq.
using PieceRow = std::array<QString, 19>;

class Pieza
{
public:
    Pieza();
    // Defaults, then load_from_dict(data) when `data` is a non-empty map. A value
    // of a type the record cannot hold is logged by nobody: use from_dict() to see it.
    explicit Pieza(const Json &data);

    // Builds a piece from a flat map; the error names the key whose value the
    // record cannot hold (l/a not text or number, non-text special cut, ...).
    static Result<Pieza> from_dict(const Json &data);

    // Refills the record from any subset of the PieceDict keys (unknown keys are
    // ignored). Missing keys take the defaults, except requiere_plano,
    // enriquecida_con_cix and datos_plano, which keep their values. On error the
    // record is left unchanged.
    VoidResult load_from_dict(const Json &d);

    // The 29-key PieceDict, keys in their fixed order. With include_geometry
    // false the "datos_plano" key is left out (table rows do not need it and it
    // is the only large value).
    Json to_dict(bool include_geometry = true) const;

    // The table row from the flat-form values (rounded as in to_dict, numbers as
    // decimal text, none as empty), built without the geometry and without JSON.
    PieceRow to_row() const;

    // The special-cut text as the table and the exports show it: "[MEC-01] " + corte,
    // trimmed, or "[MEC-01] Ver Plano" when corte is blank; corte itself without a machining id.
    QString special_cut_text() const;

    // `format_dim`: a value that reads as a finite number becomes the nearest
    // whole number (ties to even) as a JSON integer (a float of that whole value
    // beyond 64 bits); anything else comes back unchanged.
    static Json format_dim(const Json &value);

    // Attributes, in the record's order. Dimension values (cant, l, a) and the cut
    // sizes hold what they were given: a JSON text, or a number after a project open.
    int id = 0;
    QString mat;
    Json cant = "1";
    Json l = "";
    Json a = "";
    double l_num = 0.0;
    double a_num = 0.0;
    QString v; // "LARGO" or empty
    QString l1, l2, a1, a2; // edge-band codes (L1/L2 along the length, A1/A2 along the width)
    QString etiq;
    QString corte; // special-cut text
    QString id_mecanizado; // "MEC-01"... or empty
    bool requiere_plano = false;
    // Machining geometry, filled by the CIX reader: "lpx", "lpy", "lpz",
    // "cortes", "taladros", "corte", "rutas", "es_corte_especial" (when true).
    Json datos_plano = default_datos_plano();
    Thickness l1_esp, l2_esp, a1_esp, a2_esp; // mm
    Json l_corte = 0.0; // cut length, mm (a number; a stored map may hold another value)
    Json a_corte = 0.0; // cut width, mm
    Json bisagra; // null, or {"lado": side, "cant": count}
    Json ranura; // null, or {"lado", "dist", "prof", "esp"}
    bool enriquecida_con_cix = false;
    QString mueble; // furniture module

    // {"lpx": 0, "lpy": 0, "lpz": 0, "cortes": [], "taladros": []}
    static Json default_datos_plano();

    // l_corte / a_corte as numbers (0.0 when they hold something else).
    double l_corte_num() const;
    double a_corte_num() const;

    bool operator==(const Pieza &other) const;
};

// Reads a length or width the way the piece record does: a number with a
// decimal point or a decimal comma ("600,5" -> 600.5); std::nullopt otherwise,
// also for a number too large for a double ("1e400").
std::optional<double> read_dimension(const Json &value);
std::optional<double> read_dimension(const QString &text);
