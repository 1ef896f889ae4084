// Paths between Qt and the standard library (platform/native_path.h): both
// hold UTF-16 on Windows.
#include "platform/native_path.h"

namespace platform {

std::filesystem::path to_fs_path(const QString &path)
{
    return std::filesystem::path(path.toStdWString());
}

QString from_fs_path(const std::filesystem::path &path)
{
    return QString::fromStdWString(path.native());
}

} // namespace platform
