/*
 * Keeps the list of text boxes on a page and finds free places for new labels. A placer either
 * tests a box with libre() and notes it with anotar(), or hands the whole search to
 * colocar_apilada(), which tries rows and shifts and may raise the count of an equal label through
 * contar(). All of them work on m_textos, where entries are added or replaced in place but not
 * removed, so an index stays valid as the label's handle. Boxes are compared upright, in page
 * points.
 */
#include "base/drawing/registro_textos.h"

#include "base/drawing/metricas_texto.h"
#include "base/drawing/page_canvas.h"

#include <algorithm>

namespace drawing {

QString RegistroTextos::Texto::texto_final() const
{
    return cuenta > 1 ? texto + QStringLiteral(" ×") + QString::number(cuenta) : texto;
}

// With y up, QRectF's top() is the lower edge on the page, so the rectangle starts at the title
// block and ends under the upper frame line.
QRectF RegistroTextos::zona_util()
{
    // The frame's 1.2 pt line at 11 mm, the title block's top at 29 mm.
    const double m = 0.5 * mm;
    return QRectF(QPointF(11 * mm + m, 29 * mm + m), QPointF(kPageWidth - 11 * mm - m, kPageHeight - 11 * mm - m));
}

QRectF RegistroTextos::caja_de(const Texto &t)
{
    return caja_texto(t.punto.x(), t.punto.y(), t.texto_final(), t.negrita, t.tamano, t.centrado, t.angulo);
}

// Only the tested box is grown, so the gap between two texts is kHueco across and kHolgura up and
// down, not twice that.
std::vector<int> RegistroTextos::tocados(const QRectF &caja, int salvo) const
{
    std::vector<int> found;
    const QRectF grown = caja.adjusted(-kHueco, -kHolgura, kHueco, kHolgura);
    for (size_t i = 0; i < m_textos.size(); ++i)
        if (int(i) != salvo && m_textos[i].caja.intersects(grown))
            found.push_back(int(i));
    return found;
}

bool RegistroTextos::libre(const QRectF &caja, int salvo) const
{
    if (!dentro(caja))
        return false;
    const QRectF grown = caja.adjusted(-kHueco, -kHolgura, kHueco, kHolgura);
    for (size_t i = 0; i < m_textos.size(); ++i)
        if (int(i) != salvo && m_textos[i].caja.intersects(grown))
            return false;
    return true;
}

// The box is computed here from the text, its count and its place; whatever `t.caja` held is
// overwritten.
int RegistroTextos::anotar(const Texto &t)
{
    m_textos.push_back(t);
    m_textos.back().caja = caja_de(t);
    return int(m_textos.size()) - 1;
}

// The text stays empty, so a label with text is never counted on this entry.
int RegistroTextos::anotar_caja(const QRectF &caja)
{
    Texto t;
    t.caja = caja;
    m_textos.push_back(t);
    return int(m_textos.size()) - 1;
}

// Works on a copy that is stored only once a place is found, which keeps a refusal free of side
// effects. `i` must be a valid index.
bool RegistroTextos::contar(int i, const QRectF *contorno)
{
    Texto grown = m_textos[size_t(i)];
    ++grown.cuenta;
    const QPointF at = grown.punto;
    // Where the longer text no longer fits (it would run onto the outline or
    // another text), it slides along its row by 0.5 mm steps, left first.
    const int pasos = contorno ? 40 : 0;
    for (int k = 0; k <= pasos; ++k) {
        // k = 0, 1, 2, 3 gives 0, -0.5, +0.5, -1 mm, up to 10 mm each way at k = 40.
        const double dx = (k % 2 ? -1 : 1) * ((k + 1) / 2) * 0.5 * mm;
        grown.punto = at + QPointF(dx, 0);
        const QRectF caja = caja_de(grown);
        // Label `i` is left out of the test, or its own old box would block it.
        if (!libre(caja, i) || (contorno && cruza_contorno(caja, *contorno)))
            continue;
        grown.caja = caja;
        m_textos[size_t(i)] = grown;
        return true;
    }
    return false;
}

bool cruza_contorno(const QRectF &caja, const QRectF &contorno)
{
    // A box 1 pt inside a side grows past it by 0.25 pt and counts as crossing; one 2 pt inside
    // does not.
    const double d = 0.75 + 0.5;   // half the outline's width and a little air
    const QRectF c = caja.adjusted(-d, -d, d, d);
    return c.intersects(contorno) && !contorno.contains(c);
}

int RegistroTextos::colocar_apilada(Texto t, QPointF paso, int filas, const QRectF *contorno)
{
    const QPointF base = t.punto;
    const QRectF zona = zona_util();
    // Row by row at its own place, then shifted along its rows by 1.5 mm steps, right and left.
    for (int shift = 0; shift <= 120; ++shift) {
        // Shifts run 0, +1.5, -1.5, +3 mm, up to 90 mm each way.
        const double dx = (shift % 2 ? 1 : -1) * ((shift + 1) / 2) * 1.5 * mm;
        for (int fila = 0; fila < filas; ++fila) {
            t.punto = base + fila * paso + QPointF(dx, 0);
            QRectF caja = caja_de(t);
            const QRectF dentro = dentro_de(caja, zona);
            // The anchor moves with the box, so the text is drawn where its box was tested.
            t.punto += dentro.topLeft() - caja.topLeft();
            caja = dentro;
            if (libre(caja) && !(contorno && cruza_contorno(caja, *contorno)))
                return anotar(t);
            // If the equal label cannot take the longer text, the search goes on to the next
            // place.
            for (int i : tocados(caja)) {
                const Texto &o = m_textos[size_t(i)];
                if (o.clase == t.clase && o.texto == t.texto && contar(i, contorno))
                    return i;
            }
        }
    }
    t.punto = base;   // no room anywhere: it still stands at its own place
    return anotar(t);
}

// The axes are handled apart: a box too wide for the zone keeps its x but can still be moved in y.
QRectF dentro_de(const QRectF &caja, const QRectF &zona)
{
    QRectF r = caja;
    if (r.width() <= zona.width()) {
        if (r.left() < zona.left())
            r.moveLeft(zona.left());
        else if (r.right() > zona.right())
            r.moveRight(zona.right());
    }
    if (r.height() <= zona.height()) {
        if (r.top() < zona.top())
            r.moveTop(zona.top());
        else if (r.bottom() > zona.bottom())
            r.moveBottom(zona.bottom());
    }
    return r;
}

} // namespace drawing
