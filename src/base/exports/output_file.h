#pragma once
// One output file of an export: written to a temporary path beside the
// target and renamed over it only when complete, so a failure leaves no
// truncated file and keeps an older file of that name intact. Failures are
// told apart by errno: EACCES/EPERM mean the write was denied.
#include "base/core/atomic_file.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace exports {

struct WriteOutcome
{
    enum class Kind { Written, Denied, Failed };
    Kind kind = Kind::Written;
    QString error;   // the target (account name hidden) and the system's reason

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
    explicit OutputFile(QString target) : m_commit(std::move(target)) {}

    const QString &target() const { return m_commit.target(); }
    const QString &temp_path() const { return m_commit.temp_path(); }

    // Creates the temporary file empty, so that a denied folder shows up
    // with its errno before a library writes there.
    WriteOutcome prepare();
    // Writes `data` as the whole temporary file and flushes it to disk.
    WriteOutcome write_all(const QByteArray &data);
    // Flushes the finished temporary file to disk, so that putting it in
    // place is only a rename (and a power cut after it loses nothing).
    WriteOutcome sync();
    // Renames the finished temporary file over the target and flushes the
    // folder (and first the file, unless write_all or sync did).
    WriteOutcome commit();
    // The rename alone, for an export of many files: the file is flushed
    // first unless write_all or sync did; the caller flushes the folder once
    // after its last rename (sync_folder_of).
    WriteOutcome rename_into_place();

private:
    WriteOutcome flushed_outcome();
    TempPathCommit m_commit;   // removes the temporary file unless committed
    bool m_synced = false;     // the temporary file's content is on disk
};

// Writes `data` as the whole content of `target`, through a temporary file.
WriteOutcome write_output_bytes(const QString &target, const QByteArray &data);

} // namespace exports
