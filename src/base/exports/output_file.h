#pragma once
// One output file of an export: written to a temporary path beside the
// target and renamed over it only when complete and on disk, so a failure
// leaves no truncated file and keeps an older file of that name intact.
// Failures are told apart by errno: EACCES/EPERM mean the write was denied.
#include "base/core/atomic_file.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace exports {

struct WriteOutcome
{
    enum class Kind { Written, Denied, Failed };
    Kind kind = Kind::Written;
    QString error; // the target (account name hidden) and the system's reason

    bool ok() const { return kind == Kind::Written; }
    bool denied() const { return kind == Kind::Denied; }
    static WriteOutcome written() { return {}; }
    static WriteOutcome from_errno(const QString &target, int err);
};

bool is_permission_errno(int err);

// A failure text for the log: the target with the account name hidden
// (sanitize_path_log), ": " and the reason.
QString failure_text(const QString &target, const QString &reason);

// Test seam (CI runs as root, where file modes deny nothing): called with the
// target path just before an output file is put in place; a nonzero errno
// makes that step fail as if the system had returned it. Empty: no fault.
using WriteFaultInjector = std::function<int(const QString &target)>;
void set_write_fault_injector(WriteFaultInjector injector);

class OutputFile
{
public:
    using StaleFiles = TempPathCommit::StaleFiles;

    // StaleFiles::AlreadyRemoved marks a file of a run of many: it also holds
    // the file it replaces once finished (TempPathCommit::hold_target), and
    // the run calls close_replaced_files() at its end.
    explicit OutputFile(QString target, StaleFiles stale = StaleFiles::RemoveNow)
        : m_commit(std::move(target), stale), m_of_many(stale == StaleFiles::AlreadyRemoved)
    {
    }

    const QString &target() const { return m_commit.target(); }
    const QString &temp_path() const { return m_commit.temp_path(); }

    // Whether the temporary file could be made (it is made empty at once), so
    // that a denied folder shows up with its errno before a library writes there.
    WriteOutcome prepare();
    // Writes `data` as the whole temporary file and finishes it.
    WriteOutcome write_all(const QByteArray &data);
    // The temporary file, written by a library, is complete: its way to disk
    // starts (TempPathCommit::finish).
    WriteOutcome finish();
    // Flushes the temporary file (unless flush_together did), renames it over
    // the target and flushes the folder.
    WriteOutcome commit();
    // The rename alone, for an export of many files: after flush_together
    // (or the file is flushed first); the caller flushes the folder once
    // after its last rename (sync_folder_of).
    WriteOutcome rename_into_place();

    TempPathCommit &temp() { return m_commit; }

private:
    TempPathCommit m_commit; // removes the temporary file unless committed
    bool m_of_many = false;
};

// How many finished files an export keeps waiting (each holds its temporary
// file open) before it flushes and renames them: a quarter of the files this
// process may hold open, from 32 to 2048. An export of more files pays the
// disk once per this many.
size_t max_waiting_files();

// Makes finished output files durable together (flush_together); one outcome
// per file, in order.
std::vector<WriteOutcome> flush_together(const std::vector<OutputFile *> &files);

// Writes `data` as the whole content of `target`, through a temporary file.
WriteOutcome write_output_bytes(const QString &target, const QByteArray &data);

} // namespace exports
