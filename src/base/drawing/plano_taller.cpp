/*
 * Draws one piece's page and turns whatever goes wrong on the way into an error value. The public
 * function draws the frame, reads the JSON once and hands a PlanoEnCurso to dibujar(), which
 * settles sizes and layout and then calls the sections in a fixed order. That struct is the state
 * they share, so a later section can use what an earlier one left there, such as the placed
 * drills. Its text register also supplies `recorded`, even when a section fails part-way.
 */
#include "base/drawing/plano_taller.h"

#include "base/drawing/cotas.h"
#include "base/drawing/plano_secciones.h"
#include "base/theme/theme.h"

#include <cmath>

namespace drawing {
namespace detail {

bool all_finite(std::initializer_list<double> values)
{
    // NaN and both infinities give false; an empty list gives true.
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace detail

namespace {

using namespace detail;

void dibujar_panel_invalido(PageCanvas &c, LabelRegister &textos, const QString &id_mecanizado)
{
    // Both notices go through the register, so they reach `recorded` like the page's other texts.
    textos.draw_now(c,
                    {.text = QStringLiteral("[") + id_mecanizado + QStringLiteral("] - ERROR DE DATOS"),
                     .kind = LabelKind::Notice,
                     .style = {.bold = true, .size = 16, .colour = C_ERROR},
                     .anchor = QPointF(25 * mm, kPageHeight - 50 * mm)});
    textos.draw_now(c,
                    {.text = QStringLiteral("Aviso: Dimensiones de panel no válidas para dibujado vectorial."),
                     .kind = LabelKind::Notice,
                     .style = {.size = 11, .colour = QLatin1String("#000000")},
                     .anchor = QPointF(25 * mm, kPageHeight - 60 * mm)});
}

// Drills per panel half, read with the plain reading; a drill that does not
// read is left out of the counts.
void contar_taladros(PlanoEnCurso &p)
{
    for (const DatosTaladro &t : p.datos.taladros.entradas) {
        if (!t.x_exacta || !t.y_exacta)
            continue;
        // A drill exactly on the middle goes to izq or inf: on a 600 x 400 panel, one at (300,
        // 250) adds one to izq and one to sup.
        DensidadMargen &d = p.pg.densidad_margen;
        (*t.x_exacta <= p.pg.lpx / 2 ? d.izq : d.der) += 1;
        (*t.y_exacta <= p.pg.lpy / 2 ? d.inf : d.sup) += 1;
    }
    p.datos.taladros.comprobar();
}

// The side view is drawn when a route is blind or bevelled, or else a drill
// is blind. Depths and angles read forgivingly, as the side view reads them;
// a depth missing from the entry counts as the full thickness.
bool necesita_vista_lateral(PlanoEnCurso &p)
{
    const double lpz = p.pg.lpz;
    // On an 18 mm panel a 13 mm route gives true at once, before the list's comprobar(); a route
    // with no depth compares 18 < 18 and does not.
    for (const DatosRuta &ruta : p.datos.rutas.entradas)
        if (ruta.dp.value_or(lpz) < lpz || ruta.az != 0)
            return true;
    p.datos.rutas.comprobar();
    for (const DatosTaladro &t : p.datos.taladros.entradas)
        if (t.dp < lpz)
            return true;
    return false;
}

void dibujar(PlanoEnCurso &p)
{
    PageCanvas &c = p.c;
    p.pg.lpx = p.datos.lpx;
    p.pg.lpy = p.datos.lpy;
    p.pg.lpz = p.datos.lpz;
    const auto valid = [](double v) { return std::isfinite(v) && v > 0; };
    if (!valid(p.pg.lpx) || !valid(p.pg.lpy)) {
        dibujar_panel_invalido(c, p.pg.textos, p.id_mecanizado);
        return;
    }

    // This and the next call read the sizes just set in p.pg and must finish before
    // calcular_layout() runs on it.
    contar_taladros(p);
    p.pg.mostrar_perfil = necesita_vista_lateral(p);
    if (!p.pg.calcular_layout()) { // sizes so small or large that the scale overflows
        dibujar_panel_invalido(c, p.pg.textos, p.id_mecanizado);
        return;
    }

    reservar_aviso_no_leidos(p);
    leer_taladros(p);
    // Keep this order: this call opens the saved state that dibujar_taladros_y_cotas_generales
    // closes, and acotar_cortes needs the cut-outs drawn here.
    dibujar_panel_y_cortes(p);
    dibujar_rutas(p);
    acotar_cortes(p);
    dibujar_taladros_y_cotas_generales(p);
    if (p.pg.mostrar_perfil)
        dibujar_vista_lateral(p);
    dibujar_cajetin(p);
}

} // namespace

VoidResult dibujar_plano_en_canvas(PageCanvas &c, const Json &cid_data, const QString &id_mecanizado,
                                   const QString &etiq)
{
    return dibujar_plano_en_canvas(c, cid_data, id_mecanizado, etiq, nullptr);
}

VoidResult dibujar_plano_en_canvas(PageCanvas &c, const Json &cid_data, const QString &id_mecanizado,
                                   const QString &etiq, std::vector<RecordedText> *recorded)
{
    QString reason;
    // Cleared before anything can fail, so an early error does not leave a previous page's texts
    // in it.
    if (recorded)
        recorded->clear();
    try {
        c.set_line_width(1.2);
        c.set_stroke_color(C_TEXT_PRIMARY);
        c.rect(11 * mm, 11 * mm, kPageWidth - 22 * mm, kPageHeight - 22 * mm, true, false);
        const Result<DatosPlano> datos = leer_datos_plano(cid_data);
        // Thrown so that unreadable data ends in the same message, naming the piece, as a drawing
        // failure.
        if (!datos)
            throw DrawingError(datos.error());
        PlanoEnCurso p{.c = c, .datos = datos.value(), .id_mecanizado = id_mecanizado, .etiq = etiq};
        try {
            dibujar(p);
        } catch (...) {
            // `p` and its register are gone once the outer handlers run, so the texts are copied
            // here before rethrowing.
            if (recorded)
                *recorded = p.pg.textos.drawn();
            throw;
        }
        if (recorded)
            *recorded = p.pg.textos.drawn();
        return success();
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
        reason = QStringLiteral("error desconocido");
    }
    return VoidResult::failure(QStringLiteral("No se pudo dibujar el plano de ") + id_mecanizado + QStringLiteral(": ")
                               + reason);
}

} // namespace drawing
