#pragma once
// Places the diameter labels of a drawing's drills against every text
// already on the page. A label stands right of its circle, 1 mm above the
// centre; one that would cross the panel outline goes to the inner side
// (under the centre near the top edge, left of the circle near the right
// edge); one that would leave the frame is moved inside it beside its mark.
// A label that would touch another text moves on by one label height; after
// three moves one that meets a label of the same diameter is left out and
// counted on it ("Ø5 ×6"); a label of another diameter is never left out.
// Page points.
#include "base/drawing/registro_textos.h"

#include <QRectF>
#include <QString>

#include <vector>

namespace drawing::detail {

class EtiquetasTaladro
{
public:
    // `contorno`: the panel outline on the page.
    EtiquetasTaladro(RegistroTextos &textos, const QRectF &contorno) : m_textos(textos), m_contorno(contorno) {}

    // A drill at (tx, ty) with page radius tr; `texto` "Ø" and the diameter.
    void colocar(double tx, double ty, double tr, const QString &texto);
    // The labels placed, as indices into the page's texts (drawn with their counts).
    const std::vector<int> &etiquetas() const { return m_etiquetas; }

    static constexpr double kFontSize = 6.5;   // Helvetica-Bold
    static constexpr int kMaxMoves = 3;


private:
    RegistroTextos &m_textos;
    QRectF m_contorno;
    std::vector<int> m_etiquetas;
};

} // namespace drawing::detail
