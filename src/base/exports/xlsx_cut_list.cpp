#include "base/exports/xlsx_cut_list.h"

#include "base/exports/ordered_files.h"
#include "base/exports/xlsx_book.h"
#include "base/settings/logger.h"

#include <algorithm>
#include <array>
#include <exception>

namespace exports {
namespace {

const QString kErrorPrefix = QStringLiteral("Error exportando a Excel múltiple: ");
constexpr int kColumns = 17;
constexpr int kLegendFirstRow = 8; // row 9
constexpr int kLegendRows = 4; // rows 9 to 12 stand free above the header
constexpr int kHeaderRow = 12; // row 13 when the legend fits

const std::array<QString, 15> kLabels = {QStringLiteral("Material y Espesor"),
                                         QStringLiteral("Cant"),
                                         QStringLiteral("Largo"),
                                         QStringLiteral("Ancho"),
                                         QStringLiteral("Veta"),
                                         QStringLiteral("L1"),
                                         QStringLiteral("L2"),
                                         QStringLiteral("A1"),
                                         QStringLiteral("A2"),
                                         QStringLiteral("Lado"),
                                         QStringLiteral("Cant"),
                                         QStringLiteral("LADO"),
                                         QStringLiteral("DIST"),
                                         QStringLiteral("PROF"),
                                         QStringLiteral("ES")};

struct Formats
{
    lxw_format *header1, *header2, *bold, *title, *centre, *left;
};

Formats make_formats(XlsxBook &book)
{
    const TableFormatSpecs table = table_format_specs();
    FormatSpec bold;
    bold.bold = true;
    FormatSpec title;
    title.bold = true;
    title.size = 14;
    title.font_color = 0x515150;
    title.has_font_color = true;
    // Made in this order: the workbook numbers its formats as they are made.
    return {make_format(book, table.header), make_format(book, table.sub_header), make_format(book, bold),
            make_format(book, title),        make_format(book, table.cell),       make_format(book, table.cell_left)};
}

// Edge bands of one material in order of first appearance, each with the
// thickness of its last appearance.
std::vector<std::pair<QString, Json>> legend_of(const PieceGroup &group)
{
    static const char *const sides[4][2] = {{"l1", "l1_esp"}, {"l2", "l2_esp"}, {"a1", "a1_esp"}, {"a2", "a2_esp"}};
    std::vector<std::pair<QString, Json>> bands;
    for (const Json *piece : group.pieces) {
        for (const auto &side : sides) {
            const QString name = field_text(*piece, side[0]);
            if (name.isEmpty() || name == QStringLiteral("-") || name == QStringLiteral("0")
                || name == QStringLiteral("None"))
                continue;
            const Json thickness = piece->value(side[1], Json(0.0));
            auto it = std::find_if(bands.begin(), bands.end(), [&](const auto &b) { return b.first == name; });
            if (it == bands.end())
                bands.emplace_back(name, thickness);
            else
                it->second = thickness;
        }
    }
    return bands;
}

std::array<Json, kColumns> row_values(const Json &piece, bool netas)
{
    auto get = [&](const char *key) { return piece.value(key, Json("")); };
    return {get("mat"),
            get("cant"),
            get(netas ? "l_corte" : "l"),
            get(netas ? "a_corte" : "a"),
            get("v"),
            get("l1"),
            get("l2"),
            get("a1"),
            get("a2"),
            get("bl"),
            get("bc"),
            get("rl"),
            get("rd"),
            get("rp"),
            get("re"),
            Json(special_cut_text(piece).toStdString()),
            get("etiq")};
}

void write_client_block(lxw_worksheet *ws, const Formats &f, const Json &client)
{
    XlsxBook::text(ws, 0, 2, QStringLiteral("REPORTE DE CORTE - VA DOVADA"), f.title);
    const struct
    {
        int row, label_col, value_col;
        const char *label, *key;
    } fields[] = {
        {7, 0, 1, "Nombre del Cliente:", "cliente"},  {7, 9, 11, "Fecha:", "fecha"},
        {7, 15, 16, "Celular:", "celular"},           {10, 0, 1, "Direccion:", "direccion"},
        {10, 9, 11, "Correo Electronico:", "correo"},
    };
    for (const auto &field : fields) {
        XlsxBook::text(ws, field.row, field.label_col, QString::fromUtf8(field.label), f.bold);
        XlsxBook::text(ws, field.row, field.value_col, field_text(client, field.key));
    }
    XlsxBook::text(ws, 7, 5, QStringLiteral("LEYENDA DE ENCHAPES:"), f.bold);
}

void write_header(lxw_worksheet *ws, const Formats &f, int row)
{
    XlsxBook::merge(ws, row, 0, row, 4, QStringLiteral("DIMENSIONES"), f.header1);
    XlsxBook::merge(ws, row, 5, row, 8, QStringLiteral("ENCHAPE"), f.header1);
    XlsxBook::merge(ws, row, 9, row, 10, QStringLiteral("BISAGRADO"), f.header1);
    XlsxBook::merge(ws, row, 11, row, 14, QStringLiteral("RANURAS"), f.header1);
    XlsxBook::merge(ws, row, 15, row + 1, 15, QStringLiteral("CORTE ESPECIAL"), f.header1);
    XlsxBook::merge(ws, row, 16, row + 1, 16, QStringLiteral("ETIQUETA"), f.header1);
    for (int c = 0; c < int(kLabels.size()); ++c)
        XlsxBook::text(ws, row + 1, c, kLabels[size_t(c)], f.header2);
}

// Builds one workbook into its temporary file; throws XlsxFailure when the
// writer refuses a value.
BuiltFile build_workbook(const QString &path, const PieceGroup &group, const Json &client, bool netas)
{
    BuiltFile built;
    XlsxBook book(path, OutputFile::StaleFiles::AlreadyRemoved); // by write_group_files
    if (!book.opened().ok()) {
        built.outcome = book.opened();
        return built;
    }
    lxw_worksheet *ws = book.add_sheet("LISTA FINAL");
    const Formats f = make_formats(book);
    write_client_block(ws, f, client);

    const auto bands = legend_of(group);
    for (size_t i = 0; i < bands.size(); ++i) {
        const int row = kLegendFirstRow + int(i);
        XlsxBook::text(ws, row, 5, QStringLiteral("• ") + bands[i].first + QStringLiteral(":"));
        XlsxBook::text(ws, row, 6, value_text(bands[i].second) + QStringLiteral(" mm"));
    }
    // More than four bands push the header and the rows down below the legend.
    const int header_row = kHeaderRow + std::max(0, int(bands.size()) - kLegendRows);
    write_header(ws, f, header_row);

    std::array<int, kColumns> widths{};
    for (int c = 0; c < kColumns; ++c)
        widths[size_t(c)] = (c < int(kLabels.size()) ? char_count(kLabels[size_t(c)]) : 0) + 4;
    int row = header_row + 2;
    for (const Json *piece : group.pieces) {
        const auto values = row_values(*piece, netas);
        for (int c = 0; c < kColumns; ++c) {
            const bool left = c == 0 || c == 15 || c == 16;
            XlsxBook::value(ws, row, c, values[size_t(c)], left ? f.left : f.centre);
            widths[size_t(c)] = std::max(widths[size_t(c)], char_count(value_text(values[size_t(c)])) + 4);
        }
        ++row;
    }
    for (int c = 0; c < kColumns; ++c)
        XlsxBook::width(ws, c, std::clamp(widths[size_t(c)], 6, 60));
    built.outcome = book.close();
    built.file = book.release_file();
    return built;
}

int uses_cnc(const PieceDicts &pieces)
{
    return std::any_of(pieces.begin(), pieces.end(),
                       [](const Json &p) {
                           const auto it = p.find("enriquecida_con_cix");
                           return it != p.end() && it->is_boolean() && it->get<bool>();
                       })
        ? 1
        : 0;
}

void report_usage(const ExcelUsageHook &usage, int piezas, int uso_cnc)
{
    if (!usage)
        return;
    QString error;
    try {
        const VoidResult queued = usage(piezas, uso_cnc);
        if (!queued)
            error = queued.error();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("error desconocido");
    }
    if (!error.isEmpty())
        vdlog::warning(QStringLiteral("No se pudo registrar el uso de la exportación a Excel: ") + error);
}

} // namespace

ExportResult export_cut_list_xlsx(const PieceDicts &pieces, const QString &output_path, const Json &client_data,
                                  const QString &export_mode, const ExcelUsageHook &usage)
{
    const int piezas = int(pieces.size());
    const bool netas = export_mode == QStringLiteral("netas");
    ExportResult result;
    try {
        const auto groups = group_by_material(pieces);
        const PathParts parts = split_output_path(output_path);
        UniqueFileNames names;
        QStringList paths;
        for (const PieceGroup &group : groups) {
            const QString file =
                names.claim(parts.base_name + QStringLiteral(" - ") + safe_file_name_part(group.name), parts.ext);
            paths << join_path(parts.folder, file);
        }
        result = write_group_files(groups, paths, kErrorPrefix, [&](const PieceGroup &group, const QString &path) {
            return build_workbook(path, group, client_data, netas);
        });
    } catch (const std::exception &e) {
        vdlog::error(kErrorPrefix + QString::fromUtf8(e.what()));
        return ExportResult::failed();
    }
    // Only after every workbook is in place, once, on the calling thread.
    if (result.success)
        report_usage(usage, piezas, uses_cnc(pieces));
    return result;
}

} // namespace exports
