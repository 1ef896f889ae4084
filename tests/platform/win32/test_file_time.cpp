// A file's last write time, read without opening it.
#include <windows.h>

#include "check.h"
#include "support.h"

#include "platform/win32/file_time.h"

using namespace platform::win32;

namespace {

// Sets the last write time of `path` to `ticks` (100 ns since 1601).
bool set_write_time(const std::wstring &path, unsigned long long ticks)
{
    // The backup flag is what lets CreateFileW open a folder, which the folder case below needs.
    // Attribute access is enough to set times.
    const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME time;
    // FILETIME holds the 64-bit count as two 32-bit halves. The null arguments below leave
    // creation and access times as they were.
    time.dwLowDateTime = DWORD(ticks & 0xFFFFFFFFULL);
    time.dwHighDateTime = DWORD(ticks >> 32);
    const bool ok = SetFileTime(file, nullptr, nullptr, &time) != 0;
    CloseHandle(file);
    return ok;
}

} // namespace

TEST(file_time_ticks_to_seconds_since_1970)
{
    CHECK_EQ(seconds_since_unix_epoch(kUnixEpochTicks), 0.0);
    // 17000000002500000 ticks divided by 10000000 per second is 1700000000.25. A quarter is exact
    // in binary, so comparing doubles with == holds here.
    CHECK_EQ(seconds_since_unix_epoch(kUnixEpochTicks + 17000000002500000ULL), 1700000000.25);
    // A time before 1970 must come out negative, although the tick counts are unsigned and a plain
    // subtraction would wrap.
    CHECK_EQ(seconds_since_unix_epoch(kUnixEpochTicks - 15000000ULL), -1.5);
    // One tick is kept next to a small count of seconds.
    const double tick_past_one = seconds_since_unix_epoch(kUnixEpochTicks + 10000001ULL);
    // 10000001 ticks are 1.0000001 seconds; the upper bound leaves room for rounding but not for a
    // second tick.
    CHECK(tick_past_one > 1.0 && tick_past_one < 1.00000015);
}

TEST(file_time_reads_the_written_time_and_its_fraction)
{
    const std::wstring folder = support::scratch_folder(L"hora");
    const std::wstring path = folder + L"\\reporte general zq.txt";
    CHECK(support::write_file(path, "x"));
    CHECK(set_write_time(path, kUnixEpochTicks + 17000000002500000ULL));
    const auto seconds = file_modified_seconds(path);
    CHECK_OK(seconds);
    // A failed CHECK_OK does not end the test, so the value is read only behind its own check.
    if (seconds.ok())
        CHECK_EQ(seconds.value(), 1700000000.25);

    // A rewrite a millisecond later reads as later.
    CHECK(set_write_time(path, kUnixEpochTicks + 17000000002510000ULL));
    // The two stamps differ by 10000 ticks, or 0.001 s. Near 1.7 billion, neighbouring doubles lie
    // about 0.00000024 s apart, so the step survives the conversion.
    const auto later = file_modified_seconds(path);
    CHECK_OK(later);
    if (later.ok() && seconds.ok())
        CHECK(later.value() > seconds.value() && later.value() < seconds.value() + 0.01);

    // Held open for writing by another program: still read.
    const HANDLE held = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Share mode 0 refuses later opens that ask to read or write data, so the next call passes
    // only if it gets the time without such an open.
    CHECK(held != INVALID_HANDLE_VALUE);
    CHECK_OK(file_modified_seconds(path));
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);

    // A folder has a write time too: 16000000000000000 ticks past the epoch read as 1600000000
    // seconds.
    CHECK(set_write_time(folder, kUnixEpochTicks + 16000000000000000ULL));
    const auto of_folder = file_modified_seconds(folder);
    CHECK_OK(of_folder);
    if (of_folder.ok())
        CHECK_EQ(of_folder.value(), 1600000000.0);
}

TEST(file_time_missing_file_is_the_systems_error)
{
    const std::wstring folder = support::scratch_folder(L"hora-falta");
    const auto missing = file_modified_seconds(folder + L"\\no existe.txt");
    CHECK(!missing.ok());
    if (!missing.ok()) {
        CHECK_EQ(missing.error().code, 2UL); // ERROR_FILE_NOT_FOUND
        CHECK(!missing.error().message.empty());
    }
    // Here the parent folder is missing, not just the last name, and the system tells the two
    // apart: code 3 instead of 2.
    const auto below_missing = file_modified_seconds(folder + L"\\falta\\x.txt");
    CHECK(!below_missing.ok());
    if (!below_missing.ok())
        CHECK_EQ(below_missing.error().code, 3UL); // ERROR_PATH_NOT_FOUND
}
