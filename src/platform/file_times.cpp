/*
 * Adds the nanoseconds from stat() to the seconds as a fraction: 5 s and 250000000 ns give 5.25.
 */
#include "platform/file_times.h"

#include <QFile>

#include <sys/stat.h>

namespace platform {

std::optional<double> file_modified_seconds(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
}

} // namespace platform
