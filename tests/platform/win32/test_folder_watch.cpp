// The folder watch: created and renamed files below the folder, stop and join.
#include <windows.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "check.h"
#include "support.h"

#include "platform/win32/folder_watch.h"

using namespace platform::win32;

namespace {

class Recorder
{
public:
    void add(const FolderNotice &n)
    {
        std::lock_guard lock(m_mutex);
        m_notices.push_back(n);
    }
    int count(FolderChange change, const std::wstring &path) const
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const FolderNotice &x : m_notices)
            n += x.change == change && _wcsicmp(x.path.c_str(), path.c_str()) == 0;
        return n;
    }
    // Waits up to `ms` for a notice of one of `changes` about `path`.
    bool wait_for(std::initializer_list<FolderChange> changes, const std::wstring &path, unsigned ms) const
    {
        const auto until = support::now_ms() + ms;
        while (support::now_ms() < until) {
            for (const FolderChange c : changes)
                if (count(c, path) > 0)
                    return true;
            Sleep(20);
        }
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<FolderNotice> m_notices;
};

void append(std::vector<unsigned char> &buffer, DWORD action, const std::wstring &name, bool last)
{
    const size_t header = offsetof(FILE_NOTIFY_INFORMATION, FileName);
    const size_t size = (header + name.size() * sizeof(wchar_t) + 3) & ~size_t(3);
    FILE_NOTIFY_INFORMATION record{};
    record.NextEntryOffset = last ? 0 : DWORD(size);
    record.Action = action;
    record.FileNameLength = DWORD(name.size() * sizeof(wchar_t));
    const size_t at = buffer.size();
    buffer.resize(at + size);
    std::memcpy(buffer.data() + at, &record, header);
    std::memcpy(buffer.data() + at + header, name.data(), record.FileNameLength);
}

} // namespace

TEST(watch_reports_a_file_written_two_folders_down_once)
{
    const std::wstring root = support::scratch_folder(L"vigilada");
    Recorder seen;
    FolderWatch watch;
    CHECK_OK(watch.start(root, true, [&](const FolderNotice &n) { seen.add(n); }));
    CHECK(watch.running());

    // Both folders appear after the start: the watch covers new folders too.
    CHECK(CreateDirectoryW((root + L"\\Cocina").c_str(), nullptr));
    CHECK(CreateDirectoryW((root + L"\\Cocina\\Módulo 1").c_str(), nullptr));
    const std::wstring report = root + L"\\Cocina\\Módulo 1\\reporte general zq.txt";
    CHECK(support::write_file(report, "a~b~c\r\n"));
    CHECK(seen.wait_for({FolderChange::Added}, report, 2000));
    Sleep(300); // anything late would show now
    CHECK_EQ(seen.count(FolderChange::Added, report), 1);
    CHECK_EQ(seen.count(FolderChange::Added, root + L"\\Cocina\\Módulo 1"), 1);
}

// Wine watches the sub-folders that appear after the start, not those that
// were there before (Windows watches both): the tests make theirs afterwards.
TEST(watch_reports_a_rename_into_the_folder)
{
    const std::wstring root = support::scratch_folder(L"vigilada");
    const std::wstring outside = support::scratch_folder(L"fuera");
    Recorder seen;
    FolderWatch watch;
    CHECK_OK(watch.start(root, true, [&](const FolderNotice &n) { seen.add(n); }));
    CHECK(CreateDirectoryW((root + L"\\sub").c_str(), nullptr));

    // Written elsewhere and moved in, as a program that saves through a temporary file does.
    CHECK(support::write_file(outside + L"\\tmp123.txt", "x"));
    const std::wstring moved = root + L"\\sub\\reporte general zq.txt";
    CHECK(MoveFileExW((outside + L"\\tmp123.txt").c_str(), moved.c_str(), 0));
    CHECK(seen.wait_for({FolderChange::Added, FolderChange::RenamedTo}, moved, 2000));

    // Renamed inside the folder: old and new name.
    CHECK(support::write_file(root + L"\\sub\\borrador.tmp", "y"));
    const std::wstring renamed = root + L"\\sub\\Reporte General ZQ (2).txt";
    CHECK(MoveFileExW((root + L"\\sub\\borrador.tmp").c_str(), renamed.c_str(), 0));
    CHECK(seen.wait_for({FolderChange::RenamedTo}, renamed, 2000));
    CHECK(seen.wait_for({FolderChange::RenamedFrom}, root + L"\\sub\\borrador.tmp", 2000));
}

TEST(watch_stops_and_joins_within_two_seconds)
{
    const std::wstring root = support::scratch_folder(L"vigilada");
    Recorder seen;
    FolderWatch watch;
    CHECK_OK(watch.start(root, true, [&](const FolderNotice &n) { seen.add(n); }));
    CHECK(!watch.start(root, true, [](const FolderNotice &) {}).ok()); // one start only
    const auto start = support::now_ms();
    watch.stop();
    CHECK(watch.join(2000));
    CHECK(support::now_ms() - start < 2000);
    CHECK(!watch.running());
    // Nothing is reported after the join.
    CHECK(support::write_file(root + L"\\tarde.txt", "z"));
    Sleep(300);
    CHECK_EQ(seen.count(FolderChange::Added, root + L"\\tarde.txt"), 0);
}

TEST(watch_of_a_missing_folder_is_an_error_with_the_system_text)
{
    FolderWatch watch;
    const auto started =
        watch.start(support::scratch_folder(L"vigilada") + L"\\no existe", true, [](const FolderNotice &) {});
    CHECK(!started.ok());
    if (!started.ok()) {
        CHECK(started.error().code == 2 || started.error().code == 3);
        CHECK_EQ(started.error().message, system_message(started.error().code));
    }
    CHECK(!watch.running());
    CHECK(watch.join(10));
}

TEST(watch_survives_a_sink_that_throws)
{
    const std::wstring root = support::scratch_folder(L"vigilada");
    Recorder seen;
    FolderWatch watch;
    CHECK_OK(watch.start(root, false, [&](const FolderNotice &n) {
        seen.add(n);
        throw std::runtime_error("falla del manejador");
    }));
    CHECK(support::write_file(root + L"\\uno.txt", "1"));
    CHECK(seen.wait_for({FolderChange::Added}, root + L"\\uno.txt", 2000));
    CHECK(support::write_file(root + L"\\dos.txt", "2"));
    CHECK(seen.wait_for({FolderChange::Added}, root + L"\\dos.txt", 2000));
    CHECK(watch.running());
}

// Wine does not let the buffer overflow or hand back odd records on demand:
// the records are built here as Windows lays them out.
TEST(notification_records_are_read_as_the_system_lays_them_out)
{
    std::vector<unsigned char> buffer;
    append(buffer, FILE_ACTION_ADDED, L"Cocina\\reporte general zq.txt", false);
    append(buffer, FILE_ACTION_RENAMED_OLD_NAME, L"a.tmp", false);
    append(buffer, FILE_ACTION_RENAMED_NEW_NAME, L"b.txt", false);
    append(buffer, 99, L"desconocido", false);
    append(buffer, FILE_ACTION_MODIFIED, L"b.txt", true);
    const auto notices = parse_notifications(L"C:\\raíz", buffer.data(), buffer.size());
    CHECK_EQ(notices.size(), size_t(4));
    if (notices.size() == 4) {
        CHECK(notices[0].change == FolderChange::Added);
        CHECK_EQ(notices[0].path, std::wstring(L"C:\\raíz\\Cocina\\reporte general zq.txt"));
        CHECK(notices[1].change == FolderChange::RenamedFrom);
        CHECK(notices[2].change == FolderChange::RenamedTo);
        CHECK_EQ(notices[2].path, std::wstring(L"C:\\raíz\\b.txt"));
        CHECK(notices[3].change == FolderChange::Modified);
    }
    // A record cut off by the end of the buffer is not read past it.
    const auto cut = parse_notifications(L"C:\\r", buffer.data(), buffer.size() - 4);
    CHECK_EQ(cut.size(), size_t(3));
    CHECK(parse_notifications(L"C:\\r", buffer.data(), 0).empty());
}
