#include "base/core/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#ifdef _WIN32
#include "base/core/posix_file_win.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
constexpr int kSyncOpenFlags = O_RDONLY;
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

std::mutex g_observer_mutex;
FileStepObserver g_observer;
std::atomic<bool> g_observed{false};

QByteArray native(const QString &path) { return QFile::encodeName(path); }

QString errno_text(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

VoidResult failure(const QString &path, int err)
{
    return VoidResult::failure(path + QStringLiteral(": ") + errno_text(err ? err : EIO));
}

QString new_temp_path(const QString &target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".")
           + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
}

// An empty temporary file this young may belong to a writer that has created
// it and not yet locked it.
constexpr time_t kFreshSeconds = 10;

// Creates the temporary file (never an existing one) and locks it before
// anything is written to it. -1 on failure, errno set.
int create_locked(const QString &temp)
{
#ifdef _WIN32
    const int fd = win_create_held(temp);
#else
    const int fd = ::open(native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd < 0)
        return -1;
    // Blocking: a cleaner of another save may be looking at the new file for a moment.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return fd;
}

// Whether a temporary file that nobody holds was left by a writer that died:
// a writer locks before it writes, so a file with content is; an empty one
// only when it is not brand new.
bool is_abandoned(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    if (st.st_size > 0)
        return true;
    const time_t now = ::time(nullptr);
    return st.st_mtime <= now && now - st.st_mtime >= kFreshSeconds;
}

bool write_all(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool sync_descriptor(int fd, const QString &path)
{
    report_file_step(FileStep::SyncFile, path);
    return ::fsync(fd) == 0;
}

bool rename_over(const QString &from, const QString &to)
{
    report_file_step(FileStep::Rename, to);
#ifdef _WIN32
    return win_rename_over(from, to);
#else
    return std::rename(native(from).constData(), native(to).constData()) == 0;
#endif
}

} // namespace

void set_file_step_observer(FileStepObserver observer)
{
    std::lock_guard lock(g_observer_mutex);
    g_observed = bool(observer);
    g_observer = std::move(observer);
}

void report_file_step(FileStep step, const QString &path)
{
    if (!g_observed)
        return;
    std::lock_guard lock(g_observer_mutex);
    if (g_observer)
        g_observer(step, path);
}

void sync_folder_of(const QString &file)
{
    const QString folder = QFileInfo(file).absolutePath();
    report_file_step(FileStep::SyncFolder, folder);
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Through a descriptor of its own: a library may have written the file through another one.
bool sync_file_at(const QString &path)
{
    const int fd = ::open(native(path).constData(), kSyncOpenFlags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = sync_descriptor(fd, path);
    const int err = errno;
    ::close(fd);
    errno = err;
    return synced;
}

bool is_temp_file_of(const QString &file_name, const QString &target_name)
{
    const QString head = QLatin1Char('.') + target_name + QLatin1Char('.');
    if (!file_name.startsWith(head))
        return false;
    static const QRegularExpression tail(QStringLiteral("\\A[0-9a-f]{12}\\.tmp(\\.[A-Za-z0-9]{6})?\\z"));
    return tail.match(QStringView(file_name).sliced(head.size())).hasMatch();
}

int remove_stale_temp_files(const QString &target)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QString name = info.fileName();
    QString pattern = QStringLiteral(".");
    for (const QChar c : name) // the name's own wildcard characters stand for themselves
        pattern += (c == u'*' || c == u'?' || c == u'[') ? QLatin1Char('[') + c + QLatin1Char(']') : QString(c);
    const QStringList candidates =
        folder.entryList({pattern + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString &candidate : candidates) {
        if (!is_temp_file_of(candidate, name))
            continue;
        const QString path = folder.filePath(candidate);
        const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A writer that is alive holds its file locked; a killed one holds nothing.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && is_abandoned(fd) && ::unlink(native(path).constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

VoidResult write_file_atomic(const QString &path, const QByteArray &data)
{
    remove_stale_temp_files(path);
    const QString temp = new_temp_path(path);
    const int fd = create_locked(temp);
    if (fd < 0)
        return failure(path, errno);
    // A replaced file keeps its permissions.
    struct stat st;
    if (::stat(native(path).constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);

#ifdef _WIN32
    // An open file cannot be renamed there: it is let go once synced.
    bool ok = write_all(fd, data) && sync_descriptor(fd, temp);
    ::close(fd);
    ok = ok && rename_over(temp, path);
    const int err = errno;
    if (!ok)
        ::unlink(native(temp).constData());
#else
    const bool ok = write_all(fd, data) && sync_descriptor(fd, temp) && rename_over(temp, path);
    const int err = errno;
    if (!ok)
        ::unlink(native(temp).constData());
    ::close(fd);
#endif
    if (!ok)
        return failure(path, err);
    sync_folder_of(path);
    return success();
}

TempPathCommit::TempPathCommit(QString target)
    : m_target(std::move(target))
{
    remove_stale_temp_files(m_target);
    m_temp = new_temp_path(m_target);
    // When the file cannot be made here, the library that writes it meets the
    // same reason and reports it.
    const int saved = errno;
    m_lock_fd = create_locked(m_temp);
    errno = saved;
}

TempPathCommit::~TempPathCommit()
{
    if (!m_committed)
        QFile::remove(m_temp);
    if (m_lock_fd >= 0)
        ::close(m_lock_fd);
}

VoidResult TempPathCommit::commit()
{
    if (!sync_file_at(m_temp)) {
        const int err = errno;
        VoidResult failed = failure(m_target, err);
        errno = err;
        return failed;
    }
    if (VoidResult renamed = rename_into_place(); !renamed)
        return renamed;
    const int saved = errno;
    sync_folder_of(m_target);
    errno = saved;
    return success();
}

VoidResult TempPathCommit::rename_into_place()
{
#ifdef _WIN32
    // An open file cannot be renamed there: the hold ends before the rename.
    if (m_lock_fd >= 0) {
        ::close(m_lock_fd);
        m_lock_fd = -1;
    }
#endif
    if (!rename_over(m_temp, m_target)) {
        const int err = errno;
        VoidResult failed = failure(m_target, err);
        errno = err;
        return failed;
    }
    m_committed = true;
    return success();
}
