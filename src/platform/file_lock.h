#pragma once
// A lock between processes held through an open file: the system lets it go
// the moment its holder closes the file or dies, so a writer killed at any
// moment never leaves a lock behind that keeps the next one out.
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform {

class FileLock
{
public:
    enum class State {
        Taken, // this object holds the lock
        Busy, // another holder has it now
        Unavailable, // no lock can be had here (folder missing or read-only, no locks on its drive)
    };

    explicit FileLock(QString path);
    ~FileLock(); // unlock()
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // One try, without waiting. When taken, the file at `path` exists and
    // holds `holder` (who holds it, for those who wait), and may be read while
    // held. `error` gets the system's reason for Unavailable.
    State try_lock(const QByteArray &holder, QString *error = nullptr);

    // Removes the file and lets the lock go; nothing when not held. A file left
    // by a holder that died is taken over by the next try and removed by it.
    void unlock();

    bool is_locked() const { return m_handle != kNone; }
    const QString &path() const { return m_path; }

private:
    static constexpr std::intptr_t kNone = -1;
    QString m_path;
    std::intptr_t m_handle = kNone; // a descriptor here, a HANDLE on Windows
};

} // namespace platform
