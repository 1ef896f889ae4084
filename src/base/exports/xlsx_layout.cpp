/*
 * Writes one workbook per group that group_by_module() returns, each with a single "LISTA_LAYOUT"
 * sheet. For each group, measure() first scans the pieces to settle column widths and which
 * optional column groups appear. SheetHeader then draws the two header rows and records a Column
 * for each one drawn, and the row loop reads that list back to place the values. The header must
 * therefore be complete before the first piece is written.
 */
#include "base/exports/xlsx_layout.h"

#include "base/exports/ordered_files.h"
#include "base/exports/xlsx_book.h"
#include "base/settings/logger.h"

#include <algorithm>
#include <exception>

namespace exports {
namespace {

const QString kErrorPrefix = QStringLiteral("Error exportando a SketchUp Layout: ");
constexpr int kMaxWidth = 255; // Excel refuses wider columns

// An empty text, a numeric 0 or a missing value.
bool is_empty(const Json &v)
{
    if (v.is_null())
        return true;
    // Only a numeric 0 counts as empty; the text "0" does not.
    if (v.is_string())
        return v.get_ref<const std::string &>().empty();
    if (v.is_number())
        return v.get<double>() == 0.0;
    if (v.is_boolean())
        return !v.get<bool>();
    return v.empty();
}

// These live as long as the program, so get() and the row loop can hand out references to them
// without copying.
const Json kEmptyText = "";
const Json kDash = "-";

// The piece's own value, read in place; a missing key reads as an empty text.
const Json &get(const Json &piece, const char *key)
{
    const auto it = piece.find(key);
    return it == piece.end() ? kEmptyText : *it;
}

bool is_band(const Json &v)
{
    return !is_empty(v) && !(v.is_string() && v.get_ref<const std::string &>() == "-");
}

// Widths in characters, starting at the least each column gets; the flags tell whether any piece
// of the group needs an optional column group.
struct Measure
{
    int mat = 18, cant = 5, dim = 5, ref = 10, ench = 2, ran_lado = 4, ran_num = 4, bis = 4, mec = 13;
    bool has_enchapes = false, has_ranuras = false, has_bisagras = false, has_mecanizados = false;
};

void grow(int &entry, const Json &v)
{
    entry = std::max(entry, char_count(value_text(v)));
}

// One piece with a value is enough to bring an optional group into the sheet; the other pieces
// then show dashes there.
Measure measure(const PieceGroup &group)
{
    Measure m;
    for (const Json *p : group.pieces) {
        grow(m.mat, get(*p, "mat"));
        grow(m.cant, get(*p, "cant"));
        // All four sizes count whatever the export mode, and Largo and Ancho share the result.
        for (const char *key : {"l_corte", "l", "a_corte", "a"})
            grow(m.dim, get(*p, key));
        grow(m.ref, get(*p, "etiq"));
        for (const char *key : {"l1", "l2", "a1", "a2"}) {
            if (is_band(get(*p, key))) {
                m.has_enchapes = true;
                grow(m.ench, get(*p, key));
            }
        }
        // "rl" alone decides: without it, a piece's "rd", "rp" and "re" neither bring the group in
        // nor widen it. "bl" does the same for "bc" below.
        if (!is_empty(get(*p, "rl"))) {
            m.has_ranuras = true;
            grow(m.ran_lado, get(*p, "rl"));
            for (const char *key : {"rd", "rp", "re"})
                grow(m.ran_num, get(*p, key));
        }
        if (!is_empty(get(*p, "bl"))) {
            m.has_bisagras = true;
            grow(m.bis, get(*p, "bl"));
            grow(m.bis, get(*p, "bc"));
        }
        if (!is_empty(get(*p, "id_mecanizado"))) {
            m.has_mecanizados = true;
            grow(m.mec, get(*p, "id_mecanizado"));
        }
    }
    return m;
}

// One column of the sheet: where a piece's value comes from and how it shows.
struct Column
{
    const char *key; // nullptr: the length/width chosen by the mode
    bool dash_when_empty; // the optional groups show "-" for an empty value
    bool left;
    int width;
};

// The workbook owns these formats and frees them when it closes, so they must not be used after
// book.close().
struct Formats
{
    lxw_format *header, *sub_header, *cell, *cell_left;
};

Formats make_formats(XlsxBook &book)
{
    const TableFormatSpecs table = table_format_specs();
    return {make_format(book, table.header), make_format(book, table.sub_header), make_format(book, table.cell),
            make_format(book, table.cell_left)};
}

// Lays the header out from left to right. The next free column is the number of columns recorded
// so far, so the order of the calls is the order on the sheet.
class SheetHeader
{
public:
    SheetHeader(lxw_worksheet *ws, const Formats &f) : m_ws(ws), m_f(f) {}

    // A title merged over rows 1-2.
    void single(const QString &title, Column column)
    {
        XlsxBook::merge(m_ws, 0, col(), 1, col(), title, m_f.header);
        add(column);
    }
    // A group title over its columns, sub-titles below.
    void group(const QString &title, const std::vector<std::pair<QString, Column>> &columns)
    {
        const int first = col();
        // With two columns already recorded, DIMENSIONES merges columns 2 to 3. A group needs at
        // least two columns, since a single cell cannot be merged.
        XlsxBook::merge(m_ws, 0, first, 0, first + int(columns.size()) - 1, title, m_f.header);
        for (const auto &[sub, column] : columns) {
            XlsxBook::text(m_ws, 1, col(), sub, m_f.sub_header);
            add(column);
        }
    }
    const std::vector<Column> &columns() const { return m_columns; }

private:
    int col() const { return int(m_columns.size()); }
    void add(Column column)
    {
        // The width is set before the column is recorded, because recording it moves col() on. A
        // measured 5 gives 7, and 300 is cut to 255.
        XlsxBook::width(m_ws, col(), std::min(column.width + 2, kMaxWidth));
        m_columns.push_back(column);
    }

    lxw_worksheet *m_ws;
    const Formats &m_f;
    std::vector<Column> m_columns;
};

// Builds one workbook into its temporary file; throws XlsxFailure when the
// writer refuses a value.
BuiltFile build_workbook(const QString &path, const PieceGroup &group, SizeKeys sizes)
{
    BuiltFile built;
    const Measure m = measure(group);
    XlsxBook book(path, OutputFile::StaleFiles::AlreadyRemoved); // by write_group_files
    if (!book.opened().ok()) {
        built.outcome = book.opened();
        return built;
    }
    lxw_worksheet *ws = book.add_sheet("LISTA_LAYOUT");
    const Formats f = make_formats(book);

    SheetHeader header(ws, f);
    header.single(QStringLiteral("Material y Espesor"), {"mat", false, true, m.mat});
    header.single(QStringLiteral("Cant."), {"cant", false, false, m.cant});
    header.group(QStringLiteral("DIMENSIONES"),
                 {{QStringLiteral("Largo"), {sizes.length, false, false, m.dim}},
                  {QStringLiteral("Ancho"), {sizes.width, false, false, m.dim}}});
    if (m.has_enchapes)
        header.group(QStringLiteral("ENCHAPES"),
                     {{QStringLiteral("L1"), {"l1", true, false, m.ench}},
                      {QStringLiteral("L2"), {"l2", true, false, m.ench}},
                      {QStringLiteral("A1"), {"a1", true, false, m.ench}},
                      {QStringLiteral("A2"), {"a2", true, false, m.ench}}});
    if (m.has_ranuras)
        header.group(QStringLiteral("RANURAS"),
                     {{QStringLiteral("Lado"), {"rl", true, false, m.ran_lado}},
                      {QStringLiteral("Dist"), {"rd", true, false, m.ran_num}},
                      {QStringLiteral("Prof"), {"rp", true, false, m.ran_num}},
                      {QStringLiteral("Esp"), {"re", true, false, m.ran_num}}});
    if (m.has_bisagras)
        header.group(QStringLiteral("BISAGRADOS"),
                     {{QStringLiteral("Lado"), {"bl", true, false, m.bis}},
                      {QStringLiteral("Cant"), {"bc", true, false, m.bis}}});
    // Its position depends on the groups above: column 4 with none of them, 14 with all three.
    header.single(QStringLiteral("Referencia"), {"etiq", false, true, m.ref});
    if (m.has_mecanizados)
        header.single(QStringLiteral("Mecanizado ID"), {"id_mecanizado", true, false, m.mec});

    // Rows 0 and 1 hold the header.
    int row = 2;
    for (const Json *piece : group.pieces) {
        const auto &columns = header.columns();
        for (size_t c = 0; c < columns.size(); ++c) {
            const Column &column = columns[c];
            const Json &v = get(*piece, column.key);
            // A 0 in "rd" shows as "-", while a 0 in "cant" stays 0, because only the optional
            // columns replace empty values.
            XlsxBook::value(ws, row, int(c), column.dash_when_empty && is_empty(v) ? kDash : v,
                            column.left ? f.cell_left : f.cell);
        }
        ++row;
    }
    // close() still works on the file that release_file() moves out, so it has to come first.
    built.outcome = book.close();
    built.file = book.release_file();
    return built;
}

} // namespace

ExportResult export_layout_xlsx(const PieceDicts &pieces, const QString &output_folder, const QString &export_mode)
{
    const SizeKeys sizes = size_keys(export_mode);
    try {
        const auto groups = group_by_module(pieces);
        UniqueFileNames names;
        QStringList paths;
        // Adds one path per group in the same order, so both lists match by index when
        // write_group_files() takes them.
        for (const PieceGroup &group : groups)
            paths << join_path(output_folder, names.claim(safe_file_name_part(group.name), QStringLiteral(".xlsx")));
        return write_group_files(
            ExportKind::Xlsx, groups, paths, kErrorPrefix,
            [&](const PieceGroup &group, const QString &path) { return build_workbook(path, group, sizes); });
    } catch (const std::exception &e) {
        vdlog::error(kErrorPrefix + QString::fromUtf8(e.what()));
        return ExportResult::failed();
    }
}

} // namespace exports
