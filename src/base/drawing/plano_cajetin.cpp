// The title block along the bottom of the frame.
#include "base/drawing/cotas.h"
#include "base/drawing/labels/text_metrics.h"
#include "base/drawing/plano_secciones.h"
#include "base/theme/theme.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace drawing::detail {
namespace {

// A value of the title block in its cell: at 8 pt when it fits, else as
// large as fits down to 5 pt, else cut at 5 pt with "…".
struct Ajustado
{
    QString texto;
    double tamano;
};

// The width is measured in bold, so the result must be drawn in bold to fit as computed.
Ajustado ajustar(const QString &texto, double ancho)
{
    const double w = ancho_texto(texto, true, 8);
    if (w <= ancho)
        return {texto, 8};
    // Width is taken as proportional to size, and the size is rounded down to a tenth so that it
    // does not outgrow the cell: a text 90 wide at 8 pt in a cell of 70 gives 6.22, so 6.2 pt.
    const double tamano = std::floor(8 * ancho / w * 10) / 10;
    if (tamano >= 5)
        return {texto, tamano};
    const QString puntos = QStringLiteral("…");
    QString corto = texto;
    // One UTF-16 unit goes at a time, or two when the text ends in a surrogate pair, so no half
    // character is left. In a cell too narrow for anything, the loop ends on the empty text and
    // "…" alone is returned.
    while (!corto.isEmpty() && ancho_texto(corto + puntos, true, 5) > ancho)
        corto.chop(corto.size() >= 2 && corto.at(corto.size() - 1).isLowSurrogate() ? 2 : 1);
    return {corto.trimmed() + puntos, 5};
}

} // namespace

// Records the notice of unread machining without drawing it: the number kept in `aviso_no_leidos`
// is what `dibujar_cajetin` draws later, so this has to run first. With nothing unread that number
// stays as it was.
void reservar_aviso_no_leidos(PlanoEnCurso &p)
{
    if (p.datos.no_leidos.empty())
        return;
    QStringList partes;
    for (const NoLeido &no_leido : p.datos.no_leidos) {
        const double n = no_leido.cantidad;
        QString parte = no_leido.tipo;
        // The count is left out unless it is finite and from 1 to below 1e9, which also keeps the
        // cast to an integer in range. Fractions are dropped: 2.7 prints as ×2.
        if (std::isfinite(n) && n >= 1 && n < 1e9)
            parte += QStringLiteral(" ×") + QString::number(static_cast<long long>(n));
        partes << parte;
    }
    const QString texto = QStringLiteral("El archivo CIX tiene mecanizados que este plano no muestra: ")
        + partes.join(QStringLiteral(", "));
    // Just above the title block, from its left rule to its right one.
    const double x = 11 * mm + 3 * mm, ancho = DrawingPageLayout::width - 22 * mm - 6 * mm;
    // The fit starts from 8 pt and the label then caps the size at 6.5, so a text that would fit
    // at 7.2 pt is set smaller and only gains room.
    const Ajustado cabe = ajustar(texto, ancho);
    p.aviso_no_leidos =
        p.pg.textos.put({.text = cabe.texto,
                         .kind = LabelKind::TitleBlock,
                         .style = {.bold = true, .size = std::min(cabe.tamano, 6.5), .colour = C_TEXT_PRIMARY},
                         .anchor = QPointF(x, 31 * mm)});
}

// A scale that is zero, negative or NaN reads as "1:1", and so does a slight reduction: 0.97 gives
// a ratio of 1.03, within 0.05 of 1. A scale of 0.1 puts its ratio of 10 after "1:", while one
// above 1 replaces the text with the scale itself before ":1".
QString texto_escala(double escala)
{
    const double ratio = escala > 0 ? 1.0 / escala : 1.0;
    QString txt = std::abs(ratio - 1.0) < 0.05 ? QStringLiteral("1:1") : QStringLiteral("1:") + one_decimal(ratio);
    if (escala > 1.0)
        txt = one_decimal(escala) + QStringLiteral(":1");
    return txt;
}

void dibujar_cajetin(PlanoEnCurso &p)
{
    PageCanvas &c = p.c;
    c.save_state();
    const double cx_m = 11 * mm, cy_m = 11 * mm;
    const double cajetin_w = DrawingPageLayout::width - 22 * mm, cajetin_h = 18 * mm;
    c.set_stroke_color(C_TEXT_PRIMARY);
    c.set_line_width(1);
    c.set_fill_color(C_SURFACE_ALT);
    c.rect(cx_m, cy_m, cajetin_w, cajetin_h, true, true);
    c.line(cx_m, cy_m + 9 * mm, cx_m + cajetin_w, cy_m + 9 * mm);
    // The rules leave cells 45, 35, 60 and 20 mm wide, and the last takes what remains of the
    // block.
    const double col1 = cx_m + 45 * mm, col2 = cx_m + 80 * mm, col3 = cx_m + 140 * mm, col4 = cx_m + 160 * mm;
    for (double col : {col1, col2, col3, col4})
        c.line(col, cy_m, col, cy_m + cajetin_h);

    // Baselines of the two 9 mm rows: captions stand 2.5 mm above the middle rule, values 3 mm
    // above the bottom one.
    const double arriba = cy_m + 11.5 * mm, abajo = cy_m + 3 * mm;
    // Each text 3 mm right of its column's rule, through the page's register.
    const auto texto = [&](double x, double y, bool bold, double size, QLatin1String color, const QString &text) {
        p.pg.textos.draw_now(c,
                             {.text = text,
                              .kind = LabelKind::TitleBlock,
                              .style = {.bold = bold, .size = size, .colour = color},
                              .anchor = QPointF(x + 3 * mm, y)});
    };
    texto(cx_m, arriba, true, 11, C_TEXT_PRIMARY, QStringLiteral("VA DOVADA"));
    texto(cx_m, abajo, false, 7.5, C_TEXT_DARK, QStringLiteral("PLANO DE TALLER"));
    texto(col1, arriba, false, 6.5, C_TEXT_DARK, QStringLiteral("CÓDIGO DE PIEZA / ID:"));
    // Each value keeps 1 mm from its cell's right rule.
    const Ajustado codigo = ajustar(left_code_points(p.id_mecanizado, 25), col2 - col1 - 4 * mm);
    texto(col1, abajo, true, codigo.tamano, C_TEXT_PRIMARY, codigo.texto);
    texto(col2, arriba, false, 6.5, C_TEXT_DARK, QStringLiteral("REFERENCIA DE ENSAMBLE:"));
    // The reference is cut to 40 code points before it is fitted. Its 60 mm cell leaves 56 mm for
    // text, after the 3 mm inset on the left and 1 mm on the right.
    const Ajustado ref =
        ajustar(p.etiq.isEmpty() ? QStringLiteral("N/A") : left_code_points(p.etiq, 40), col3 - col2 - 4 * mm);
    texto(col2, abajo, true, ref.tamano, C_TEXT_PRIMARY, ref.texto);
    texto(col3, arriba, false, 6.5, C_TEXT_DARK, QStringLiteral("ESCALA:"));
    texto(col4, arriba, false, 6.5, C_TEXT_DARK, QStringLiteral("UNIDADES:"));
    const Ajustado escala = ajustar(texto_escala(p.pg.escala), col4 - col3 - 4 * mm);
    texto(col3, abajo, true, escala.tamano, C_TEXT_PRIMARY, escala.texto);
    texto(col4, abajo, true, 8, C_TEXT_PRIMARY, QStringLiteral("mm"));
    // A negative number means no notice was recorded.
    if (p.aviso_no_leidos >= 0)
        p.pg.textos.draw_recorded(c, p.aviso_no_leidos);
    c.restore_state();
}

} // namespace drawing::detail
