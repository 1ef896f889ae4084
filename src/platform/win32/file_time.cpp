#include "platform/win32/file_time.h"

#include <windows.h>

namespace platform::win32 {

double seconds_since_unix_epoch(unsigned long long ticks)
{
    // Whole seconds and the rest apart, so the fraction is not lost in the
    // subtraction of two large tick counts.
    const long long delta = static_cast<long long>(ticks - kUnixEpochTicks);
    const long long whole = delta / 10000000LL;
    const long long rest = delta % 10000000LL;
    return double(whole) + double(rest) / 1e7;
}

WinResult<double> file_modified_seconds(const std::wstring &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return last_error();
    const unsigned long long ticks = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32)
        | data.ftLastWriteTime.dwLowDateTime;
    return seconds_since_unix_epoch(ticks);
}

} // namespace platform::win32
