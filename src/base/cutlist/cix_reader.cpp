#include "base/cutlist/cix_reader.h"

// Placeholder until the CIX reader lands: reads nothing, leaves the piece alone.
bool enrich_pieza_from_cix(Pieza &pieza, const QByteArray &content, const QString &file_name,
                           const Json &ranura_config)
{
    Q_UNUSED(pieza);
    Q_UNUSED(content);
    Q_UNUSED(file_name);
    Q_UNUSED(ranura_config);
    return false;
}
