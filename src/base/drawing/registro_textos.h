#pragma once
// The texts already placed on one drawing page, as page boxes, so that no
// placer puts a text over another one, outside the frame or over the title
// block. Every label placer of the page (point dimensions, bore, radius and
// depth labels, the other dimensions) asks it before it draws and notes
// what it drew. A label that stands for several equal marks keeps its count
// here ("Ø5 ×3"), and its box grows with the count. Page points, y up.
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace drawing {

class RegistroTextos
{
public:
    // What a label is, for the counting of equal ones.
    enum class Clase { Fija, Taladro, Radio, Profundidad };

    struct Texto
    {
        QPointF punto;    // left end (or middle, `centrado`) of the baseline
        QString texto;    // without the count
        int cuenta = 1;
        bool negrita = false;
        double tamano = 6;
        bool centrado = false;
        double angulo = 0;
        Clase clase = Clase::Fija;
        QRectF caja;
        QString texto_final() const;   // "Ø5", or "Ø5 ×3" for three
    };

    // Boxes closer than this count as touching.
    static constexpr double kHolgura = 0.5;   // points
    // Two texts side by side on one line read as one below this gap.
    static constexpr double kHueco = 1.2;     // points
    // The room a label may use: inside the 11 mm frame and above the title
    // block, with a little margin from both lines.
    static QRectF zona_util();

    // Inside the room and clear of every noted box (but `salvo`).
    bool libre(const QRectF &caja, int salvo = -1) const;
    bool dentro(const QRectF &caja) const { return zona_util().contains(caja); }
    // The noted texts that `caja` would touch.
    std::vector<int> tocados(const QRectF &caja, int salvo = -1) const;

    int anotar(const Texto &t);
    int anotar_caja(const QRectF &caja);   // a text placed by a rule of its own
    // Counts one more mark on label `i` when its longer text still finds
    // room; false (nothing changed) when it would not. With `contorno` the
    // longer text never lies on that outline: it may slide along its row.
    bool contar(int i, const QRectF *contorno = nullptr);

    // Places a label stacked as the side view's and the radius labels are:
    // at `t.punto`, else `filas` - 1 more rows `paso` apart, else shifted
    // along its row; one that meets an equal label of its class is left out
    // and counted on it. Never on the outline `contorno` (when given).
    // Returns the index of the label that tells it.
    int colocar_apilada(Texto t, QPointF paso, int filas, const QRectF *contorno = nullptr);

    const std::vector<Texto> &textos() const { return m_textos; }
    static QRectF caja_de(const Texto &t);

private:
    std::vector<Texto> m_textos;
};

// Whether a box lies across one of the sides of the panel outline `contorno` (its 1.5 pt line).
bool cruza_contorno(const QRectF &caja, const QRectF &contorno);

// A box moved the least so that it lies inside `zona` (when it fits).
QRectF dentro_de(const QRectF &caja, const QRectF &zona);

} // namespace drawing
