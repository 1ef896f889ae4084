#pragma once
// Entry points of the three cut-list exports, named as the engine's
// operations. Each takes its own copy of the pieces (DespieceEngine::
// copy_pieces() on the GUI thread) so it can run on a worker while the
// user goes on editing; none touches the engine or a widget.
//
// Result: (success, group names), or `permission_error` set when an output
// file could not be written because access was denied (the controller shows
// its advice text); any other failure is logged with the export's prefix and
// gives (false, {}).
#include "base/cutlist/despiece_engine.h"
#include "base/exports/export_common.h"
#include "base/exports/xlsx_cut_list.h"

#include <memory>

namespace exports {

// The exports' snapshot: one PieceDict (without the geometry) per piece.
PieceDicts piece_dicts(const PiezaList &pieces);

// The usage event of the xlsx cut list through the engine's reporter
// ("Exportar_Excel", the role label of the settings store under "rol").
ExcelUsageHook excel_usage_hook(const std::shared_ptr<UsageReporter> &reporter);

} // namespace exports

// One xlsx cut list per material beside `output_path`; queues the usage event
// through `usage` after the last workbook.
exports::ExportResult export_to_excel(const PiezaList &pieces, const QString &output_path, const Json &client_data,
                                      const QString &export_mode, const exports::ExcelUsageHook &usage = {});
// One xlsx layout sheet per furniture module in `output_folder`.
exports::ExportResult export_layout_excel(const PiezaList &pieces, const QString &output_folder,
                                          const QString &export_mode = QStringLiteral("netas"));
// One PDF cut-list table per material in the folder `output_path`.
exports::ExportResult export_table_pdf(const PiezaList &pieces, const QString &output_path, const Json &client_data,
                                       const QString &export_mode);

// The same on the engine's current pieces, run on the calling thread (which
// must be the engine's: the GUI thread or a test). The xlsx cut list reports
// its usage through the engine's usage_reporter.
exports::ExportResult export_to_excel(const DespieceEngine &engine, const QString &output_path, const Json &client_data,
                                      const QString &export_mode);
exports::ExportResult export_layout_excel(const DespieceEngine &engine, const QString &output_folder,
                                          const QString &export_mode = QStringLiteral("netas"));
exports::ExportResult export_table_pdf(const DespieceEngine &engine, const QString &output_path,
                                       const Json &client_data, const QString &export_mode);
