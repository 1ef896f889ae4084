#pragma once
// The user's folders, the shell's folder creation and default handlers, the
// notification sound and the system error box.
#include <string>

#include "platform/win32/error.h"

namespace platform::win32 {

enum class KnownFolder { Documents, LocalAppData };

// SHGetKnownFolderPath: the folder as the shell knows it for this user (not created).
WinResult<std::wstring> known_folder(KnownFolder folder);
// GetTempPathW, without its trailing backslash.
WinResult<std::wstring> temp_folder();
// ExpandEnvironmentStringsW: "%USERPROFILE%\Documents" -> "C:\Users\ana\Documents".
WinResult<std::wstring> expand_environment(const std::wstring &text);
// The account name (GetUserNameW).
WinResult<std::wstring> user_name();

// SHCreateDirectoryExW: creates `path` with its missing parents. Its result
// code: 0 created, 183 already there, 3 path not found, 5 access denied,
// 161 not an absolute path, 206 name too long...
int create_directory_tree(const std::wstring &path);

// ShellExecuteW "open": a file or folder with the user's program for it, or a link.
WinStatus open_with_shell(const std::wstring &target);
// ShellExecuteW's result for a failed call (at most 32) as a system error.
WinError shell_execute_error(long long result);

// MessageBeep(MB_ICONASTERISK).
void notification_beep();
// MessageBoxW with the error icon, no owner window, on top; waits for OK.
void error_box(const std::wstring &title, const std::wstring &text);

} // namespace platform::win32
