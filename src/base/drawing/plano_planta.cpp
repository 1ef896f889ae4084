// The plan view's panel outline with its cut-outs, and its drills with the
// panel's overall dimensions.
#include "base/drawing/cotas.h"
#include "base/drawing/etiquetas_taladro.h"
#include "base/drawing/plano_secciones.h"
#include "base/theme/theme.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace drawing::detail {
namespace {

const QLatin1String kWhite("#FFFFFF");

struct CorteEnPagina
{
    double cx, cy, cw, ch, dp;
};

// A cut-out on the page, widened to a strip across the panel in its longer
// direction; nothing when a value does not read plainly or is not finite.
std::optional<CorteEnPagina> leer_corte(const DrawingPageLayout &pg, const Json &corte)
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

struct TaladroAcotado
{
    double x, y, dia;   // panel mm
};

// Rows of drills of one diameter on one line across, measured from one edge,
// at one pitch: three points or more.
void buscar_filas(DrawingPageLayout &pg, const std::vector<TaladroAcotado> &taladros)
{
    for (bool eje_x : {true, false}) {
        std::map<std::tuple<double, double, bool>, std::vector<double>> grupos;
        for (const TaladroAcotado &t : taladros) {
            const double a = eje_x ? t.x : t.y, cruce = eje_x ? t.y : t.x, largo = eje_x ? pg.lpx : pg.lpy;
            if (!(0.5 < a && a < largo - 0.5))
                continue;
            const bool desde_inicio = eje_x ? a <= largo / 2 : a < largo / 2;
            grupos[{std::round(t.dia * 10), std::round(cruce * 10), desde_inicio}].push_back(a);
        }
        for (auto &[clave, valores] : grupos) {
            const bool desde_inicio = std::get<2>(clave);
            const double largo = eje_x ? pg.lpx : pg.lpy;
            // Distances from the measuring edge, nearest first, each once.
            std::vector<double> d;
            for (double v : valores) {
                // x from the left edge or the right; y (from the top edge) from the top or the bottom.
                d.push_back(desde_inicio ? v : largo - v);
            }
            std::sort(d.begin(), d.end());
            d.erase(std::unique(d.begin(), d.end(), [](double a, double b) { return std::abs(a - b) < 0.05; }), d.end());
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
                    pg.filas.push_back(std::move(f));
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
    const double texto = 2.5 * mm + 9 * 0.73 + 0.5 * mm;   // the 9 pt text beyond its line
    return std::min(offset, std::max(9 * mm, desde_borde_al_marco - texto));
}

} // namespace

void dibujar_panel_y_cortes(PlanoEnCurso &p)
{
    PageCanvas &c = p.c;
    const DrawingPageLayout &pg = p.pg;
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
    // The registries of this page start empty here (DrawingPageLayout is new per drawing).
}

void dibujar_taladros_y_cotas_generales(PlanoEnCurso &p)
{
    PageCanvas &c = p.c;
    DrawingPageLayout &pg = p.pg;
    const Json zero = 0, nada = "";
    c.set_dash({});
    const Json &taladros = as_list(p.taladros, "taladros");
    const bool bisagras = contiene_bisagra(field(p.cid_data, "corte", nada));

    // The drills that get dimensions, for the rows among them.
    std::vector<TaladroAcotado> acotados;
    for (size_t i = 0; i < taladros.size(); ++i) {
        const Json &t = as_map(taladros[i], "taladros", i);
        const TaladroAcotado a{_safe_float(field(t, "x", zero)), _safe_float(field(t, "y", zero)),
                               _safe_float(field(t, "dia", zero))};
        if (all_finite({a.x, a.y, a.dia}) && (a.dia < 30.0 || bisagras))
            acotados.push_back(a);
    }
    buscar_filas(pg, acotados);

    struct Marca
    {
        double tx, ty, tr;
        QString texto;
    };
    std::vector<Marca> marcas;   // labelled after the last drill, against every text then on the page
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
        marcas.push_back({tx, ty, tr, QStringLiteral("Ø") + limpiar_cota_str(dia).value()});
        if (dia >= 30.0 && !bisagras)
            continue;   // a hinge cup is dimensioned only on a piece marked for hinges
        pg.acotar_punto_dinamico(c, real_x, real_y, tx, ty);
    }
    EtiquetasTaladro etiquetas(pg.textos, QRectF(pg.origen_x, pg.origen_y, pg.lpx_esc, pg.lpy_esc));
    for (const Marca &m : marcas)
        etiquetas.colocar(m.tx, m.ty, m.tr, m.texto);
    c.set_font(QStringLiteral("Helvetica-Bold"), EtiquetasTaladro::kFontSize);
    c.set_fill_color(C_TEXT_PRIMARY);
    for (int i : etiquetas.etiquetas()) {
        const RegistroTextos::Texto &e = pg.textos.textos()[size_t(i)];
        c.draw_string(e.punto.x(), e.punto.y(), e.texto_final());
    }

    const QRectF zona = RegistroTextos::zona_util();
    const double offset_primario_y = -offset_general(pg.nivel_max(Lado::Abajo), pg.origen_y - zona.top());
    const double offset_primario_x = -offset_general(pg.nivel_max(Lado::Izq), pg.origen_x - zona.left());
    pg.textos.anotar_caja(
        dibujar_cota_horizontal(c, pg.origen_x, pg.origen_y, pg.origen_x + pg.lpx_esc, offset_primario_y, pg.lpx, 9));
    pg.textos.anotar_caja(
        dibujar_cota_vertical(c, pg.origen_x, pg.origen_y, pg.origen_y + pg.lpy_esc, offset_primario_x, pg.lpy, 9));
    c.restore_state();   // the one saved when the panel outline was drawn
}

} // namespace drawing::detail
