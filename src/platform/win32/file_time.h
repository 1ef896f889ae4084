#pragma once
// A file's last write time, read without opening the file.
#include <string>

#include "platform/win32/error.h"

namespace platform::win32 {

// FILETIME ticks (100 ns since 1601-01-01 UTC) between 1601 and 1970.
inline constexpr unsigned long long kUnixEpochTicks = 116444736000000000ULL;

// Seconds since 1970-01-01 UTC of a FILETIME given as its 64-bit tick count
// (negative before 1970).
double seconds_since_unix_epoch(unsigned long long ticks);

// The last write time of the file or folder at `path` (GetFileAttributesExW)
// in seconds since 1970-01-01 UTC; the system's error when it cannot be read.
WinResult<double> file_modified_seconds(const std::wstring &path);

} // namespace platform::win32
