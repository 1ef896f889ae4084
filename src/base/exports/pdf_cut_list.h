#pragma once
// The PDF cut-list tables: one landscape A4 document "Despiece - <material>.pdf"
// per material in a folder. Runs on a worker thread over a snapshot of the
// pieces (needs a QGuiApplication for the fonts).
#include "base/exports/export_common.h"

namespace exports {

// The row maps of one material's document, sizes chosen by `export_mode`.
std::vector<Json> filas_pdf(const PieceGroup &group, const QString &export_mode);

// (true, material groups written) on success; (false, {}) after a failure
// logged as "Error exportando a PDF: ..."; a denied write stops at that
// material and comes back as the permission error with the advice text.
ExportResult export_table_pdf_files(const PieceDicts &pieces, const QString &output_path, const Json &client_data,
                                    const QString &export_mode);

} // namespace exports
