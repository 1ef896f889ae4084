#include "base/core/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include "platform/file_ops.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

namespace files = platform::files;

namespace {

std::mutex g_observer_mutex;
FileStepObserver g_observer;
std::atomic<bool> g_observed{false};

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

// Whether a temporary file that nobody holds was left by a writer that died:
// a writer holds it before it writes, so a file with content is; an empty one
// only when it is not brand new.
bool is_abandoned(int fd)
{
    const std::optional<files::FileState> state = files::state_of(fd);
    if (!state)
        return false;
    if (state->size > 0)
        return true;
    const time_t now = ::time(nullptr);
    return state->modified <= now && now - state->modified >= kFreshSeconds;
}

bool write_all(int fd, const QByteArray &data)
{
    return files::write_all(fd, data.constData(), size_t(data.size()));
}

bool sync_descriptor(int fd, const QString &path)
{
    report_file_step(FileStep::SyncFile, path);
    return files::flush(fd);
}

bool rename_over(const QString &from, const QString &to)
{
    report_file_step(FileStep::Rename, to);
    return files::replace(from, to);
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

int injected_data_wait_fault(const QString &target)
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
    files::flush_folder(folder);
}

// Through a descriptor of its own: a library may have written the file through another one.
bool sync_file_at(const QString &path)
{
    const int fd = files::open_to_flush(path);
    if (fd < 0)
        return false;
    const bool synced = sync_descriptor(fd, path);
    const int err = errno;
    files::close_file(fd);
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
            const int fd = files::open_to_read(path);
            if (fd < 0)
                continue;
            // A writer that is alive holds its file; a killed one holds nothing.
            if (files::hold_if_free(fd) && is_abandoned(fd) && files::remove(path))
                ++removed;
            files::close_file(fd);
        }
    }
    return removed;
}

VoidResult write_file_atomic(const QString &path, const QByteArray &data)
{
    remove_stale_temp_files(path);
    const QString temp = new_temp_path(path);
    const int fd = files::create_held(temp);
    if (fd < 0)
        return failure(path, errno);
    // A replaced file keeps its permissions.
    files::copy_permissions(path, fd);

    bool ok = write_all(fd, data) && sync_descriptor(fd, temp);
    if (files::held_file_blocks_rename()) {
        // The hold ends once the file is synced, before its rename.
        files::close_file(fd);
        ok = ok && rename_over(temp, path);
    } else {
        ok = ok && rename_over(temp, path);
    }
    const int err = errno;
    if (!ok)
        files::remove(temp);
    if (!files::held_file_blocks_rename())
        files::close_file(fd);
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
    m_lock_fd = files::create_held(m_temp);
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
    return files::open_files_allowed();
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
            files::close_file(fds[i]);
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
    if (m_target_fd >= 0 || files::held_file_blocks_rename())
        return;
    // Each held file keeps a descriptor until close_replaced_files(): past a
    // quarter of what the process may hold open, the rename frees the file.
    if (g_held_targets.fetch_add(1) >= open_files_allowed() / 4) {
        --g_held_targets;
        return;
    }
    m_target_fd = files::open_to_be_replaced(m_target);
    if (m_target_fd < 0)
        --g_held_targets;
}

TempPathCommit::~TempPathCommit()
{
    if (m_target_fd >= 0) {
        std::lock_guard lock(g_replaced_mutex);
        g_replaced.push_back(m_target_fd);
    }
    // Where the hold keeps others from deleting the file, this process
    // included, it ends before the removal.
    if (m_lock_fd >= 0 && files::held_file_blocks_rename()) {
        files::close_file(m_lock_fd);
        m_lock_fd = -1;
    }
    if (!m_committed)
        QFile::remove(m_temp);
    if (m_lock_fd >= 0)
        files::close_file(m_lock_fd);
}

int TempPathCommit::own_descriptor() const
{
    if (m_lock_fd < 0)
        return -1;
    if (m_written_here)
        return m_lock_fd;
    // A library writes to the path; one that put a new file there leaves the
    // descriptor on the old one.
    return files::is_file_at(m_lock_fd, m_temp) ? m_lock_fd : -1;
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
    const int fd = own_descriptor();
    if (fd < 0)
        return make_durable();
    m_written_here = true; // the file is checked once: nothing writes it any more
    // Only a start: the data goes to disk while the next file is drawn, and
    // flush_together() or make_durable() waits for it.
    if (!files::start_writeback(fd))
        return make_durable();
    m_state = State::Finished;
    return true;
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
    if (m_lock_fd >= 0 && files::held_file_blocks_rename()) {
        files::close_file(m_lock_fd);
        m_lock_fd = -1;
    }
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
        files::close_file(m_lock_fd);
        m_lock_fd = -1;
    }
    return success();
}

bool flush_waits_for_files_only(const QString &folder)
{
    return files::flush_way_of_folder(folder) == files::FlushWay::OwnData;
}

std::vector<int> flush_together(const std::vector<TempPathCommit *> &to_flush)
{
    std::vector<int> errors(to_flush.size(), 0);
    const auto flush_one = [&](size_t i) {
        errno = 0;
        if (!to_flush[i]->make_durable())
            errors[i] = errno ? errno : EIO;
    };
    // One wait per file system (a flush per file would commit the journal
    // each time): on a journal kept in order, for these files' data only;
    // elsewhere, where it reaches the disk, one sync of the whole file system
    // (syncfs).
    struct Group
    {
        unsigned long long file_system;
        int fd;
        std::vector<size_t> members;
    };
    std::vector<Group> groups;
    for (size_t i = 0; i < to_flush.size(); ++i) {
        TempPathCommit *file = to_flush[i];
        if (file->durable())
            continue;
        const int fd = file->m_state == TempPathCommit::State::Finished ? file->own_descriptor() : -1;
        const std::optional<unsigned long long> file_system = fd < 0 ? std::nullopt : files::file_system_of(fd);
        if (!file_system) {
            flush_one(i);
            continue;
        }
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.file_system == *file_system; });
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{*file_system, fd, {}});
        group->members.push_back(i);
    }
    for (const Group &group : groups) {
        const files::FlushWay way = files::flush_way(group.fd);
        if (way != files::FlushWay::EachFile)
            report_file_step(FileStep::SyncFileSystem,
                             QFileInfo(to_flush[group.members.front()]->temp_path()).absolutePath());
        if (way == files::FlushWay::EachFile
            || (way == files::FlushWay::FileSystem && !files::sync_file_system(group.fd))) {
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
        for (size_t i : group.members) {
            int err = injected_data_wait_fault(to_flush[i]->target());
            if (err == 0)
                err = files::wait_for_data(to_flush[i]->m_lock_fd, way);
            if (err == 0)
                to_flush[i]->m_state = TempPathCommit::State::Durable;
            else if (err == ENOSYS || err == EINVAL || err == ESPIPE)
                flush_one(i); // no such wait here: nothing was told yet
            else
                errors[i] = err;
        }
    }
    return errors;
}
