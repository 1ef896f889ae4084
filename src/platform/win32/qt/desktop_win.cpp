// The desktop shell (platform/desktop.h) on Windows: SHCreateDirectoryExW,
// ShellExecuteW, MessageBeep and the system's message box.
#include "platform/desktop.h"

#include <QDir>
#include <QFileInfo>

#include "platform/win32/qt/qt_text.h"
#include "platform/win32/shell.h"

namespace platform {

int create_directory_with_parents(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return folder_code::kBadPathname;
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(path));
    const int code = win32::create_directory_tree(win32::wide(native));
    // The shell answers an existing folder with 80 as well as 183; callers tell 183 from a file in the way.
    if (code == folder_code::kFileExists && QFileInfo(path).isDir())
        return folder_code::kAlreadyExists;
    return code;
}

bool Desktop::open_url(const QUrl &url)
{
    const QString target =
        url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString(QUrl::FullyEncoded);
    return win32::open_with_shell(win32::wide(target)).ok();
}

void Desktop::beep()
{
    win32::notification_beep();
}

void Desktop::show_error_box(const QString &title, const QString &text)
{
    // The system's box needs no widget application: the crash handler can show it at any point.
    win32::error_box(win32::wide(title), win32::wide(text));
}

} // namespace platform
