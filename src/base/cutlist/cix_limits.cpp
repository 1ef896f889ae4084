#include "base/cutlist/cix_limits.h"

namespace cix {

QString limit_reason(Limit limit, const QString &shown)
{
    switch (limit) {
    case Limit::Coordinate: return QStringLiteral("la coordenada %1 pasa de 100 m").arg(shown);
    case Limit::PanelSize: return QStringLiteral("el tamaño del tablero %1 pasa de 100 m").arg(shown);
    case Limit::Diameter: return QStringLiteral("el diámetro %1 es mayor que el tablero").arg(shown);
    case Limit::Depth: return QStringLiteral("la profundidad %1 es mayor que el tablero").arg(shown);
    case Limit::Angle: return QStringLiteral("el ángulo %1 no es válido").arg(shown);
    }
    return shown;
}

} // namespace cix
