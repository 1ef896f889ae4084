/*
 * Fits the panel onto the page and gives its points dimensions measured from their nearest edges.
 * calcular_layout comes first, since the guides and dimensions use its scale and origins. Rows and
 * guides are then announced through anotar_fila and anotar_guias, so that the texts placed later
 * can take them into account. acotar_punto_dinamico drops the point's pending lines and hands each
 * axis to acotar_eje, which decides between single dimensions and one for the whole row, and tries
 * levels through colocar_cota. A level must satisfy both the side's DimensionLevels and the
 * page-wide register in textos, and the outcome is recorded in both for the points that follow.
 */
#include "base/drawing/drawing_page_layout.h"

#include "base/drawing/cotas.h"
#include "base/drawing/labels/text_metrics.h"
#include "base/theme/theme.h"

#include <algorithm>
#include <cmath>

namespace drawing {

// One dimension to place: along its axis, from the panel edge to the point.
struct DrawingPageLayout::Cota
{
    bool eje_x = true;
    Lado lado = Lado::Arriba;
    double borde = 0; // page coordinate of the measuring edge, along the axis
    double linea_base = 0; // page coordinate across: the edge the extension lines start from
    double punto = 0; // the point, along the axis
    double signo = 1; // +1: the dimension lies above (right of) the panel
    QString texto{};
    double cruce = 0; // the point across the axis (page y of a horizontal one)
    double ext_desde = 0; // where its extension line starts, across the axis
};

namespace {

double offset_de(int nivel)
{
    // Level 1 stands 5.5 mm from the panel edge and level 5 stands 15.5 mm from it, within the 22
    // mm that calcular_layout leaves around the panel.
    return 3 * mm + 2.5 * mm * nivel;
}

// Within 0.5 pt of a position already dimensioned on the axis.
bool duplicada(const std::set<double> &vals, double canvas_val)
{
    // One lookup finds the lowest value from 0.5 below upwards. With 100 recorded, 100.3 searches
    // from 99.8, finds 100 and is a duplicate.
    const auto it = vals.lower_bound(canvas_val - 0.5);
    return it != vals.end() && *it - canvas_val < 0.5 && canvas_val - *it < 0.5;
}

constexpr int kHasta5[] = {1, 2, 3, 4, 5};
// From level 8, at 23 mm, these pass the 22 mm padding and depend on the spare room that centring
// leaves.
constexpr int kFuera[] = {6, 7, 8, 9, 10, 11, 12, 13, 14};
// Where a line of another level may pass its text, but no text meets another.
constexpr int kUltimos[] = {5, 6, 7, 8, 4, 3};

long long clave_fila(double v)
{
    // Buckets of 1 pt. Points closer than 0.5 pt may still fall in neighbouring buckets, as 99.8
    // and 100.1 do, so fila_de also reads the bucket on either side.
    return std::llround(std::floor(v));
}

} // namespace

bool DrawingPageLayout::calcular_layout()
{
    const double alto_cajetin = 35 * mm;
    const double espacio_vista_lateral = mostrar_perfil ? 45 * mm : 0;
    const double y_inicio_planta = alto_cajetin + espacio_vista_lateral;
    const double y_fin_planta = height - 15 * mm;
    const double padding_cotas = 22 * mm;
    const double max_w_canvas = width - 2 * 15 * mm - 2 * padding_cotas;
    const double max_h_canvas = (y_fin_planta - y_inicio_planta) - 2 * padding_cotas;
    // The available length is in points and the panel in mm, so the factor mm makes the scale a
    // plain ratio. A side that is not above 0 gives 0.25 instead of a division by zero; the
    // smaller ratio wins so that both sides fit.
    const double escala_x = lpx > 0 ? max_w_canvas / (lpx * mm) : 0.25;
    const double escala_y = lpy > 0 ? max_h_canvas / (lpy * mm) : 0.25;
    escala = std::min(escala_x, escala_y);
    lpx_esc = lpx * escala * mm;
    lpy_esc = lpy * escala * mm;
    origen_x = (width - lpx_esc) / 2;
    const double espacio_sobrante_y = (y_fin_planta - y_inicio_planta) - lpy_esc;
    origen_y = y_inicio_planta + espacio_sobrante_y / 2;
    origen_lat_y = alto_cajetin + 5 * mm;
    // An infinite side brings the scale to 0 and a NaN side spreads into the scaled sizes, so both
    // are refused here before anything is drawn with them.
    return std::isfinite(escala) && escala > 0 && std::isfinite(lpx_esc) && std::isfinite(lpy_esc)
        && std::isfinite(origen_x) && std::isfinite(origen_y);
}

int DrawingPageLayout::nivel_max(Lado lado) const
{
    return cotas_por_lado[size_t(lado)].max_level();
}

void DrawingPageLayout::anotar_fila(FilaPuntos f)
{
    // The id is the row's index in filas, so rows may only be appended, and only through here:
    // fila_de does not see a row pushed directly.
    const int id = int(filas.size());
    for (double v : f.canvas)
        m_filas_por_punto[{f.eje_x, clave_fila(v)}].push_back(id);
    filas.push_back(std::move(f));
}

FilaPuntos *DrawingPageLayout::fila_de(bool eje_x, double punto, double cruce)
{
    int found = -1;
    for (long long key = clave_fila(punto) - 1; key <= clave_fila(punto) + 1; ++key) {
        const auto it = m_filas_por_punto.find({eje_x, key});
        if (it == m_filas_por_punto.end())
            continue;
        for (int id : it->second) {
            const FilaPuntos &f = filas[size_t(id)];
            // The bucket only narrows the search; the exact 0.5 pt test is made here on both
            // coordinates. The pointer returned goes into filas and does not outlive the next
            // anotar_fila.
            if (id > found && std::abs(f.cruce - cruce) < 0.5
                && std::any_of(f.canvas.begin(), f.canvas.end(), [&](double v) { return std::abs(v - punto) < 0.5; }))
                found = id;
        }
    }
    return found < 0 ? nullptr : &filas[size_t(found)];
}

CotaLayout DrawingPageLayout::cota_en(const Cota &k, double punto, const QString &texto, int nivel, double along) const
{
    CotaLayout out;
    cota_en(out, k, punto, texto, nivel, along);
    return out;
}

void DrawingPageLayout::cota_en(CotaLayout &out, const Cota &k, double punto, const QString &texto, int nivel,
                                double along) const
{
    // The point may lie on either side of its measuring edge, but the ends are passed in ascending
    // order. The sign of the offset alone decides on which side of the panel the line stands.
    const double a = std::min(k.borde, punto), b = std::max(k.borde, punto);
    const double offset = k.signo * offset_de(nivel);
    TextoCota pos = kTextoEscalonado;
    pos.along = along;
    if (k.eje_x)
        disponer_cota_horizontal(out, a, k.linea_base, b, offset, texto, 6, pos);
    else
        disponer_cota_vertical(out, k.linea_base, a, b, offset, texto, 6, pos);
}

std::optional<DrawingPageLayout::Nivel> DrawingPageLayout::colocar_cota(const Cota &k, double punto,
                                                                        const QString &texto,
                                                                        std::span<const int> niveles, bool estricta,
                                                                        bool desplazar)
{
    const DimensionLevels &lado = cotas_por_lado[size_t(k.lado)];
    const double a = std::min(k.borde, punto), b = std::max(k.borde, punto);
    // At each level the text may also move along its line, 2 mm at a time:
    // the long form's either way while it keeps 0.5 mm from its ticks, the
    // short form's further out on a longer leader.
    constexpr double kAlong = 2 * mm;
    constexpr int kRows = 7;
    // The try in hand: the register asks the rule, and records, the one the
    // shape gave last. First the dimension where it belongs, for its label.
    CotaLayout g;
    cota_en(g, k, punto, texto, niveles.front(), 0);
    // Short or long form is settled once, at the first level, and governs the sideways moves at
    // all the others.
    const bool corta = g.corta;
    const LabelRegister::Label etiqueta = etiqueta_cota(g);
    // How far a centred text can slide before it comes too near a tick: half of what the span
    // leaves beside the text, less the 1.2 mm and 0.5 mm kept at the end.
    const double holgura = (b - a - ancho_texto(texto, false, 6)) / 2 - (1.2 * mm + 0.5 * mm);
    // Rows of the long form alternate: 0, +2, -2, +4, -4, +6 and -6 mm. The short form goes one
    // way only: 0, 2, 4 and 6 mm.
    const auto along = [&](int row) { return corta ? row * kAlong : (row % 2 ? 1 : -1) * ((row + 1) / 2) * kAlong; };
    const auto shape = [&](int move, int row) -> std::optional<LabelRegister::Try> {
        // Row 0 is exempt, so a long text without slack is still tried where it belongs.
        if (row > 0 && (corta ? row > 3 : ((row + 1) / 2) * kAlong > holgura))
            return std::nullopt;
        cota_en(g, k, punto, texto, niveles[size_t(move)], along(row));
        return LabelRegister::Try{g.anchor, g.caja, g.lineas};
    };
    const auto rule = [&](const LabelRegister::Try &, int move, int) {
        // The ends a and b stay the same at every level and row; only the text's span comes from
        // the try.
        return lado.fits({.nivel = niveles[size_t(move)], .desde = g.desde, .hasta = g.hasta, .p1 = a, .p2 = b});
    };
    std::pair<int, int> chosen{0, 0};
    // Each move is an index into niveles, not a level, so the reach must stop at the last index.
    const LabelMoves moves{.reach = int(niveles.size()) - 1,
                           .other_way = false,
                           .rows = desplazar ? kRows : 1,
                           .into_room = false,
                           .stay = false};
    const int id = textos.place(etiqueta, moves, std::cref(shape), std::cref(rule),
                                {.lines = estricta, .guides = estricta}, &chosen);
    if (id < 0)
        return std::nullopt;
    // The index is turned back into a level here: in kUltimos, move 2 means level 7. The register
    // already holds the text, but the side does not: the caller must add the dimension to its
    // DimensionLevels.
    return Nivel{niveles[size_t(chosen.first)], id, std::move(g)};
}

bool DrawingPageLayout::acotar_eje(PageCanvas &c, const Cota &k)
{
    DimensionLevels &lado = cotas_por_lado[size_t(k.lado)];
    std::vector<CotaDibujada> &registro = k.eje_x ? cotas_x_dibujadas : cotas_y_dibujadas;
    std::set<double> &vals = k.eje_x ? m_x_vals : m_y_vals;
    FilaPuntos *fila = fila_de(k.eje_x, k.punto, k.cruce); // rows are told by their page coordinate across
    QString texto = k.texto;
    double punto = k.punto;
    if (fila && fila->estado == FilaPuntos::Estado::Encadenada)
        return false; // told by the row's one dimension
    // The row's fate is decided once, by the first of its points to arrive, and later points
    // follow the state set here.
    if (fila && fila->estado == FilaPuntos::Estado::Pendiente) {
        // Every point of the row on its own, tried and then taken back.
        const LabelRegister::Mark prueba_textos = textos.mark();
        const DimensionLevels::Mark prueba = lado.mark();
        bool todas = true;
        // The trial uses levels 1 to 5 without sliding the text, and the first point that finds no
        // room ends it.
        for (size_t i = 0; i < fila->canvas.size() && todas; ++i) {
            const QString t = texto_cota(fila->valores[i]);
            const auto n = colocar_cota(k, fila->canvas[i], t, kHasta5, true);
            if (n) {
                const double a = std::min(k.borde, fila->canvas[i]), b = std::max(k.borde, fila->canvas[i]);
                // Each trial dimension joins the side at once, so the next point of the row is
                // tested against it as it would be in the real drawing.
                lado.add({.nivel = n->nivel, .desde = n->cota.desde, .hasta = n->cota.hasta, .p1 = a, .p2 = b});
            }
            todas = n.has_value();
        }
        // Both registers go back to their marks before the real placement; otherwise the trial's
        // own texts would block it.
        lado.undo(prueba);
        textos.undo(prueba_textos);
        fila->estado = todas ? FilaPuntos::Estado::Sueltas : FilaPuntos::Estado::Encadenada;
        if (!todas) {
            // The one dimension runs to the point nearest the edge, whichever point was asked for.
            // Six points from 100 at a pitch of 32 read "100 + 5×32": the first value, then the
            // count of steps.
            punto = fila->canvas.front();
            texto = texto_cota(fila->valores.front()) + QStringLiteral(" + ") + QString::number(fila->canvas.size() - 1)
                + QStringLiteral("×") + texto_cota(fila->paso);
        }
    }
    // Levels 1 to 5, the text where it belongs first, then moved along its
    // line; then further out while the frame allows; then where a line of
    // another level may pass its text.
    std::optional<Nivel> n = colocar_cota(k, punto, texto, kHasta5, true);
    if (!n)
        n = colocar_cota(k, punto, texto, kHasta5, true, true);
    if (!n)
        n = colocar_cota(k, punto, texto, kFuera, true);
    if (!n)
        n = colocar_cota(k, punto, texto, kUltimos, false);
    // The register placed no text for this one, so its id stays -1.
    if (!n) // the last level, whatever it meets
        n = Nivel{kNivelesMax, -1, cota_en(k, punto, texto, kNivelesMax)};
    // The extension line from the point to the edge first, then the dimension.
    if (k.eje_x)
        c.line(punto, k.ext_desde, punto, k.linea_base);
    else
        c.line(k.ext_desde, punto, k.linea_base, punto);
    dibujar_cota(c, textos, n->cota, n->texto);
    const double a = std::min(k.borde, punto), b = std::max(k.borde, punto);
    // Added even when the dimension was forced in at the last level, so that later ones on this
    // side keep clear of it.
    lado.add({.nivel = n->nivel, .desde = n->cota.desde, .hasta = n->cota.hasta, .p1 = a, .p2 = b});
    if (fila && fila->estado == FilaPuntos::Estado::Encadenada) {
        // Every point of the row is entered, not just the one drawn, so the others are skipped as
        // already dimensioned when their turn comes.
        for (double v : fila->canvas) {
            registro.push_back({v, n->nivel, k.lado});
            vals.insert(v);
        }
        return true;
    }
    registro.push_back({punto, n->nivel, k.lado});
    vals.insert(punto);
    return true;
}

void DrawingPageLayout::anotar_guias(double real_px, double real_py, double canvas_px, double canvas_py)
{
    const bool is_left = real_px <= lpx / 2;
    // Panel y runs down while page y runs up, so a large real_py lies near the bottom edge, at
    // origen_y. A point exactly in the middle counts as left and bottom, and acotar_punto_dinamico
    // must split the halves the same way for these guides to match its lines.
    const bool is_bottom = real_py >= lpy / 2;
    const double x_edge_canvas = is_left ? origen_x : origen_x + lpx_esc;
    const double y_edge_canvas = is_bottom ? origen_y : origen_y + lpy_esc;
    const QRectF zona = LabelRegister::room();
    if (0.5 < real_px && real_px < lpx - 0.5) {
        textos.add_line(QPointF(canvas_px, is_bottom ? canvas_py + 2 * mm : canvas_py - 2 * mm),
                        QPointF(canvas_px, y_edge_canvas), LabelRegister::Line::Guide);
        std::vector<Pendiente> &hay = m_pendientes[{true, std::llround(canvas_px * 100)}];
        // Points in one column share one pending line per side, so a single removal later frees
        // the coordinate.
        if (std::none_of(hay.begin(), hay.end(), [&](const Pendiente &o) { return o.lejos == is_bottom; })) {
            const double s = is_bottom ? -1 : 1;
            // It starts 1.5 mm outside the panel edge and runs to the limit of the usable area.
            // Because page y grows upwards, top(), the smallest y of the rectangle, is the lower
            // limit on the page.
            hay.push_back({textos.add_pending(QPointF(canvas_px, y_edge_canvas + s * 1.5 * mm),
                                              QPointF(canvas_px, is_bottom ? zona.top() : zona.bottom())),
                           is_bottom});
        }
    }
    if (0.5 < real_py && real_py < lpy - 0.5) {
        textos.add_line(QPointF(is_left ? canvas_px + 2 * mm : canvas_px - 2 * mm, canvas_py),
                        QPointF(x_edge_canvas, canvas_py), LabelRegister::Line::Guide);
        std::vector<Pendiente> &hay = m_pendientes[{false, std::llround(canvas_py * 100)}];
        if (std::none_of(hay.begin(), hay.end(), [&](const Pendiente &o) { return o.lejos == is_left; })) {
            const double s = is_left ? -1 : 1;
            hay.push_back({textos.add_pending(QPointF(x_edge_canvas + s * 1.5 * mm, canvas_py),
                                              QPointF(is_left ? zona.left() : zona.right(), canvas_py)),
                           is_left});
        }
    }
}

void DrawingPageLayout::quitar_pendientes(bool eje_x, double canvas_val)
{
    // The key must be rounded just as in anotar_guias, or the line is not found: 123.456 becomes
    // 12346 in both. The lines of both sides go together.
    const auto it = m_pendientes.find({eje_x, std::llround(canvas_val * 100)});
    if (it == m_pendientes.end())
        return;
    for (const Pendiente &p : it->second)
        textos.remove_line(p.id);
    m_pendientes.erase(it);
}

void DrawingPageLayout::acotar_punto_dinamico(PageCanvas &c_canvas, double real_px, double real_py, double canvas_px,
                                              double canvas_py, std::string_view axis)
{
    // The point's own extension lines are drawn now, where they end.
    quitar_pendientes(true, canvas_px);
    // Both go before either axis is placed, since a text would otherwise be kept off the very line
    // its own dimension is about to replace.
    quitar_pendientes(false, canvas_py);
    c_canvas.save_state();
    c_canvas.set_stroke_color(C_BORDER_DARK);
    c_canvas.set_line_width(0.3);
    c_canvas.set_dash({2, 2});

    const bool is_left = real_px <= lpx / 2;
    const bool is_bottom = real_py >= lpy / 2;
    const double x_edge_canvas = is_left ? origen_x : origen_x + lpx_esc;
    const double y_edge_canvas = is_bottom ? origen_y : origen_y + lpy_esc;

    // The value is the distance to the nearer edge: on a 600 mm panel, x = 450 is measured from
    // the right and reads 150.
    if ((axis == "both" || axis == "x") && 0.5 < real_px && real_px < lpx - 0.5 && !duplicada(m_x_vals, canvas_px)) {
        acotar_eje(c_canvas,
                   {.eje_x = true,
                    .lado = is_bottom ? Lado::Abajo : Lado::Arriba,
                    .borde = x_edge_canvas,
                    .linea_base = y_edge_canvas,
                    .punto = canvas_px,
                    .signo = is_bottom ? -1.0 : 1.0,
                    .texto = texto_cota(is_left ? real_px : lpx - real_px),
                    .cruce = canvas_py,
                    .ext_desde = is_bottom ? canvas_py + 2 * mm : canvas_py - 2 * mm});
    }
    // Vertical values follow the same rule: with lpy = 400, a real_py of 350 is measured from the
    // bottom edge and reads 50.
    if ((axis == "both" || axis == "y") && 0.5 < real_py && real_py < lpy - 0.5 && !duplicada(m_y_vals, canvas_py)) {
        acotar_eje(c_canvas,
                   {.eje_x = false,
                    .lado = is_left ? Lado::Izq : Lado::Der,
                    .borde = y_edge_canvas,
                    .linea_base = x_edge_canvas,
                    .punto = canvas_py,
                    .signo = is_left ? -1.0 : 1.0,
                    .texto = texto_cota(is_bottom ? lpy - real_py : real_py),
                    .cruce = canvas_px,
                    .ext_desde = is_left ? canvas_px + 2 * mm : canvas_px - 2 * mm});
    }
    c_canvas.restore_state();
}

} // namespace drawing
