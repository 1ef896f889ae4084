/*
 * Wraps the Linux calls for writing a file under a temporary name and renaming it over another.
 * create_held() locks the new file, and hold_if_free() tries that lock from another descriptor.
 * For many files, flush_way() chooses by file system how they become durable, and
 * sync_file_system() and wait_for_data() carry it out. Nothing is kept between calls: the lock
 * lives with the descriptor, which the caller closes.
 */
#include "platform/file_ops.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform::files {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Whether an ext2/3/4 file system (one magic number for all) keeps a journal:
// its sysfs folder, named after its block device, names the journal's thread,
// or "<none>" when it has no journal. Unknown counts as none.
bool ext_has_journal(dev_t device)
{
    char link[64];
    std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(device), minor(device));
    const QString device_name = QFileInfo(QFile::symLinkTarget(QString::fromLatin1(link))).fileName();
    if (device_name.isEmpty())
        return false;
    QFile task(QStringLiteral("/sys/fs/ext4/") + device_name + QStringLiteral("/journal_task"));
    if (!task.open(QIODevice::ReadOnly))
        return false;
    bool number = false;
    task.readAll().trimmed().toLongLong(&number);
    return number;
}

} // namespace

bool held_file_blocks_rename()
{
    return false;
}

int create_held(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    // Only a wait cut short by a signal is repeated. The lock lasts until the descriptor is
    // closed.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return fd;
}

int open_to_read(const QString &path)
{
    return ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
}

// An flock belongs to the open file, not to the process, so this also fails when this same process
// holds the file through another descriptor.
bool hold_if_free(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

void close_file(int fd)
{
    ::close(fd);
}

std::optional<FileState> state_of(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    // st_mtime counts whole seconds: a write at 12.9 gives 12.
    return FileState{static_cast<long long>(st.st_size), st.st_mtime};
}

// Of 10 bytes with 4 taken by the first write(), the next call offers the remaining 6. A size of 0
// succeeds without a call.
bool write_all(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Done as far as possible, with no result: when nothing is at `path`, the file keeps the mode it
// was created with.
void copy_permissions(const QString &path, int fd)
{
    struct stat st;
    if (::stat(native(path).constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
}

bool flush(int fd)
{
    return ::fsync(fd) == 0;
}

// Reading is enough here, as fsync() on Linux needs no write access.
int open_to_flush(const QString &path)
{
    return ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
}

void flush_folder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Both paths must be on one file system, or rename() fails with EXDEV.
bool replace(const QString &from, const QString &to)
{
    return std::rename(native(from).constData(), native(to).constData()) == 0;
}

bool remove(const QString &path)
{
    return ::unlink(native(path).constData()) == 0;
}

// Device and inode together identify a file. stat() follows links, so a link at `path` that leads
// to the held file counts as that file.
bool is_file_at(int fd, const QString &path)
{
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::stat(native(path).constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

// O_NOFOLLOW makes a symbolic link fail to open, and the fstat() check turns away folders, pipes
// and devices.
int open_to_be_replaced(const QString &path)
{
    // Only a plain file: opening a named pipe would wait for its writer.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An unlimited or unreadable limit gives 8192, so the caller gets a finite number to plan with.
std::size_t open_files_allowed()
{
    struct rlimit limits;
    if (::getrlimit(RLIMIT_NOFILE, &limits) != 0 || limits.rlim_cur == RLIM_INFINITY)
        return 8192;
    return std::size_t(limits.rlim_cur);
}

// Offset 0 with length 0 covers the file through to its end.
bool start_writeback(int fd)
{
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}

FlushWay flush_way(int fd)
{
    constexpr unsigned long kExt = 0xEF53;
    constexpr unsigned long kXfs = 0x58465342;
    constexpr unsigned long kBtrfs = 0x9123683E;
    constexpr unsigned long kF2fs = 0xF2F52010;
    constexpr unsigned long kZfs = 0x2FC12FC1;
    constexpr unsigned long kTmpfs = 0x01021994;
    constexpr unsigned long kOverlay = 0x794C7630;
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return FlushWay::EachFile;
    const auto type = static_cast<unsigned long>(fs.f_type);
    struct stat st;
    // Must come before the next test, which also accepts ext: one with a journal is OwnData, one
    // without falls through to FileSystem.
    if (type == kXfs || (type == kExt && ::fstat(fd, &st) == 0 && ext_has_journal(st.st_dev)))
        return FlushWay::OwnData;
    if (type == kExt || type == kBtrfs || type == kF2fs || type == kZfs || type == kOverlay || type == kTmpfs)
        return FlushWay::FileSystem;
    return FlushWay::EachFile;
}

FlushWay flush_way_of_folder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FlushWay::EachFile;
    const FlushWay way = flush_way(fd);
    ::close(fd);
    return way;
}

std::optional<unsigned long long> file_system_of(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return static_cast<unsigned long long>(st.st_dev);
}

bool sync_file_system(int fd)
{
    return ::syncfs(fd) == 0;
}

int wait_for_data(int fd, FlushWay way)
{
    // OwnData has no syncfs before it, so pages still dirty are written between the two waits.
    // After a syncfs the first wait is enough.
    const unsigned int wait = way == FlushWay::OwnData
        ? SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER
        : SYNC_FILE_RANGE_WAIT_BEFORE;
    // EIO stands in for an errno of 0, so a failure is never returned as success.
    if (::sync_file_range(fd, 0, 0, wait) != 0)
        return errno ? errno : EIO;
    return 0;
}

} // namespace platform::files
