#include "base/drawing/etiquetas_taladro.h"

#include <algorithm>

namespace drawing::detail {
namespace {

// Advance widths of Helvetica-Bold (and of Liberation Sans Bold, which shares
// its metrics) in thousandths of the font size, for the characters a label holds.
int ancho_caracter(QChar ch)
{
    switch (ch.unicode()) {
    case 0x00D8: return 778;   // Ø
    case 0x00D7: return 584;   // ×
    case ' ': return 278;
    case '.': return 278;
    case '-': return 333;
    case 'n': return 611;
    case 'a': return 556;
    default: return 556;       // digits, and a safe width for anything else
    }
}

constexpr double kGap = 0.01;   // boxes that only touch do not overlap

} // namespace

QString EtiquetasTaladro::Etiqueta::texto_final() const
{
    return cuenta > 1 ? texto + QStringLiteral(" ×") + QString::number(cuenta) : texto;
}

QRectF EtiquetasTaladro::caja(double x, double y, const QString &texto)
{
    double ancho = 0;
    for (QChar ch : texto)
        ancho += ancho_caracter(ch) * kFontSize / 1000.0;
    // Ø reaches 0.03 em below the baseline and 0.75 em above it.
    return QRectF(x, y - 0.1 * kFontSize, ancho, kFontSize);
}

std::vector<int> EtiquetasTaladro::solapadas(const QRectF &box) const
{
    std::vector<int> found;
    const QRectF inner = box.adjusted(kGap, kGap, -kGap, -kGap);
    for (size_t i = 0; i < m_etiquetas.size(); ++i) {
        const Etiqueta &e = m_etiquetas[i];
        if (caja(e.x, e.y, e.texto_final()).intersects(inner))
            found.push_back(int(i));
    }
    return found;
}

void EtiquetasTaladro::colocar(double x, double y, const QString &texto)
{
    int destino = -1;   // the label of the same diameter this one would be counted on
    for (int moves = 0;; ++moves) {
        const double ty = y + moves * kFontSize;
        const std::vector<int> met = solapadas(caja(x, ty, texto));
        if (met.empty()) {
            m_etiquetas.push_back({x, ty, texto, 1});
            return;
        }
        if (destino < 0) {
            const auto same = std::find_if(met.begin(), met.end(),
                                           [&](int i) { return m_etiquetas[size_t(i)].texto == texto; });
            if (same != met.end())
                destino = *same;
        }
        // A label of another diameter is never dropped: it climbs on until free.
        if (moves >= kMaxMoves && destino >= 0) {
            ++m_etiquetas[size_t(destino)].cuenta;
            return;
        }
    }
}

} // namespace drawing::detail
