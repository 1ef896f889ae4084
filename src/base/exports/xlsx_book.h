#pragma once
// A thin owner of one libxlsxwriter workbook, written to a temporary path
// beside the target (OutputFile) that the caller puts in place once the book
// is closed. Cell writes throw XlsxFailure with the writer's error text; the
// export that uses a book catches it at its edge. Books on different threads
// share nothing.
#include "base/core/json.h"
#include "base/exports/output_file.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

#include <xlsxwriter.h>

namespace exports {

struct XlsxFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class XlsxBook
{
public:
    // Prepares the temporary file; `opened()` tells how that went.
    explicit XlsxBook(const QString &target, OutputFile::StaleFiles stale = OutputFile::StaleFiles::RemoveNow);
    ~XlsxBook();
    XlsxBook(const XlsxBook &) = delete;
    XlsxBook &operator=(const XlsxBook &) = delete;

    const WriteOutcome &opened() const { return m_opened; }

    lxw_worksheet *add_sheet(const char *name);
    lxw_format *add_format();

    // Closes the workbook, which writes the temporary file, and finishes it.
    // A denied write comes back as Kind::Denied.
    WriteOutcome close();
    // The temporary file, to be committed over the target after close().
    std::unique_ptr<OutputFile> release_file() { return std::move(m_file); }

    // Cells: a text is always a string cell (never a formula or a link), an
    // empty text a formatted cell without a value, a number a number cell.
    static void text(lxw_worksheet *ws, int row, int col, const QString &value, lxw_format *format = nullptr);
    // A text held as UTF-8 bytes: written as they are when well-formed, else
    // each malformed byte becomes U+FFFD.
    static void utf8_text(lxw_worksheet *ws, int row, int col, const std::string &value, lxw_format *format);
    static void value(lxw_worksheet *ws, int row, int col, const Json &value, lxw_format *format);
    static void merge(lxw_worksheet *ws, int first_row, int first_col, int last_row, int last_col, const QString &value,
                      lxw_format *format);
    static void width(lxw_worksheet *ws, int col, double width);
    static void check(lxw_error err);

private:
    std::unique_ptr<OutputFile> m_file;
    WriteOutcome m_opened;
    lxw_workbook *m_book = nullptr;
};

// A solid-fill, thin-bordered format, as the cut-list headers and cells use.
struct FormatSpec
{
    bool bold = false;
    double size = 0; // 0: the writer's default
    lxw_color_t font_color = LXW_COLOR_BLACK;
    bool has_font_color = false;
    lxw_color_t fill = 0;
    bool has_fill = false;
    uint8_t align = LXW_ALIGN_NONE;
    uint8_t valign = LXW_ALIGN_NONE;
    bool border = false;
};
lxw_format *make_format(XlsxBook &book, const FormatSpec &spec);

// The formats of the cut lists' tables: the header row (bold white on dark
// green), the row below it (on light green), and the centred and the
// left-aligned cells; all bordered and centred vertically.
struct TableFormatSpecs
{
    FormatSpec header, sub_header, cell, cell_left;
};
TableFormatSpecs table_format_specs();

} // namespace exports
