#pragma once
// The xlsx layout sheet: one workbook per furniture module in a folder,
// sheet "LISTA_LAYOUT", with the edge-band, groove, hinge and machining-id
// columns only where the module's pieces use them. Runs on a worker thread
// over a snapshot of the pieces.
#include "base/exports/export_common.h"

namespace exports {

// Writes `<output_folder>/<safe module>.xlsx` per module ("Piezas Sueltas"
// for pieces without one); the folder is used as given and never created.
// (true, module groups) when every workbook was written; (false, {}) after a
// failure logged as "Error exportando a SketchUp Layout: ..."; a denied write
// stops at that module and comes back as the permission error.
ExportResult export_layout_xlsx(const PieceDicts &pieces, const QString &output_folder,
                                const QString &export_mode = QStringLiteral("netas"));

} // namespace exports
