#pragma once
// The single-instance lock, standing in for a named system mutex: a file in
// the temporary folder holding the owner's process id and program name. The
// lock is "live" while that process runs; a file left by a dead process (a
// crash) is stale and can be taken over.
#include <QString>

namespace platform {

// The account name (USER, LOGNAME, else the password database), reduced to
// letters, digits, '.', '-' and '_' so it can be part of a file or server name.
QString current_user_name();

// `text` with every character but ASCII letters and digits, '.', '-' and '_'
// turned into '_': a part of a file, mutex or server name.
QString safe_name_part(const QString &text);

// True when a process with this id runs and, when `program` is not empty,
// its program name is `program`.
bool process_is_live(qint64 pid, const QString &program = QString());
QString current_program_name();

class InstanceLock
{
public:
    enum class State {
        Created, // no earlier lock: this process holds it now
        TookOverStale, // an earlier lock of a dead process was replaced: this process holds it now
        HeldByLive, // another live process holds it: not taken
        Failed // the lock file could not be written: not taken
    };

    // `name` becomes the file "<temp folder>/<name>.lock".
    explicit InstanceLock(const QString &name);
    ~InstanceLock(); // release()
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    State acquire();
    // Without taking it: does a live process other than this one hold the lock?
    bool held_by_other_live_process() const;
    // Removes the file when this process holds it.
    void release();

    bool held() const { return m_held; }
    qint64 owner_pid() const; // of the file as it is now; 0 when none
    const QString &path() const { return m_path; }

private:
    QString m_path;
    bool m_held = false;
};

} // namespace platform
