// Routed and sawn paths of the plan view: the pen by depth, the bounding box
// of a complex route with its dimensions, the path with its arcs flattened
// into chords, radius marks and the point dimensions of simple routes.
#include "base/core/numbers.h"
#include "base/drawing/cotas.h"
#include "base/drawing/plano_secciones.h"
#include "base/theme/theme.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

namespace drawing::detail {
namespace {

using Tipo = TipoComando;

struct Arco
{
    double real_xc = 0, real_yc = 0, rxc = 0, ryc = 0;
    double r_canvas = 0, r_real = 0, start_ang = 0, extent = 0;
    int pasos = 0;
};

struct Comando
{
    Tipo tipo = Tipo::Other;
    bool has_x = false, has_y = false;
    double real_x = 0, real_y = 0, rx = 0, ry = 0;
    Arco arco;
};

struct Caja
{
    double min_x, max_x, min_y, max_y;
    double bb_rx, bb_ry, bb_w, bb_h;
};

struct Ruta
{
    double dp = 0;
    std::optional<Chaflan> chaflan; // a straight cut at an angle along an edge
    std::vector<Comando> comandos;
    int count_arcs = 0, count_lines = 0;
    std::optional<Caja> caja; // only for a complex route whose points carry x and y
    CanvasPath trazado; // its outline, the arcs flattened into chords
};

// An arc from the current page point (cx, cy) to the command's end point.
Arco leer_arco(const DrawingPageLayout &pg, const DatosComando &cmd, const Comando &k, double cx, double cy)
{
    Arco a;
    a.real_xc = cmd.xc;
    a.real_yc = cmd.yc;
    a.rxc = pg.page_x(a.real_xc);
    a.ryc = pg.page_y(a.real_yc);
    a.r_canvas = std::sqrt((cx - a.rxc) * (cx - a.rxc) + (cy - a.ryc) * (cy - a.ryc));
    a.r_real = a.r_canvas / (pg.escala * mm);
    a.start_ang = std::atan2(cy - a.ryc, cx - a.rxc);
    const double end_ang = std::atan2(k.ry - a.ryc, k.rx - a.rxc);
    a.extent = end_ang - a.start_ang;
    constexpr double two_pi = 2 * std::numbers::pi;
    if (cmd.ccw) {
        if (a.extent <= 0)
            a.extent += two_pi;
    } else if (a.extent >= 0) {
        a.extent -= two_pi;
    }
    const double paso_rad = 2 * (std::numbers::pi / 180.0);
    const double steps = std::abs(a.extent) / paso_rad; // at most 180: the sweep is within one turn
    a.pasos = std::isfinite(steps) ? std::max(5, int(steps)) : 5;
    return a;
}

// Reads a route whole before anything is drawn; nothing when a value is not
// finite (then the route is skipped).
std::optional<Ruta> leer_ruta(const DrawingPageLayout &pg, const DatosRuta &ruta)
{
    Ruta r;
    r.dp = ruta.dp.value_or(0);
    std::vector<double> values{r.dp};
    double cx = 0, cy = 0; // the path's current page point
    r.comandos.reserve(ruta.comandos.size());
    for (const DatosComando &cmd : ruta.comandos) {
        Comando k;
        k.tipo = cmd.tipo;
        k.has_x = cmd.has_x;
        k.has_y = cmd.has_y;
        k.real_x = cmd.x;
        k.real_y = cmd.y;
        k.rx = pg.page_x(k.real_x);
        k.ry = pg.page_y(k.real_y);
        values.insert(values.end(), {k.real_x, k.real_y, k.rx, k.ry});
        if (k.tipo == Tipo::Arc) {
            k.arco = leer_arco(pg, cmd, k, cx, cy);
            const Arco &a = k.arco;
            values.insert(values.end(),
                          {a.real_xc, a.real_yc, a.rxc, a.ryc, a.r_canvas, a.r_real, a.start_ang, a.extent});
            ++r.count_arcs;
        } else if (k.tipo == Tipo::Line) {
            ++r.count_lines;
        }
        if (k.tipo != Tipo::Other) {
            cx = k.rx;
            cy = k.ry;
        }
        r.comandos.push_back(k);
    }
    const bool compleja = r.count_arcs > 4 || r.count_lines > 8;
    if (r.comandos.size() == 2 && r.comandos[0].tipo == Tipo::Start && r.comandos[1].tipo == Tipo::Line) {
        const Comando &a = r.comandos[0], &b = r.comandos[1];
        r.chaflan = chaflan_de_canto(pg, std::min(a.real_x, b.real_x), std::max(a.real_x, b.real_x),
                                     std::min(a.real_y, b.real_y), std::max(a.real_y, b.real_y), r.dp, ruta.az);
    }
    const bool any_x = std::any_of(r.comandos.begin(), r.comandos.end(), [](const Comando &k) { return k.has_x; });
    const bool any_y = std::any_of(r.comandos.begin(), r.comandos.end(), [](const Comando &k) { return k.has_y; });
    if (compleja && any_x && any_y) {
        Caja b{INFINITY, -INFINITY, INFINITY, -INFINITY, 0, 0, 0, 0};
        for (const Comando &k : r.comandos) {
            if (k.has_x) {
                b.min_x = std::min(b.min_x, k.real_x);
                b.max_x = std::max(b.max_x, k.real_x);
            }
            if (k.has_y) {
                b.min_y = std::min(b.min_y, k.real_y);
                b.max_y = std::max(b.max_y, k.real_y);
            }
        }
        b.bb_rx = pg.page_x(b.min_x);
        b.bb_ry = pg.page_y(b.max_y);
        b.bb_w = (b.max_x - b.min_x) * pg.escala * mm;
        b.bb_h = (b.max_y - b.min_y) * pg.escala * mm;
        values.insert(values.end(),
                      {b.bb_rx, b.bb_ry, b.bb_w, b.bb_h, b.max_x - b.min_x, b.max_y - b.min_y, pg.lpx - b.max_x,
                       pg.lpy - b.max_y});
        r.caja = b;
    }
    for (double v : values)
        if (!std::isfinite(v))
            return std::nullopt;
    return r;
}

// The box centred on the panel (margins equal within 1 mm, both over 5 mm): dimensioned by its margins.
bool centrada(const DrawingPageLayout &pg, const Caja &b)
{
    const double margen_izq = b.min_x, margen_der = pg.lpx - b.max_x;
    const double margen_inf = b.min_y, margen_sup = pg.lpy - b.max_y;
    const bool es_simetrico_x = std::abs(margen_izq - margen_der) <= 1.0;
    const bool es_simetrico_y = std::abs(margen_inf - margen_sup) <= 1.0;
    return es_simetrico_x && es_simetrico_y && margen_izq > 5 && margen_inf > 5;
}

void dibujar_caja(PlanoEnCurso &p, const Caja &b)
{
    PageCanvas &c = p.c;
    DrawingPageLayout &pg = p.pg;
    c.save_state();
    c.set_stroke_color(C_TEXT_MUTED);
    c.set_line_width(0.4);
    c.set_dash({3, 3});
    c.rect(b.bb_rx, b.bb_ry, b.bb_w, b.bb_h, true, false);

    const double ancho_corte = b.max_x - b.min_x;
    const double alto_corte = b.max_y - b.min_y;
    const double margen_izq = b.min_x;
    const double margen_der = pg.lpx - b.max_x;
    const double margen_inf = b.min_y;
    const double margen_sup = pg.lpy - b.max_y;
    // Each dimension of the box moves off its place by 2.5 mm steps (outward from the box; a margin either way)
    // when something stands there.
    const double paso = 2.5 * mm;
    const auto ancho = [&] {
        dibujar_cota_movil(c, pg.textos, true, b.bb_rx, b.bb_rx + b.bb_w, b.bb_ry, -3 * mm, texto_cota(ancho_corte),
                           -paso, 4, false);
    };
    const auto alto = [&] {
        dibujar_cota_movil(c, pg.textos, false, b.bb_ry, b.bb_ry + b.bb_h, b.bb_rx + b.bb_w, 3 * mm,
                           texto_cota(alto_corte), paso, 4, false);
    };

    if (centrada(pg, b)) {
        const DensidadMargen &d = pg.densidad_margen;
        const bool lado_x_der = d.der <= d.izq;
        const bool lado_y_sup = d.sup <= d.inf;
        ancho();
        alto();
        const double centro_x_caja = b.bb_rx + b.bb_w / 2.0;
        const double centro_y_caja = b.bb_ry + b.bb_h / 2.0;
        if (lado_y_sup)
            dibujar_cota_movil(c, pg.textos, false, pg.origen_y, b.bb_ry, centro_x_caja, 0, texto_cota(margen_sup),
                               paso, 4, true);
        else
            dibujar_cota_movil(c, pg.textos, false, b.bb_ry + b.bb_h, pg.origen_y + pg.lpy_esc, centro_x_caja, 0,
                               texto_cota(margen_inf), paso, 4, true);
        if (lado_x_der)
            dibujar_cota_movil(c, pg.textos, true, b.bb_rx + b.bb_w, pg.origen_x + pg.lpx_esc, centro_y_caja, 0,
                               texto_cota(margen_der), paso, 4, true);
        else
            dibujar_cota_movil(c, pg.textos, true, pg.origen_x, b.bb_rx, centro_y_caja, 0, texto_cota(margen_izq), paso,
                               4, true);
    } else {
        if (std::abs(ancho_corte - pg.lpx) > 1.0)
            ancho();
        if (std::abs(alto_corte - pg.lpy) > 1.0)
            alto();
        const double center_real_x = (b.min_x + b.max_x) / 2.0;
        const double center_real_y = (b.min_y + b.max_y) / 2.0;
        const double center_canvas_x = pg.page_x(center_real_x);
        const double center_canvas_y = pg.page_y(center_real_y);
        c.set_stroke_color(C_ERROR);
        c.set_dash({});
        const QPointF h0(center_canvas_x - 1.5 * mm, center_canvas_y), h1(center_canvas_x + 1.5 * mm, center_canvas_y);
        const QPointF v0(center_canvas_x, center_canvas_y - 1.5 * mm), v1(center_canvas_x, center_canvas_y + 1.5 * mm);
        c.line(h0.x(), h0.y(), h1.x(), h1.y());
        c.line(v0.x(), v0.y(), v1.x(), v1.y());
        pg.textos.add_line(h0, h1, LabelRegister::Line::Axis);
        pg.textos.add_line(v0, v1, LabelRegister::Line::Axis);
        pg.acotar_punto_dinamico(c, center_real_x, center_real_y, center_canvas_x, center_canvas_y);
    }
    c.restore_state();
}

double a_decima(double v)
{
    return numbers::round_half_even(v, 1) + 0.0; // + 0.0: -0.0 and 0.0 are one key
}

// The outline of a route (its start points open sub-paths, its lines and
// arcs in chords of at most 2 degrees, at least 5, follow), told to the
// register as it is traced: its lines, and its arcs in chords of as many of
// those steps as keep within 0.25 pt of the arc (well within the air a label
// keeps from a contour). The register's chords end on points of the outline,
// each worked out once.
CanvasPath trazar_contorno(LabelRegister &textos, const Ruta &r)
{
    constexpr double kDesvio = 0.25;
    CanvasPath path;
    QPointF at;
    bool open = false;
    for (const Comando &k : r.comandos) {
        const QPointF end(k.rx, k.ry);
        switch (k.tipo) {
        case Tipo::Start:
            path.move_to(k.rx, k.ry);
            at = end;
            open = true;
            break;
        case Tipo::Line:
            path.line_to(k.rx, k.ry);
            if (open)
                textos.add_line(at, end, LabelRegister::Line::Contour);
            at = end;
            open = true;
            break;
        case Tipo::Arc: {
            const Arco &a = k.arco;
            const double step = std::abs(a.extent) / a.pasos;
            const double span = a.r_canvas > kDesvio ? 2 * std::acos(1 - kDesvio / a.r_canvas) : 2 * std::numbers::pi;
            const int join = std::max(1, step > 0 ? int(span / step) : a.pasos);
            // The chords' ends from the start's direction, turned a step at a
            // time; the last one from its own angle, so that it ends where the
            // arc does.
            double ux = std::cos(a.start_ang), uy = std::sin(a.start_ang);
            const double turn = a.extent / a.pasos, cos_turn = std::cos(turn), sin_turn = std::sin(turn);
            QPointF from = open ? at : QPointF(a.rxc + a.r_canvas * ux, a.ryc + a.r_canvas * uy);
            for (int i = 1; i <= a.pasos; ++i) {
                if (i == a.pasos) {
                    const double angle = a.start_ang + a.extent * i / a.pasos;
                    ux = std::cos(angle);
                    uy = std::sin(angle);
                } else {
                    const double turned_x = ux * cos_turn - uy * sin_turn;
                    uy = ux * sin_turn + uy * cos_turn;
                    ux = turned_x;
                }
                const QPointF to(a.rxc + a.r_canvas * ux, a.ryc + a.r_canvas * uy);
                path.line_to(to.x(), to.y());
                if (i % join == 0 || i == a.pasos) {
                    textos.add_line(from, to, LabelRegister::Line::Contour);
                    from = to;
                }
            }
            path.line_to(k.rx, k.ry);
            textos.add_line(from, end, LabelRegister::Line::Contour);
            at = end;
            open = true;
            break;
        }
        case Tipo::Other: break;
        }
    }
    return path;
}

// Whether a sub-path comes back to where it started (within 0.1 pt on the page).
bool cerrado(const CanvasPath::SubPath &s)
{
    if (s.points.size() < 3)
        return false;
    const QPointF d = s.points.back() - s.points.front();
    return s.closed || std::hypot(d.x(), d.y()) < 0.1;
}

// A route's outline, stroked; a through route's closed sub-paths are filled
// white, the material the cut takes out. An open one (a through cut of a
// line and an arc, a saw cut) is only stroked: filled, it would paint the
// wedge between its ends as removed.
void pintar_contorno(PageCanvas &c, const CanvasPath &trazado, bool es_pasante)
{
    const auto &subs = trazado.subpaths();
    const size_t cerrados = size_t(std::count_if(subs.begin(), subs.end(), cerrado));
    if (!es_pasante || cerrados == subs.size()) {
        c.draw_path(trazado, true, es_pasante);
        return;
    }
    if (cerrados > 0) {
        CanvasPath relleno;
        for (const CanvasPath::SubPath &s : subs) {
            if (!cerrado(s))
                continue;
            relleno.move_to(s.points.front().x(), s.points.front().y());
            for (size_t i = 1; i < s.points.size(); ++i)
                relleno.line_to(s.points[i].x(), s.points[i].y());
        }
        c.draw_path(relleno, false, true);
    }
    c.draw_path(trazado, true, false);
}

// An arc's radius line; its label waits for every dimension and bore label.
void marcar_radio(PlanoEnCurso &p, const Arco &a)
{
    const auto arc_id = std::make_tuple(a_decima(a.real_xc), a_decima(a.real_yc), a_decima(a.r_real));
    if (p.pg.radios_dibujados.count(arc_id))
        return;
    // Drawn in the radius lines' state, which the caller sets (see dibujar_ruta).
    const double mid_ang = a.start_ang + a.extent / 2;
    const double mx = a.rxc + a.r_canvas * std::cos(mid_ang);
    const double my = a.ryc + a.r_canvas * std::sin(mid_ang);
    p.c.line(a.rxc, a.ryc, mx, my);
    p.pg.textos.add_line(QPointF(a.rxc, a.ryc), QPointF(mx, my), LabelRegister::Line::Axis); // no text on it
    p.radios.push_back({.text = QStringLiteral("R") + limpiar_cota_str(a.r_real).value(),
                        .kind = LabelKind::Radius,
                        .anchor = QPointF(a.rxc + 0.25 * (mx - a.rxc), a.ryc + 0.35 * (my - a.ryc) + 1.5)});
    p.pg.radios_dibujados.insert(arc_id);
}

void dibujar_ruta(PlanoEnCurso &p, const Ruta &r)
{
    PageCanvas &c = p.c;
    DrawingPageLayout &pg = p.pg;
    // The route's pen stays in force after the route (a blind route keeps the fill colour).
    const bool es_pasante = r.dp >= pg.lpz;
    if (es_pasante) {
        c.set_fill_color(QLatin1String("#FFFFFF"));
        c.set_stroke_color(C_TEXT_PRIMARY);
        c.set_dash({});
    } else {
        c.set_stroke_color(C_TEXT_PRIMARY);
        c.set_dash({3, 2});
    }
    c.set_line_width(1.2);
    const bool es_compleja = r.count_arcs > 4 || r.count_lines > 8;
    if (r.caja)
        dibujar_caja(p, *r.caja);
    if (!es_compleja)
        for (const Comando &k : r.comandos)
            if (k.tipo != Tipo::Arc)
                pg.acotar_punto_dinamico(c, k.real_x, k.real_y, k.rx, k.ry);
    pintar_contorno(c, r.trazado, es_pasante);
    if (r.chaflan)
        marcar_chaflan(p, *r.chaflan);
    // After the outline: a through route's white fill would hide its own radii.
    // Their dashed red lines share one state, set once for the route.
    if (r.count_arcs == 0)
        return;
    c.save_state();
    c.set_stroke_color(C_ERROR);
    c.set_line_width(0.4);
    c.set_dash({2, 2});
    for (const Comando &k : r.comandos)
        if (k.tipo == Tipo::Arc)
            marcar_radio(p, k.arco);
    c.restore_state();
}

} // namespace

void dibujar_rutas(PlanoEnCurso &p)
{
    // Every route is read and its outline told to the page's register before
    // any is drawn, so that no label of one lands on another's outline.
    std::vector<Ruta> leidas;
    for (const DatosRuta &ruta : p.datos.rutas.entradas) {
        if (!ruta.fallo.isEmpty())
            throw DrawingError(ruta.fallo);
        if (ruta.comandos.empty())
            continue;
        std::optional<Ruta> r = leer_ruta(p.pg, ruta);
        if (!r)
            continue;
        r->trazado = trazar_contorno(p.pg.textos, *r);
        if (r->caja)
            p.pg.textos.add_rect(QRectF(r->caja->bb_rx, r->caja->bb_ry, r->caja->bb_w, r->caja->bb_h),
                                 LabelRegister::Line::Contour);
        // Where the route's point dimensions will run their guides.
        if (r->count_arcs <= 4 && r->count_lines <= 8) {
            for (const Comando &k : r->comandos)
                if (k.tipo != Tipo::Arc)
                    p.pg.anotar_guias(k.real_x, k.real_y, k.rx, k.ry);
        } else if (r->caja && !centrada(p.pg, *r->caja)) {
            const Caja &b = *r->caja;
            const double x = (b.min_x + b.max_x) / 2.0, y = (b.min_y + b.max_y) / 2.0;
            p.pg.anotar_guias(x, y, p.pg.page_x(x), p.pg.page_y(y));
        }
        leidas.push_back(std::move(*r));
    }
    p.datos.rutas.comprobar();
    for (const Ruta &r : leidas)
        dibujar_ruta(p, r);
}

// A radius label goes near the arc's centre, on the way to its middle; where
// something stands there it tries two more rows 7 pt lower, then its rows
// moved along by 1.5 mm steps either way; an equal label that its own place
// meets tells it too ("R97.5 ×2"). First each only where nothing else is
// drawn within `kCampo` of it (its arc, the route's lines, another text),
// else where it merely fits. When that leaves one without room, the
// page's radius labels are placed again with that one first (three times
// at most), and at last each where it merely fits. Drawn over every
// route's outline and fill.
void colocar_radios(PlanoEnCurso &p)
{
    LabelRegister &textos = p.pg.textos;
    const LabelMoves moves{.step = QPointF(1.5 * mm, 0),
                           .reach = 60,
                           .row_step = QPointF(0, -7),
                           .rows = 3,
                           .count_within = 3,
                           .count_slide = 40};
    LabelMoves prueba = moves;
    prueba.stay = false;
    const auto despejada = [&](const LabelRegister::Try &k, int, int) { return textos.clear_by(k.box, kCampo); };
    // Clear of the dashed guides too.
    const LabelChecks checks{.guides = true};
    std::vector<size_t> orden(p.radios.size());
    std::iota(orden.begin(), orden.end(), size_t(0));
    for (size_t vez = 0; vez < 3 && vez < orden.size(); ++vez) {
        const LabelRegister::Mark antes = textos.mark();
        size_t i = 0;
        for (; i < orden.size(); ++i) {
            const LabelRegister::Label &l = p.radios[orden[i]];
            if (textos.place(l, prueba, {}, std::cref(despejada), checks) < 0
                && textos.place(l, prueba, {}, {}, checks) < 0)
                break;
        }
        if (i == orden.size()) {
            textos.keep(antes);
            return;
        }
        textos.undo(antes);
        if (i < vez)
            break; // one placed first already finds no room
        std::rotate(orden.begin() + ptrdiff_t(vez), orden.begin() + ptrdiff_t(i), orden.begin() + ptrdiff_t(i) + 1);
    }
    for (const LabelRegister::Label &l : p.radios)
        textos.place(l, moves, {}, {}, checks);
}

} // namespace drawing::detail
