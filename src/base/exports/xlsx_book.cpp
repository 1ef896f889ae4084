#include "base/exports/xlsx_book.h"

#include "base/core/utf8.h"

#include <QFile>

#include <cerrno>
#include <ctime>
#include <string_view>

// libxlsxwriter stamps each workbook's properties through gmtime(), whose
// result lives in one buffer for the whole process, so workbooks closed on two
// threads at once would write and read that buffer together. This definition
// takes the place of the C library's for the program (the linker exports it to
// the shared libraries that call gmtime) and keeps one buffer per thread,
// which the standard allows. Windows' C library keeps that buffer per thread.
#ifndef _WIN32
extern "C" struct tm *gmtime(const time_t *timer) noexcept
{
    thread_local struct tm result;
    return gmtime_r(timer, &result);
}
#endif

namespace exports {

XlsxBook::XlsxBook(const QString &target, OutputFile::StaleFiles stale)
    : m_file(std::make_unique<OutputFile>(target, stale))
{
    m_opened = m_file->prepare();
    if (!m_opened.ok())
        return;
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    m_book = workbook_new_opt(QFile::encodeName(m_file->temp_path()).constData(), &options);
    if (!m_book)
        m_opened =
            WriteOutcome{WriteOutcome::Kind::Failed, failure_text(target, QStringLiteral("no se pudo crear el libro"))};
}

XlsxBook::~XlsxBook()
{
    // A book that failed half-way is dropped without writing anything; the
    // temporary file goes with m_file.
    if (m_book)
        lxw_workbook_free(m_book);
}

lxw_worksheet *XlsxBook::add_sheet(const char *name)
{
    lxw_worksheet *ws = workbook_add_worksheet(m_book, name);
    if (!ws)
        throw XlsxFailure("no se pudo crear la hoja");
    return ws;
}

lxw_format *XlsxBook::add_format()
{
    lxw_format *f = workbook_add_format(m_book);
    if (!f)
        throw XlsxFailure("no se pudo crear el formato");
    return f;
}

WriteOutcome XlsxBook::close()
{
    errno = 0;
    const lxw_error err = workbook_close(m_book);
    const int sys_err = errno;
    m_book = nullptr; // workbook_close frees it, whatever it returns
    if (err == LXW_ERROR_CREATING_XLSX_FILE)
        return WriteOutcome::from_errno(m_file->target(), sys_err ? sys_err : EIO);
    if (err != LXW_NO_ERROR)
        return WriteOutcome{WriteOutcome::Kind::Failed,
                            failure_text(m_file->target(), QString::fromUtf8(lxw_strerror(err)))};
    return m_file->finish();
}

void XlsxBook::check(lxw_error err)
{
    if (err != LXW_NO_ERROR)
        throw XlsxFailure(lxw_strerror(err));
}

void XlsxBook::text(lxw_worksheet *ws, int row, int col, const QString &value, lxw_format *format)
{
    if (value.isEmpty()) {
        if (format)
            check(worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(col), format));
        return;
    }
    check(worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), value.toUtf8().constData(), format));
}

void XlsxBook::utf8_text(lxw_worksheet *ws, int row, int col, const std::string &value, lxw_format *format)
{
    // The writer copies bytes as they are, and one stray byte makes the sheet
    // unreadable: those texts take the QString road, where it becomes U+FFFD.
    if (!core::is_valid_utf8(value)) {
        text(ws, row, col, QString::fromStdString(value), format);
        return;
    }
    // As on that road, a leading byte-order mark is dropped.
    const std::string_view bom = "\xEF\xBB\xBF";
    const size_t skip = std::string_view(value).starts_with(bom) ? bom.size() : 0;
    if (value.size() == skip) {
        if (format)
            check(worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(col), format));
        return;
    }
    check(worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), value.c_str() + skip, format));
}

void XlsxBook::value(lxw_worksheet *ws, int row, int col, const Json &value, lxw_format *format)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        check(worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), value.get<double>(), format));
        return;
    case Json::value_t::string: utf8_text(ws, row, col, value.get_ref<const std::string &>(), format); return;
    case Json::value_t::boolean:
        text(ws, row, col, value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False"), format);
        return;
    default: text(ws, row, col, QString(), format); return;
    }
}

void XlsxBook::merge(lxw_worksheet *ws, int first_row, int first_col, int last_row, int last_col, const QString &value,
                     lxw_format *format)
{
    check(worksheet_merge_range(ws, lxw_row_t(first_row), lxw_col_t(first_col), lxw_row_t(last_row),
                                lxw_col_t(last_col), value.toUtf8().constData(), format));
}

void XlsxBook::width(lxw_worksheet *ws, int col, double width)
{
    check(worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col), width, nullptr));
}

lxw_format *make_format(XlsxBook &book, const FormatSpec &spec)
{
    lxw_format *f = book.add_format();
    if (spec.bold)
        format_set_bold(f);
    if (spec.size > 0)
        format_set_font_size(f, spec.size);
    if (spec.has_font_color)
        format_set_font_color(f, spec.font_color);
    if (spec.has_fill) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, spec.fill);
    }
    if (spec.align != LXW_ALIGN_NONE)
        format_set_align(f, spec.align);
    if (spec.valign != LXW_ALIGN_NONE)
        format_set_align(f, spec.valign);
    if (spec.border)
        format_set_border(f, LXW_BORDER_THIN);
    return f;
}

TableFormatSpecs table_format_specs()
{
    TableFormatSpecs specs;
    specs.header.bold = true;
    specs.header.font_color = 0xFFFFFF;
    specs.header.has_font_color = true;
    specs.header.fill = 0x40684D;
    specs.header.has_fill = true;
    specs.header.align = LXW_ALIGN_CENTER;
    specs.header.valign = LXW_ALIGN_VERTICAL_CENTER;
    specs.header.border = true;
    specs.sub_header = specs.header;
    specs.sub_header.fill = 0x77A67E;
    specs.cell.align = LXW_ALIGN_CENTER;
    specs.cell.valign = LXW_ALIGN_VERTICAL_CENTER;
    specs.cell.border = true;
    specs.cell_left = specs.cell;
    specs.cell_left.align = LXW_ALIGN_LEFT;
    return specs;
}

} // namespace exports
