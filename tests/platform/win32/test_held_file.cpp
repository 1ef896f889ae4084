// The atomic writes' temporary file: held against deletion while it is
// written, flushed, and renamed over the file it replaces.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "check.h"
#include "support.h"

#include "platform/win32/held_file.h"

using namespace platform::win32;

namespace {

bool exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool write_fd(int fd, const std::string &bytes)
{
    return _write(fd, bytes.data(), unsigned(bytes.size())) == int(bytes.size());
}

} // namespace

TEST(held_file_is_new_and_written_through_its_descriptor)
{
    const std::wstring folder = support::scratch_folder(L"retenido");
    const std::wstring temp = folder + L"\\.despiece.xlsx.0123456789ab.tmp";
    const auto held = create_held_file(temp);
    CHECK_OK(held);
    if (!held.ok())
        return;
    CHECK(write_fd(held.value(), "PK\x03\x04"));
    CHECK_OK(flush_descriptor(held.value()));
    // Read by another handle while it is held, as a library checking its own output does.
    CHECK_EQ(support::read_file(temp), std::string("PK\x03\x04"));
    _close(held.value());

    // Never an existing file: its content stays.
    const auto again = create_held_file(temp);
    CHECK(!again.ok());
    if (!again.ok())
        CHECK_EQ(again.error().code, 80UL); // ERROR_FILE_EXISTS
    CHECK_EQ(support::read_file(temp), std::string("PK\x03\x04"));

    const auto below_missing = create_held_file(folder + L"\\falta\\x.tmp");
    CHECK(!below_missing.ok());
    if (!below_missing.ok())
        CHECK_EQ(below_missing.error().code, 3UL); // ERROR_PATH_NOT_FOUND
}

TEST(held_file_is_neither_deleted_nor_renamed_until_let_go)
{
    const std::wstring folder = support::scratch_folder(L"retenido-borrar");
    const std::wstring temp = folder + L"\\.proyecto.dpro.0123456789ab.tmp";
    const std::wstring target = folder + L"\\proyecto.dpro";
    CHECK(support::write_file(target, "anterior"));
    const auto held = create_held_file(temp);
    CHECK_OK(held);
    if (!held.ok())
        return;
    CHECK(write_fd(held.value(), "nuevo"));

    // Another writer's cleanup of stale temporary files cannot take it away.
    CHECK(!DeleteFileW(temp.c_str()));
    CHECK_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    CHECK(exists(temp));
    // Nor can a rename while it is held, this process's own included.
    CHECK(!replace_file(temp, target).ok());
    CHECK_EQ(support::read_file(target), std::string("anterior"));

    _close(held.value());
    CHECK_OK(replace_file(temp, target));
    CHECK_EQ(support::read_file(target), std::string("nuevo"));
    CHECK(!exists(temp));
}

TEST(replace_file_puts_the_new_file_over_the_old_or_fails_whole)
{
    const std::wstring folder = support::scratch_folder(L"reemplazar");
    const std::wstring target = folder + L"\\Planos 1 - MEC-01.pdf";
    const std::wstring temp = folder + L"\\.Planos 1 - MEC-01.pdf.0123456789ab.tmp";

    // A first write makes the target.
    CHECK(support::write_file(temp, "%PDF-1.4 primero"));
    CHECK_OK(replace_file(temp, target));
    CHECK_EQ(support::read_file(target), std::string("%PDF-1.4 primero"));
    CHECK(!exists(temp));

    // Open in a viewer that shares no deletion: refused, both files whole.
    CHECK(support::write_file(temp, "%PDF-1.4 segundo"));
    const HANDLE viewer =
        CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    CHECK(viewer != INVALID_HANDLE_VALUE);
    const auto refused = replace_file(temp, target);
    CHECK(!refused.ok());
    if (!refused.ok()) {
        const bool denied =
            refused.error().code == ERROR_SHARING_VIOLATION || refused.error().code == ERROR_ACCESS_DENIED;
        CHECK(denied);
        CHECK(!refused.error().message.empty());
    }
    if (viewer != INVALID_HANDLE_VALUE)
        CloseHandle(viewer);
    CHECK_EQ(support::read_file(target), std::string("%PDF-1.4 primero"));
    CHECK_EQ(support::read_file(temp), std::string("%PDF-1.4 segundo"));

    // Closed again: replaced.
    CHECK_OK(replace_file(temp, target));
    CHECK_EQ(support::read_file(target), std::string("%PDF-1.4 segundo"));

    const auto missing = replace_file(folder + L"\\no existe.tmp", target);
    CHECK(!missing.ok());
    if (!missing.ok())
        CHECK_EQ(missing.error().code, 2UL); // ERROR_FILE_NOT_FOUND
    CHECK_EQ(support::read_file(target), std::string("%PDF-1.4 segundo"));
}

TEST(flush_descriptor_needs_an_open_descriptor)
{
    const std::wstring folder = support::scratch_folder(L"vaciar");
    const std::wstring path = folder + L"\\zq_config.json";
    CHECK(support::write_file(path, "{}"));
    const int writable = _wopen(path.c_str(), _O_RDWR | _O_BINARY);
    CHECK(writable >= 0);
    if (writable >= 0) {
        CHECK(write_fd(writable, "{\"a\":1}"));
        CHECK_OK(flush_descriptor(writable));
        _close(writable);
    }
    const auto closed = flush_descriptor(writable);
    CHECK(!closed.ok());
    if (!closed.ok())
        CHECK_EQ(closed.error().code, 6UL); // ERROR_INVALID_HANDLE
    const auto never = flush_descriptor(-1);
    CHECK(!never.ok());
    if (!never.ok())
        CHECK_EQ(never.error().code, 6UL);
}

TEST(cleanup_removes_a_dead_writers_file_it_looks_at_and_never_a_live_ones)
{
    const std::wstring folder = support::scratch_folder(L"limpieza");
    const std::wstring temp = folder + L"\\.Planos.pdf.0123456789ab.tmp";
    const auto writer = create_held_file(temp);
    CHECK_OK(writer);
    if (!writer.ok())
        return;
    CHECK(write_fd(writer.value(), "%PDF"));

    // A cleanup of another writer looks at it while its writer is alive.
    const auto looking = open_to_inspect(temp);
    CHECK_OK(looking);
    const auto refused = remove_file(temp);
    CHECK(!refused.ok());
    if (!refused.ok())
        CHECK_EQ(refused.error().code, 32UL); // ERROR_SHARING_VIOLATION
    CHECK(exists(temp));
    if (looking.ok())
        _close(looking.value());

    // The writer dies: the next cleanup removes the file it is looking at.
    _close(writer.value());
    const auto again = open_to_inspect(temp);
    CHECK_OK(again);
    CHECK_OK(remove_file(temp));
    if (again.ok())
        _close(again.value());
    CHECK(!exists(temp));

    const auto missing = open_to_inspect(temp);
    CHECK(!missing.ok());
    if (!missing.ok())
        CHECK_EQ(missing.error().code, 2UL); // ERROR_FILE_NOT_FOUND
    const auto gone = remove_file(temp);
    CHECK(!gone.ok());
    if (!gone.ok())
        CHECK_EQ(gone.error().code, 2UL);
}
