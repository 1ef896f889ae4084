#include "platform/environment.h"

#include <QDir>

// The temporary and local application-data folders (environment.h) as this
// platform has them; on Windows win32/qt/user_folders_win.cpp takes over.
namespace platform {

QString temp_folder()
{
    return QDir::tempPath();
}

std::optional<QString> local_app_data_folder()
{
    // An empty value would place the per-user folder relative to the working
    // directory: treat it like an unset one.
    const QString value = qEnvironmentVariable("LOCALAPPDATA");
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace platform
