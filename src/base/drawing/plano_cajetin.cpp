// The title block along the bottom of the frame.
#include "base/drawing/cotas.h"
#include "base/drawing/metricas_texto.h"
#include "base/drawing/plano_secciones.h"
#include "base/theme/theme.h"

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

Ajustado ajustar(const QString &texto, double ancho)
{
    const double w = ancho_texto(texto, true, 8);
    if (w <= ancho)
        return {texto, 8};
    const double tamano = std::floor(8 * ancho / w * 10) / 10;
    if (tamano >= 5)
        return {texto, tamano};
    const QString puntos = QStringLiteral("…");
    QString corto = texto;
    while (!corto.isEmpty() && ancho_texto(corto + puntos, true, 5) > ancho)
        corto.chop(corto.size() >= 2 && corto.at(corto.size() - 1).isLowSurrogate() ? 2 : 1);
    return {corto.trimmed() + puntos, 5};
}

} // namespace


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
    const double col1 = cx_m + 45 * mm, col2 = cx_m + 80 * mm, col3 = cx_m + 140 * mm, col4 = cx_m + 160 * mm;
    for (double col : {col1, col2, col3, col4})
        c.line(col, cy_m, col, cy_m + cajetin_h);

    const double arriba = cy_m + 11.5 * mm, abajo = cy_m + 3 * mm;
    const QString helv = QStringLiteral("Helvetica"), bold = QStringLiteral("Helvetica-Bold");
    const auto texto = [&](double x, double y, const QString &font, double size, QLatin1String color,
                           const QString &text) {
        c.set_font(font, size);
        c.set_fill_color(color);
        c.draw_string(x + 3 * mm, y, text);
    };
    texto(cx_m, arriba, bold, 11, C_TEXT_PRIMARY, QStringLiteral("VA DOVADA"));
    texto(cx_m, abajo, helv, 7.5, C_TEXT_DARK, QStringLiteral("PLANO DE TALLER"));
    texto(col1, arriba, helv, 6.5, C_TEXT_DARK, QStringLiteral("CÓDIGO DE PIEZA / ID:"));
    // Each value keeps 1 mm from its cell's right rule.
    const Ajustado codigo = ajustar(left_code_points(p.id_mecanizado, 25), col2 - col1 - 4 * mm);
    texto(col1, abajo, bold, codigo.tamano, C_TEXT_PRIMARY, codigo.texto);
    texto(col2, arriba, helv, 6.5, C_TEXT_DARK, QStringLiteral("REFERENCIA DE ENSAMBLE:"));
    const Ajustado ref =
        ajustar(p.etiq.isEmpty() ? QStringLiteral("N/A") : left_code_points(p.etiq, 40), col3 - col2 - 4 * mm);
    texto(col2, abajo, bold, ref.tamano, C_TEXT_PRIMARY, ref.texto);

    c.set_font(helv, 6.5);
    c.set_fill_color(C_TEXT_DARK);
    c.draw_string(col3 + 3 * mm, arriba, QStringLiteral("ESCALA:"));
    c.draw_string(col4 + 3 * mm, arriba, QStringLiteral("UNIDADES:"));
    const Ajustado escala = ajustar(texto_escala(p.pg.escala), col4 - col3 - 4 * mm);
    c.set_font(bold, escala.tamano);
    c.set_fill_color(C_TEXT_PRIMARY);
    c.draw_string(col3 + 3 * mm, abajo, escala.texto);
    if (escala.tamano != 8)
        c.set_font(bold, 8);
    c.draw_string(col4 + 3 * mm, abajo, QStringLiteral("mm"));
    c.restore_state();
}

} // namespace drawing::detail
