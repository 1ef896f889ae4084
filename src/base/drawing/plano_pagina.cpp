#include "base/drawing/plano_pagina.h"

#include "base/drawing/cotas.h"
#include "base/theme/theme.h"

#include <algorithm>
#include <cmath>

namespace drawing {
namespace {

// Level for a new point against the registry of its axis; 0 for a duplicate.
int nivel_para(const std::vector<CotaDibujada> &cotas, double canvas_val)
{
    int nivel = 1;
    for (const CotaDibujada &e : cotas) {
        const double d = std::abs(e.canvas_val - canvas_val);
        if (d < 0.5)
            return 0;
        if (d < PlanoPagina::TOLERANCIA_CANVAS_MM)
            nivel = std::max(nivel, e.nivel + 1);
    }
    return std::min(nivel, 3);
}

} // namespace

bool PlanoPagina::calcular_layout()
{
    const double alto_cajetin = 35 * mm;
    const double espacio_vista_lateral = mostrar_perfil ? 45 * mm : 0;
    const double y_inicio_planta = alto_cajetin + espacio_vista_lateral;
    const double y_fin_planta = height - 15 * mm;
    const double padding_cotas = 22 * mm;
    const double max_w_canvas = width - 2 * 15 * mm - 2 * padding_cotas;
    const double max_h_canvas = (y_fin_planta - y_inicio_planta) - 2 * padding_cotas;
    const double escala_x = lpx > 0 ? max_w_canvas / (lpx * mm) : 0.25;
    const double escala_y = lpy > 0 ? max_h_canvas / (lpy * mm) : 0.25;
    escala = std::min(escala_x, escala_y);
    lpx_esc = lpx * escala * mm;
    lpy_esc = lpy * escala * mm;
    origen_x = (width - lpx_esc) / 2;
    const double espacio_sobrante_y = (y_fin_planta - y_inicio_planta) - lpy_esc;
    origen_y = y_inicio_planta + espacio_sobrante_y / 2;
    origen_lat_y = alto_cajetin + 5 * mm;
    return std::isfinite(escala) && escala > 0 && std::isfinite(lpx_esc) && std::isfinite(lpy_esc)
           && std::isfinite(origen_x) && std::isfinite(origen_y);
}

void PlanoPagina::acotar_punto_dinamico(PageCanvas &c_canvas, double real_px, double real_py, double canvas_px,
                                        double canvas_py, std::string_view axis)
{
    c_canvas.save_state();
    c_canvas.set_stroke_color(C_BORDER_DARK);
    c_canvas.set_line_width(0.3);
    c_canvas.set_dash({2, 2});

    const bool is_left = real_px <= lpx / 2;
    const bool is_bottom = real_py >= lpy / 2;
    const double x_edge_canvas = is_left ? origen_x : origen_x + lpx_esc;
    const double y_edge_canvas = is_bottom ? origen_y : origen_y + lpy_esc;

    if ((axis == "both" || axis == "x") && 0.5 < real_px && real_px < lpx - 0.5) {
        if (const int nivel = nivel_para(cotas_x_dibujadas, canvas_px)) {
            c_canvas.line(canvas_px, is_bottom ? canvas_py + 2 * mm : canvas_py - 2 * mm, canvas_px, y_edge_canvas);
            const double offset = (is_bottom ? -1 : 1) * (3 * mm + 2.5 * mm * nivel);
            dibujar_cota_horizontal(c_canvas, std::min(x_edge_canvas, canvas_px), y_edge_canvas,
                                    std::max(x_edge_canvas, canvas_px), offset, is_left ? real_px : lpx - real_px);
            cotas_x_dibujadas.push_back({canvas_px, nivel});
        }
    }
    if ((axis == "both" || axis == "y") && 0.5 < real_py && real_py < lpy - 0.5) {
        if (const int nivel = nivel_para(cotas_y_dibujadas, canvas_py)) {
            c_canvas.line(is_left ? canvas_px + 2 * mm : canvas_px - 2 * mm, canvas_py, x_edge_canvas, canvas_py);
            const double offset = (is_left ? -1 : 1) * (3 * mm + 2.5 * mm * nivel);
            dibujar_cota_vertical(c_canvas, x_edge_canvas, std::min(y_edge_canvas, canvas_py),
                                  std::max(y_edge_canvas, canvas_py), offset, is_bottom ? lpy - real_py : real_py);
            cotas_y_dibujadas.push_back({canvas_py, nivel});
        }
    }
    c_canvas.restore_state();
}

} // namespace drawing
