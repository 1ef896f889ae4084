#pragma once
// What the two folder observers share: the inotify stand-in
// (folder_watcher.cpp) and the Win32 one (win32/qt/folder_watcher_win.cpp).
#include "platform/folder_watcher.h"

#include <QString>

#include <memory>

namespace platform::folder_watch {

// A folder scheduled for watching.
struct Root
{
    std::shared_ptr<FolderEventHandler> handler;
    QString path; // cleaned, with "/"
    bool recursive = false;
};

// "FolderObserver: <text>" on standard error: the observer lives below the
// logger, so that is its only outlet.
void report_error(const QString &text);

// Hands `event` to the handler as created (or modified). What the handler
// throws is reported and goes no further: the watch thread goes on.
void deliver(FolderEventHandler &handler, const FolderEvent &event, bool created);

} // namespace platform::folder_watch
