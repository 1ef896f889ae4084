#include "base/exports/output_file.h"

#include "base/paths/paths.h"

#include <QFile>

#ifdef _WIN32
#include "base/core/posix_file_win.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace exports {
namespace {

std::mutex g_fault_mutex;
WriteFaultInjector g_fault;

int injected_fault(const QString &target)
{
    std::lock_guard lock(g_fault_mutex);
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
    m_synced = false;
    errno = 0;
    std::FILE *f = std::fopen(QFile::encodeName(temp_path()).constData(), "wb");
    if (!f)
        return WriteOutcome::from_errno(target(), errno ? errno : EIO);
    std::fclose(f);
    return WriteOutcome::written();
}

WriteOutcome OutputFile::flushed_outcome()
{
    if (m_synced)
        return WriteOutcome::written();
    return sync();
}

WriteOutcome OutputFile::rename_into_place()
{
    if (const int err = injected_fault(target()))
        return WriteOutcome::from_errno(target(), err);
    if (const WriteOutcome flushed = flushed_outcome(); !flushed.ok())
        return flushed;
    errno = 0;
    const VoidResult done = m_commit.rename_into_place();
    const int err = errno;
    if (!done)
        return WriteOutcome::from_errno(target(), err ? err : EIO);
    return WriteOutcome::written();
}

WriteOutcome OutputFile::commit()
{
    const WriteOutcome renamed = rename_into_place();
    if (renamed.ok())
        sync_folder_of(target());
    return renamed;
}

WriteOutcome OutputFile::write_all(const QByteArray &data)
{
    m_synced = false;
    errno = 0;
    std::FILE *f = std::fopen(QFile::encodeName(temp_path()).constData(), "wb");
    if (!f)
        return WriteOutcome::from_errno(target(), errno ? errno : EIO);
    const size_t n = std::fwrite(data.constData(), 1, size_t(data.size()), f);
    bool flushed = n == size_t(data.size()) && std::fflush(f) == 0;
    if (flushed) {
        report_file_step(FileStep::SyncFile, temp_path());
        flushed = ::fsync(fileno(f)) == 0;
    }
    const int write_err = errno;
    const bool closed = std::fclose(f) == 0;
    if (!flushed || !closed)
        return WriteOutcome::from_errno(target(), write_err ? write_err : (errno ? errno : EIO));
    m_synced = true;
    return WriteOutcome::written();
}

WriteOutcome OutputFile::sync()
{
    errno = 0;
    if (!sync_file_at(temp_path()))
        return WriteOutcome::from_errno(target(), errno ? errno : EIO);
    m_synced = true;
    return WriteOutcome::written();
}

WriteOutcome write_output_bytes(const QString &target, const QByteArray &data)
{
    OutputFile out(target);
    const WriteOutcome written = out.write_all(data);
    return written.ok() ? out.commit() : written;
}

} // namespace exports
