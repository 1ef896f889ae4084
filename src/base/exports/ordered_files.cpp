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
// ends: the files themselves were flushed by their builders, side by side, so
// a crash leaves every target either as it was or complete.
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
    }

private:
    std::vector<QString> m_folders;
    std::vector<QString> m_files;
};

// Writes the file's log lines, then renames it into place.
WriteOutcome put_in_place(BuiltFile &built, RenamedFolders &renamed)
{
    for (const LogLine &line : built.log)
        vdlog::write(line.level, line.text);
    WriteOutcome out = built.outcome;
    if (out.ok())
        out = built.file ? built.file->rename_into_place()
                         : WriteOutcome{WriteOutcome::Kind::Failed, QStringLiteral("archivo no construido")};
    if (out.ok())
        renamed.add(built.file->target());
    if (out.denied() && !built.denied_text.isEmpty())
        out.error = built.denied_text;
    else if (!out.ok() && !out.denied() && !built.failure_log_prefix.isEmpty())
        vdlog::error(built.failure_log_prefix + out.error);
    return out;
}

OrderedResult write_one_by_one(size_t count, const std::function<BuiltFile(size_t)> &build)
{
    RenamedFolders renamed;
    for (size_t i = 0; i < count; ++i) {
        BuiltFile built = build_guarded(build, i);
        const WriteOutcome out = put_in_place(built, renamed);
        if (!out.ok())
            return {i, out};
    }
    return {count, WriteOutcome::written()};
}

// Files built on the pool, handed to the calling thread as they are done.
class BuiltQueue
{
public:
    explicit BuiltQueue(size_t count) : m_files(count) {}

    void put(size_t index, BuiltFile file)
    {
        std::lock_guard lock(m_mutex);
        m_files[index] = std::move(file);
        m_ready.notify_all();
    }
    BuiltFile &wait_for(size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_files[index].has_value(); });
        return *m_files[index];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<std::optional<BuiltFile>> m_files;   // destroyed last: removes unused temporary files
};

} // namespace

void set_export_threads(int threads)
{
    g_threads = std::max(0, threads);
}

int export_threads()
{
    const int set = g_threads;
    return set > 0 ? set : std::max(1, QThread::idealThreadCount());
}

OrderedResult write_files_in_order(size_t count, const std::function<BuiltFile(size_t)> &build)
{
    const size_t threads = std::min(count, size_t(export_threads()));
    if (threads <= 1)
        return write_one_by_one(count, build);

    BuiltQueue queue(count);
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    OrderedResult result{count, WriteOutcome::written()};
    RenamedFolders renamed;
    {
        QThreadPool pool;
        pool.setMaxThreadCount(int(threads));
        for (size_t t = 0; t < threads; ++t) {
            pool.start([&] {
                for (size_t i = next++; i < count; i = next++) {
                    // After a failure nothing later is put in place: skip the work.
                    queue.put(i, stop ? BuiltFile{} : build_guarded(build, i));
                }
            });
        }
        for (size_t i = 0; i < count; ++i) {
            const WriteOutcome out = put_in_place(queue.wait_for(i), renamed);
            if (!out.ok()) {
                result = {i, out};
                stop = true;
                break;
            }
        }
        pool.waitForDone();
    }
    return result;
}

ExportResult write_group_files(const std::vector<PieceGroup> &groups, const QStringList &paths,
                               const QString &error_prefix,
                               const std::function<BuiltFile(const PieceGroup &, const QString &)> &build)
{
    const OrderedResult written = write_files_in_order(groups.size(), [&](size_t i) {
        return build(groups[i], paths[qsizetype(i)]);
    });
    if (!written.all_written(groups.size())) {
        if (written.outcome.denied())
            return ExportResult::denied_by(PermissionError{written.outcome.error, paths[qsizetype(written.stopped_at)]});
        vdlog::error(error_prefix + written.outcome.error);
        return ExportResult::failed();
    }
    QStringList names;
    for (const PieceGroup &group : groups)
        names << group.name;
    return ExportResult::ok(names);
}

} // namespace exports
