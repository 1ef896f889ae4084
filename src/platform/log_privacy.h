#pragma once
#include <QString>

namespace platform {

// The path with the account name hidden, for log lines: the component after
// "Users" (any case) in C:\Users\<name>\... and after "home" in /home/<name>/...
// becomes "***". Windows-form paths come back with backslashes; POSIX paths
// keep their forward slashes.
QString sanitize_path_log(const QString &filepath);

} // namespace platform
