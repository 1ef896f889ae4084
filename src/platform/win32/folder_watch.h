#pragma once
// Watching a folder (and, recursively, everything below it) with
// ReadDirectoryChangesW on a thread of its own. Notices come on that thread;
// stop() asks it to end and join() waits for it with a bound.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/error.h"

namespace platform::win32 {

enum class FolderChange { Added, Removed, Modified, RenamedFrom, RenamedTo };

struct FolderNotice
{
    FolderChange change = FolderChange::Added;
    std::wstring path; // the watched folder + "\" + the name relative to it
};

// The records of one filled ReadDirectoryChangesW buffer (FILE_NOTIFY_INFORMATION
// chained by NextEntryOffset), with `folder` put before each name. A record
// running past `size` ends the list.
std::vector<FolderNotice> parse_notifications(const std::wstring &folder, const void *buffer, size_t size);

class FolderWatch
{
public:
    using Sink = std::function<void(const FolderNotice &)>;
    // Told on the watch's thread when changes were lost (the system's buffer
    // overflowed: ERROR_NOTIFY_ENUM_DIR) or when the watch ended on an error
    // (the folder was deleted, the drive went away).
    using Trouble = std::function<void(const WinError &)>;

    FolderWatch();
    ~FolderWatch(); // stop() and join(2000); a thread still running then ends on its own
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    // Returns once the system watches the folder, so nothing changed after
    // this returns is missed; an error when the folder cannot be watched.
    // Exceptions thrown by `sink` or `trouble` are swallowed on the watch's thread.
    WinStatus start(const std::wstring &folder, bool recursive, Sink sink, Trouble trouble = {});
    void stop(); // returns at once
    bool join(unsigned long timeout_ms); // false when still running after the time-out
    bool running() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace platform::win32
