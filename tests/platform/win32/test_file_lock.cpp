// The lock between processes held through an open file (the settings store's lock).
#include <windows.h>

#include "check.h"
#include "support.h"

#include "platform/win32/file_lock.h"

using namespace platform::win32;

namespace {

bool exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file's text, read by a handle of its own while the lock is held.
std::string read_text(const std::wstring &path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<no se abre>";
    char buffer[256];
    DWORD n = 0;
    const bool ok = ReadFile(file, buffer, sizeof buffer, &n, nullptr) != 0;
    CloseHandle(file);
    return ok ? std::string(buffer, n) : "<no se lee>";
}

} // namespace

TEST(file_lock_is_held_once_and_readable_while_held)
{
    const std::wstring path = support::scratch_folder(L"cerrojo") + L"\\zq_config.json.lock";
    const auto first = try_lock_file(path, "1234 1\n");
    CHECK_OK(first);
    CHECK(first.ok() && first.value() != nullptr);
    CHECK_EQ(read_text(path), std::string("1234 1\n"));

    const auto second = try_lock_file(path, "5678 1\n");
    CHECK_OK(second);
    CHECK(second.ok() && second.value() == nullptr); // held by the first handle
    CHECK_EQ(read_text(path), std::string("1234 1\n")); // the refused try wrote nothing

    if (first.ok() && first.value())
        unlock_file(first.value());
    CHECK(!exists(path));
    const auto third = try_lock_file(path, "5678 2\n");
    CHECK(third.ok() && third.value() != nullptr);
    CHECK_EQ(read_text(path), std::string("5678 2\n"));
    if (third.ok() && third.value())
        unlock_file(third.value());
}

// An empty lock file left by a writer killed before it wrote its holder is taken at once.
TEST(file_lock_left_empty_is_taken)
{
    const std::wstring path = support::scratch_folder(L"cerrojo-vacio") + L"\\zq_config.json.turno";
    CHECK(support::write_file(path, ""));
    const auto taken = try_lock_file(path, "42 1\n");
    CHECK(taken.ok() && taken.value() != nullptr);
    CHECK_EQ(read_text(path), std::string("42 1\n"));
    if (taken.ok() && taken.value())
        unlock_file(taken.value());
    CHECK(!exists(path));
}

TEST(file_lock_of_a_killed_holder_is_taken_at_once)
{
    const std::wstring path = support::scratch_folder(L"cerrojo-muerto") + L"\\zq_config.json.lock";
    const std::wstring ready_name =
        L"Local\\vd_lock_ready_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(support::now_ms());
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, ready_name.c_str());
    {
        support::Background holder(support::program_folder() + L"\\win32_helper.exe",
                                   L"hold-lock \"" + path + L"\" " + ready_name);
        CHECK(holder.started());
        CHECK_EQ(WaitForSingleObject(ready, 20000), DWORD(WAIT_OBJECT_0));
        const auto busy = try_lock_file(path, "7 1\n");
        CHECK(busy.ok() && busy.value() == nullptr);
    } // killed: its handle, and with it the lock, goes with the process
    CHECK(exists(path));
    const unsigned long long start = support::now_ms();
    const auto taken = try_lock_file(path, "7 2\n");
    CHECK(taken.ok() && taken.value() != nullptr);
    CHECK(support::now_ms() - start < 2000);
    if (taken.ok() && taken.value())
        unlock_file(taken.value());
    CloseHandle(ready);
}

TEST(file_lock_in_a_missing_folder_is_the_systems_error)
{
    const std::wstring path = support::scratch_folder(L"cerrojo-falta") + L"\\falta\\zq_config.json.lock";
    const auto refused = try_lock_file(path, "1 1\n");
    CHECK(!refused.ok());
    if (!refused.ok())
        CHECK_EQ(refused.error().code, 3UL); // ERROR_PATH_NOT_FOUND
}
