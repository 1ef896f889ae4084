#pragma once
// The working values of one workshop drawing page, shared by its sections:
// the panel and its layout, the drill counts per half, and the registries of
// the point dimensions and radius labels drawn on this page. Made new for
// every drawing; acotar_punto_dinamico is bound to it.
#include "base/core/json.h"
#include "base/drawing/page_canvas.h"

#include <QString>

#include <set>
#include <string_view>
#include <tuple>
#include <vector>

namespace drawing {

struct CotaDibujada
{
    double canvas_val = 0;   // page x (horizontal) or page y (vertical) of the point
    int nivel = 1;           // stagger level, 1 to 3
};

struct DensidadMargen
{
    int izq = 0, der = 0, inf = 0, sup = 0;
};

struct PlanoPagina
{
    static constexpr double TOLERANCIA_CANVAS_MM = 7.0 * mm;
    static constexpr double width = kPageWidth;
    static constexpr double height = kPageHeight;

    // Panel, mm.
    double lpx = 0, lpy = 0, lpz = 18;
    DensidadMargen densidad_margen;
    bool mostrar_perfil = false;

    // Layout, points (escala: page mm per panel mm).
    double escala = 0;
    double lpx_esc = 0, lpy_esc = 0;
    double origen_x = 0, origen_y = 0;
    double origen_lat_y = 0;

    std::vector<CotaDibujada> cotas_x_dibujadas;
    std::vector<CotaDibujada> cotas_y_dibujadas;
    std::set<std::tuple<double, double, double>> radios_dibujados;

    // Lays the panel out on the page (sizes greater than 0); false when the
    // layout does not come out finite.
    bool calcular_layout();

    // Panel mm to page points (data y runs down the page).
    double page_x(double x) const { return origen_x + x * escala * mm; }
    double page_y(double y) const { return origen_y + (lpy - y) * escala * mm; }

    // Dimensions one panel point from its nearest panel edges: at most one
    // horizontal and one vertical dimension, each skipped within 0.5 mm of
    // an edge or within 0.5 pt of a point already dimensioned on its axis,
    // staggered on levels 1 to 3 and recorded. axis: "both", "x" or "y".
    void acotar_punto_dinamico(PageCanvas &c_canvas, double real_px, double real_py, double canvas_px,
                               double canvas_py, std::string_view axis = "both");
};

} // namespace drawing
