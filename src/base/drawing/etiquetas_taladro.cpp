#include "base/drawing/etiquetas_taladro.h"

#include "base/drawing/metricas_texto.h"
#include "base/drawing/page_canvas.h"

#include <algorithm>

namespace drawing::detail {

void EtiquetasTaladro::colocar(double tx, double ty, double tr, const QString &texto)
{
    const MedidaTexto m = medir_texto(texto, true, kFontSize);
    QPointF base(tx + tr + 0.8 * mm, ty + 1 * mm);
    double paso = kFontSize;   // up
    const QRectF propia = caja_texto(base.x(), base.y(), texto, true, kFontSize);
    if (cruza_contorno(propia, m_contorno)) {
        if (propia.bottom() + 1.25 > m_contorno.bottom()) {   // near the top edge: under the centre
            base.setY(ty - 1 * mm - m.arriba);
            paso = -kFontSize;
        }
        if (propia.right() + 1.25 > m_contorno.right())       // near the right edge: left of the circle
            base.setX(tx - tr - 0.8 * mm - m.der);
    }
    const QRectF zona = RegistroTextos::zona_util();
    int destino = -1;   // the label of the same diameter this one would be counted on
    // Up to 40 moves one way, then the other way: the page always has room somewhere.
    for (int intento = 0; intento <= 80; ++intento) {
        const int moves = intento <= 40 ? intento : 40 - intento;
        QPointF at(base.x(), base.y() + moves * paso);
        QRectF caja = caja_texto(at.x(), at.y(), texto, true, kFontSize);
        const QRectF dentro = dentro_de(caja, zona);
        at += dentro.topLeft() - caja.topLeft();
        caja = dentro;
        if (m_textos.libre(caja) && !cruza_contorno(caja, m_contorno)) {
            m_etiquetas.push_back(m_textos.anotar({at, texto, 1, true, kFontSize, false, 0,
                                                   RegistroTextos::Clase::Taladro, {}}));
            return;
        }
        if (destino < 0) {
            for (int i : m_textos.tocados(caja)) {
                const RegistroTextos::Texto &t = m_textos.textos()[size_t(i)];
                if (t.clase == RegistroTextos::Clase::Taladro && t.texto == texto) {
                    destino = i;
                    break;
                }
            }
        }
        if (moves >= kMaxMoves && destino >= 0 && m_textos.contar(destino))
            return;
    }
    // Nowhere free on the page: it still stands, beside its drill.
    m_etiquetas.push_back(
        m_textos.anotar({base, texto, 1, true, kFontSize, false, 0, RegistroTextos::Clase::Taladro, {}}));
}

} // namespace drawing::detail
