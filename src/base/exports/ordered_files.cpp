#include "base/exports/ordered_files.h"

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

namespace exports {
namespace {

std::atomic<int> g_threads{0};

BuiltFile build_guarded(const std::function<BuiltFile(size_t)> &build, size_t index)
{
    try {
        return build(index);
    } catch (const std::exception &e) {
        BuiltFile failed;
        failed.outcome = WriteOutcome{WriteOutcome::Kind::Failed, QString::fromUtf8(e.what())};
        return failed;
    } catch (...) {
        BuiltFile failed;
        failed.outcome = WriteOutcome{WriteOutcome::Kind::Failed, QStringLiteral("error desconocido")};
        return failed;
    }
}

// The folders that received renamed files, each flushed once when the export
// ends, after its last rename.
class RenamedFolders
{
public:
    void add(const QString &target)
    {
        const QString folder = QFileInfo(target).absolutePath();
        if (std::find(m_folders.begin(), m_folders.end(), folder) == m_folders.end()) {
            m_folders.push_back(folder);
            m_files.push_back(target);
        }
    }
    ~RenamedFolders()
    {
        for (const QString &file : m_files)
            sync_folder_of(file);
        close_replaced_files();
    }

private:
    std::vector<QString> m_folders;
    std::vector<QString> m_files;
};

// Writes the file's log lines, then renames it into place, unless its build
// or its flush (`flushed`) failed.
WriteOutcome put_in_place(BuiltFile &built, const WriteOutcome &flushed, RenamedFolders &renamed)
{
    for (const LogLine &line : built.log)
        vdlog::write(line.level, line.text);
    WriteOutcome out = built.outcome;
    if (out.ok() && !built.file)
        out = WriteOutcome{WriteOutcome::Kind::Failed, QStringLiteral("archivo no construido")};
    if (out.ok())
        out = flushed;
    if (out.ok())
        out = built.file->rename_into_place();
    if (out.ok())
        renamed.add(built.file->target());
    if (out.denied() && !built.denied_text.isEmpty())
        out.error = built.denied_text;
    else if (!out.ok() && !out.denied() && !built.failure_log_prefix.isEmpty())
        vdlog::error(built.failure_log_prefix + out.error);
    return out;
}

// Built files waiting, in export order, to be put in place: flushed to disk
// together, then each one's log lines written and the file renamed.
class WaitingFiles
{
public:
    explicit WaitingFiles(RenamedFolders &renamed) : m_renamed(renamed) {}

    bool full() const { return m_files.size() >= max_waiting_files(); }
    void add(size_t index, BuiltFile built) { m_files.push_back({index, std::move(built)}); }

    // Puts every waiting file in place in order; the first that does not make
    // it stops, and the later ones are dropped with their temporary files.
    OrderedResult place_all(size_t count)
    {
        std::vector<OutputFile *> outputs;
        outputs.reserve(m_files.size());
        for (Waiting &waiting : m_files)
            outputs.push_back(waiting.built.file.get());
        const std::vector<WriteOutcome> flushed = flush_together(outputs);
        OrderedResult result{count, WriteOutcome::written()};
        for (size_t k = 0; k < m_files.size(); ++k) {
            const WriteOutcome out = put_in_place(m_files[k].built, flushed[k], m_renamed);
            if (!out.ok()) {
                result = {m_files[k].index, out};
                break;
            }
        }
        m_files.clear();
        return result;
    }

private:
    struct Waiting
    {
        size_t index;
        BuiltFile built;
    };
    RenamedFolders &m_renamed;
    std::vector<Waiting> m_files;
};

// Takes files 0..count-1 from `take` (each built whole, or its build's
// failure) and puts them in place in order, the disk paid once per batch of
// waiting files. The first file that does not make it stops the run.
OrderedResult place_in_order(size_t count, const std::function<BuiltFile(size_t)> &take)
{
    RenamedFolders renamed; // flushes the folders after the last rename
    WaitingFiles waiting(renamed);
    for (size_t i = 0; i < count; ++i) {
        BuiltFile built = take(i);
        if (!built.outcome.ok() || !built.file) {
            // The files before it go in place; this one reports its failure.
            if (OrderedResult before = waiting.place_all(count); !before.all_written(count))
                return before;
            return {i, put_in_place(built, WriteOutcome::written(), renamed)};
        }
        waiting.add(i, std::move(built));
        if (waiting.full()) {
            if (OrderedResult placed = waiting.place_all(count); !placed.all_written(count))
                return placed;
        }
    }
    return waiting.place_all(count);
}

// Files built on the pool, handed to the calling thread as they are done.
class BuiltQueue
{
public:
    explicit BuiltQueue(size_t count) : m_files(count) {}

    // Waits until the file at `index` is fewer than max_waiting_files() ahead
    // of the first file not yet taken: each file built ahead holds its
    // temporary file open until it is taken. The file taken next never waits.
    // False once stopped: nothing later is put in place.
    bool wait_for_room(size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_stopped || index < m_taken + max_waiting_files(); });
        return !m_stopped;
    }
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_room.notify_all();
    }

    void put(size_t index, BuiltFile file)
    {
        std::lock_guard lock(m_mutex);
        m_files[index] = std::move(file);
        m_ready.notify_all();
    }
    BuiltFile take(size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_files[index].has_value(); });
        BuiltFile file = std::move(*m_files[index]);
        m_files[index].reset();
        m_taken = index + 1;
        m_room.notify_all();
        return file;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room; // a file was taken, or the run stopped
    size_t m_taken = 0; // the first file not yet taken
    bool m_stopped = false;
    std::vector<std::optional<BuiltFile>> m_files; // destroyed last: removes unused temporary files
};

} // namespace

void set_export_threads(int threads)
{
    g_threads = std::max(0, threads);
}

// The one rule for an export's threads. The xlsx books share nothing and
// keep gaining up to the machine's cores. Qt's PDF writer does not: every
// text it measures or draws takes Qt's one font-database lock (a bare
// QPdfWriter slows the same way), so past a few threads a PDF export gets
// slower, not faster. bench_exports on 15 cores, PDF tables of 20
// materials, median wall ms of 7 interleaved runs at 1 / 2 / 3 / 4 / 6 / 8 /
// 15 threads (load 30 from other work on the machine):
// 500 pieces 232 / 135 / 133 / 139 / 126 / 152 / 185,
// 5,000 pieces 738 / 498 / 379 / 329 / 412 / 386 / 412;
// 9 runs at load 20, 3 / 4 / 6 / 8 / 10 threads:
// 500 pieces 122 / 122 / 132 / 138 / 147,
// 5,000 pieces 410 / 366 / 359 / 362 / 370.
int export_threads(ExportKind kind)
{
    const int set = g_threads;
    if (set > 0)
        return set;
    const int cores = std::max(1, QThread::idealThreadCount());
    return kind == ExportKind::Pdf ? std::min(cores, kPdfExportThreads) : cores;
}

OrderedResult write_files_in_order(size_t count, const std::function<BuiltFile(size_t)> &build, ExportKind kind)
{
    const size_t threads = std::min(count, size_t(export_threads(kind)));
    if (threads <= 1)
        return place_in_order(count, [&](size_t i) { return build_guarded(build, i); });

    OrderedResult result;
    {
        BuiltQueue queue(count);
        std::atomic<size_t> next{0};
        QThreadPool pool;
        pool.setMaxThreadCount(int(threads));
        for (size_t t = 0; t < threads; ++t) {
            pool.start([&] {
                for (size_t i = next++; i < count; i = next++) {
                    // After a failure nothing later is put in place: skip the work.
                    queue.put(i, queue.wait_for_room(i) ? build_guarded(build, i) : BuiltFile{});
                }
            });
        }
        result = place_in_order(count, [&](size_t i) { return queue.take(i); });
        queue.stop();
        pool.waitForDone();
    }
    close_replaced_files(); // those of files built after a failure, never put in place
    return result;
}

ExportResult write_group_files(ExportKind kind, const std::vector<PieceGroup> &groups, const QStringList &paths,
                               const QString &error_prefix,
                               const std::function<BuiltFile(const PieceGroup &, const QString &)> &build)
{
    remove_stale_temp_files_of(paths); // once for the folder, not once per file
    const OrderedResult written = write_files_in_order(
        groups.size(), [&](size_t i) { return build(groups[i], paths[qsizetype(i)]); }, kind);
    if (!written.all_written(groups.size())) {
        if (written.outcome.denied())
            return ExportResult::denied_by(
                PermissionError{written.outcome.error, paths[qsizetype(written.stopped_at)]});
        vdlog::error(error_prefix + written.outcome.error);
        return ExportResult::failed();
    }
    QStringList names;
    for (const PieceGroup &group : groups)
        names << group.name;
    return ExportResult::ok(names);
}

} // namespace exports
