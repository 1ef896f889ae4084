// The directory-change observer (platform/folder_watcher.h) over
// ReadDirectoryChangesW, one watch thread per scheduled folder. Created files
// and files renamed or moved into the tree are reported as created, writes as
// modified; deletions and the old names of renames are not reported.
#include "platform/folder_watcher.h"
#include "platform/folder_watcher_common.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <vector>

#include "platform/win32/folder_watch.h"
#include "platform/win32/qt/qt_text.h"

namespace platform {

using folder_watch::report_error;

// schedule() fills roots and start() fills watches. Watches stay in the list after stop(), because
// join() and is_alive() still ask them, and a list that is not empty makes start() refuse to run
// again.
struct FolderObserver::State
{
    using Root = folder_watch::Root;
    std::vector<Root> roots;
    std::vector<std::unique_ptr<win32::FolderWatch>> watches;
};

namespace {

// The event path in the form the handler's own walk of the folder gives: root + "/" + name.
FolderEvent event_for(const QString &root, const std::wstring &native_root, const std::wstring &path)
{
    // The notice's path must begin with native_root and be longer than it; the 1 skips the
    // separator. With the root C:\data (7 characters), C:\data\sub\a.txt is cut at 8 to sub\a.txt
    // and becomes sub/a.txt.
    const QString relative = QDir::fromNativeSeparators(win32::qt(path.substr(native_root.size() + 1)));
    FolderEvent event;
    event.src_path = root + u'/' + relative;
    const QFileInfo info(event.src_path);
    // isDir() follows links, so a link to a folder is ruled out separately. An item already gone
    // by now counts as a file.
    event.is_directory = info.isDir() && !info.isSymLink();
    return event;
}

void deliver(FolderEventHandler &handler, const QString &root, const std::wstring &native_root,
             const win32::FolderNotice &notice)
{
    switch (notice.change) {
    case win32::FolderChange::Added:
    case win32::FolderChange::RenamedTo:
        folder_watch::deliver(handler, event_for(root, native_root, notice.path), true);
        break;
    case win32::FolderChange::Modified:
        folder_watch::deliver(handler, event_for(root, native_root, notice.path), false);
        break;
    case win32::FolderChange::Removed:
    case win32::FolderChange::RenamedFrom: break;
    }
}

} // namespace

FolderObserver::FolderObserver() : m_state(std::make_shared<State>()) {}

FolderObserver::~FolderObserver()
{
    // The watches must be told to stop first, or join() would only wait for threads that have no
    // reason to end.
    stop();
    join(2000); // a watch still running then ends on its own (FolderWatch's destructor)
}

void FolderObserver::schedule(std::shared_ptr<FolderEventHandler> handler, const QString &path, bool recursive)
{
    m_state->roots.push_back(
        State::Root{std::move(handler), QDir::cleanPath(QDir::fromNativeSeparators(path)), recursive});
}

bool FolderObserver::start(QString *error)
{
    State &s = *m_state;
    if (!s.watches.empty()) {
        if (error)
            *error = QStringLiteral("el observador ya fue iniciado");
        return false;
    }
    for (const State::Root &root : s.roots) {
        auto watch = std::make_unique<win32::FolderWatch>();
        const std::wstring native_root = win32::wide(QDir::toNativeSeparators(root.path));
        // Both callbacks hold copies and nothing of the observer: the shared handler and the paths
        // stay valid even for a watch thread that outlives this object.
        const auto started = watch->start(
            native_root, root.recursive,
            [handler = root.handler, path = root.path, native_root](const win32::FolderNotice &notice) {
                deliver(*handler, path, native_root, notice);
            },
            [path = root.path](const win32::WinError &trouble) { report_error(win32::error_text(path, trouble)); });
        if (!started) {
            if (error)
                *error = win32::error_text(root.path, started.error());
            // One folder that fails makes the whole start fail, so the watches begun before it are
            // stopped too.
            stop();
            return false;
        }
        s.watches.push_back(std::move(watch));
    }
    return true;
}

void FolderObserver::stop()
{
    for (const auto &watch : m_state->watches)
        watch->stop();
}

bool FolderObserver::join(int timeout_ms)
{
    // One deadline serves all watches: with 2000 ms, if the first takes 1500, the second gets
    // about 500.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool all = true;
    for (const auto &watch : m_state->watches) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // join() stands before "&& all" so that each watch is joined even after one has timed out.
        // The floor of 0 matters because a negative remainder would turn into a huge unsigned
        // wait.
        all = watch->join(static_cast<unsigned long>(std::max<long long>(0, left.count()))) && all;
    }
    return all;
}

bool FolderObserver::is_alive() const
{
    for (const auto &watch : m_state->watches)
        if (watch->running())
            return true;
    return false;
}

} // namespace platform
