#pragma once
// Writes the independent files of one export on a bounded pool of threads
// while everything the user sees stays as in a one-thread run. Each file is
// built whole into its temporary file on the pool; then, on the calling
// thread and in the export's order, the finished files are flushed to disk
// together (once per export, or per max_waiting_files() files), and only then
// are the log lines each build gathered written and each file renamed into
// place; the folder is flushed once, after the last rename. The first file
// that does not make it stops the export: the files after it are never put in
// place and their temporary files are removed, so the folder ends as a
// one-thread run leaves it and only that file's failure is reported.
#include "base/exports/export_common.h"
#include "base/exports/output_file.h"
#include "base/settings/logger.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace exports {

// A log line that building a file would write in a one-thread run.
struct LogLine
{
    vdlog::Level level;
    QString text;
};

// One built file waiting to be put in place.
struct BuiltFile
{
    WriteOutcome outcome; // not ok: the build failed; nothing to put in place
    std::unique_ptr<OutputFile> file; // the complete temporary file when ok
    std::vector<LogLine> log; // written, in order, before the file is put in place
    QString denied_text; // when set, a denied write reports this text
    QString failure_log_prefix; // when set, any other failure is logged with it
};

// What an export's files are: each kind runs on the count of threads that
// serves it.
enum class ExportKind { Xlsx, Pdf };

// Threads an export of `kind` may use, unless a count is set (tests and the
// bench compare counts): the machine's cores for the xlsx books, at most
// kPdfExportThreads of them for the PDF documents (ordered_files.cpp says
// why). With 1 the files are built one after another on the calling thread.
// 0 restores the default.
constexpr int kPdfExportThreads = 4;
void set_export_threads(int threads);
int export_threads(ExportKind kind = ExportKind::Xlsx);

struct OrderedResult
{
    size_t stopped_at = 0; // index of the first file that did not make it; count when all did
    WriteOutcome outcome; // its outcome (written when all did)
    bool all_written(size_t count) const { return stopped_at >= count; }
};

// Builds files 0..count-1 with `build` (called on pool threads, started in
// index order, none max_waiting_files() or more ahead of the first file not
// yet done with; it may read the export's own immutable data, never write
// anything shared) and puts them in place in index order. An exception from
// `build` is that file's failure, with the exception's text.
OrderedResult write_files_in_order(size_t count, const std::function<BuiltFile(size_t index)> &build,
                                   ExportKind kind = ExportKind::Xlsx);

// One file per group at `paths` (in group order): (true, the group names)
// when all were put in place; the permission error of the file that stopped
// the export; or (false, {}) after logging `error_prefix` + its failure.
// The stale temporary files of `paths` are removed first, once: `build`
// makes its output files with OutputFile::StaleFiles::AlreadyRemoved.
ExportResult write_group_files(ExportKind kind, const std::vector<PieceGroup> &groups, const QStringList &paths,
                               const QString &error_prefix,
                               const std::function<BuiltFile(const PieceGroup &group, const QString &path)> &build);

} // namespace exports
