#include "base/core/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#ifdef _WIN32
#include "base/core/posix_file_win.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>
constexpr int kSyncOpenFlags = O_RDONLY;
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::mutex g_observer_mutex;
FileStepObserver g_observer;
std::atomic<bool> g_observed{false};

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString errno_text(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

VoidResult failure(const QString &path, int err)
{
    return VoidResult::failure(path + QStringLiteral(": ") + errno_text(err ? err : EIO));
}

QString new_temp_path(const QString &target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".")
        + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
}

// An empty temporary file this young may belong to a writer that has created
// it and not yet locked it.
constexpr time_t kFreshSeconds = 10;

// Creates the temporary file (never an existing one) and locks it before
// anything is written to it. -1 on failure, errno set.
int create_locked(const QString &temp)
{
#ifdef _WIN32
    const int fd = win_create_held(temp);
#else
    const int fd = ::open(native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd < 0)
        return -1;
    // Blocking: a cleaner of another save may be looking at the new file for a moment.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return fd;
}

// Whether a temporary file that nobody holds was left by a writer that died:
// a writer locks before it writes, so a file with content is; an empty one
// only when it is not brand new.
bool is_abandoned(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    if (st.st_size > 0)
        return true;
    const time_t now = ::time(nullptr);
    return st.st_mtime <= now && now - st.st_mtime >= kFreshSeconds;
}

bool write_all(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool sync_descriptor(int fd, const QString &path)
{
    report_file_step(FileStep::SyncFile, path);
    return ::fsync(fd) == 0;
}

bool rename_over(const QString &from, const QString &to)
{
    report_file_step(FileStep::Rename, to);
#ifdef _WIN32
    return win_rename_over(from, to);
#else
    return std::rename(native(from).constData(), native(to).constData()) == 0;
#endif
}

} // namespace

void set_file_step_observer(FileStepObserver observer)
{
    std::lock_guard lock(g_observer_mutex);
    g_observed = bool(observer);
    g_observer = std::move(observer);
}

void report_file_step(FileStep step, const QString &path)
{
    if (!g_observed)
        return;
    std::lock_guard lock(g_observer_mutex);
    if (g_observer)
        g_observer(step, path);
}

namespace {

std::mutex g_data_wait_mutex;
DataWaitFault g_data_wait_fault;
std::atomic<bool> g_data_wait_faulted{false};

[[maybe_unused]] int injected_data_wait_fault(const QString &target)
{
    if (!g_data_wait_faulted)
        return 0;
    std::lock_guard lock(g_data_wait_mutex);
    return g_data_wait_fault ? g_data_wait_fault(target) : 0;
}

} // namespace

void set_data_wait_fault(DataWaitFault fault)
{
    std::lock_guard lock(g_data_wait_mutex);
    g_data_wait_faulted = bool(fault);
    g_data_wait_fault = std::move(fault);
}

void sync_folder_of(const QString &file)
{
    const QString folder = QFileInfo(file).absolutePath();
    report_file_step(FileStep::SyncFolder, folder);
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Through a descriptor of its own: a library may have written the file through another one.
bool sync_file_at(const QString &path)
{
    const int fd = ::open(native(path).constData(), kSyncOpenFlags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = sync_descriptor(fd, path);
    const int err = errno;
    ::close(fd);
    errno = err;
    return synced;
}

bool is_temp_file_of(const QString &file_name, const QString &target_name)
{
    const QString head = QLatin1Char('.') + target_name + QLatin1Char('.');
    if (!file_name.startsWith(head))
        return false;
    static const QRegularExpression tail(QStringLiteral("\\A[0-9a-f]{12}\\.tmp(\\.[A-Za-z0-9]{6})?\\z"));
    return tail.match(QStringView(file_name).sliced(head.size())).hasMatch();
}

int remove_stale_temp_files(const QString &target)
{
    return remove_stale_temp_files_of({target});
}

int remove_stale_temp_files_of(const QStringList &targets)
{
    // The target names of each folder, so that each folder is read once.
    QHash<QString, QSet<QString>> names_by_folder;
    for (const QString &target : targets) {
        const QFileInfo info(target);
        names_by_folder[info.absolutePath()].insert(info.fileName());
    }
    static const QRegularExpression temp_name(QStringLiteral("\\A\\.(.+)\\.[0-9a-f]{12}\\.tmp(\\.[A-Za-z0-9]{6})?\\z"));
    int removed = 0;
    for (auto it = names_by_folder.cbegin(); it != names_by_folder.cend(); ++it) {
        const QDir folder(it.key());
        const QStringList candidates = folder.entryList({QStringLiteral(".*.tmp"), QStringLiteral(".*.tmp.??????")},
                                                        QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &candidate : candidates) {
            const QRegularExpressionMatch match = temp_name.match(candidate);
            if (!match.hasMatch() || !it.value().contains(match.captured(1)))
                continue;
            const QString path = folder.filePath(candidate);
            const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            // A writer that is alive holds its file locked; a killed one holds nothing.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && is_abandoned(fd) && ::unlink(native(path).constData()) == 0)
                ++removed;
            ::close(fd);
        }
    }
    return removed;
}

VoidResult write_file_atomic(const QString &path, const QByteArray &data)
{
    remove_stale_temp_files(path);
    const QString temp = new_temp_path(path);
    const int fd = create_locked(temp);
    if (fd < 0)
        return failure(path, errno);
    // A replaced file keeps its permissions.
    struct stat st;
    if (::stat(native(path).constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);

#ifdef _WIN32
    // An open file cannot be renamed there: it is let go once synced.
    bool ok = write_all(fd, data) && sync_descriptor(fd, temp);
    ::close(fd);
    ok = ok && rename_over(temp, path);
    const int err = errno;
    if (!ok)
        ::unlink(native(temp).constData());
#else
    const bool ok = write_all(fd, data) && sync_descriptor(fd, temp) && rename_over(temp, path);
    const int err = errno;
    if (!ok)
        ::unlink(native(temp).constData());
    ::close(fd);
#endif
    if (!ok)
        return failure(path, err);
    sync_folder_of(path);
    return success();
}

TempPathCommit::TempPathCommit(QString target, StaleFiles stale) : m_target(std::move(target))
{
    if (stale == StaleFiles::RemoveNow)
        remove_stale_temp_files(m_target);
    m_temp = new_temp_path(m_target);
    // When the file cannot be made here, the library that writes it meets the
    // same reason and reports it; creation_errno() keeps it for the others.
    const int saved = errno;
    errno = 0;
    m_lock_fd = create_locked(m_temp);
    if (m_lock_fd < 0)
        m_create_errno = errno ? errno : EIO;
    errno = saved;
}

namespace {

std::mutex g_replaced_mutex;
std::vector<int> g_replaced; // descriptors of replaced files, for close_replaced_files()
std::atomic<size_t> g_held_targets{0}; // of hold_target(), open until close_replaced_files()

} // namespace

size_t open_files_allowed()
{
#ifdef _WIN32
    return 8192; // the C runtime's descriptors
#else
    struct rlimit limits;
    if (::getrlimit(RLIMIT_NOFILE, &limits) != 0 || limits.rlim_cur == RLIM_INFINITY)
        return 8192;
    return size_t(limits.rlim_cur);
#endif
}

void close_replaced_files()
{
    std::vector<int> fds;
    {
        std::lock_guard lock(g_replaced_mutex);
        fds.swap(g_replaced);
    }
    struct Released
    {
        size_t count;
        ~Released() { g_held_targets -= count; }
    } released{fds.size()};
    // The calling thread closes too, so that all are closed even where no
    // other thread could start.
    std::atomic<size_t> next{0};
    const auto close_next = [&] {
        for (size_t i = next++; i < fds.size(); i = next++)
            ::close(fds[i]);
    };
    std::vector<std::thread> closers;
    try {
        for (size_t t = 1; t < std::min<size_t>(8, fds.size() / 16); ++t)
            closers.emplace_back(close_next);
    } catch (const std::system_error &) {
    }
    close_next();
    for (std::thread &closer : closers)
        closer.join();
}

void TempPathCommit::hold_target()
{
#ifndef _WIN32
    if (m_target_fd >= 0)
        return;
    // Each held file keeps a descriptor until close_replaced_files(): past a
    // quarter of what the process may hold open, the rename frees the file.
    if (g_held_targets.fetch_add(1) >= open_files_allowed() / 4) {
        --g_held_targets;
        return;
    }
    // Only a plain file: opening a named pipe would wait for its writer.
    m_target_fd = ::open(native(m_target).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st;
    if (m_target_fd >= 0 && (::fstat(m_target_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(m_target_fd);
        m_target_fd = -1;
    }
    if (m_target_fd < 0)
        --g_held_targets;
#endif
}

TempPathCommit::~TempPathCommit()
{
    if (m_target_fd >= 0) {
        std::lock_guard lock(g_replaced_mutex);
        g_replaced.push_back(m_target_fd);
    }
#ifdef _WIN32
    // The hold keeps others from deleting the file, this process included:
    // it ends before the removal.
    if (m_lock_fd >= 0)
        ::close(m_lock_fd);
    m_lock_fd = -1;
#endif
    if (!m_committed)
        QFile::remove(m_temp);
    if (m_lock_fd >= 0)
        ::close(m_lock_fd);
}

int TempPathCommit::own_descriptor() const
{
    if (m_lock_fd < 0)
        return -1;
#ifdef _WIN32
    return m_lock_fd; // held against deletion and renames: it stays the file at temp_path()
#else
    if (m_written_here)
        return m_lock_fd;
    // A library writes to the path; one that put a new file there leaves the
    // descriptor on the old one.
    struct stat held;
    struct stat named;
    if (::fstat(m_lock_fd, &held) != 0 || ::stat(native(m_temp).constData(), &named) != 0 || held.st_dev != named.st_dev
        || held.st_ino != named.st_ino)
        return -1;
    return m_lock_fd;
#endif
}

bool TempPathCommit::write(const QByteArray &data)
{
    if (m_lock_fd < 0) {
        errno = m_create_errno;
        return false;
    }
    m_written_here = true;
    return write_all(m_lock_fd, data) && finish();
}

bool TempPathCommit::finish()
{
    if (m_state != State::Open)
        return true;
#ifdef _WIN32
    return make_durable();
#else
    const int fd = own_descriptor();
    if (fd < 0)
        return make_durable();
    m_written_here = true; // the file is checked once: nothing writes it any more
    // Only a start: the data goes to disk while the next file is drawn, and
    // flush_together() or make_durable() waits for it. A file system that
    // cannot do this loses nothing: the wait writes it.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    m_state = State::Finished;
    return true;
#endif
}

bool TempPathCommit::make_durable()
{
    if (m_state == State::Durable)
        return true;
    const int fd = own_descriptor();
    if (!(fd >= 0 ? sync_descriptor(fd, m_temp) : sync_file_at(m_temp)))
        return false;
    m_state = State::Durable;
    return true;
}

VoidResult TempPathCommit::commit()
{
    if (VoidResult renamed = rename_into_place(); !renamed)
        return renamed;
    const int saved = errno;
    sync_folder_of(m_target);
    errno = saved;
    return success();
}

VoidResult TempPathCommit::rename_into_place()
{
    if (!make_durable()) {
        const int err = errno;
        VoidResult failed = failure(m_target, err);
        errno = err;
        return failed;
    }
#ifdef _WIN32
    // An open file cannot be renamed there: the hold ends before the rename.
    if (m_lock_fd >= 0) {
        ::close(m_lock_fd);
        m_lock_fd = -1;
    }
#endif
    if (!rename_over(m_temp, m_target)) {
        const int err = errno;
        VoidResult failed = failure(m_target, err);
        errno = err;
        return failed;
    }
    m_committed = true;
    // In place, the file is no temporary file any more: nothing to hold, and
    // an export of many files keeps fewer descriptors open.
    if (m_lock_fd >= 0) {
        ::close(m_lock_fd);
        m_lock_fd = -1;
    }
    return success();
}

#ifndef _WIN32
namespace {

// Whether an ext2/3/4 file system (one magic number for all) keeps a journal:
// its sysfs folder, named after its block device, names the journal's thread,
// or "<none>" when it has no journal. Unknown counts as none.
bool ext_has_journal(dev_t device)
{
    char link[64];
    std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(device), minor(device));
    const QString device_name = QFileInfo(QFile::symLinkTarget(QString::fromLatin1(link))).fileName();
    if (device_name.isEmpty())
        return false;
    QFile task(QStringLiteral("/sys/fs/ext4/") + device_name + QStringLiteral("/journal_task"));
    if (!task.open(QIODevice::ReadOnly))
        return false;
    bool number = false;
    task.readAll().trimmed().toLongLong(&number);
    return number;
}

// How a file system makes many files durable at once.
enum class FlushWay {
    // XFS, and ext4 (or ext3) with its journal: the journal commits a file's
    // size and place in one ordered stream, no later than the renames that
    // follow, so each file's data is waited for and the folder's flush after
    // the renames commits all of it. (An ext4 without a journal, or ext2,
    // writes a file's size and place only when that file is flushed.)
    OwnData,
    // One syncfs writes and flushes everything: ext2/3/4, btrfs, f2fs, ZFS,
    // overlayfs (it syncs its upper file system), and tmpfs, which keeps
    // nothing.
    FileSystem,
    // Anything else (FUSE file systems such as NTFS drives, network shares,
    // FAT): a syncfs may stop short of the disk, so each file is flushed.
    EachFile,
};

FlushWay flush_way(int fd)
{
    constexpr unsigned long kExt = 0xEF53;
    constexpr unsigned long kXfs = 0x58465342;
    constexpr unsigned long kBtrfs = 0x9123683E;
    constexpr unsigned long kF2fs = 0xF2F52010;
    constexpr unsigned long kZfs = 0x2FC12FC1;
    constexpr unsigned long kTmpfs = 0x01021994;
    constexpr unsigned long kOverlay = 0x794C7630;
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return FlushWay::EachFile;
    const auto type = static_cast<unsigned long>(fs.f_type);
    struct stat st;
    if (type == kXfs || (type == kExt && ::fstat(fd, &st) == 0 && ext_has_journal(st.st_dev)))
        return FlushWay::OwnData;
    if (type == kExt || type == kBtrfs || type == kF2fs || type == kZfs || type == kOverlay || type == kTmpfs)
        return FlushWay::FileSystem;
    return FlushWay::EachFile;
}

} // namespace

bool flush_waits_for_files_only(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool own_data = flush_way(fd) == FlushWay::OwnData;
    ::close(fd);
    return own_data;
}
#else
bool flush_waits_for_files_only(const QString &)
{
    return false;
}
#endif

std::vector<int> flush_together(const std::vector<TempPathCommit *> &files)
{
    std::vector<int> errors(files.size(), 0);
    const auto flush_one = [&](size_t i) {
        errno = 0;
        if (!files[i]->make_durable())
            errors[i] = errno ? errno : EIO;
    };
#ifdef _WIN32
    // Windows gives an ordinary user no flush of a whole volume: each file was
    // flushed when it was finished, by the thread that wrote it.
    for (size_t i = 0; i < files.size(); ++i)
        flush_one(i);
#else
    // One wait per file system (a flush per file would commit the journal
    // each time): on a journal kept in order, for these files' data only;
    // elsewhere, where it reaches the disk, one sync of the whole file system
    // (syncfs).
    struct Group
    {
        dev_t device;
        int fd;
        std::vector<size_t> members;
    };
    std::vector<Group> groups;
    for (size_t i = 0; i < files.size(); ++i) {
        TempPathCommit *file = files[i];
        if (file->durable())
            continue;
        const int fd = file->m_state == TempPathCommit::State::Finished ? file->own_descriptor() : -1;
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            flush_one(i);
            continue;
        }
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.device == st.st_dev; });
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{st.st_dev, fd, {}});
        group->members.push_back(i);
    }
    for (const Group &group : groups) {
        const FlushWay way = flush_way(group.fd);
        if (way != FlushWay::EachFile)
            report_file_step(FileStep::SyncFileSystem,
                             QFileInfo(files[group.members.front()]->temp_path()).absolutePath());
        if (way == FlushWay::EachFile || (way == FlushWay::FileSystem && ::syncfs(group.fd) != 0)) {
            // Each file on its own; after a failed syncfs, which file could
            // not be written shows so.
            for (size_t i : group.members)
                flush_one(i);
            continue;
        }
        // On a journal kept in order each file's own data is waited for; the
        // journal then commits their sizes and places no later than the
        // renames that follow, in the folder's flush, and nobody else's data
        // is waited for. After a syncfs, which tells of a failed write-back
        // of any file, and only since its descriptor was opened, each file is
        // asked for its own. The kernel tells a file's failed write-back
        // once, to the first wait that asks: such a file is not flushed
        // again, which would find nothing left to write and succeed.
        const unsigned int wait = way == FlushWay::OwnData
            ? SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER
            : SYNC_FILE_RANGE_WAIT_BEFORE;
        for (size_t i : group.members) {
            int err = injected_data_wait_fault(files[i]->target());
            if (err == 0 && ::sync_file_range(files[i]->m_lock_fd, 0, 0, wait) != 0)
                err = errno ? errno : EIO;
            if (err == 0)
                files[i]->m_state = TempPathCommit::State::Durable;
            else if (err == ENOSYS || err == EINVAL || err == ESPIPE)
                flush_one(i); // no such wait here: nothing was told yet
            else
                errors[i] = err;
        }
    }
#endif
    return errors;
}
