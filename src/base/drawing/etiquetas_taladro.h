#pragma once
// Places the diameter labels of a drawing's drills so that none covers
// another: a label that would overlap one already placed moves up by one
// label height, at most three times; past that it is left out and counted
// on the first label of the same diameter it met ("Ø5 ×6"). Page points.
#include <QRectF>
#include <QString>

#include <vector>

namespace drawing::detail {

class EtiquetasTaladro
{
public:
    struct Etiqueta
    {
        double x = 0, y = 0;   // left end of the baseline
        QString texto;         // "Ø" and the diameter
        int cuenta = 1;        // drills this label stands for
        QString texto_final() const;
    };

    // `x`, `y`: where the label would stand on its own.
    void colocar(double x, double y, const QString &texto);
    const std::vector<Etiqueta> &etiquetas() const { return m_etiquetas; }

    static constexpr double kFontSize = 6.5;   // Helvetica-Bold
    static constexpr int kMaxMoves = 3;

    // The box a label's glyphs stay inside: its advance width, from just
    // below the baseline to just under one font size above it.
    static QRectF caja(double x, double y, const QString &texto);

private:
    std::vector<int> solapadas(const QRectF &box) const;

    std::vector<Etiqueta> m_etiquetas;
};

} // namespace drawing::detail
