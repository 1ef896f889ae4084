/*
 * Turns a list of pieces into dictionaries and hands them to the Excel, layout and PDF writers,
 * returning each writer's result unchanged. Each export has two overloads: the one taking an
 * engine passes its processed_data to the one taking a list. Only the cut list workbook carries a
 * usage hook, which the engine overload builds from the engine's reporter.
 */
#include "base/exports/cutlist_exports.h"

#include "base/exports/pdf_cut_list.h"
#include "base/exports/xlsx_layout.h"
#include "base/online/usage_reporter.h"
#include "base/settings/settings_store.h"

namespace exports {

// A null pointer gives the dictionary of a default Pieza instead of being dropped, so entry n
// still belongs to piece n.
PieceDicts piece_dicts(const PiezaList &pieces)
{
    PieceDicts dicts;
    dicts.reserve(pieces.size());
    for (const PiezaPtr &piece : pieces)
        dicts.push_back(piece ? piece->to_dict(false) : Pieza().to_dict(false));
    return dicts;
}

// Without a reporter the hook is empty. Otherwise the lambda holds its own shared_ptr, so the
// reporter lives as long as the hook does, even if the engine is gone.
ExcelUsageHook excel_usage_hook(const std::shared_ptr<UsageReporter> &reporter)
{
    if (!reporter)
        return {};
    return [reporter](int piezas, int uso_cnc) -> VoidResult {
        // The local data is read when the hook runs, not when it is made, so the role is the one
        // stored at that moment.
        const QString rol = UsageReporter::role_label(load_local_data());
        reporter->queue_telemetry(rol, QStringLiteral("Exportar_Excel"), piezas, uso_cnc);
        reporter->sync_telemetry_silently();
        // Success is returned whatever the queueing and the sync came to, so their outcome is not
        // passed on to the writer.
        return success();
    };
}

} // namespace exports

// The caller chooses the hook here; the engine overload below supplies one itself.
exports::ExportResult export_to_excel(const PiezaList &pieces, const QString &output_path, const Json &client_data,
                                      const QString &export_mode, const exports::ExcelUsageHook &usage)
{
    return exports::export_cut_list_xlsx(exports::piece_dicts(pieces), output_path, client_data, export_mode, usage);
}

// Takes a folder rather than a file path, and no client data.
exports::ExportResult export_layout_excel(const PiezaList &pieces, const QString &output_folder,
                                          const QString &export_mode)
{
    return exports::export_layout_xlsx(exports::piece_dicts(pieces), output_folder, export_mode);
}

exports::ExportResult export_table_pdf(const PiezaList &pieces, const QString &output_path, const Json &client_data,
                                       const QString &export_mode)
{
    return exports::export_table_pdf_files(exports::piece_dicts(pieces), output_path, client_data, export_mode);
}

exports::ExportResult export_to_excel(const DespieceEngine &engine, const QString &output_path, const Json &client_data,
                                      const QString &export_mode)
{
    return export_to_excel(engine.processed_data, output_path, client_data, export_mode,
                           exports::excel_usage_hook(engine.usage_reporter));
}

// The engine's reporter is not used here, nor in the PDF overload below.
exports::ExportResult export_layout_excel(const DespieceEngine &engine, const QString &output_folder,
                                          const QString &export_mode)
{
    return export_layout_excel(engine.processed_data, output_folder, export_mode);
}

exports::ExportResult export_table_pdf(const DespieceEngine &engine, const QString &output_path,
                                       const Json &client_data, const QString &export_mode)
{
    return export_table_pdf(engine.processed_data, output_path, client_data, export_mode);
}
