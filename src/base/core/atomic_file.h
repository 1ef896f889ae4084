#pragma once
// Every file the program writes goes through here: the data lands in a
// temporary file beside the target, is flushed to disk, and only then replaces
// the target. A failure or a crash leaves the previous file untouched.
//
// Temporary files are named ".<target name>.<12 hex digits>.tmp". The one being
// written is held locked by its writer from before its first byte; a temporary
// file of the same target that nobody holds (left by a writer that was killed)
// is removed at the next write of that target, unless it is empty and less
// than 10 s old (a writer may have just made it).
#include "base/core/result.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Writes `data` to `path` atomically (every step checked, flushed before the rename).
VoidResult write_file_atomic(const QString &path, const QByteArray &data);

// For libraries that write to a path themselves (libxlsxwriter, QPdfWriter):
// hands out a fresh temporary path in the target's folder (created empty and
// locked); commit() flushes it and renames it over the target; a destructor
// without commit() removes it. A failed commit() leaves errno as the failing
// system call set it.
class TempPathCommit
{
public:
    explicit TempPathCommit(QString target);
    ~TempPathCommit();
    TempPathCommit(const TempPathCommit &) = delete;
    TempPathCommit &operator=(const TempPathCommit &) = delete;

    const QString &temp_path() const { return m_temp; }
    const QString &target() const { return m_target; }
    VoidResult commit();
    // The rename alone, for a writer of many files that has flushed this one
    // itself and flushes the folder once, after its last rename
    // (sync_folder_of). Fails as commit() does.
    VoidResult rename_into_place();

private:
    QString m_target;
    QString m_temp;
    int m_lock_fd = -1;   // holds the temporary file locked while it is written
    bool m_committed = false;
};

// Flushes the folder entry of `file` (its renames) to disk; a folder that
// cannot be opened is no error.
void sync_folder_of(const QString &file);

// Flushes the file at `path` to disk through a descriptor of its own. False
// with errno set when it cannot.
bool sync_file_at(const QString &path);

// Test seam: told of every flush and rename that the writes above and the
// exports' output files make, from whatever thread makes it. Empty: nobody.
enum class FileStep { SyncFile, Rename, SyncFolder };
using FileStepObserver = std::function<void(FileStep step, const QString &path)>;
void set_file_step_observer(FileStepObserver observer);
void report_file_step(FileStep step, const QString &path);

// Whether `file_name` is a temporary file of the target named `target_name`
// (also the ".XXXXXX" files that libzip wrote beside them in older versions).
bool is_temp_file_of(const QString &file_name, const QString &target_name);

// Removes the temporary files of `target` that no writer holds. Called by
// every write; returns how many were removed.
int remove_stale_temp_files(const QString &target);
