#pragma once
// Widths and ink extents of the drawing's two fonts, "Helvetica" and
// "Helvetica-Bold", as the PDF sets them (Liberation Sans, metric-compatible),
// without a font database: the label placers and the title block measure
// with these, on any thread and without a QGuiApplication.
#include <QRectF>
#include <QString>

namespace drawing {

// The extent of a text set from the left end of its baseline, in points,
// y up: the advance box joined with the ink of every glyph.
struct MedidaTexto
{
    double ancho = 0; // sum of the advances
    double izq = 0, der = 0; // from the anchor
    double abajo = 0, arriba = 0; // below (negative) and above the baseline
};

MedidaTexto medir_texto(const QString &texto, bool negrita, double tamano);
double ancho_texto(const QString &texto, bool negrita, double tamano);

// The page box of a text drawn at (x, y) (left end or middle of its
// baseline) in a user space turned by `angulo` degrees (0 or 90).
QRectF caja_texto(double x, double y, const QString &texto, bool negrita, double tamano, bool centrado = false,
                  double angulo = 0);
// The same for a text already measured.
QRectF caja_texto(double x, double y, const MedidaTexto &m, bool centrado = false, double angulo = 0);

} // namespace drawing
