// The plan view's panel outline with its cut-outs, each located: the flank
// of each strip nearer a panel edge is dimensioned from that edge as a
// bore's centre is, and the strip's width is printed across the strip itself.
#include "base/drawing/cotas.h"
#include "base/drawing/labels/text_metrics.h"
#include "base/drawing/plano_secciones.h"
#include "base/theme/theme.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace drawing::detail {
namespace {

const QLatin1String kWhite("#FFFFFF");

struct CorteEnPagina
{
    double cx, cy, cw, ch, dp;
    Corte plano; // panel mm
};

// A cut-out on the page, widened to a strip across the panel in its longer
// direction; nothing when a value does not read plainly or is not finite.
std::optional<CorteEnPagina> leer_corte(const DrawingPageLayout &pg, const DatosCorte &corte)
{
    const auto &y = corte.y_exacta, &h = corte.h_exacta, &x = corte.x_exacta, &w = corte.w_exacta;
    const auto &dp = corte.dp_exacta;
    if (!y || !h || !x || !w || !dp)
        return std::nullopt;
    const double k = pg.escala * mm;
    CorteEnPagina r{pg.origen_x + *x * k, pg.origen_y + (pg.lpy - (*y + *h)) * k, *w * k, *h * k, *dp, {}};
    if (!all_finite({*y, *h, *x, *w, *dp, r.cx, r.cy, r.cw, r.ch, *x + *w, *y + *h}))
        return std::nullopt;
    r.plano = {.x0 = std::min(*x, *x + *w),
               .x1 = std::max(*x, *x + *w),
               .y0 = std::min(*y, *y + *h),
               .y1 = std::max(*y, *y + *h),
               .vertical = r.ch > r.cw,
               .dp = *dp};
    if (r.ch > r.cw) {
        r.cy = pg.origen_y;
        r.ch = pg.lpy_esc;
    } else {
        r.cx = pg.origen_x;
        r.cw = pg.lpx_esc;
    }
    return r;
}

// The point a cut-out is located by: its flank nearer a panel edge, on the
// panel edge where its strip ends that holds fewer drills, so that its
// dimension stands outside that edge (below the panel, or right of it, when
// the counts are equal).
struct Situacion
{
    double real_x = 0, real_y = 0;
};

Situacion situacion(const DrawingPageLayout &pg, const Corte &k)
{
    const DensidadMargen &d = pg.densidad_margen;
    if (k.vertical) // "sup" counts the drills of the lower half on the page
        return {k.x0 <= pg.lpx - k.x1 ? k.x0 : k.x1, d.sup <= d.inf ? pg.lpy : 0.0};
    return {d.der <= d.izq ? pg.lpx : 0.0, k.y0 <= pg.lpy - k.y1 ? k.y0 : k.y1};
}

// The width across the strip, when there is one to print: none for a strip
// of no width or one as wide as the panel.
double ancho(const DrawingPageLayout &pg, const Corte &k)
{
    const double w = k.vertical ? k.x1 - k.x0 : k.y1 - k.y0;
    const double largo = k.vertical ? pg.lpx : pg.lpy;
    return w > 0.05 && w < largo - 1 ? w : 0;
}

// A short form's leader and text turned to the other end of the dimension:
// before its left end (horizontal) or under its lower end (vertical), for a
// strip whose text would leave the panel past the other end.
void al_otro_lado(CotaLayout &k, double lo)
{
    for (LabelRegister::Segment &s : k.lineas) {
        if (s.what != LabelRegister::Line::Leader)
            continue;
        const double largo = k.horizontal ? s.b.x() - s.a.x() : s.b.y() - s.a.y();
        s.a = k.horizontal ? QPointF(lo, s.a.y()) : QPointF(s.a.x(), lo);
        s.b = k.horizontal ? QPointF(lo - largo, s.a.y()) : QPointF(s.a.x(), lo - largo);
        const double hasta = lo - largo - 1 * mm; // where the text's far side ends
        const QPointF d = k.horizontal ? QPointF(hasta - k.caja.right(), 0) : QPointF(0, hasta - k.caja.bottom());
        k.anchor += d;
        k.caja.translate(d);
        k.desde = k.horizontal ? k.caja.left() : k.caja.top();
        k.hasta = lo;
        return;
    }
}

} // namespace

// The strip's width, dimensioned across it on the panel: from the middle
// of its length (its stretch along the panel, `tramo` on the page), moved
// along it by 2.5 mm steps either way (kept 3 mm inside the stretch) where
// something stands there; a long form's text may move along its line too,
// a short form's go to the other end, or either end on a longer leader.
void acotar_ancho(PlanoEnCurso &p, const Corte &k, double w, std::optional<std::pair<double, double>> tramo)
{
    DrawingPageLayout &pg = p.pg;
    const QString texto = texto_cota(w);
    const double a = k.vertical ? pg.page_x(k.x0) : pg.page_y(k.y1);
    const double b = k.vertical ? pg.page_x(k.x1) : pg.page_y(k.y0);
    const double desde = tramo ? std::min(tramo->first, tramo->second) : k.vertical ? pg.origen_y : pg.origen_x;
    const double largo = tramo ? std::abs(tramo->second - tramo->first) : k.vertical ? pg.lpy_esc : pg.lpx_esc;
    const double medio = desde + largo / 2;
    constexpr double kPaso = 2.5 * mm, kAlong = 3 * mm;
    const int reach = std::max(0, int((largo / 2 - 3 * mm) / kPaso));
    const double room = (std::abs(b - a) - ancho_texto(texto, false, 6)) / 2 - (1.2 * mm + 0.5 * mm);
    CotaLayout cota;
    const auto at = [&](int move, int row) {
        // A short form's leader grows by 2 mm every other row, its text past the strips beside.
        const TextoCota pos{.along = cota.corta ? (row / 2) * 2 * mm : (row % 2 ? 1 : -1) * ((row + 1) / 2) * kAlong};
        const double base = medio + move * kPaso;
        if (k.vertical)
            disponer_cota_horizontal(cota, a, base, b, 0, texto, 6, pos);
        else
            disponer_cota_vertical(cota, base, a, b, 0, texto, 6, pos);
        if (cota.corta && row % 2 == 1)
            al_otro_lado(cota, std::min(a, b));
    };
    const auto shape = [&](int move, int row) -> std::optional<LabelRegister::Try> {
        at(move, 0);
        if (row > 0 && !cota.corta && ((row + 1) / 2) * kAlong > room)
            return std::nullopt;
        at(move, row);
        return LabelRegister::Try{cota.anchor, cota.caja, cota.lineas};
    };
    // On the panel first, where it reads as the strip's own; then wherever it finds room.
    const QRectF panel(pg.origen_x, pg.origen_y, pg.lpx_esc, pg.lpy_esc);
    const auto on_panel = [&](const LabelRegister::Try &t, int, int) { return panel.contains(t.box); };
    LabelMoves moves{.reach = reach, .rows = 8, .into_room = false, .stay = false};
    std::pair<int, int> taken{0, 0};
    at(0, 0);
    int id =
        pg.textos.place(etiqueta_cota(cota), moves, std::cref(shape), std::cref(on_panel), {.guides = true}, &taken);
    if (id < 0) {
        moves.stay = true;
        taken = {0, 0};
        at(0, 0);
        id = pg.textos.place(etiqueta_cota(cota), moves, std::cref(shape), {}, {.guides = true}, &taken);
    }
    at(taken.first, 0);
    at(taken.first, taken.second);
    dibujar_cota(p.c, pg.textos, cota, id);
}

void anotar_corte(PlanoEnCurso &p, const Corte &corte)
{
    p.cortes_dibujados.push_back(corte);
    const Situacion s = situacion(p.pg, corte);
    p.pg.anotar_guias(s.real_x, s.real_y, p.pg.page_x(s.real_x), p.pg.page_y(s.real_y));
}

void acotar_cortes(PlanoEnCurso &p)
{
    DrawingPageLayout &pg = p.pg;
    PageCanvas &c = p.c;
    c.save_state();
    c.set_dash({});
    for (const Corte &k : p.cortes_dibujados) {
        const Situacion s = situacion(pg, k);
        pg.acotar_punto_dinamico(c, s.real_x, s.real_y, pg.page_x(s.real_x), pg.page_y(s.real_y),
                                 k.vertical ? "x" : "y");
        if (const double w = ancho(pg, k); w > 0)
            acotar_ancho(p, k, w, std::nullopt);
    }
    c.restore_state();
}

void dibujar_panel_y_cortes(PlanoEnCurso &p)
{
    PageCanvas &c = p.c;
    DrawingPageLayout &pg = p.pg;
    c.save_state();
    c.set_fill_color(C_SURFACE_ALT);
    c.set_stroke_color(C_TEXT_PRIMARY);
    c.set_line_width(1.5);
    c.set_dash({});
    c.rect(pg.origen_x, pg.origen_y, pg.lpx_esc, pg.lpy_esc, true, true);
    p.pg.textos.add_rect(QRectF(pg.origen_x, pg.origen_y, pg.lpx_esc, pg.lpy_esc), LabelRegister::Line::Contour);
    c.set_line_width(0.8);

    for (const DatosCorte &corte : p.datos.cortes.entradas) {
        const auto r = leer_corte(pg, corte);
        if (!r)
            continue;
        p.pg.textos.add_rect(QRectF(r->cx, r->cy, r->cw, r->ch), LabelRegister::Line::Contour);
        anotar_corte(p, r->plano);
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
        const QPointF a = r->ch > r->cw ? QPointF(r->cx + r->cw / 2, r->cy) : QPointF(r->cx, r->cy + r->ch / 2);
        const QPointF b =
            r->ch > r->cw ? QPointF(r->cx + r->cw / 2, r->cy + r->ch) : QPointF(r->cx + r->cw, r->cy + r->ch / 2);
        c.line(a.x(), a.y(), b.x(), b.y());
        p.pg.textos.add_line(a, b, LabelRegister::Line::Axis);
        c.set_line_width(0.8);
    }
    p.datos.cortes.comprobar();
    // The registries of this page start empty here (DrawingPageLayout is new per drawing).
}

} // namespace drawing::detail
