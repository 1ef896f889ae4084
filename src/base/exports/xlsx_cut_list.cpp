#include "base/exports/xlsx_cut_list.h"

#include "base/exports/ordered_files.h"
#include "base/exports/xlsx_book.h"
#include "base/settings/logger.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <iterator>

namespace exports {
namespace {

const QString kErrorPrefix = QStringLiteral("Error exportando a Excel múltiple: ");
constexpr int kLegendFirstRow = 8; // row 9
constexpr int kLegendRows = 4; // rows 9 to 12 stand free above the header
constexpr int kHeaderRow = 12; // row 13 when the legend fits

// Where a column's value comes from.
enum class From {
    Key, // the PieceDict key of the column
    Length, // the length the export mode shows
    Width, // the width the export mode shows
    SpecialCut, // special_cut_text()
};

enum class Align { Left, Centre };

// One column of the table, left to right. Neighbouring columns of one group
// stand under its title, merged over them in the header's first row; a
// column without a title of its own has its group's title over both header
// rows. Every column is as wide as its title or its widest value, plus 4,
// within 6 and 60.
struct Column
{
    const char *title; // second header row; nullptr: none
    const char *group; // first header row
    From from;
    const char *key; // with From::Key
    Align align;
};

// clang-format off
constexpr Column kColumns[] = {
    {"Material y Espesor", "DIMENSIONES",    From::Key,        "mat",   Align::Left},
    {"Cant",               "DIMENSIONES",    From::Key,        "cant",  Align::Centre},
    {"Largo",              "DIMENSIONES",    From::Length,     nullptr, Align::Centre},
    {"Ancho",              "DIMENSIONES",    From::Width,      nullptr, Align::Centre},
    {"Veta",               "DIMENSIONES",    From::Key,        "v",     Align::Centre},
    {"L1",                 "ENCHAPE",        From::Key,        "l1",    Align::Centre},
    {"L2",                 "ENCHAPE",        From::Key,        "l2",    Align::Centre},
    {"A1",                 "ENCHAPE",        From::Key,        "a1",    Align::Centre},
    {"A2",                 "ENCHAPE",        From::Key,        "a2",    Align::Centre},
    {"Lado",               "BISAGRADO",      From::Key,        "bl",    Align::Centre},
    {"Cant",               "BISAGRADO",      From::Key,        "bc",    Align::Centre},
    {"LADO",               "RANURAS",        From::Key,        "rl",    Align::Centre},
    {"DIST",               "RANURAS",        From::Key,        "rd",    Align::Centre},
    {"PROF",               "RANURAS",        From::Key,        "rp",    Align::Centre},
    {"ES",                 "RANURAS",        From::Key,        "re",    Align::Centre},
    {nullptr,              "CORTE ESPECIAL", From::SpecialCut, nullptr, Align::Left},
    {nullptr,              "ETIQUETA",       From::Key,        "etiq",  Align::Left},
};
// clang-format on
constexpr int kColumnCount = int(std::size(kColumns));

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

Json cell_value(const Column &column, const Json &piece, SizeKeys sizes)
{
    auto get = [&](const char *key) { return piece.value(key, Json("")); };
    switch (column.from) {
    case From::Key: return get(column.key);
    case From::Length: return get(sizes.length);
    case From::Width: return get(sizes.width);
    case From::SpecialCut: return Json(special_cut_text(piece).toStdString());
    }
    return Json("");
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

// The group titles first, left to right, then the columns' own titles.
void write_header(lxw_worksheet *ws, const Formats &f, int row)
{
    for (int first = 0, last = 0; first < kColumnCount; first = last + 1) {
        const Column &column = kColumns[first];
        last = first;
        if (column.title) {
            while (last + 1 < kColumnCount && kColumns[last + 1].title
                   && std::strcmp(kColumns[last + 1].group, column.group) == 0)
                ++last;
            XlsxBook::merge(ws, row, first, row, last, QString::fromUtf8(column.group), f.header1);
        } else {
            XlsxBook::merge(ws, row, first, row + 1, first, QString::fromUtf8(column.group), f.header1);
        }
    }
    for (int c = 0; c < kColumnCount; ++c) {
        if (kColumns[c].title)
            XlsxBook::text(ws, row + 1, c, QString::fromUtf8(kColumns[c].title), f.header2);
    }
}

// Builds one workbook into its temporary file; throws XlsxFailure when the
// writer refuses a value.
BuiltFile build_workbook(const QString &path, const PieceGroup &group, const Json &client, SizeKeys sizes)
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

    std::array<int, kColumnCount> widths{};
    for (int c = 0; c < kColumnCount; ++c)
        widths[size_t(c)] = (kColumns[c].title ? char_count(QString::fromUtf8(kColumns[c].title)) : 0) + 4;
    int row = header_row + 2;
    for (const Json *piece : group.pieces) {
        for (int c = 0; c < kColumnCount; ++c) {
            const Json value = cell_value(kColumns[c], *piece, sizes);
            XlsxBook::value(ws, row, c, value, kColumns[c].align == Align::Left ? f.left : f.centre);
            widths[size_t(c)] = std::max(widths[size_t(c)], char_count(value_text(value)) + 4);
        }
        ++row;
    }
    for (int c = 0; c < kColumnCount; ++c)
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
    const SizeKeys sizes = size_keys(export_mode);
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
        result = write_group_files(ExportKind::Xlsx, groups, paths, kErrorPrefix,
                                   [&](const PieceGroup &group, const QString &path) {
                                       return build_workbook(path, group, client_data, sizes);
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
