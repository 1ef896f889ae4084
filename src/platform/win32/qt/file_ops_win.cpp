// The atomic writes' file calls (platform/file_ops.h) on Windows: the held
// file, its flush and its rename from the Win32 core, the rest through the C
// runtime. A held file is held by its handle, which shares no deletion, so it
// is let go before its rename or removal; folders do not open, and there is
// no flush of a whole volume for an ordinary user: each file is flushed, when
// it is finished, by the thread that wrote it.
#include "platform/file_ops.h"

#include <QFile>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "platform/win32/held_file.h"
#include "platform/win32/qt/qt_text.h"

namespace platform::files {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

bool held_file_blocks_rename()
{
    return true;
}

int create_held(const QString &path)
{
    const auto created = win32::create_held_file(win32::wide(path));
    if (created.ok())
        return created.value();
    switch (created.error().code) {
    case ERROR_FILE_EXISTS: errno = EEXIST; break;
    case ERROR_ACCESS_DENIED: errno = EACCES; break;
    case ERROR_TOO_MANY_OPEN_FILES: errno = EMFILE; break;
    default: errno = ENOENT; break;
    }
    return -1;
}

// Shares deletion: the C runtime's own open does not, so a cleanup that
// looked at a dead writer's file through it could never remove it.
int open_to_read(const QString &path)
{
    const auto opened = win32::open_to_inspect(win32::wide(path));
    if (opened.ok())
        return opened.value();
    errno =
        opened.error().code == ERROR_ACCESS_DENIED || opened.error().code == ERROR_SHARING_VIOLATION ? EACCES : ENOENT;
    return -1;
}

bool hold_if_free(int)
{
    return true;
}

void close_file(int fd)
{
    ::_close(fd);
}

std::optional<FileState> state_of(int fd)
{
    struct _stat64 st;
    if (::_fstat64(fd, &st) != 0)
        return std::nullopt;
    return FileState{static_cast<long long>(st.st_size), static_cast<std::time_t>(st.st_mtime)};
}

bool write_all(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const int n = ::_write(fd, data, static_cast<unsigned>(size));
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

void copy_permissions(const QString &, int) {}

bool flush(int fd)
{
    const auto flushed = win32::flush_descriptor(fd);
    if (flushed.ok())
        return true;
    errno = flushed.error().code == ERROR_INVALID_HANDLE ? EBADF : EIO;
    return false;
}

int open_to_flush(const QString &path)
{
    return ::_open(native(path).constData(), _O_RDWR | _O_BINARY | _O_NOINHERIT);
}

void flush_folder(const QString &) {}

bool replace(const QString &from, const QString &to)
{
    const auto replaced = win32::replace_file(win32::wide(from), win32::wide(to));
    if (replaced.ok())
        return true;
    const unsigned long code = replaced.error().code;
    errno = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ? EACCES : EIO;
    return false;
}

bool remove(const QString &path)
{
    const auto removed = win32::remove_file(win32::wide(path));
    if (removed.ok())
        return true;
    errno = removed.error().code == ERROR_ACCESS_DENIED || removed.error().code == ERROR_SHARING_VIOLATION ? EACCES
                                                                                                           : ENOENT;
    return false;
}

bool is_file_at(int, const QString &)
{
    return true;
}

int open_to_be_replaced(const QString &)
{
    return -1;
}

std::size_t open_files_allowed()
{
    return 8192; // the C runtime's descriptors
}

bool start_writeback(int)
{
    return false;
}

FlushWay flush_way(int)
{
    return FlushWay::EachFile;
}

FlushWay flush_way_of_folder(const QString &)
{
    return FlushWay::EachFile;
}

std::optional<unsigned long long> file_system_of(int)
{
    return std::nullopt;
}

bool sync_file_system(int)
{
    errno = ENOSYS;
    return false;
}

int wait_for_data(int, FlushWay)
{
    return ENOSYS;
}

} // namespace platform::files
