/*
 * Copies a file in pieces of up to 256 KiB into a temporary file in the target's folder, gives it
 * the source's times and mode, then renames it over the target. Once the temporary file exists, a
 * failure removes it again and errno_result() sorts the error into PermissionDenied or Failed.
 */
#include "platform/file_copy.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

bool is_permission_error(const std::error_code &code)
{
    return code == std::errc::permission_denied || code == std::errc::operation_not_permitted
        || code == std::errc::text_file_busy || code == std::errc::device_or_resource_busy
        || code == std::errc::read_only_file_system;
}

FileCopy errno_result(int code)
{
    const std::error_code error(code, std::generic_category());
    return {is_permission_error(error) ? FileCopy::Outcome::PermissionDenied : FileCopy::Outcome::Failed,
            QString::fromLocal8Bit(error.message().c_str())};
}

struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// System calls straight away: a merge of thousands of small files spends its
// time here.
FileCopy copy_file_over(const QString &source, const QString &target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    static std::atomic<quint64> counter{0};
    // The process id and the atomic counter keep names apart between processes and threads:
    // process 42 making its first copy to /a/b.so uses /a/.vd_merge_42_1. The target's own folder
    // is used because rename() cannot cross file systems.
    const QByteArray temp = QFile::encodeName(QFileInfo(target).absolutePath()) + "/.vd_merge_"
        + QByteArray::number(qint64(::getpid())) + '_' + QByteArray::number(++counter);
    Descriptor in{::open(from.constData(), O_RDONLY | O_CLOEXEC)};
    struct stat st
    {
    };
    // A source that cannot be opened is Failed even when permission is the reason:
    // PermissionDenied speaks of the target.
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0)
        return {FileCopy::Outcome::Failed, QString::fromLocal8Bit(std::strerror(errno))};
    const mode_t mode = st.st_mode & 07777;
    // The umask may take bits away and the owner's write bit is added, so fchmod() below sets the
    // exact mode: a 0444 source is created as 0644 and ends as 0444.
    Descriptor out{::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode | S_IWUSR)};
    if (out.fd < 0)
        return errno_result(errno);
    char buffer[256 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0) {
            // Saved first, because unlink() may change errno.
            const int code = errno;
            ::unlink(temp.constData());
            return errno_result(code);
        }
        if (n == 0)
            break;
        // write() may take fewer bytes than asked, so the rest is offered again from where it
        // stopped.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer + done, size_t(n - done));
            if (w < 0) {
                const int code = errno;
                ::unlink(temp.constData());
                return errno_result(code);
            }
            done += w;
        }
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    // The times are set after the last write, which would change them. close() comes before the
    // rename so that an error reported only then leaves the old target in place; the exchange
    // keeps the destructor from closing the descriptor twice.
    if (::futimens(out.fd, times) != 0 || ::fchmod(out.fd, mode) != 0 || ::close(std::exchange(out.fd, -1)) != 0
        || ::rename(temp.constData(), to.constData()) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        return errno_result(code);
    }
    return {};
}

} // namespace platform
