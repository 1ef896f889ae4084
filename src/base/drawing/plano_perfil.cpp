// The side view: the panel edge-on under the plan, with a pocket for each
// cut-out, route and drill cut down from the machined face to its depth.
#include "base/drawing/cotas.h"
#include "base/drawing/labels/text_metrics.h"
#include "base/drawing/plano_secciones.h"
#include "base/theme/theme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drawing::detail {
namespace {

struct Extension
{
    double cx = 0, cw = 0;
};

// A route's extent is that of the x of its points, each read as a number
// first. A route whose points carry no x, whose commands are not a list or
// that holds a command other than a map is left out of this view.
std::optional<Extension> extension_de_ruta(const DrawingPageLayout &pg, const DatosMecanizado &ruta)
{
    if (!ruta.paths_legibles)
        return std::nullopt;
    double lo = INFINITY, hi = -INFINITY;
    bool any = false;
    for (const DatosComando &cmd : ruta.comandos) {
        if (!cmd.has_x)
            continue;
        const double x = cmd.x;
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

// A cut-out or route as the side view shows it: where its pocket runs along
// the panel, how deep, at what angle, and (for the sawn grooves of a
// cut-out) its plan extent.
struct Bolsillo
{
    Extension e{};
    double dp = 0, az = 0;
    bool ruta = false;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0; // plan extent, mm: a cut-out's rectangle, a route's points
    bool plano = false; // the plan extent reads
    bool recta = false; // a route of one start and one line
    bool dibujar = true;
};

bool misma_profundidad(const Bolsillo &a, const Bolsillo &b)
{
    return std::abs(a.dp - b.dp) < 0.05 && a.az == 0 && b.az == 0;
}

// A sawn groove is read both as a route (its saw line) and, with its
// neighbours, as a cut-out (their rectangle): one groove is drawn once. A
// cut-out that holds the saw lines of its depth is drawn by them when it
// holds several, and stands for the one it holds; and pockets that would
// be drawn over each other (same extent, depth and angle) are drawn once.
void una_vez(std::vector<Bolsillo> &bolsillos)
{
    constexpr double tol = 0.5; // mm
    for (Bolsillo &c : bolsillos) {
        if (c.ruta || !c.plano)
            continue;
        std::vector<Bolsillo *> dentro;
        for (Bolsillo &r : bolsillos)
            if (r.ruta && r.plano && r.dibujar && misma_profundidad(c, r) && r.x0 >= c.x0 - tol && r.x1 <= c.x1 + tol
                && r.y0 >= c.y0 - tol && r.y1 <= c.y1 + tol)
                dentro.push_back(&r);
        if (dentro.size() == 1)
            dentro.front()->dibujar = false;
        else if (dentro.size() > 1)
            c.dibujar = false;
    }
    for (size_t i = 0; i < bolsillos.size(); ++i) {
        Bolsillo &a = bolsillos[i];
        for (size_t j = 0; j < i && a.dibujar; ++j) {
            const Bolsillo &b = bolsillos[j];
            if (b.dibujar && std::abs(a.e.cx - b.e.cx) < 0.01 && std::abs(a.e.cw - b.e.cw) < 0.01
                && std::abs(a.dp - b.dp) < 1e-9 && a.az == b.az)
                a.dibujar = false;
        }
    }
}

// The plan extent of a route's points, each read as a number.
void extension_en_planta(Bolsillo &b, const std::vector<DatosComando> &comandos)
{
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const DatosComando &cmd : comandos) {
        if (!cmd.has_x || !cmd.has_y)
            return;
        const double x = cmd.x, y = cmd.y;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    b.x0 = x0;
    b.x1 = x1;
    b.y0 = y0;
    b.y1 = y1;
    b.plano = all_finite({x0, x1, y0, y1});
}

// A blind pocket's depth label, with where its pocket stands on the page:
// its span along the band and the height of its floor.
struct Profundidad
{
    LabelRegister::Label l;
    double x0 = 0, x1 = 0, suelo = 0;
    double g0 = 0, g1 = 0; // where a leader may end on its floor: on the band, 1 mm in from the pocket's ends
};

// How near something under the band stands to a pocket: first along the
// band (the gap between its span and the pocket's), then, for pockets as
// near that way, up to the pocket's floor. `lo`, `hi`: its span; `y`: its
// height (a box's upper side, a leader's end).
struct Cercania
{
    double x = 0, y = 0;
};

Cercania cercania(double lo, double hi, double y, const Profundidad &b)
{
    return {std::max({0.0, b.x0 - hi, lo - b.x1}), std::abs(y - b.suelo)};
}

bool mas_cerca(const Cercania &a, const Cercania &b)
{
    constexpr double kIgual = 0.5; // points along the band that count as as near
    return a.x < b.x - kIgual || (a.x <= b.x + kIgual && a.y < b.y);
}

// Whether nothing stands nearer another pocket's depth than one of its own
// (its own text's).
bool junto_a_los_suyos(double lo, double hi, double y, const QString &texto, const std::vector<Profundidad> &todas)
{
    std::optional<Cercania> propia;
    for (const Profundidad &b : todas)
        if (b.l.text == texto) {
            const Cercania c = cercania(lo, hi, y, b);
            if (!propia || mas_cerca(c, *propia))
                propia = c;
        }
    return propia && std::none_of(todas.begin(), todas.end(), [&](const Profundidad &b) {
               return b.l.text != texto && mas_cerca(cercania(lo, hi, y, b), *propia);
           });
}

// The depth labels under the band, from left to right, on three rows 7 pt
// apart, moved along by 1.5 mm steps where those are taken; equal labels
// that meet at their own place are told once, with their count ("P=8mm ×3").
// A label stands only where it is nearer a pocket of its depth than any
// other pocket; where no such place is free (pockets over each other along
// the band: grooves that run along it), it stands where it finds room and a
// thin leader joins it to its own pocket's floor.
void colocar_profundidades(PageCanvas &c, LabelRegister &textos, std::vector<Profundidad> etiquetas)
{
    std::stable_sort(etiquetas.begin(), etiquetas.end(),
                     [](const Profundidad &a, const Profundidad &b) { return a.l.anchor.x() < b.l.anchor.x(); });
    const LabelMoves moves{
        .step = QPointF(1.5 * mm, 0), .reach = 60, .row_step = QPointF(0, -7), .rows = 3, .count_within = 3};
    std::vector<LabelRegister::Segment> guia(1);
    for (const Profundidad &e : etiquetas) {
        const auto junto = [&](const LabelRegister::Try &t, int, int) {
            return junto_a_los_suyos(t.box.left(), t.box.right(), t.box.bottom(), e.l.text, etiquetas);
        };
        LabelMoves solas = moves;
        solas.stay = false;
        if (textos.place(e.l, solas, {}, std::cref(junto)) >= 0)
            continue;
        // The leader from the middle of the label's upper side to the floor,
        // at the point of the pocket's span nearest the label.
        const QRectF caja = LabelRegister::box_of(e.l);
        const auto con_guia = [&](int move, int row) -> std::optional<LabelRegister::Try> {
            const QPointF d = move * moves.step + row * moves.row_step;
            const QRectF b = caja.translated(d);
            const double x = std::clamp(b.center().x(), e.g0, e.g1);
            guia[0] = {QPointF(b.center().x(), b.bottom() + kCruce), QPointF(x, e.suelo), LabelRegister::Line::Leader};
            return LabelRegister::Try{e.l.anchor + d, b, guia};
        };
        LabelMoves sueltas = moves;
        sueltas.count_within = 0;
        std::pair<int, int> taken{0, 0};
        textos.place(e.l, sueltas, std::cref(con_guia), {}, {}, &taken);
        con_guia(taken.first, taken.second);
        c.save_state();
        c.set_stroke_color(C_TEXT_DARK);
        c.set_line_width(0.3);
        c.set_dash({});
        c.line(guia[0].a.x(), guia[0].a.y(), guia[0].b.x(), guia[0].b.y());
        c.restore_state();
    }
}

// An edge bevel's angle label, placed after the thickness dimension, and
// the way it moves (away from the band).
struct Angulo
{
    LabelRegister::Label l;
    double afuera = 1;
};

// An edge bevel seen from the side: along the view, the line where the
// bevel meets the edge, at its depth; at either end of the band, the
// band's corner cut away. Its angle beside it.
void dibujar_chaflan(PageCanvas &c, DrawingPageLayout &pg, double lpz_esc, const Extension &e, const Chaflan &ch,
                     std::vector<Angulo> &angulos)
{
    const double k = pg.escala * mm;
    const double top = pg.origen_lat_y + lpz_esc;
    const double suelo = top - ch.prof * k;
    QPointF at; // the angle's anchor
    double afuera = 1; // the way it moves to find room
    if (ch.canto == Lado::Arriba || ch.canto == Lado::Abajo) {
        c.line(e.cx, suelo, e.cx + e.cw, suelo);
        pg.textos.add_line(QPointF(e.cx, suelo), QPointF(e.cx + e.cw, suelo), LabelRegister::Line::Contour);
        at = QPointF(e.cx + e.cw + 2, suelo + ch.prof * k / 2);
    } else {
        const bool izq = ch.canto == Lado::Izq;
        const double borde = izq ? pg.origen_x : pg.origen_x + pg.lpx_esc;
        const double w = std::min(ch.ancho * k, pg.lpx_esc) * (izq ? 1 : -1);
        CanvasPath esquina;
        esquina.move_to(borde, top + 0.1);
        esquina.line_to(borde + w, top + 0.1);
        esquina.line_to(borde, suelo);
        esquina.close();
        if (!all_finite({w, suelo}))
            return;
        c.draw_path(esquina, true, true);
        const std::vector<QPointF> &pts = esquina.subpaths().front().points;
        for (size_t i = 0; i < pts.size(); ++i)
            pg.textos.add_line(pts[i], pts[(i + 1) % pts.size()], LabelRegister::Line::Contour);
        at = QPointF(borde + (izq ? -2 : 2), suelo + ch.prof * k / 2);
        afuera = izq ? -1 : 1;
    }
    LabelRegister::Label l{.text = texto_cota(std::abs(ch.az)) + QStringLiteral("º"),
                           .kind = LabelKind::Bevel,
                           .style = {.bold = true, .colour = C_ERROR},
                           .anchor = at};
    if (afuera < 0) // left of the band: the text ends there
        l.anchor.rx() -= LabelRegister::box_of(l).right() - at.x();
    angulos.push_back({l, afuera});
}

// The edge bevels' angles, once the thickness dimension stands: away from
// the band by 1.5 mm steps where something stands there.
void colocar_angulos(PageCanvas &c, LabelRegister &textos, const std::vector<Angulo> &angulos)
{
    for (const Angulo &a : angulos) {
        const int i = textos.place(a.l,
                                   {.step = QPointF(a.afuera * 1.5 * mm, 0),
                                    .reach = 20,
                                    .other_way = false,
                                    .row_step = QPointF(0, -7),
                                    .rows = 2});
        c.save_state();
        textos.draw_recorded(c, i);
        c.restore_state();
    }
}

// The pocket's body on the page, told to the register; a blind one without
// a bevel gets its depth label (placed after every pocket), a bevel its angle.
void dibujar_bolsillo(PageCanvas &c, DrawingPageLayout &pg, double lpz_esc, const Bolsillo &b,
                      std::vector<Profundidad> &etiquetas, std::vector<Angulo> &angulos)
{
    const Extension &e = b.e;
    const double dp = b.dp, az = b.az;
    const double profundidad = std::min(dp, pg.lpz) * pg.escala * mm;
    const double top = pg.origen_lat_y + lpz_esc;
    const double y_corte = top - profundidad;
    const double offset_chaflan = std::tan(az * (std::numbers::pi / 180.0)) * profundidad;
    if (!all_finite({e.cx, e.cw, dp, az, profundidad, y_corte, offset_chaflan, e.cx + e.cw - offset_chaflan}))
        return;
    c.set_fill_color(QLatin1String("#FFFFFF"));
    if (const auto ch = b.recta && b.plano ? chaflan_de_canto(pg, b.x0, b.x1, b.y0, b.y1, dp, az) : std::nullopt) {
        dibujar_chaflan(c, pg, lpz_esc, e, *ch, angulos);
        return;
    }
    if (az != 0) {
        CanvasPath bevel;
        bevel.move_to(e.cx, top + 0.1);
        bevel.line_to(e.cx + e.cw, top + 0.1);
        bevel.line_to(e.cx + e.cw - offset_chaflan, y_corte);
        bevel.line_to(e.cx, y_corte);
        bevel.close();
        c.draw_path(bevel, true, true);
        const std::vector<QPointF> &pts = bevel.subpaths().front().points;
        for (size_t i = 0; i < pts.size(); ++i)
            pg.textos.add_line(pts[i], pts[(i + 1) % pts.size()], LabelRegister::Line::Contour);
        // Beside the opening's right end at half depth; along to the right where something stands there.
        const LabelRegister::Label l{.text = limpiar_cota_str(az).value() + QStringLiteral("º"),
                                     .kind = LabelKind::Bevel,
                                     .style = {.bold = true, .colour = C_ERROR},
                                     .anchor = QPointF(e.cx + e.cw + 2, y_corte + profundidad / 2)};
        const int i = pg.textos.place(l, {.step = QPointF(1.5 * mm, 0), .reach = 20, .other_way = false});
        c.save_state();
        pg.textos.draw_recorded(c, i);
        c.restore_state();
        return;
    }
    c.rect(e.cx, y_corte, e.cw, profundidad + 0.1, true, true);
    pg.textos.add_rect(QRectF(e.cx, y_corte, e.cw, profundidad + 0.1), LabelRegister::Line::Contour);
    if (dp < pg.lpz)
        etiquetas.push_back({.l = {.text = QStringLiteral("P=") + limpiar_cota_str(dp).value() + QStringLiteral("mm"),
                                   .kind = LabelKind::Depth,
                                   .anchor = QPointF(e.cx + 1, pg.origen_lat_y - 8)},
                             .x0 = std::min(e.cx, e.cx + e.cw),
                             .x1 = std::max(e.cx, e.cx + e.cw),
                             .suelo = y_corte});
    if (dp < pg.lpz) {
        Profundidad &p = etiquetas.back();
        const double lo = std::max(p.x0, pg.origen_x), hi = std::min(p.x1, pg.origen_x + pg.lpx_esc);
        const double inset = std::clamp((hi - lo) / 2, 0.0, 1 * mm);
        p.g0 = lo < hi ? lo + inset : p.x0;
        p.g1 = lo < hi ? hi - inset : p.x1;
    }
}

} // namespace

void dibujar_vista_lateral(PlanoEnCurso &p)
{
    PageCanvas &c = p.c;
    DrawingPageLayout &pg = p.pg;
    std::vector<Profundidad> etiquetas;
    std::vector<Angulo> angulos;
    const double lpz_esc = pg.lpz * pg.escala * mm; // the thickness at the plan's own scale
    c.save_state();
    c.set_stroke_color(C_TEXT_PRIMARY);
    c.set_fill_color(C_BORDER_MID);
    c.set_line_width(1.2);
    c.rect(pg.origen_x, pg.origen_lat_y, pg.lpx_esc, lpz_esc, true, true);
    pg.textos.add_rect(QRectF(pg.origen_x, pg.origen_lat_y, pg.lpx_esc, lpz_esc), LabelRegister::Line::Contour);
    c.set_line_width(0.8);
    c.set_stroke_color(C_TEXT_PRIMARY);

    // Cut-outs first, then routes.
    std::vector<Bolsillo> bolsillos;
    const auto anadir = [&](const DatosMecanizado &item) {
        Bolsillo b;
        std::optional<Extension> e;
        if (item.con_paths) {
            e = extension_de_ruta(pg, item); // nothing for a route without commands
            b.ruta = true;
            b.recta = item.paths_legibles && item.comandos.size() == 2 && item.comandos[0].tipo == TipoComando::Start
                && item.comandos[1].tipo == TipoComando::Line;
            if (e)
                extension_en_planta(b, item.comandos);
        } else {
            const double x = item.x, w = item.w, y = item.y, h = item.h;
            b.x0 = std::min(x, x + w);
            b.x1 = std::max(x, x + w);
            // A groove's rectangle reaches past the panel by the cutter's
            // radius where the cutter runs off an edge: nothing is cut
            // there, so its pocket stops at the band's end.
            if (b.x1 > 0 && b.x0 < pg.lpx && (b.x0 < 0 || b.x1 > pg.lpx)) {
                const double lo = std::max(b.x0, 0.0), hi = std::min(b.x1, pg.lpx);
                e = Extension{pg.origen_x + lo * pg.escala * mm, (hi - lo) * pg.escala * mm};
            } else {
                e = Extension{pg.origen_x + x * pg.escala * mm, w * pg.escala * mm};
            }
            b.y0 = std::min(y, y + h);
            b.y1 = std::max(y, y + h);
            b.plano = all_finite({b.x0, b.x1, b.y0, b.y1});
        }
        if (!e)
            return;
        b.e = *e;
        b.dp = item.dp.value_or(0);
        b.az = item.az;
        bolsillos.push_back(b);
    };
    for (const DatosCorte &corte : p.datos.cortes.entradas)
        anadir(corte);
    for (const DatosRuta &ruta : p.datos.rutas.entradas)
        anadir(ruta);
    una_vez(bolsillos);
    for (const Bolsillo &b : bolsillos)
        if (b.dibujar)
            dibujar_bolsillo(c, pg, lpz_esc, b, etiquetas, angulos);

    c.set_fill_color(QLatin1String("#FFFFFF"));
    c.set_stroke_color(C_TEXT_PRIMARY);
    for (const Taladro &t : p.drills) {
        const double tx = t.tx;
        const double tr = t.tr;
        const double profundidad = std::min(t.dp, pg.lpz) * pg.escala * mm;
        const double y_corte = pg.origen_lat_y + lpz_esc - profundidad;
        if (!all_finite({tx, t.dia, t.dp, tr, profundidad, y_corte, 2 * tr}))
            continue;
        c.rect(tx - tr, y_corte, 2 * tr, profundidad + 0.1, true, true);
        pg.textos.add_rect(QRectF(tx - tr, y_corte, 2 * tr, profundidad + 0.1), LabelRegister::Line::Contour);
        c.save_state();
        c.set_stroke_color(C_ERROR);
        c.set_line_width(0.4);
        c.set_dash({4, 2, 1, 2});
        c.line(tx, pg.origen_lat_y - 2 * mm, tx, pg.origen_lat_y + lpz_esc + 2 * mm);
        pg.textos.add_line(QPointF(tx, pg.origen_lat_y - 2 * mm), QPointF(tx, pg.origen_lat_y + lpz_esc + 2 * mm),
                           LabelRegister::Line::Axis);
        c.restore_state();
    }

    // The thickness first, so that no depth label lands on it.
    const double x_espesor = pg.origen_x + pg.lpx_esc;
    dibujar_cota(
        c, pg.textos,
        disponer_cota_vertical(x_espesor, pg.origen_lat_y, pg.origen_lat_y + lpz_esc, 7.5 * mm, texto_cota(pg.lpz)));
    colocar_angulos(c, pg.textos, angulos);
    colocar_profundidades(c, pg.textos, std::move(etiquetas));
    pg.textos.draw_pending(c);
    c.restore_state();
}

} // namespace drawing::detail
