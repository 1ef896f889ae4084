/*
 * Writes a cut list as PDF tables, one document per material. export_table_pdf_files groups the
 * pieces, settles every output path, then passes write_group_files a callback that builds one
 * document. That callback calls filas_pdf, so a group's rows exist only while its document is
 * being built.
 */
#include "base/exports/pdf_cut_list.h"

#include "base/exports/pdf_fonts.h"
#include "base/exports/table_pdf.h"
#include "base/settings/logger.h"

#include <exception>

namespace exports {

// Gives one row per piece in group order; the piece pointers are dereferenced unchecked, so none
// may be null.
std::vector<Json> filas_pdf(const PieceGroup &group, const QString &export_mode)
{
    const SizeKeys sizes = size_keys(export_mode);
    std::vector<Json> rows;
    rows.reserve(group.pieces.size());
    for (const Json *piece : group.pieces) {
        // A key the piece lacks becomes an empty string, so each row has the same keys.
        auto get = [&](const char *key) { return piece->value(key, Json("")); };
        Json row = Json::object();
        row["mat"] = get("mat");
        row["cant"] = get("cant");
        // The mode changes which piece keys are read, while the row keys stay fixed.
        row["largo"] = get(sizes.length);
        row["ancho"] = get(sizes.width);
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
    try {
        const auto groups = group_by_material(pieces);
        UniqueFileNames names;
        // One path per group, in the same order as groups.
        QStringList paths;
        for (const PieceGroup &group : groups)
            paths << join_path(
                output_path,
                names.claim(QStringLiteral("Despiece - ") + safe_file_name_part(group.name), QStringLiteral(".pdf")));
        pdf_sans_family(); // registers the fonts once, before the pool's threads need them
        // The callback borrows locals and arguments by reference, so it must not outlive this
        // call.
        return write_group_files(
            ExportKind::Pdf, groups, paths, prefix, [&](const PieceGroup &group, const QString &path) {
                return build_pdf_despiece(path, client_data, group.name, filas_pdf(group, export_mode), export_mode,
                                          OutputFile::StaleFiles::AlreadyRemoved); // by write_group_files
            });
    } catch (const std::exception &e) {
        vdlog::error(prefix + QString::fromUtf8(e.what()));
        return ExportResult::failed();
    }
}

} // namespace exports
