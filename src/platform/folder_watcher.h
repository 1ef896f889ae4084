#pragma once
// A directory-change observer with created and modified events, on a thread
// of its own (inotify). A recursive watch also covers folders created below
// the root after the start: their files present when the folder is first seen
// are reported as created, so a report written into a fresh sub-folder is
// never missed. Moves and deletions are not reported.
#include <QString>

#include <memory>

namespace platform {

struct FolderEvent
{
    bool is_directory = false;
    QString src_path; // the watched folder's path joined with "/" and the entry's name
};

// Called on the observer's thread. Exceptions are caught and logged there.
class FolderEventHandler
{
public:
    virtual ~FolderEventHandler() = default;
    virtual void on_created(const FolderEvent &event) = 0;
    virtual void on_modified(const FolderEvent &event) = 0;
};

class FolderObserver
{
public:
    FolderObserver();
    ~FolderObserver(); // stops and joins (bounded by 2 s)
    FolderObserver(const FolderObserver &) = delete;
    FolderObserver &operator=(const FolderObserver &) = delete;

    // Before start(): the handler gets the events of `path` (and everything
    // below it when `recursive`). The observer keeps the handler alive.
    void schedule(std::shared_ptr<FolderEventHandler> handler, const QString &path, bool recursive);

    // Starts the thread; false with `error` set when the system refuses
    // (no inotify instance, the folder cannot be watched).
    bool start(QString *error = nullptr);
    // Asks the thread to end; returns at once.
    void stop();
    // Waits for the thread to end; false when it was still running after `timeout_ms`
    // (it is then left to finish on its own; its state stays alive until it does).
    bool join(int timeout_ms);
    bool is_alive() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform
