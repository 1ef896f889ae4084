/*
 * Wraps shell and system calls so that their differing ways of reporting failure become the
 * WinResult and WinStatus used elsewhere. The text functions also turn Windows buffers and
 * character counts, some with and some without a terminator, into plain std::wstring values.
 */
#include "platform/win32/shell.h"

#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

namespace platform::win32 {

WinResult<std::wstring> known_folder(KnownFolder folder)
{
    const KNOWNFOLDERID &id = folder == KnownFolder::Documents ? FOLDERID_Documents : FOLDERID_LocalAppData;
    PWSTR path = nullptr;
    // The flag skips the check that the folder exists, so a path comes back even for one that is
    // missing or offline.
    const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
    if (FAILED(hr)) {
        // The buffer is ours to free after a failure too; null is allowed.
        CoTaskMemFree(path);
        // An HRESULT that wraps a system error is unwrapped, 0x80070005 to 5; others are passed on
        // whole.
        return error_from(HRESULT_FACILITY(hr) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(hr)) : DWORD(hr));
    }
    std::wstring out(path);
    CoTaskMemFree(path);
    return out;
}

WinResult<std::wstring> temp_folder()
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    // 0 is a failure; a count above MAX_PATH is the size that would have been needed, with nothing
    // usable in the buffer.
    if (n == 0 || n > MAX_PATH)
        return n == 0 ? last_error() : error_from(ERROR_BUFFER_OVERFLOW);
    std::wstring path(buffer, n);
    // A root such as "C:\" keeps its backslash, since "C:" means the current folder of that drive.
    if (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return path;
}

WinResult<std::wstring> expand_environment(const std::wstring &text)
{
    std::wstring out(text.size() + 64, L'\0');
    for (;;) {
        // When the buffer is too small, n is the size needed with the terminator, and the loop
        // tries again with that size.
        const DWORD n = ExpandEnvironmentStringsW(text.c_str(), out.data(), DWORD(out.size()));
        if (n == 0)
            return last_error();
        if (n <= out.size()) {
            out.resize(n - 1); // n counts the terminator
            return out;
        }
        out.resize(n);
    }
}

WinResult<std::wstring> user_name()
{
    wchar_t buffer[257]; // UNLEN + 1
    DWORD n = DWORD(std::size(buffer));
    if (!GetUserNameW(buffer, &n))
        return last_error();
    // GetUserNameW counts the terminator: "ana" gives 4, so 3 characters are kept.
    return std::wstring(buffer, n > 0 ? n - 1 : 0);
}

int create_directory_tree(const std::wstring &path)
{
    return SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
}

WinError shell_execute_error(long long result)
{
    switch (result) {
    case 0: return error_from(ERROR_OUTOFMEMORY);
    case SE_ERR_FNF: return error_from(ERROR_FILE_NOT_FOUND);
    case SE_ERR_PNF: return error_from(ERROR_PATH_NOT_FOUND);
    case SE_ERR_ACCESSDENIED: return error_from(ERROR_ACCESS_DENIED);
    case SE_ERR_OOM: return error_from(ERROR_NOT_ENOUGH_MEMORY);
    case ERROR_BAD_FORMAT: return error_from(ERROR_BAD_FORMAT);
    case SE_ERR_SHARE: return error_from(ERROR_SHARING_VIOLATION);
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC: return error_from(ERROR_NO_ASSOCIATION);
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY: return error_from(ERROR_DDE_FAIL);
    case SE_ERR_DLLNOTFOUND: return error_from(ERROR_DLL_NOT_FOUND);
    default: return error_from(ERROR_GEN_FAILURE);
    }
}

WinStatus open_with_shell(const std::wstring &target)
{
    if (target.empty())
        return error_from(ERROR_INVALID_PARAMETER);
    // ShellExecuteW may start COM servers of shell extensions on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // A failed CoInitializeEx, as on a thread already in another COM mode, must not be balanced;
    // S_FALSE counts as success and must be.
    if (SUCCEEDED(com))
        CoUninitialize();
    // ShellExecuteW reports success by a value above 32.
    if (result <= 32)
        return shell_execute_error(result);
    return done();
}

void notification_beep()
{
    MessageBeep(MB_ICONASTERISK);
}

void error_box(const std::wstring &title, const std::wstring &text)
{
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

} // namespace platform::win32
