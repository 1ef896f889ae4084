// The plan view's panel outline with its cut-outs, and its drills with the
// panel's overall dimensions.
#include "base/drawing/cotas.h"
#include "base/drawing/etiquetas_taladro.h"
#include "base/drawing/plano_secciones.h"
#include "base/theme/theme.h"

#include <QStringView>

#include <algorithm>
#include <cmath>

namespace drawing::detail {
namespace {

const QLatin1String kWhite("#FFFFFF");

struct CorteEnPagina
{
    double cx, cy, cw, ch, dp;
};

// A cut-out on the page, widened to a strip across the panel in its longer
// direction; nothing when a value does not read plainly or is not finite.
std::optional<CorteEnPagina> leer_corte(const PlanoPagina &pg, const Json &corte)
{
    const Json zero = 0;
    const auto y = plain_float(field(corte, "y", zero));
    const auto h = plain_float(field(corte, "h", zero));
    const auto x = plain_float(field(corte, "x", zero));
    const auto w = plain_float(field(corte, "w", zero));
    const auto dp = plain_float(field(corte, "dp", zero));
    if (!y || !h || !x || !w || !dp)
        return std::nullopt;
    const double k = pg.escala * mm;
    CorteEnPagina r{pg.origen_x + *x * k, pg.origen_y + (pg.lpy - (*y + *h)) * k, *w * k, *h * k, *dp};
    if (!all_finite({*y, *h, *x, *w, *dp, r.cx, r.cy, r.cw, r.ch}))
        return std::nullopt;
    if (r.ch > r.cw) {
        r.cy = pg.origen_y;
        r.ch = pg.lpy_esc;
    } else {
        r.cx = pg.origen_x;
        r.cw = pg.lpx_esc;
    }
    return r;
}

bool contiene_bisagra(const Json &corte)
{
    const QString text = corte.is_string() ? QString::fromStdString(corte.get<std::string>())
                                           : QString::fromStdString(corte.dump());
    return text.contains(QLatin1String("bisagra"), Qt::CaseInsensitive);
}

int nivel_max(const std::vector<CotaDibujada> &cotas)
{
    int n = 0;
    for (const CotaDibujada &e : cotas)
        n = std::max(n, e.nivel);
    return n;
}

} // namespace

void dibujar_panel_y_cortes(PlanoEnCurso &p)
{
    PageCanvas &c = p.c;
    const PlanoPagina &pg = p.pg;
    c.save_state();
    c.set_fill_color(C_SURFACE_ALT);
    c.set_stroke_color(C_TEXT_PRIMARY);
    c.set_line_width(1.5);
    c.set_dash({});
    c.rect(pg.origen_x, pg.origen_y, pg.lpx_esc, pg.lpy_esc, true, true);
    c.set_line_width(0.8);

    const Json &cortes = as_list(p.cortes, "cortes");
    for (size_t i = 0; i < cortes.size(); ++i) {
        const auto r = leer_corte(pg, as_map(cortes[i], "cortes", i));
        if (!r)
            continue;
        if (r->dp >= pg.lpz) {
            c.set_fill_color(kWhite);
            c.set_stroke_color(C_TEXT_PRIMARY);
            c.set_dash({});
            c.rect(r->cx, r->cy, r->cw, r->ch, true, true);
            continue;
        }
        c.set_stroke_color(C_TEXT_PRIMARY);
        c.set_fill_color(C_SURFACE_HOVER);
        c.set_dash({});
        c.rect(r->cx, r->cy, r->cw, r->ch, true, true);
        c.set_dash({3, 2});
        c.set_line_width(0.4);
        if (r->ch > r->cw)
            c.line(r->cx + r->cw / 2, r->cy, r->cx + r->cw / 2, r->cy + r->ch);
        else
            c.line(r->cx, r->cy + r->ch / 2, r->cx + r->cw, r->cy + r->ch / 2);
        c.set_line_width(0.8);
    }
    // The registries of this page start empty here (PlanoPagina is new per drawing).
}

void dibujar_taladros_y_cotas_generales(PlanoEnCurso &p)
{
    PageCanvas &c = p.c;
    PlanoPagina &pg = p.pg;
    const Json zero = 0, nada = "";
    c.set_dash({});
    EtiquetasTaladro etiquetas;   // drawn after the last drill, once each knows its place and count
    const Json &taladros = as_list(p.taladros, "taladros");
    for (size_t i = 0; i < taladros.size(); ++i) {
        const Json &t = as_map(taladros[i], "taladros", i);
        const double real_x = _safe_float(field(t, "x", zero));
        const double real_y = _safe_float(field(t, "y", zero));
        const double dia = _safe_float(field(t, "dia", zero));
        const double tx = pg.page_x(real_x);
        const double ty = pg.page_y(real_y);
        const double tr = dia / 2.0 * pg.escala * mm;
        if (!all_finite({real_x, real_y, dia, tx, ty, tr, tx + tr + 0.8 * mm}))
            continue;
        c.set_stroke_color(C_TEXT_PRIMARY);
        c.set_fill_color(C_BORDER_MID);
        c.set_line_width(1);
        c.circle(tx, ty, tr, true, true);
        dibujar_ejes_simetria(c, tx, ty, tr);
        etiquetas.colocar(tx + tr + 0.8 * mm, ty + 1 * mm, QStringLiteral("Ø") + limpiar_cota_str(dia).value());
        if (dia >= 30.0 && !contiene_bisagra(field(p.cid_data, "corte", nada)))
            continue;   // a hinge cup is dimensioned only on a piece marked for hinges
        pg.acotar_punto_dinamico(c, real_x, real_y, tx, ty);
    }
    c.set_font(QStringLiteral("Helvetica-Bold"), EtiquetasTaladro::kFontSize);
    c.set_fill_color(C_TEXT_PRIMARY);
    for (const EtiquetasTaladro::Etiqueta &e : etiquetas.etiquetas())
        c.draw_string(e.x, e.y, e.texto_final());

    const int nivel_primario_x = nivel_max(pg.cotas_x_dibujadas) + 1;
    const int nivel_primario_y = nivel_max(pg.cotas_y_dibujadas) + 1;
    const double offset_primario_y = -(5 * mm + 4 * mm * nivel_primario_x);
    const double offset_primario_x = -(5 * mm + 4 * mm * nivel_primario_y);
    dibujar_cota_horizontal(c, pg.origen_x, pg.origen_y, pg.origen_x + pg.lpx_esc, offset_primario_y, pg.lpx, 9);
    dibujar_cota_vertical(c, pg.origen_x, pg.origen_y, pg.origen_y + pg.lpy_esc, offset_primario_x, pg.lpy, 9);
    c.restore_state();   // the one saved when the panel outline was drawn
}

} // namespace drawing::detail
