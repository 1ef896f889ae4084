#include "platform/file_lock.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString system_text(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Whether `fd` is still the file named `name`: a holder removes the file before
// it lets the lock go, so a lock taken on a file already removed keeps no one out.
bool still_named(int fd, const QByteArray &name)
{
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

void write_holder(int fd, const QByteArray &holder)
{
    if (::ftruncate(fd, 0) != 0)
        return;
    qsizetype done = 0;
    while (done < holder.size()) {
        const ssize_t n = ::pwrite(fd, holder.constData() + done, size_t(holder.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // who holds it is for those who wait; the lock holds without it
        done += n;
    }
}

} // namespace

FileLock::FileLock(QString path) : m_path(std::move(path)) {}

FileLock::~FileLock()
{
    unlock();
}

FileLock::State FileLock::try_lock(const QByteArray &holder, QString *error)
{
    if (is_locked())
        return State::Taken;
    const QByteArray name = QFile::encodeName(m_path);
    // A few rounds at most: each lost one means a holder let it go just now.
    for (int round = 0; round < 16; ++round) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (error)
                *error = m_path + QStringLiteral(": ") + system_text(errno);
            return State::Unavailable;
        }
        int locked;
        do
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                return State::Busy;
            if (error)
                *error = m_path + QStringLiteral(": ") + system_text(err);
            return State::Unavailable;
        }
        if (still_named(fd, name)) {
            write_holder(fd, holder);
            m_handle = fd;
            return State::Taken;
        }
        ::close(fd);
    }
    return State::Busy;
}

void FileLock::unlock()
{
    if (!is_locked())
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(int(m_handle));
    m_handle = kNone;
}

} // namespace platform
