// The side view: the panel edge-on under the plan, with a pocket for each
// cut-out, route and drill cut down from the machined face to its depth.
#include "base/drawing/cotas.h"
#include "base/drawing/metricas_texto.h"
#include "base/drawing/plano_secciones.h"
#include "base/theme/theme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drawing::detail {
namespace {

struct Extension
{
    double cx, cw;
};

// A route's extent is that of the x of its points, each read as a number
// first. A route whose points carry no x, whose commands are not a list or
// that holds a command other than a map is left out of this view.
std::optional<Extension> extension_de_ruta(const DrawingPageLayout &pg, const Json &paths)
{
    if (!paths.is_array())
        return std::nullopt;
    double lo = INFINITY, hi = -INFINITY;
    bool any = false;
    for (const Json &cmd : paths) {
        if (!cmd.is_object())
            return std::nullopt;
        const auto it = cmd.find("x");
        if (it == cmd.end())
            continue;
        const double x = _safe_float(*it);
        lo = any ? std::min(lo, x) : x;
        hi = any ? std::max(hi, x) : x;
        any = true;
    }
    if (!any)
        return std::nullopt;
    const double cx = pg.origen_x + lo * pg.escala * mm;
    // From the difference of the two x: points all at one x give exactly 0
    // (the page position less the origin does not, at most positions).
    double cw = (hi - lo) * pg.escala * mm;
    if (cw == 0)
        cw = 1.5 * mm;
    return Extension{cx, cw};
}

// Depth labels wait for every pocket: equal ones are counted, the others stacked.
struct EtiquetaProfundidad
{
    QPointF punto;
    QString texto;
};

void dibujar_bolsillo(PageCanvas &c, DrawingPageLayout &pg, double lpz_esc, Extension e, double dp, double az,
                      std::vector<EtiquetaProfundidad> &etiquetas)
{
    const double profundidad = std::min(dp, pg.lpz) * pg.escala * mm;
    const double top = pg.origen_lat_y + lpz_esc;
    const double y_corte = top - profundidad;
    const double offset_chaflan = std::tan(az * (std::numbers::pi / 180.0)) * profundidad;
    if (!all_finite({e.cx, e.cw, dp, az, profundidad, y_corte, offset_chaflan, e.cx + e.cw - offset_chaflan}))
        return;
    c.set_fill_color(QLatin1String("#FFFFFF"));
    if (az != 0) {
        CanvasPath bevel;
        bevel.move_to(e.cx, top + 0.1);
        bevel.line_to(e.cx + e.cw, top + 0.1);
        bevel.line_to(e.cx + e.cw - offset_chaflan, y_corte);
        bevel.line_to(e.cx, y_corte);
        bevel.close();
        c.draw_path(bevel, true, true);
        c.set_font(QStringLiteral("Helvetica-Bold"), 6);
        c.set_fill_color(C_ERROR);
        const QString angulo = limpiar_cota_str(az).value() + QStringLiteral("º");
        c.draw_string(e.cx + e.cw + 2, y_corte + profundidad / 2, angulo);
        pg.textos.anotar_caja(caja_texto(e.cx + e.cw + 2, y_corte + profundidad / 2, angulo, true, 6));
        return;
    }
    c.rect(e.cx, y_corte, e.cw, profundidad + 0.1, true, true);
    if (dp < pg.lpz)
        etiquetas.push_back({QPointF(e.cx + 1, pg.origen_lat_y - 8),
                             QStringLiteral("P=") + limpiar_cota_str(dp).value() + QStringLiteral("mm")});
}

} // namespace

void dibujar_vista_lateral(PlanoEnCurso &p)
{
    PageCanvas &c = p.c;
    DrawingPageLayout &pg = p.pg;
    const Json zero = 0;
    std::vector<EtiquetaProfundidad> etiquetas;
    const double lpz_esc = pg.lpz * pg.escala * mm;   // the thickness at the plan's own scale
    c.save_state();
    c.set_stroke_color(C_TEXT_PRIMARY);
    c.set_fill_color(C_BORDER_MID);
    c.set_line_width(1.2);
    c.rect(pg.origen_x, pg.origen_lat_y, pg.lpx_esc, lpz_esc, true, true);
    c.set_line_width(0.8);
    c.set_stroke_color(C_TEXT_PRIMARY);

    // Cut-outs first, then routes.
    for (const char *list : {"cortes", "rutas"}) {
        const Json &items = as_list(list == std::string_view("cortes") ? p.cortes : p.rutas, list);
        for (size_t i = 0; i < items.size(); ++i) {
            const Json &item = as_map(items[i], list, i);
            std::optional<Extension> e;
            if (const auto paths = item.find("paths"); paths != item.end()) {
                e = extension_de_ruta(pg, *paths);   // nothing for a route without commands
            } else {
                e = Extension{pg.origen_x + _safe_float(field(item, "x", zero)) * pg.escala * mm,
                              _safe_float(field(item, "w", zero)) * pg.escala * mm};
            }
            if (e)
                dibujar_bolsillo(c, pg, lpz_esc, *e, _safe_float(field(item, "dp", zero)),
                                 _safe_float(field(item, "az", zero)), etiquetas);
        }
    }

    c.set_fill_color(QLatin1String("#FFFFFF"));
    c.set_stroke_color(C_TEXT_PRIMARY);
    const Json &taladros = as_list(p.taladros, "taladros");
    for (size_t i = 0; i < taladros.size(); ++i) {
        const Json &t = as_map(taladros[i], "taladros", i);
        const double tx = pg.page_x(_safe_float(field(t, "x", zero)));
        const double dia = _safe_float(field(t, "dia", zero));
        const auto dp_it = t.find("dp");
        const double dp = dp_it == t.end() ? pg.lpz : _safe_float(*dp_it);
        const double tr = dia / 2 * pg.escala * mm;
        const double profundidad = std::min(dp, pg.lpz) * pg.escala * mm;
        const double y_corte = pg.origen_lat_y + lpz_esc - profundidad;
        if (!all_finite({tx, dia, dp, tr, profundidad, y_corte, 2 * tr}))
            continue;
        c.rect(tx - tr, y_corte, 2 * tr, profundidad + 0.1, true, true);
        c.save_state();
        c.set_stroke_color(C_ERROR);
        c.set_line_width(0.4);
        c.set_dash({4, 2, 1, 2});
        c.line(tx, pg.origen_lat_y - 2 * mm, tx, pg.origen_lat_y + lpz_esc + 2 * mm);
        c.restore_state();
    }

    // The thickness's text is known first, so that no depth label lands on it.
    const double x_espesor = pg.origen_x + pg.lpx_esc;
    pg.textos.anotar_caja(disponer_cota_vertical(x_espesor, pg.origen_lat_y, pg.origen_lat_y + lpz_esc, 7.5 * mm,
                                                 limpiar_cota_str(pg.lpz).value())
                              .caja);
    std::vector<int> puestas;
    for (const EtiquetaProfundidad &e : etiquetas) {
        RegistroTextos::Texto t;
        t.punto = e.punto;
        t.texto = e.texto;
        t.clase = RegistroTextos::Clase::Profundidad;
        const int i = pg.textos.colocar_apilada(t, QPointF(0, -7), 3);
        if (std::find(puestas.begin(), puestas.end(), i) == puestas.end())
            puestas.push_back(i);
    }
    if (!puestas.empty()) {
        c.set_font(QStringLiteral("Helvetica"), 6);
        c.set_fill_color(C_TEXT_PRIMARY);
        for (int i : puestas) {
            const RegistroTextos::Texto &t = pg.textos.textos()[size_t(i)];
            c.draw_string(t.punto.x(), t.punto.y(), t.texto_final());
        }
    }

    dibujar_cota_vertical(c, x_espesor, pg.origen_lat_y, pg.origen_lat_y + lpz_esc, 7.5 * mm, pg.lpz);
    c.restore_state();
}

} // namespace drawing::detail
