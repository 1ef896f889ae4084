#pragma once
// The xlsx cut list: one workbook per material, sheet "LISTA FINAL", with the
// title, client block, edge-band legend, two-row grouped header and one
// row per piece. Runs on a worker thread over a snapshot of the
// pieces; touches no widget and no engine.
#include "base/core/result.h"
#include "base/exports/export_common.h"

#include <functional>

namespace exports {

// Queues the export's usage event (`piezas` records, `uso_cnc` 1 or 0) and
// asks for the queue to be sent. A failure is logged by the export and never
// changes its result. Empty: no event.
using ExcelUsageHook = std::function<VoidResult(int piezas, int uso_cnc)>;

// Writes `<folder>/<base> - <safe material><ext>` per material of
// `output_path` (never `output_path` itself). "netas" takes the cut sizes,
// any other mode the nominal ones. (true, material groups) when every
// workbook was written; (false, {}) after a failure logged as
// "Error exportando a Excel múltiple: ..."; a denied write stops at that
// material and comes back as the permission error.
ExportResult export_cut_list_xlsx(const PieceDicts &pieces, const QString &output_path, const Json &client_data,
                                  const QString &export_mode, const ExcelUsageHook &usage = {});

} // namespace exports
