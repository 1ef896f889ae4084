#pragma once
// Paths between Qt and the standard library's file system, in the system's
// own form of a name: the bytes Qt gives a file name on Linux (any name a
// folder lists comes back as it was), UTF-16 on Windows.
#include <QString>

#include <filesystem>

namespace platform {

std::filesystem::path to_fs_path(const QString &path);
QString from_fs_path(const std::filesystem::path &path);

} // namespace platform
