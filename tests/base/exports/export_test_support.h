#pragma once
// Reading written exports back: PDF through poppler's tools, xlsx through
// openpyxl (/usr/bin/python3), both run with QProcess.
#include "base/core/atomic_file.h"
#include "base/core/json.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <mutex>
#include <vector>

// Compares two JSON values by their text (QCOMPARE cannot take Json itself).
#define JCOMPARE(actual, expected)                                                                                     \
    QCOMPARE(QString::fromStdString(Json(actual).dump()), QString::fromStdString(Json(expected).dump()))

namespace exports_test {

// A list of UTF-8 literals as texts.
QStringList texts(std::initializer_list<const char *> items);

// Output of a program; fails the running test when it cannot run.
QString run_tool(const QString &program, const QStringList &args, int *exit_code = nullptr);

// pdftotext -layout of one page (1-based) or of all pages (0).
QString pdf_text(const QString &pdf, int page = 0);
// pdfinfo's "Pages:" and "Page size:" lines.
int pdf_pages(const QString &pdf);
QString pdf_page_size(const QString &pdf);
// Colour (#RRGGBB) of one pixel of a page rendered by pdftoppm at `dpi`,
// x and y in mm from the page's top-left corner.
QString pdf_pixel(const QString &pdf, int page, double x_mm, double y_mm, int dpi = 72);

// Colours (#RRGGBB) of the pixel column at x_mm, top to bottom, of one page.
QStringList pdf_pixel_column(const QString &pdf, int page, double x_mm, int dpi = 72);
// Words of one page with their boxes in points (pdftotext -bbox).
struct PdfWord
{
    QString text;
    double x_min, y_min, x_max, y_max;
};
std::vector<PdfWord> pdf_words(const QString &pdf, int page);

// The first sheet's XML, straight from the archive.
QString sheet_xml(const QString &path);

// The workbook as JSON (see dump_xlsx.py): sheets, cells with value and type,
// merges, column widths, formats of the cells.
Json read_xlsx(const QString &path);

// The descriptors this process holds open on files in `folder` (read from
// /proc/self/fd); -1 where the system does not list them.
int open_files_in(const QString &folder);

// Waits until open_files_in(folder) reaches `all` or stays the same for
// `still_ms`, and returns the most it saw: a writer that calls it holds its
// file while the export's other writers may run ahead.
int most_open_files_in(const QString &folder, int all, int still_ms = 500);

// Records the flushes and renames of the atomic writes while it lives.
class FileStepLog
{
public:
    FileStepLog();
    ~FileStepLog();
    FileStepLog(const FileStepLog &) = delete;
    FileStepLog &operator=(const FileStepLog &) = delete;

    // Empty when the steps were, for the files named `targets` in one folder
    // and nothing else: one flush that made all their temporary files durable
    // (no file flushed on its own), then the renames in this order, then one
    // flush of the folder after the last rename. Else what went otherwise.
    QString disk_paid_once(const QStringList &targets) const;
    QStringList steps() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<FileStep, QString>> m_steps;
};

} // namespace exports_test
