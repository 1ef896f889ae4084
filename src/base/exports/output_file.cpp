/*
 * Carries an output file from its temporary path to its target and turns each failing step into a
 * WriteOutcome. A single file goes through write_all() or finish() and then commit(); a file of a
 * larger run is flushed with the others by flush_together(), then renamed alone, and its folder is
 * synced by the caller. The fault injector is the one piece of shared state, guarded by its own
 * mutex.
 */
#include "base/exports/output_file.h"

#include "base/paths/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace exports {
namespace {

std::mutex g_fault_mutex;
WriteFaultInjector g_fault;

int injected_fault(const QString &target)
{
    std::lock_guard lock(g_fault_mutex);
    // The injector runs with the lock held, so it must not call set_write_fault_injector() itself.
    return g_fault ? g_fault(target) : 0;
}

} // namespace

WriteOutcome WriteOutcome::from_errno(const QString &target, int err)
{
    WriteOutcome out;
    out.kind = is_permission_errno(err) ? Kind::Denied : Kind::Failed;
    out.error = failure_text(target, QString::fromLocal8Bit(std::strerror(err)));
    return out;
}

QString failure_text(const QString &target, const QString &reason)
{
    return sanitize_path_log(target) + QStringLiteral(": ") + reason;
}

bool is_permission_errno(int err)
{
    return err == EACCES || err == EPERM;
}

void set_write_fault_injector(WriteFaultInjector injector)
{
    std::lock_guard lock(g_fault_mutex);
    g_fault = std::move(injector);
}

WriteOutcome OutputFile::prepare()
{
    if (!m_commit.held())
        return WriteOutcome::from_errno(target(), m_commit.creation_errno());
    return WriteOutcome::written();
}

WriteOutcome OutputFile::write_all(const QByteArray &data)
{
    // Cleared first so that a leftover value is not taken for this write's reason; a failure that
    // sets no errno is reported as EIO.
    errno = 0;
    if (!m_commit.write(data))
        return WriteOutcome::from_errno(target(), errno ? errno : EIO);
    if (m_of_many)
        m_commit.hold_target();
    return WriteOutcome::written();
}

WriteOutcome OutputFile::finish()
{
    errno = 0;
    if (!m_commit.finish())
        return WriteOutcome::from_errno(target(), errno ? errno : EIO);
    if (m_of_many)
        m_commit.hold_target();
    return WriteOutcome::written();
}

WriteOutcome OutputFile::rename_into_place()
{
    // Comes before the rename, so an injected fault leaves the target untouched.
    if (const int err = injected_fault(target()))
        return WriteOutcome::from_errno(target(), err);
    errno = 0;
    const VoidResult done = m_commit.rename_into_place();
    // Read at once, before another call can change errno.
    const int err = errno;
    if (!done)
        return WriteOutcome::from_errno(target(), err ? err : EIO);
    return WriteOutcome::written();
}

WriteOutcome OutputFile::commit()
{
    // The folder is synced after the rename because it is the new directory entry that must reach
    // the disk; a failed rename skips it.
    WriteOutcome renamed = rename_into_place();
    if (renamed.ok())
        sync_folder_of(target());
    return renamed;
}

size_t max_waiting_files()
{
    // Asked each time: the limit may change while the program runs.
    return std::clamp<size_t>(open_files_allowed() / 4, 32, 2048);
}

std::vector<WriteOutcome> flush_together(const std::vector<OutputFile *> &files)
{
    std::vector<TempPathCommit *> temps;
    temps.reserve(files.size());
    for (OutputFile *file : files)
        temps.push_back(&file->temp());
    // Picks the overload for TempPathCommit pointers; its errors match `files` by index, and 0
    // means flushed.
    const std::vector<int> errors = flush_together(temps);
    std::vector<WriteOutcome> outcomes;
    outcomes.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        outcomes.push_back(errors[i] ? WriteOutcome::from_errno(files[i]->target(), errors[i])
                                     : WriteOutcome::written());
    return outcomes;
}

WriteOutcome write_output_bytes(const QString &target, const QByteArray &data)
{
    OutputFile out(target);
    const WriteOutcome written = out.write_all(data);
    return written.ok() ? out.commit() : written;
}

} // namespace exports
