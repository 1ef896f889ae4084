/*
 * Watches folders through inotify and passes what happens in them to handlers. schedule() collects
 * the roots, and start() watches them, with their sub-folders where recursive, before running
 * loop() on a thread. There handle() maps each event's watch descriptor back to its folder and
 * root, and deliver() passes it to that root's handler. stop() wakes the thread through an eventfd
 * and join() waits for it to end. schedule() must come before start(), because the thread reads
 * the roots without a lock.
 */
#include "platform/folder_watcher.h"
#include "platform/folder_watcher_common.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {
namespace {

// Deletions and moves out are not asked for, so they are never reported. IN_ONLYDIR and
// IN_DONT_FOLLOW refuse files and links, and IN_EXCL_UNLINK silences files that are unlinked but
// still open.
constexpr uint32_t kWatchMask =
    IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

using folder_watch::report_error;

} // namespace

// Shared by the observer and its thread; the descriptors close only when the last of the two lets
// go, so loop() never polls a closed one. `watches` needs no lock: start() fills it before the
// thread exists, and afterwards only the thread touches it.
struct FolderObserver::State
{
    using Root = folder_watch::Root;
    struct Watch
    {
        QString path;
        // An index into `roots`.
        size_t root = 0;
    };

    std::vector<Root> roots;
    std::map<int, Watch> watches; // watch descriptor -> folder
    int inotify_fd = -1;
    int wake_fd = -1;
    std::atomic<bool> stopping{false};
    std::atomic<bool> alive{false};
    // Guards the change of `alive` to false, which join() waits for on `ended`.
    std::mutex mutex;
    std::condition_variable ended;
    std::thread thread;

    ~State()
    {
        if (inotify_fd >= 0)
            ::close(inotify_fd);
        if (wake_fd >= 0)
            ::close(wake_fd);
    }

    bool add_watch(const QString &path, size_t root, QString *error)
    {
        const QByteArray native = QFile::encodeName(path);
        const int wd = inotify_add_watch(inotify_fd, native.constData(), kWatchMask);
        if (wd < 0) {
            if (error)
                *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // inotify returns the same descriptor for a folder already watched, so this replaces its
        // entry instead of adding a second.
        watches[wd] = Watch{path, root};
        return true;
    }

    // Watches `path` and the folders below it. With `report`, entries found
    // there are reported as created (they appeared before the watch existed).
    void add_tree(const QString &path, size_t root, bool report)
    {
        QString error;
        if (!add_watch(path, root, &error)) {
            report_error(error);
            return;
        }
        // Listed after the watch is in place: an entry made in between may be reported twice, by
        // the listing and by its event, but is not missed.
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QString child = it.next();
            const QFileInfo info = it.fileInfo();
            // Links to folders are not entered, so a link back to a parent cannot make the
            // recursion endless.
            const bool is_dir = info.isDir() && !info.isSymLink();
            if (report)
                deliver(root, FolderEvent{is_dir, child}, true);
            if (is_dir)
                add_tree(child, root, report);
        }
    }

    void deliver(size_t root, const FolderEvent &event, bool created)
    {
        folder_watch::deliver(*roots[root].handler, event, created);
    }

    void handle(const inotify_event &ev)
    {
        // Tested before the lookup, because an overflow carries descriptor -1 and would be dropped
        // there unreported. Events were lost, but the watches stay and the loop goes on.
        if (ev.mask & IN_Q_OVERFLOW) {
            report_error(QStringLiteral("event queue overflow"));
            return;
        }
        const auto found = watches.find(ev.wd);
        if (found == watches.end())
            return;
        // The kernel has ended this watch, for example because the folder was deleted; its
        // descriptor means nothing from now on.
        if (ev.mask & IN_IGNORED) {
            watches.erase(found);
            return;
        }
        if (ev.len == 0)
            return; // an event about the watched folder itself
        // A copy, since add_tree() below may change the map.
        const Watch watch = found->second;
        const QString path = watch.path + u'/' + QFile::decodeName(ev.name);
        const bool is_dir = (ev.mask & IN_ISDIR) != 0;
        const bool recursive = roots[watch.root].recursive;

        if (ev.mask & IN_MOVED_TO) {
            // A folder moved in is watched from now on; moved files are not reported.
            if (is_dir && recursive)
                add_tree(path, watch.root, false);
            return;
        }
        // If /d/b is created and /d/b/x is written before /d/b is watched, /d/b is reported here
        // and /d/b/x by add_tree().
        if (ev.mask & IN_CREATE) {
            deliver(watch.root, FolderEvent{is_dir, path}, true);
            if (is_dir && recursive)
                add_tree(path, watch.root, true);
            return;
        }
        // Writing a file and closing it gives at least two of these events, and each is delivered.
        if (ev.mask & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE))
            deliver(watch.root, FolderEvent{is_dir, path}, false);
    }

    void loop()
    {
        // Aligned because the events are read in place from the buffer.
        alignas(inotify_event) char buffer[64 * 1024];
        pollfd fds[2] = {{inotify_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        while (!stopping.load()) {
            // Waits without a timeout, so only an event, a signal or the write in stop() ends it.
            const int ready = ::poll(fds, 2, -1);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                report_error(QString::fromLocal8Bit(std::strerror(errno)));
                break;
            }
            if (stopping.load() || (fds[1].revents & POLLIN))
                break;
            if (!(fds[0].revents & POLLIN))
                continue;
            const ssize_t n = ::read(inotify_fd, buffer, sizeof buffer);
            if (n <= 0) {
                // The descriptor does not block: EAGAIN means there is nothing to read after all,
                // so the loop polls again.
                if (n < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                break;
            }
            for (ssize_t off = 0; off < n && !stopping.load();) {
                const auto *ev = reinterpret_cast<const inotify_event *>(buffer + off);
                handle(*ev);
                // `len` counts the name with its padding: a 16-byte header and a name padded to 16
                // put the next event 32 bytes on.
                off += ssize_t(sizeof(inotify_event) + ev->len);
            }
        }
    }
};

FolderObserver::FolderObserver() : m_state(std::make_shared<State>()) {}

FolderObserver::~FolderObserver()
{
    stop();
    // Waits two seconds at most, so a handler that is slow to return cannot hold up the destructor
    // for longer.
    if (!join(2000))
        m_state->thread.detach(); // it ends on its own; the shared state outlives it
}

void FolderObserver::schedule(std::shared_ptr<FolderEventHandler> handler, const QString &path, bool recursive)
{
    m_state->roots.push_back(State::Root{std::move(handler), QDir::cleanPath(path), recursive});
}

bool FolderObserver::start(QString *error)
{
    State &s = *m_state;
    // A thread that has ended but was not joined still counts as started.
    if (s.alive.load() || s.thread.joinable()) {
        if (error)
            *error = QStringLiteral("el observador ya fue iniciado");
        return false;
    }
    s.inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    s.wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s.inotify_fd < 0 || s.wake_fd < 0) {
        if (error)
            *error = QStringLiteral("inotify: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The roots are watched here, before the thread runs, so nothing written
    // after start() returns is missed; sub-folders follow recursively.
    for (size_t i = 0; i < s.roots.size(); ++i) {
        const State::Root &root = s.roots[i];
        // A root that cannot be watched fails the start, while a sub-folder that cannot is passed
        // over below: it may have gone since it was listed.
        if (!s.add_watch(root.path, i, error))
            return false;
        if (!root.recursive)
            continue;
        QDirIterator it(root.path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString dir = it.next();
            s.add_watch(dir, i, nullptr);
        }
    }
    // Set before the thread runs, so that is_alive() is true as soon as start() returns and a
    // thread that ends at once is not marked alive afterwards.
    s.alive = true;
    // The thread's own share keeps the state alive when the destructor detaches it.
    std::shared_ptr<State> state = m_state;
    s.thread = std::thread([state] {
        state->loop();
        // With the lock held, the change cannot fall between join()'s check and its wait, where
        // the notice would be lost.
        std::lock_guard lock(state->mutex);
        state->alive = false;
        state->ended.notify_all();
    });
    return true;
}

void FolderObserver::stop()
{
    State &s = *m_state;
    // The flag is set before the wake-up, so the loop finds it set when poll() returns, and also
    // between two events of one batch.
    s.stopping = true;
    if (s.wake_fd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(s.wake_fd, &one, sizeof one);
    }
}

bool FolderObserver::join(int timeout_ms)
{
    State &s = *m_state;
    // Also the case when start() never ran or the thread was joined before.
    if (!s.thread.joinable())
        return true;
    {
        std::unique_lock lock(s.mutex);
        // On a timeout the thread stays joinable, so join() may be called again.
        if (!s.ended.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !s.alive.load(); }))
            return false;
    }
    // Takes only a moment: once `alive` is false, the thread has just its last steps left.
    s.thread.join();
    return true;
}

bool FolderObserver::is_alive() const
{
    return m_state->alive.load();
}

} // namespace platform
