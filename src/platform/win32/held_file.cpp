/*
 * Wraps the Win32 file calls behind a write-then-rename sequence, giving files out as C runtime
 * descriptors and errors as results. A writer creates the file, writes it, flushes the descriptor,
 * closes it and only then calls replace_file(), because the held handle would block the rename.
 */
#include "platform/win32/held_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

namespace platform::win32 {

WinResult<int> create_held_file(const std::wstring &path)
{
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return last_error();
    // On success the descriptor owns the handle, and closing the descriptor closes both. On
    // failure the handle is still ours to close, and the cause is in errno rather than
    // GetLastError, hence the fixed error code.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return error_from(ERROR_TOO_MANY_OPEN_FILES);
    }
    return fd;
}

WinResult<int> open_to_inspect(const std::wstring &path)
{
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return last_error();
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return error_from(ERROR_TOO_MANY_OPEN_FILES);
    }
    return fd;
}

WinStatus remove_file(const std::wstring &path)
{
    if (!DeleteFileW(path.c_str()))
        return last_error();
    return done();
}

WinStatus flush_descriptor(int fd)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        return error_from(ERROR_INVALID_HANDLE);
    // Reaches only what was already written to the descriptor; data still in a stdio buffer above
    // it must be flushed first.
    if (!FlushFileBuffers(handle))
        return last_error();
    return done();
}

WinStatus replace_file(const std::wstring &from, const std::wstring &to)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return last_error();
    return done();
}

} // namespace platform::win32
