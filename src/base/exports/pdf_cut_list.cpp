#include "base/exports/pdf_cut_list.h"

#include "base/exports/table_pdf.h"
#include "base/settings/logger.h"

#include <exception>

namespace exports {

std::vector<Json> filas_pdf(const PieceGroup &group, const QString &export_mode)
{
    const bool netas = export_mode == QStringLiteral("netas");
    std::vector<Json> rows;
    rows.reserve(group.pieces.size());
    for (const Json *piece : group.pieces) {
        auto get = [&](const char *key) { return piece->value(key, Json("")); };
        Json row = Json::object();
        row["mat"] = get("mat");
        row["cant"] = get("cant");
        row["largo"] = get(netas ? "l_corte" : "l");
        row["ancho"] = get(netas ? "a_corte" : "a");
        row["veta"] = get("v");
        for (const char *key : {"l1", "l2", "a1", "a2", "bl", "bc", "rl", "rd", "rp", "re"})
            row[key] = get(key);
        row["corte"] = special_cut_text(*piece).toStdString();
        row["etiq"] = get("etiq");
        rows.push_back(std::move(row));
    }
    return rows;
}

ExportResult export_table_pdf_files(const PieceDicts &pieces, const QString &output_path, const Json &client_data,
                                    const QString &export_mode)
{
    const QString prefix = QStringLiteral("Error exportando a PDF: ");
    QStringList exported;
    try {
        UniqueFileNames names;
        for (const PieceGroup &group : group_by_material(pieces)) {
            const QString file = names.claim(QStringLiteral("Despiece - ") + safe_file_name_part(group.name),
                                             QStringLiteral(".pdf"));
            const QString path = join_path(output_path, file);
            const WriteOutcome out = generar_pdf_despiece(path, client_data, group.name,
                                                          filas_pdf(group, export_mode), export_mode);
            if (out.denied())
                return ExportResult::denied_by(PermissionError{out.error, path});
            if (!out.ok()) {
                vdlog::error(prefix + out.error);
                return ExportResult::failed();
            }
            exported << group.name;
        }
    } catch (const std::exception &e) {
        vdlog::error(prefix + QString::fromUtf8(e.what()));
        return ExportResult::failed();
    }
    return ExportResult::ok(exported);
}

} // namespace exports
