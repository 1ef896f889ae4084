#pragma once
// Every file the program writes goes through here: the data lands in a
// temporary file beside the target, is flushed to disk, and only then replaces
// the target. A failure, a kill or a power cut leaves the previous file or the
// new one, whole.
//
// A writer of many files (an export) pays the disk once for all of them: each
// temporary file is written and finished (its writeback starts), then
// flush_together() makes them all durable at once, then they are renamed and
// each folder is flushed once (sync_folder_of).
//
// Temporary files are named ".<target name>.<12 hex digits>.tmp". The one being
// written is held locked by its writer from before its first byte until its
// rename; a temporary file of the same target that nobody holds (left by a
// writer that was killed) is removed at the next write of that target, unless
// it is empty and less than 10 s old (a writer may have just made it).
#include "base/core/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Writes `data` to `path` atomically (every step checked, flushed before the rename).
VoidResult write_file_atomic(const QString &path, const QByteArray &data);

// One temporary file beside `target`, created empty and held locked at once.
// Either the program writes it (write()) or a library that writes to a path
// itself fills it (libxlsxwriter, QPdfWriter), then finish() says it is
// complete. commit() flushes it and renames it over the target and flushes the
// folder; a destructor without a rename removes it. A failed step leaves errno
// as the failing system call set it.
class TempPathCommit
{
public:
    // Whether the target's stale temporary files are removed first; a writer
    // of many files removes them once for all (remove_stale_temp_files_of).
    enum class StaleFiles { RemoveNow, AlreadyRemoved };

    explicit TempPathCommit(QString target, StaleFiles stale = StaleFiles::RemoveNow);
    ~TempPathCommit();
    TempPathCommit(const TempPathCommit &) = delete;
    TempPathCommit &operator=(const TempPathCommit &) = delete;

    const QString &temp_path() const { return m_temp; }
    const QString &target() const { return m_target; }
    // Whether the temporary file was made; else creation_errno() says why.
    bool held() const { return m_lock_fd >= 0; }
    int creation_errno() const { return m_create_errno; }

    // Writes `data` as the whole content of the fresh temporary file, through
    // the descriptor that holds it, and finishes it.
    bool write(const QByteArray &data);
    // The temporary file is complete: on Linux its writeback to disk starts
    // (flush_together or commit waits for it), on Windows it is flushed now,
    // on the calling thread, which the platform gives no way to defer.
    bool finish();
    // Flushes the file to disk now, unless that was done.
    bool make_durable();
    // Keeps the file that the rename will replace open until this object
    // goes, and then hands it to close_replaced_files() (Linux; nothing on
    // Windows, where a held file cannot be replaced): freeing a replaced
    // file's blocks then leaves the rename, which stays quick. At most a
    // quarter of open_files_allowed() are held at once; past that, nothing.
    void hold_target();
    bool durable() const { return m_state == State::Durable; }

    VoidResult commit();
    // The rename alone (the file flushed first unless it was), for a writer
    // of many files that flushes each folder once after its last rename
    // (sync_folder_of).
    VoidResult rename_into_place();

private:
    friend std::vector<int> flush_together(const std::vector<TempPathCommit *> &files);
    enum class State { Open, Finished, Durable };
    // The descriptor that holds the temporary file when it is still the file
    // at temp_path() (a library could have put another one there), else -1.
    int own_descriptor() const;

    QString m_target;
    QString m_temp;
    int m_lock_fd = -1; // holds the temporary file locked while it is written
    int m_target_fd = -1; // hold_target(): the file the rename replaces
    int m_create_errno = 0;
    bool m_written_here = false; // write() made the content: the descriptor is the file's
    State m_state = State::Open;
    bool m_committed = false;
};

// Makes the finished temporary files of one run safe to rename, together:
// on XFS and on ext4 with its journal, which commit a file's size and place
// no later than the renames that follow, each file's data is waited for on
// disk and the folder's flush after the renames commits them with the
// renames; on other Linux file systems (ext4 without a journal among them)
// one sync of the file system (syncfs), then each file asked for its own
// write-back error; where that fails, and on Windows, each file on its own.
// Gives one errno per file, 0 for a file that is safe.
std::vector<int> flush_together(const std::vector<TempPathCommit *> &files);

// Whether flush_together() waits for the files' own data alone in `folder`
// (its file system commits them with the folder's flush), rather than syncing
// the whole file system.
bool flush_waits_for_files_only(const QString &folder);

// How many files this process may hold open at once (its soft limit).
size_t open_files_allowed();

// Closes the replaced files that hold_target() kept, side by side on a few
// threads: a file system takes some milliseconds to free each, and those waits
// overlap. A writer of many files calls it once it has put them in place.
void close_replaced_files();

// Flushes the folder entry of `file` (its renames) to disk; a folder that
// cannot be opened is no error.
void sync_folder_of(const QString &file);

// Flushes the file at `path` to disk through a descriptor of its own. False
// with errno set when it cannot.
bool sync_file_at(const QString &path);

// Test seam: told of every flush and rename that the writes above and the
// exports' output files make, from whatever thread makes it. Empty: nobody.
// SyncFileSystem: one flush that made many files durable (its path: the
// folder of the first).
enum class FileStep { SyncFile, SyncFileSystem, Rename, SyncFolder };
using FileStepObserver = std::function<void(FileStep step, const QString &path)>;
void set_file_step_observer(FileStepObserver observer);
void report_file_step(FileStep step, const QString &path);
// Test seam: flush_together() waits for the data of the temporary file of
// `target` as if its write-back had failed with the errno this returns (0:
// as it went). Empty: nothing fails.
using DataWaitFault = std::function<int(const QString &target)>;
void set_data_wait_fault(DataWaitFault fault);

// Whether `file_name` is a temporary file of the target named `target_name`
// (also the ".XXXXXX" files that libzip wrote beside them in older versions).
bool is_temp_file_of(const QString &file_name, const QString &target_name);

// Removes the temporary files of `target` that no writer holds. Called by
// every write; returns how many were removed.
int remove_stale_temp_files(const QString &target);
// The same for many targets, reading each of their folders once.
int remove_stale_temp_files_of(const QStringList &targets);
