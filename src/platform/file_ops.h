#pragma once
// The system calls under the program's atomic writes (base/core/atomic_file.h):
// a file's creation, writing, flush, replacement and hold, on C runtime
// descriptors. A call that fails leaves errno as the failing system call set it.
//
// A writer holds its temporary file from its creation until its rename, so
// that the cleanup of another writer never removes it: on Linux by an advisory
// lock (flock), which the cleanup tries; on Windows by the open handle itself,
// made without FILE_SHARE_DELETE, so that nobody can delete or rename the file
// while it is open, this process included. Byte-range locks would be mandatory
// on Windows and stop the libraries that write the file through their own
// handles.
#include <QString>

#include <cstddef>
#include <ctime>
#include <optional>

namespace platform::files {

// Whether a held file must be let go before it is renamed or removed (Windows).
bool held_file_blocks_rename();

// Creates `path` for writing, never an existing file, and holds it (on Linux
// waiting for the lock: a cleanup may be looking at the new file for a moment).
// -1 on failure.
int create_held(const QString &path);
// Opens the file at `path` to read it; -1 when it cannot.
int open_to_read(const QString &path);
// Whether nobody holds the file open at `fd`; on Linux `fd` then holds it.
// Always true on Windows, where the removal of a held file fails instead.
bool hold_if_free(int fd);
void close_file(int fd);

struct FileState
{
    long long size = 0;
    std::time_t modified = 0; // the last write, in seconds since 1970
};
std::optional<FileState> state_of(int fd);

// Writes all of `size` bytes, going on after an interrupted call.
bool write_all(int fd, const char *data, std::size_t size);
// Gives the file open at `fd` the permissions of the file at `path`, when there
// is one (Linux; nothing on Windows, where a new file takes its folder's).
void copy_permissions(const QString &path, int fd);

// Flushes the file open at `fd` to disk (on Windows it needs write access).
bool flush(int fd);
// Opens the file at `path` with what flush() needs; -1 when it cannot.
int open_to_flush(const QString &path);
// Flushes the entries of `folder` (its renames) to disk where a folder opens:
// not on Windows, where renames are written through. A folder that cannot be
// opened is no error.
void flush_folder(const QString &folder);

// Replaces `to` with `from` in one step, as a rename does on Linux.
bool replace(const QString &from, const QString &to);
bool remove(const QString &path);

// Whether `fd` is still the file at `path` (a library writing to the path may
// have put a new file there). Always on Windows, where a held file cannot be
// replaced.
bool is_file_at(int fd, const QString &path);
// The plain file at `path`, opened to read so that a rename over it does not
// free its blocks meanwhile; -1 for anything else, and on Windows, where an
// open file cannot be replaced.
int open_to_be_replaced(const QString &path);

// How many files this process may hold open at once (its soft limit).
std::size_t open_files_allowed();

// Starts the writeback of the file open at `fd` and says whether it was left
// to go on (wait_for_data() or flush() waits for it): on Linux, where a file
// system that cannot start it loses nothing, the wait writes it. False on
// Windows, which gives no way to defer a flush: the caller flushes now.
bool start_writeback(int fd);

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
    // FAT), and Windows: a syncfs may stop short of the disk or not be given,
    // so each file is flushed.
    EachFile,
};
FlushWay flush_way(int fd);
// The same for the file system of `folder`; EachFile when it cannot be opened.
FlushWay flush_way_of_folder(const QString &folder);
// The file system the file open at `fd` is on; nothing when it cannot be told.
std::optional<unsigned long long> file_system_of(int fd);
// Writes and flushes the whole file system of `fd` (syncfs). False where
// there is no such call.
bool sync_file_system(int fd);
// Waits for the data of the file open at `fd` to reach the disk: for OwnData
// written now and waited for, for FileSystem (after its sync) only the wait,
// which tells a failed writeback. 0 or the error; ENOSYS, EINVAL or ESPIPE
// where the wait is not given (the caller then flushes the file).
int wait_for_data(int fd, FlushWay way);

} // namespace platform::files
