#include "platform/win32/file_lock.h"

#include <windows.h>

namespace platform::win32 {

namespace {

// The locked byte: far past any text a holder writes.
constexpr DWORD kLockedByteHigh = 0x40000000;

bool lock_byte(HANDLE file, DWORD flags)
{
    OVERLAPPED at = {};
    at.OffsetHigh = kLockedByteHigh;
    return LockFileEx(file, flags, 0, 1, 0, &at) != 0;
}

// A file marked for removal by the holder before: a lock on it keeps no one out.
bool removal_pending(HANDLE file)
{
    FILE_STANDARD_INFO info = {};
    return GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

void write_holder(HANDLE file, const std::string &holder)
{
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
        return;
    DWORD written = 0;
    WriteFile(file, holder.data(), DWORD(holder.size()), &written, nullptr);
}

} // namespace

WinResult<void *> try_lock_file(const std::wstring &path, const std::string &holder)
{
    // A file marked for removal refuses to be opened until its last handle
    // closes (a moment); a refusal that lasts is the folder's.
    WinError refused;
    for (int round = 0; round < 50; ++round) {
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            refused = last_error();
            if (refused.code != ERROR_ACCESS_DENIED && refused.code != ERROR_SHARING_VIOLATION)
                return refused;
            Sleep(1);
            continue;
        }
        if (!lock_byte(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) {
            const WinError error = last_error();
            CloseHandle(file);
            if (error.code == ERROR_LOCK_VIOLATION || error.code == ERROR_IO_PENDING)
                return static_cast<void *>(nullptr);
            return error;
        }
        if (!removal_pending(file)) {
            write_holder(file, holder);
            return static_cast<void *>(file);
        }
        CloseHandle(file);
    }
    return refused;
}

void unlock_file(void *handle)
{
    const HANDLE file = static_cast<HANDLE>(handle);
    FILE_DISPOSITION_INFO removal = {};
    removal.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &removal, sizeof removal);
    CloseHandle(file);
}

} // namespace platform::win32
