/*
 * Keeps one overlapped directory read going on a worker thread and turns each filled buffer into
 * calls of the sink. start() opens the folder and two events, launches the thread and blocks until
 * the first read is accepted or refused. loop() then waits for a stop or a finished read, passes
 * the data to deliver() and arms the next read. Everything the thread touches lives in a State
 * that both it and the FolderWatch hold by shared pointer, so either may go first. stop() only
 * signals; join() waits for the thread's last step.
 */
#include "platform/win32/folder_watch.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

namespace platform::win32 {

std::vector<FolderNotice> parse_notifications(const std::wstring &folder, const void *buffer, size_t size)
{
    std::vector<FolderNotice> out;
    const auto *base = static_cast<const unsigned char *>(buffer);
    // Only the fixed fields before the name are copied: a short last record may end before
    // sizeof(FILE_NOTIFY_INFORMATION) bytes do.
    const size_t header = offsetof(FILE_NOTIFY_INFORMATION, FileName);
    size_t offset = 0;
    while (offset + header <= size) {
        FILE_NOTIFY_INFORMATION record;
        std::memcpy(&record, base + offset, header);
        // FileNameLength counts bytes, and the name has no terminator. With the 12-byte header at
        // offset 0, a name of 5 characters takes 10 bytes and needs a size of at least 22.
        if (offset + header + record.FileNameLength > size)
            break;
        std::wstring name(record.FileNameLength / sizeof(wchar_t), L'\0');
        std::memcpy(name.data(), base + offset + header, record.FileNameLength);
        FolderNotice notice;
        notice.path = folder + L"\\" + name;
        bool known = true;
        switch (record.Action) {
        case FILE_ACTION_ADDED: notice.change = FolderChange::Added; break;
        case FILE_ACTION_REMOVED: notice.change = FolderChange::Removed; break;
        case FILE_ACTION_MODIFIED: notice.change = FolderChange::Modified; break;
        case FILE_ACTION_RENAMED_OLD_NAME: notice.change = FolderChange::RenamedFrom; break;
        case FILE_ACTION_RENAMED_NEW_NAME: notice.change = FolderChange::RenamedTo; break;
        default: known = false;
        }
        if (known)
            out.push_back(std::move(notice));
        if (record.NextEntryOffset == 0)
            break;
        // Counted from the start of this record, not of the buffer.
        offset += record.NextEntryOffset;
    }
    return out;
}

struct FolderWatch::State
{
    std::wstring folder;
    bool recursive = true;
    Sink sink;
    Trouble trouble;
    HANDLE directory = INVALID_HANDLE_VALUE;
    // Manual-reset: once set it stays set, so the check between notices in deliver() and the wait
    // in loop() both see the same stop.
    HANDLE stop_event = nullptr;
    HANDLE io_event = nullptr;
    std::atomic<bool> alive{false};
    std::mutex mutex;
    std::condition_variable ended;
    std::thread thread;
    alignas(DWORD) unsigned char buffer[64 * 1024]; // the most a network share delivers at once

    ~State()
    {
        if (directory != INVALID_HANDLE_VALUE)
            CloseHandle(directory);
        if (stop_event)
            CloseHandle(stop_event);
        if (io_event)
            CloseHandle(io_event);
    }

    static constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME
        | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

    // Until the read it starts has completed, the system may write to `ov` and `buffer`, so call
    // it only when no read is pending.
    bool arm(OVERLAPPED &ov)
    {
        ov = OVERLAPPED{};
        ov.hEvent = io_event;
        return ReadDirectoryChangesW(directory, buffer, sizeof buffer, recursive ? TRUE : FALSE, kFilter, nullptr, &ov,
                                     nullptr);
    }

    void tell(const WinError &error)
    {
        if (!trouble)
            return;
        try {
            trouble(error);
        } catch (...) {
        }
    }

    void deliver(DWORD size)
    {
        if (size == 0) { // the system's buffer overflowed: these changes are lost
            tell(error_from(ERROR_NOTIFY_ENUM_DIR));
            return;
        }
        for (const FolderNotice &notice : parse_notifications(folder, buffer, size)) {
            // Asked before each notice, so a stop takes effect in the middle of a long batch; the
            // remaining notices are dropped.
            if (WaitForSingleObject(stop_event, 0) == WAIT_OBJECT_0)
                return;
            try {
                sink(notice);
            } catch (...) {
            }
        }
    }

    // `armed` learns whether the first read was accepted.
    void loop(std::promise<WinStatus> &armed)
    {
        OVERLAPPED ov;
        if (!arm(ov)) {
            armed.set_value(last_error());
            return;
        }
        armed.set_value(done());
        const HANDLE waits[2] = {stop_event, io_event};
        for (;;) {
            const DWORD rc = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            // The stop event comes first in `waits`, so it wins when both are signalled. A failed
            // wait leaves by the same path.
            if (rc != WAIT_OBJECT_0 + 1) {
                CancelIoEx(directory, &ov);
                DWORD ignored = 0;
                // Waits for the cancelled read to finish, because the system could still write to
                // `ov`, which is on this stack, after the return.
                GetOverlappedResult(directory, &ov, &ignored, TRUE);
                return;
            }
            DWORD size = 0;
            if (!GetOverlappedResult(directory, &ov, &size, FALSE)) {
                const WinError error = last_error();
                tell(error);
                if (error.code != ERROR_NOTIFY_ENUM_DIR) // lost changes only; any other error ends the watch
                    return;
            } else {
                deliver(size);
            }
            // Armed only after deliver() is through, as the new read reuses `buffer`.
            if (!arm(ov)) {
                tell(last_error());
                return;
            }
        }
    }
};

FolderWatch::FolderWatch() : m_state(std::make_shared<State>()) {}

FolderWatch::~FolderWatch()
{
    stop();
    if (!join(2000) && m_state->thread.joinable())
        m_state->thread.detach(); // it ends on its own; the shared state outlives it
}

WinStatus FolderWatch::start(const std::wstring &folder, bool recursive, Sink sink, Trouble trouble)
{
    State &s = *m_state;
    if (s.alive.load() || s.thread.joinable())
        return error_from(ERROR_ALREADY_INITIALIZED);
    std::wstring root = folder;
    // Trailing separators go because parse_notifications() adds its own: "C:\data\" becomes
    // "C:\data". Three characters are kept so that "C:\" does not shrink to "C:", which means the
    // drive's current folder.
    while (root.size() > 3 && (root.back() == L'\\' || root.back() == L'/'))
        root.pop_back();
    s.folder = root;
    s.recursive = recursive;
    s.sink = std::move(sink);
    s.trouble = std::move(trouble);
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, and sharing deletion lets
    // others rename or delete it while it is watched.
    s.directory = CreateFileW(root.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (s.directory == INVALID_HANDLE_VALUE)
        return last_error();
    s.stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s.io_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!s.stop_event || !s.io_event)
        return last_error();

    std::promise<WinStatus> armed;
    std::future<WinStatus> first = armed.get_future();
    // Set before the thread exists, so the thread's own `alive = false` at its end cannot be
    // overwritten.
    s.alive = true;
    std::shared_ptr<State> state = m_state;
    // The first read is issued on the watch's thread: pending reads end with the thread that issued them.
    s.thread = std::thread([state, promise = std::move(armed)]() mutable {
        state->loop(promise);
        std::lock_guard lock(state->mutex);
        state->alive = false;
        state->ended.notify_all();
    });
    WinStatus result = first.get();
    // The first read was refused and loop() has returned; joining here leaves no joinable thread
    // behind.
    if (!result)
        s.thread.join();
    return result;
}

void FolderWatch::stop()
{
    if (m_state->stop_event)
        SetEvent(m_state->stop_event);
}

bool FolderWatch::join(unsigned long timeout_ms)
{
    State &s = *m_state;
    if (!s.thread.joinable())
        return true;
    {
        std::unique_lock lock(s.mutex);
        // The thread clears `alive` under the same mutex, so its wake-up cannot slip between the
        // test and the wait. Called from inside a sink this can only time out, since the thread
        // cannot end before the sink returns.
        if (!s.ended.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !s.alive.load(); }))
            return false;
    }
    s.thread.join();
    return true;
}

bool FolderWatch::running() const
{
    return m_state->alive.load();
}

} // namespace platform::win32
