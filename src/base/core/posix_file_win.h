#pragma once
// The few POSIX file calls the atomic writers use, on Windows.
//
// A writer there "locks" its temporary file by holding it open without
// FILE_SHARE_DELETE: another process's cleanup cannot delete it until the
// writer lets go, which is what the POSIX advisory lock gives elsewhere. Byte
// range locks would be mandatory on Windows and stop the libraries that write
// the file through their own handles, so flock() only reports success.
#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <QString>

#include <cerrno>

#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0 // a folder does not open on Windows: its sync is skipped
#endif
#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8

inline int flock(int, int)
{
    return 0;
}
inline int fchmod(int, int)
{
    return 0;
}

// FlushFileBuffers needs a handle with write access.
inline int fsync(int fd)
{
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    if (FlushFileBuffers(h))
        return 0;
    errno = EIO;
    return -1;
}

// Opening a file to sync it: write access, and the usual sharing.
constexpr int kSyncOpenFlags = O_RDWR | O_BINARY;

// Creates `path` (never an existing one) for writing, held against deletion.
inline int win_create_held(const QString &path)
{
    const HANDLE h =
        CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_FILE_EXISTS ? EEXIST : GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(h);
    return fd;
}

// Replaces `to` with `from` in one step, as rename() does on POSIX.
inline bool win_rename_over(const QString &from, const QString &to)
{
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(to.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION ? EACCES : EIO;
    return false;
}

#endif
