// The file's last write time (platform/file_times.h) from its FILETIME.
#include "platform/file_times.h"

#include <QDir>

#include "platform/win32/file_time.h"
#include "platform/win32/qt/qt_text.h"

namespace platform {

std::optional<double> file_modified_seconds(const QString &path)
{
    const auto seconds = win32::file_modified_seconds(win32::wide(QDir::toNativeSeparators(path)));
    if (!seconds)
        return std::nullopt;
    return seconds.value();
}

} // namespace platform
