// The title block along the bottom of the frame.
#include "base/drawing/cotas.h"
#include "base/drawing/plano_secciones.h"
#include "base/theme/theme.h"

#include <cmath>

namespace drawing::detail {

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
    const double cajetin_w = PlanoPagina::width - 22 * mm, cajetin_h = 18 * mm;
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
    texto(col1, abajo, bold, 8, C_TEXT_PRIMARY, left_code_points(p.id_mecanizado, 25));
    texto(col2, arriba, helv, 6.5, C_TEXT_DARK, QStringLiteral("REFERENCIA DE ENSAMBLE:"));
    texto(col2, abajo, bold, 8, C_TEXT_PRIMARY,
          p.etiq.isEmpty() ? QStringLiteral("N/A") : left_code_points(p.etiq, 40));

    c.set_font(helv, 6.5);
    c.set_fill_color(C_TEXT_DARK);
    c.draw_string(col3 + 3 * mm, arriba, QStringLiteral("ESCALA:"));
    c.draw_string(col4 + 3 * mm, arriba, QStringLiteral("UNIDADES:"));
    c.set_font(bold, 8);
    c.set_fill_color(C_TEXT_PRIMARY);
    c.draw_string(col3 + 3 * mm, abajo, texto_escala(p.pg.escala));
    c.draw_string(col4 + 3 * mm, abajo, QStringLiteral("mm"));
    c.restore_state();
}

} // namespace drawing::detail
