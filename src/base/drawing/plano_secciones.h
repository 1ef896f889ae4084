#pragma once
// The sections of one workshop drawing, in drawing order, and the reading
// helpers they share. Internal to the renderer: a section throws
// DrawingError or CanvasError, which dibujar_plano_en_canvas turns into an
// error value.
#include "base/core/json.h"
#include "base/drawing/plano_pagina.h"

#include <QString>

#include <array>
#include <string_view>
#include <vector>

namespace drawing::detail {

// A drill as the plan and the side view read it, once: panel mm, and its
// centre and radius on the page.
struct Taladro
{
    double x = 0, y = 0, dia = 0;
    double dp = 0; // the full thickness when the entry has none
    double tx = 0, ty = 0, tr = 0;
    bool en_planta = false; // finite where the plan view needs it
    QString texto{}; // its label, "Ø" and the diameter, and a blind bore's depth ("Ø35 P=13mm")
    int cuenta_en = -1; // where a count goes in `texto` (before the depth); -1: at its end
};

struct PlanoEnCurso
{
    PageCanvas &c;
    const Json &cid_data;
    const QString &id_mecanizado;
    const QString &etiq;
    DrawingPageLayout pg{};
    const Json *cortes = nullptr; // the lists as stored (checked where they are walked)
    const Json *taladros = nullptr;
    const Json *rutas = nullptr;
    std::vector<Taladro> drills{}; // every entry of "taladros", read once
    std::vector<LabelRegister::Label> radios{}; // the routes' radius labels, placed after the bores'
};

// The value under `key`, or `fallback` when the map has no such key.
const Json &field(const Json &map, const char *key, const Json &fallback);
// The values under `keys` (the first of each; nullptr for one the map lacks),
// found in one pass over the map: a page reads thousands of entries.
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
// The list under `key` of the drawing data (an empty list when absent).
const Json *list_field(const Json &map, const char *key);
// Throws unless `list` is a list; `name` names it in the message.
const Json &as_list(const Json *list, const char *name);
// Throws unless `entry` (number `index` of the list `name`) is a map.
const Json &as_map(const Json &entry, const char *name, size_t index);
// A route's commands, or nullptr for a route without any; throws when
// "paths" holds something other than a list.
const Json *route_commands(const Json &ruta);
bool all_finite(std::initializer_list<double> values);

// Reads the drills and tells the page's register where their circles stand.
void leer_taladros(PlanoEnCurso &p);
// The sections, in drawing order.
void dibujar_panel_y_cortes(PlanoEnCurso &p); // opens the plan view's saved state
void dibujar_rutas(PlanoEnCurso &p);
void dibujar_taladros_y_cotas_generales(PlanoEnCurso &p); // closes it
// The routes' radius labels, against every dimension and bore label (called by the section above).
void colocar_radios(PlanoEnCurso &p);
void dibujar_vista_lateral(PlanoEnCurso &p);
void dibujar_cajetin(PlanoEnCurso &p);

// The scale text of the title block ("1:4.0", "1:1", "2.0:1").
QString texto_escala(double escala);

} // namespace drawing::detail
