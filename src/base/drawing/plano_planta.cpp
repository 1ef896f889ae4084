// The plan view's drills with the panel's overall dimensions.
#include "base/drawing/cotas.h"
#include "base/drawing/labels/text_metrics.h"
#include "base/drawing/plano_secciones.h"
#include "base/theme/theme.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <tuple>

namespace drawing::detail {
namespace {

// Rows of drills of one diameter on one line across, measured from one edge,
// at one pitch: three points or more.
void buscar_filas(DrawingPageLayout &pg, const std::vector<Taladro> &taladros)
{
    using Clave = std::tuple<double, double, bool>; // diameter and line in tenths, from the first edge
    std::vector<std::pair<Clave, double>> puntos;
    std::vector<double> d;
    for (bool eje_x : {true, false}) {
        puntos.clear();
        for (const Taladro &t : taladros) {
            if (!t.en_planta)
                continue;
            const double a = eje_x ? t.x : t.y, cruce = eje_x ? t.y : t.x, largo = eje_x ? pg.lpx : pg.lpy;
            if (!(0.5 < a && a < largo - 0.5))
                continue;
            const bool desde_inicio = eje_x ? a <= largo / 2 : a < largo / 2;
            puntos.push_back({{std::round(t.dia * 10), std::round(cruce * 10), desde_inicio}, a});
        }
        // The groups in the order of their keys, each one's points in turn.
        std::stable_sort(puntos.begin(), puntos.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
        for (size_t g = 0; g < puntos.size();) {
            const Clave clave = puntos[g].first;
            size_t fin = g;
            while (fin < puntos.size() && puntos[fin].first == clave)
                ++fin;
            const bool desde_inicio = std::get<2>(clave);
            const double largo = eje_x ? pg.lpx : pg.lpy;
            // Distances from the measuring edge, nearest first, each once.
            d.clear();
            for (size_t i = g; i < fin; ++i) {
                // x from the left edge or the right; y (from the top edge) from the top or the bottom.
                d.push_back(desde_inicio ? puntos[i].second : largo - puntos[i].second);
            }
            g = fin;
            std::sort(d.begin(), d.end());
            d.erase(std::unique(d.begin(), d.end(), [](double a, double b) { return std::abs(a - b) < 0.05; }),
                    d.end());
            const double cruce = std::get<1>(clave) / 10;
            for (size_t i = 0; i + 2 < d.size();) {
                const double paso = d[i + 1] - d[i];
                size_t j = i + 1;
                while (j + 1 < d.size() && std::abs(d[j + 1] - d[j] - paso) < 0.05)
                    ++j;
                if (j - i + 1 >= 3) {
                    FilaPuntos f;
                    f.eje_x = eje_x;
                    f.paso = paso;
                    f.cruce = eje_x ? pg.page_y(cruce) : pg.page_x(cruce);
                    for (size_t n = i; n <= j; ++n) {
                        f.valores.push_back(d[n]);
                        const double real = desde_inicio ? d[n] : largo - d[n];
                        f.canvas.push_back(eje_x ? pg.page_x(real) : pg.page_y(real));
                    }
                    pg.anotar_fila(std::move(f));
                    i = j;
                } else {
                    ++i;
                }
            }
        }
    }
}

// The overall dimension's offset: 4 mm beyond the outermost point dimension
// of its side, 9 mm with none; its text kept inside the frame.
double offset_general(int nivel_max, double desde_borde_al_marco)
{
    const double offset = nivel_max > 0 ? 3 * mm + 2.5 * mm * nivel_max + 4 * mm : 9 * mm;
    const double texto = kTextoGeneral.bajo + 9 * 0.73 + 0.5 * mm; // the 9 pt text beyond its line
    return std::min(offset, std::max(9 * mm, desde_borde_al_marco - texto));
}

// Bores of one diameter on one line at one pitch, three or more, that stand
// so close on the page that a label beside each would crowd the next: they
// get one label with their count, beside the first.
struct FilaEtiquetada
{
    std::vector<size_t> taladros{}; // every bore of the row, the first one first
};

std::vector<FilaEtiquetada> filas_etiquetadas(const DrawingPageLayout &pg, const std::vector<Taladro> &taladros)
{
    // A position along the line: where it stands and its bores, a stretch of `miembros`.
    struct Posicion
    {
        double a;
        size_t desde, hasta;
    };
    std::vector<FilaEtiquetada> filas;
    const double k = pg.escala * mm;
    // The bores grouped by diameter and line (in that order, each group's in
    // the list's order), as one sorted list: a page holds few bores.
    struct Clave
    {
        long long dia, linea;
        size_t i;
    };
    std::vector<Clave> claves;
    std::vector<size_t> miembros;
    std::vector<Posicion> pos;
    claves.reserve(taladros.size());
    for (bool eje_x : {true, false}) {
        claves.clear();
        for (size_t i = 0; i < taladros.size(); ++i) {
            const Taladro &t = taladros[i];
            if (t.en_planta)
                claves.push_back({std::llround(t.dia * 10), std::llround((eje_x ? t.y : t.x) * 10), i});
        }
        std::sort(claves.begin(), claves.end(), [](const Clave &a, const Clave &b) {
            return std::tie(a.dia, a.linea, a.i) < std::tie(b.dia, b.linea, b.i);
        });
        for (size_t g = 0; g < claves.size();) {
            size_t fin = g + 1;
            while (fin < claves.size() && claves[fin].dia == claves[g].dia && claves[fin].linea == claves[g].linea)
                ++fin;
            const size_t grupo = g;
            g = fin;
            if (fin - grupo < 3)
                continue;
            miembros.clear();
            for (size_t n = grupo; n < fin; ++n)
                miembros.push_back(claves[n].i);
            const auto along = [&](size_t i) { return eje_x ? taladros[i].x : taladros[i].y; };
            std::sort(miembros.begin(), miembros.end(), [&](size_t a, size_t b) { return along(a) < along(b); });
            pos.clear();
            for (size_t n = 0; n < miembros.size(); ++n) {
                const double a = along(miembros[n]);
                if (pos.empty() || a - pos.back().a >= 0.05)
                    pos.push_back({a, n, n});
                pos.back().hasta = n + 1;
            }
            const Taladro &t0 = taladros[miembros.front()];
            const MedidaTexto m = medir_texto(t0.texto, true, 6.5);
            const double sitio = eje_x ? m.der - m.izq : m.arriba - m.abajo;
            for (size_t i = 0; i + 2 < pos.size();) {
                const double paso = pos[i + 1].a - pos[i].a;
                size_t j = i + 1;
                while (j + 1 < pos.size() && std::abs(pos[j + 1].a - pos[j].a - paso) < 0.05)
                    ++j;
                if (j - i + 1 >= 3 && paso * k < 2 * sitio + kHueco) {
                    // The positions' bores stand next to each other in `miembros`.
                    filas.push_back({.taladros = std::vector<size_t>(miembros.begin() + ptrdiff_t(pos[i].desde),
                                                                     miembros.begin() + ptrdiff_t(pos[j].hasta))});
                    i = j + 1;
                } else {
                    ++i;
                }
            }
        }
    }
    // The longer rows first; a bore is told by one row at most.
    std::stable_sort(filas.begin(), filas.end(), [](const FilaEtiquetada &a, const FilaEtiquetada &b) {
        return a.taladros.size() > b.taladros.size();
    });
    std::vector<bool> tomado(taladros.size(), false);
    std::vector<FilaEtiquetada> elegidas;
    for (FilaEtiquetada &f : filas) {
        if (std::any_of(f.taladros.begin(), f.taladros.end(), [&](size_t i) { return tomado[i]; }))
            continue;
        for (size_t i : f.taladros)
            tomado[i] = true;
        elegidas.push_back(std::move(f));
    }
    return elegidas;
}

// Where a bore's label may stand by its circle, each 0.8 mm from it: right
// of it, 1 mm above the centre (the first place); right of it under the
// centre; left of it above and under; under and over the circle; off its
// four diagonals. Anchors of the text `m` measures.
std::vector<QPointF> sitios(const Taladro &t, const MedidaTexto &m)
{
    const double right = t.tx + t.tr + 0.8 * mm, left = t.tx - t.tr - 0.8 * mm - m.der;
    const double above = t.ty + 1 * mm, below = t.ty - 1 * mm - m.arriba;
    const double centred = t.tx - (m.izq + m.der) / 2;
    const double over = t.ty + t.tr + 0.8 * mm - m.abajo, under = t.ty - t.tr - 0.8 * mm - m.arriba;
    // Off a diagonal: the box's nearest corner 0.8 mm out from the circle's point at 45 degrees.
    const double d = (t.tr + 0.8 * mm) / std::sqrt(2.0);
    const double diag_right = t.tx + d - m.izq, diag_left = t.tx - d - m.der;
    const double diag_over = t.ty + d - m.abajo, diag_under = t.ty - d - m.arriba;
    return {QPointF(right, above),          QPointF(right, below),           QPointF(left, above),
            QPointF(left, below),           QPointF(centred, under),         QPointF(centred, over),
            QPointF(diag_right, diag_over), QPointF(diag_right, diag_under), QPointF(diag_left, diag_over),
            QPointF(diag_left, diag_under)};
}

// Where a bore's label may stand with nothing else in its field, the box
// grown by `kCampo` (clear of its own circle and centre lines too): the
// field's corner off the circle above right, below right, above left and
// below left, at 45 degrees, then at 15 and 75. Anchors of the text `m`
// measures.
std::vector<QPointF> sitios_despejados(const Taladro &t, const MedidaTexto &m)
{
    const double g = kCampo + 0.3; // and the axes' half stroke
    const double r = t.tr + 0.6; // and the rim's
    const double w = m.der - m.izq, h = m.arriba - m.abajo;
    std::vector<QPointF> out;
    out.reserve(12);
    for (double grados : {45.0, 15.0, 75.0}) {
        const double dx = g + r * std::cos(grados * std::numbers::pi / 180);
        const double dy = g + r * std::sin(grados * std::numbers::pi / 180);
        for (const auto &[sx, sy] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
            const double cx = t.tx + sx * dx, cy = t.ty + sy * dy;
            out.emplace_back((sx > 0 ? cx : cx - w) - m.izq, (sy > 0 ? cy : cy - h) - m.abajo);
        }
    }
    return out;
}

// How far a box stands from a circle's rim (0 when they meet).
double a_circulo(const QRectF &b, QPointF c, double r)
{
    const double dx = std::max({b.left() - c.x(), 0.0, c.x() - b.right()});
    const double dy = std::max({b.top() - c.y(), 0.0, c.y() - b.bottom()});
    return std::max(0.0, std::hypot(dx, dy) - r);
}

// A label belongs to the bore it stands nearest: a place of a bore's label
// lies nearer one of its own bores than any circle of another diameter, by
// `kPropio` at least (the ink of the printed font differs from the
// register's measure by less).
constexpr double kPropio = 0.5 * mm;

bool mas_cerca_de_los_suyos(const QRectF &box, const std::vector<Taladro> &todos, std::span<const size_t> suyos)
{
    double propio = INFINITY;
    for (size_t i : suyos)
        propio = std::min(propio, a_circulo(box, QPointF(todos[i].tx, todos[i].ty), todos[i].tr));
    const double dia = todos[suyos.front()].dia, limite = propio + kPropio;
    for (const Taladro &o : todos) {
        if (!o.en_planta || std::abs(o.dia - dia) < 0.05)
            continue;
        const double lejos = o.tr + limite;
        if (o.tx < box.left() - lejos || o.tx > box.right() + lejos || o.ty < box.top() - lejos
            || o.ty > box.bottom() + lejos)
            continue;
        if (a_circulo(box, QPointF(o.tx, o.ty), o.tr) < limite)
            return false;
    }
    return true;
}

// The label of one bore, a row of equal bores or the equal holes of one
// fitting ("Ø8 ×2"): its text and count, and the bores it tells.
struct Etiqueta
{
    std::vector<size_t> taladros; // the first one first; a row's last one last
    int cuenta = 1;
};

LabelRegister::Label etiqueta_de(const Taladro &t, int cuenta)
{
    constexpr double kSize = 6.5; // Helvetica-Bold
    return {.text = t.texto,
            .kind = LabelKind::Bore,
            .style = {.bold = true, .size = kSize},
            .count = cuenta,
            .count_at = t.cuenta_en};
}

// The rule every place of a bore's label keeps besides the register's: a
// bore on the panel keeps its label on the panel, and a label stands
// nearer its own bores than any other's.
bool en_su_sitio(const DrawingPageLayout &pg, const std::vector<Taladro> &todos, const Etiqueta &e, const QRectF &box)
{
    const Taladro &t = todos[e.taladros.front()];
    const QRectF contorno(pg.origen_x, pg.origen_y, pg.lpx_esc, pg.lpy_esc);
    const bool on_panel = contorno.adjusted(1, 1, -1, -1).contains(QPointF(t.tx, t.ty));
    return (!on_panel || contorno.contains(box)) && mas_cerca_de_los_suyos(box, todos, e.taladros);
}

// A bore's label stands at the first of its places that is free and
// nearer its own bores than any other: a row's or a fitting's by its first
// bore, else by its last. Where none is free, an equal label that one of
// those places meets tells it too ("Ø5 ×2"). `despejada`: only where
// nothing else is drawn within `kCampo` of it. -1 when it found no place.
int colocar_etiqueta(DrawingPageLayout &pg, const std::vector<Taladro> &todos, const Etiqueta &e, bool despejada)
{
    LabelRegister::Label l = etiqueta_de(todos[e.taladros.front()], e.cuenta);
    const MedidaTexto m = medir_texto(l.final_text(), true, l.style.size);
    const auto de = despejada ? sitios_despejados : sitios;
    const std::vector<QPointF> propios = de(todos[e.taladros.front()], m);
    const std::vector<QPointF> mas = e.taladros.size() > 1 ? de(todos[e.taladros.back()], m) : std::vector<QPointF>();
    l.anchor = propios.front();
    std::vector<QPointF> places;
    places.reserve(propios.size() - 1 + mas.size());
    for (size_t i = 1; i < propios.size(); ++i)
        places.push_back(propios[i] - l.anchor);
    for (const QPointF &p : mas)
        places.push_back(p - l.anchor);
    const int n = int(places.size());
    const auto rule = [&](const LabelRegister::Try &k, int, int) {
        return en_su_sitio(pg, todos, e, k.box) && (!despejada || pg.textos.clear_by(k.box, kCampo));
    };
    return pg.textos.place(l, {.places = std::move(places), .count_within = n + 1, .count_after = n, .stay = false}, {},
                           std::cref(rule), {.guides = true});
}

// How far short of its label a leader ends: out of the label's field, so
// that no stroke stands before its "Ø" (read with one, "Ø35" becomes "035").
constexpr double kFinGuia = kCampo;

// Where no place by its circle is free, the label stands farther out,
// joined to its first bore by a thin leader from the circle's rim; the
// leader crosses no text and no other circle (`despejada`: nothing else
// drawn within `kCampo` of the label). Drawn here; false when no such
// place is free either.
bool colocar_con_guia(PageCanvas &c, DrawingPageLayout &pg, const std::vector<Taladro> &todos, const Etiqueta &e,
                      bool despejada)
{
    const Taladro &t = todos[e.taladros.front()];
    LabelRegister::Label l = etiqueta_de(t, e.cuenta);
    const MedidaTexto m = medir_texto(l.final_text(), true, l.style.size);
    const double w = m.der - m.izq, h = m.arriba - m.abajo;
    // Off the diagonals first (clear of the bore's own centre lines), then between them.
    constexpr std::array<double, 12> kAngulos{45, 135, 315, 225, 20, 70, 110, 160, 200, 250, 290, 340};
    constexpr std::array<double, 7> kLejos{1.5 * mm, 2.5 * mm, 4 * mm, 6 * mm, 9 * mm, 13 * mm, 18 * mm};
    std::vector<LabelRegister::Try> tries;
    std::vector<LabelRegister::Segment> guias;
    tries.reserve(kAngulos.size() * kLejos.size());
    guias.reserve(kAngulos.size() * kLejos.size());
    const QPointF centro(t.tx, t.ty);
    const double desde = t.tr + kCruce + 0.1; // just off the rim, so the register lets it start there
    for (double lejos : kLejos) {
        for (double a : kAngulos) {
            const QPointF u(std::cos(a * std::numbers::pi / 180), std::sin(a * std::numbers::pi / 180));
            // The leader ends `kFinGuia` short of the text's start (or end), at
            // its middle height, as a leader meets its note.
            const QPointF fin = centro + u * (t.tr + lejos);
            const double x0 = u.x() >= 0 ? fin.x() + kFinGuia : fin.x() - kFinGuia - w;
            const QRectF box(x0, fin.y() - h / 2, w, h);
            if (lejos - kCruce - 0.1 < 1 * mm)
                continue;
            guias.push_back({centro + u * desde, fin, LabelRegister::Line::Leader});
            tries.push_back({QPointF(box.left() - m.izq, box.top() - m.abajo), box, {}});
        }
    }
    for (size_t i = 0; i < tries.size(); ++i)
        tries[i].lines = std::span<const LabelRegister::Segment>(&guias[i], 1);
    if (tries.empty())
        return false;
    l.anchor = tries.front().anchor;
    const auto shape = [&](int move, int) -> std::optional<LabelRegister::Try> { return tries[size_t(move)]; };
    // Held by its leader, a label may leave the panel, but not stand on it
    // half in, half out (the register keeps it off the outline).
    const auto rule = [&](const LabelRegister::Try &k, int move, int) {
        if (despejada && !pg.textos.clear_by(k.box, kCampo))
            return false;
        const LabelRegister::Segment &g = guias[size_t(move)];
        for (const Taladro &o : todos) {
            if (!o.en_planta || &o == &t)
                continue;
            const QPointF d = g.b - g.a;
            const double len2 = d.x() * d.x() + d.y() * d.y();
            const double f = std::clamp(((o.tx - g.a.x()) * d.x() + (o.ty - g.a.y()) * d.y()) / len2, 0.0, 1.0);
            if (std::hypot(g.a.x() + f * d.x() - o.tx, g.a.y() + f * d.y() - o.ty) < o.tr + kCruce)
                return false;
        }
        return true;
    };
    std::pair<int, int> chosen{-1, 0};
    const int id =
        pg.textos.place(l, {.reach = int(tries.size()) - 1, .other_way = false, .into_room = false, .stay = false},
                        std::cref(shape), std::cref(rule), {.guides = true}, &chosen);
    if (id < 0 || chosen.first < 0)
        return false;
    const LabelRegister::Segment &g = guias[size_t(chosen.first)];
    c.save_state();
    c.set_dash({});
    c.set_line_width(0.3);
    c.set_stroke_color(C_TEXT_PRIMARY);
    c.line(g.a.x(), g.a.y(), g.b.x(), g.b.y());
    c.restore_state();
    return true;
}

// The equal holes of one fitting: a bore not in a row with every equal one
// within 50 mm of it on the piece (a hinge's two screws, a cam's dowel and
// bolt hole) are told by one label ("Ø8 ×2"),
// by the first of them or the farthest.
std::vector<Etiqueta> herrajes(const std::vector<Taladro> &todos, const std::vector<int> &fila_de)
{
    std::vector<Etiqueta> out;
    std::vector<bool> tomado(todos.size(), false);
    for (size_t i = 0; i < todos.size(); ++i) {
        if (!todos[i].en_planta || fila_de[i] >= 0 || tomado[i])
            continue;
        tomado[i] = true;
        Etiqueta e{{i}, 1};
        size_t lejos = i;
        double mas_lejos = -1;
        for (size_t j = i + 1; j < todos.size(); ++j) {
            const Taladro &a = todos[i], &b = todos[j];
            if (!b.en_planta || fila_de[j] >= 0 || tomado[j] || b.texto != a.texto)
                continue;
            const double real = std::hypot(a.x - b.x, a.y - b.y);
            if (!(real <= 50))
                continue;
            tomado[j] = true;
            e.taladros.push_back(j);
            if (real > mas_lejos) {
                mas_lejos = real;
                lejos = j;
            }
        }
        // The farthest last: the label's other places are by it.
        std::stable_partition(e.taladros.begin() + 1, e.taladros.end(), [&](size_t j) { return j != lejos; });
        e.cuenta = int(e.taladros.size());
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace

void leer_taladros(PlanoEnCurso &p)
{
    DrawingPageLayout &pg = p.pg;
    const std::vector<DatosTaladro> &taladros = p.datos.taladros.entradas;
    p.drills.reserve(taladros.size());
    // The labels of the last diameters read (the same bits, so -0 is not 0):
    // a page's bores share a few.
    std::array<std::pair<double, QString>, 4> textos{};
    size_t n_textos = 0;
    for (size_t i = 0; i < taladros.size(); ++i) {
        const DatosTaladro &e = taladros[i];
        Taladro t;
        t.x = e.x;
        t.y = e.y;
        t.dia = e.dia;
        t.dp = e.dp;
        t.tx = pg.page_x(t.x);
        t.ty = pg.page_y(t.y);
        t.tr = t.dia / 2.0 * pg.escala * mm;
        t.en_planta = all_finite({t.x, t.y, t.dia, t.tx, t.ty, t.tr, t.tx + t.tr + 0.8 * mm});
        if (t.en_planta) {
            const auto known = std::find_if(textos.begin(), textos.begin() + ptrdiff_t(n_textos), [&](const auto &k) {
                return std::bit_cast<uint64_t>(k.first) == std::bit_cast<uint64_t>(t.dia);
            });
            if (known != textos.begin() + ptrdiff_t(n_textos)) {
                t.texto = known->second;
            } else {
                t.texto = QStringLiteral("Ø") + limpiar_cota_str(t.dia).value();
                textos[n_textos < textos.size() ? n_textos++ : i % textos.size()] = {t.dia, t.texto};
            }
            // A blind bore's label gives its depth as the page writes depths
            // ("Ø35 P=13mm"); one as deep as the board or deeper is through
            // and gives none. No depth given, or none that reads: through.
            if (const double hondo = e.hondo; std::isfinite(hondo) && hondo < pg.lpz) {
                t.cuenta_en = int(t.texto.size());
                t.texto += QStringLiteral(" P=") + limpiar_cota_str(hondo).value() + QStringLiteral("mm");
            }
            pg.textos.add_circle(QPointF(t.tx, t.ty), t.tr);
            // Its centre lines, which no text may cross (dibujar_ejes_simetria draws them).
            const double ext = t.tr + 3 * mm;
            pg.textos.add_line(QPointF(t.tx - ext, t.ty), QPointF(t.tx + ext, t.ty), LabelRegister::Line::Axis);
            pg.textos.add_line(QPointF(t.tx, t.ty - ext), QPointF(t.tx, t.ty + ext), LabelRegister::Line::Axis);
            pg.anotar_guias(t.x, t.y, t.tx, t.ty);
        }
        p.drills.push_back(std::move(t));
    }
}

void dibujar_taladros_y_cotas_generales(PlanoEnCurso &p)
{
    PageCanvas &c = p.c;
    DrawingPageLayout &pg = p.pg;
    c.set_dash({});
    // Every bore is dimensioned, hinge cups and large holes too: rows among them first.
    buscar_filas(pg, p.drills);
    for (const Taladro &t : p.drills) {
        if (!t.en_planta)
            continue;
        c.set_stroke_color(C_TEXT_PRIMARY);
        c.set_fill_color(C_BORDER_MID);
        c.set_line_width(1);
        c.circle(t.tx, t.ty, t.tr, true, true);
        dibujar_ejes_simetria(c, t.tx, t.ty, t.tr);
        pg.acotar_punto_dinamico(c, t.x, t.y, t.tx, t.ty);
    }

    const QRectF zona = LabelRegister::room();
    const double offset_primario_y = -offset_general(pg.nivel_max(Lado::Abajo), pg.origen_y - zona.top());
    const double offset_primario_x = -offset_general(pg.nivel_max(Lado::Izq), pg.origen_x - zona.left());
    // Each text in the middle of its line, or where a line (a far arc's
    // radius) runs through it, moved along by 3 mm steps to the first place clear.
    const auto general = [&](bool horizontal) {
        const auto disponer = [&](double along) {
            TextoCota pos = kTextoGeneral;
            pos.along = along;
            return horizontal ? disponer_cota_horizontal(pg.origen_x, pg.origen_y, pg.origen_x + pg.lpx_esc,
                                                         offset_primario_y, texto_cota(pg.lpx), 9, pos)
                              : disponer_cota_vertical(pg.origen_x, pg.origen_y, pg.origen_y + pg.lpy_esc,
                                                       offset_primario_x, texto_cota(pg.lpy), 9, pos);
        };
        const CotaLayout centro = disponer(0);
        const double largo = horizontal ? pg.lpx_esc : pg.lpy_esc;
        for (int i = 0; i <= 20 && !centro.corta; ++i) {
            const double along = (i % 2 ? 1 : -1) * ((i + 1) / 2) * 3 * mm;
            CotaLayout k = disponer(along);
            if (std::abs(along) * 2 + (k.hasta - k.desde) > largo)
                continue;
            if (pg.textos.fits(k.caja, k.angle, {}, {.guides = true, .dimension = true})) {
                dibujar_cota(c, pg.textos, k);
                return;
            }
        }
        dibujar_cota(c, pg.textos, centro); // nowhere clear: in the middle
    };
    general(true);
    general(false);

    // The bore labels, against every text then on the page; a row of close
    // equal bores has one, and so have the equal holes of one fitting.
    const std::vector<FilaEtiquetada> filas = filas_etiquetadas(pg, p.drills);
    std::vector<int> fila_de(p.drills.size(), -1);
    for (size_t f = 0; f < filas.size(); ++f)
        for (size_t i : filas[f].taladros)
            fila_de[i] = int(f);
    std::vector<Etiqueta> etiquetas = herrajes(p.drills, fila_de);
    for (const FilaEtiquetada &f : filas)
        etiquetas.push_back({f.taladros, int(f.taladros.size())});
    // The larger bores first (a hinge cup's label before its screws'), in
    // the list's order; one that finds no place tries again once every
    // other has its label.
    std::stable_sort(etiquetas.begin(), etiquetas.end(), [&](const Etiqueta &a, const Etiqueta &b) {
        const Taladro &ta = p.drills[a.taladros.front()], &tb = p.drills[b.taladros.front()];
        return ta.dia != tb.dia ? ta.dia > tb.dia : a.taladros.front() < b.taladros.front();
    });
    std::vector<const Etiqueta *> otra_vez;
    std::vector<std::pair<int, size_t>> puestas; // label, its bore
    for (const Etiqueta &e : etiquetas) {
        const int id = colocar_etiqueta(pg, p.drills, e, true);
        if (id < 0)
            otra_vez.push_back(&e);
        else
            puestas.emplace_back(id, e.taladros.front());
    }
    // One that found no clear room is told by the label of the nearest
    // equal bore within 6 mm, when that one takes the count and stays
    // nearer its own bores; else it stands farther out on a leader, clear;
    // else by its circle or on a leader with less room around it; and
    // where even that finds no room, at its first place.
    for (const Etiqueta *e : otra_vez) {
        const Taladro &t = p.drills[e->taladros.front()];
        int cerca = -1;
        double mejor = 6 * mm;
        for (const auto &[id, j] : puestas) {
            const Taladro &o = p.drills[j];
            const double d = std::hypot(o.tx - t.tx, o.ty - t.ty);
            if (o.texto == t.texto && pg.textos.label(id).text == t.texto && d < mejor) {
                mejor = d;
                cerca = id;
            }
        }
        if (cerca >= 0 && e->cuenta == 1 && pg.textos.add_count(cerca))
            continue;
        if (colocar_con_guia(c, pg, p.drills, *e, true) || colocar_etiqueta(pg, p.drills, *e, false) >= 0
            || colocar_con_guia(c, pg, p.drills, *e, false))
            continue;
        LabelRegister::Label l = etiqueta_de(t, e->cuenta);
        const MedidaTexto m = medir_texto(l.final_text(), true, l.style.size);
        l.anchor = sitios(t, m).front();
        pg.textos.place(l, {.stay = true});
    }
    colocar_radios(p);
    pg.textos.draw_pending(c);
    c.restore_state(); // the one saved when the panel outline was drawn
}

} // namespace drawing::detail
