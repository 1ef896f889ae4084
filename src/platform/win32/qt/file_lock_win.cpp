// The lock between processes (platform/file_lock.h) over LockFileEx.
#include "platform/file_lock.h"

#include <QDir>

#include "platform/win32/file_lock.h"
#include "platform/win32/qt/qt_text.h"

namespace platform {

FileLock::FileLock(QString path) : m_path(std::move(path)) {}

FileLock::~FileLock()
{
    unlock();
}

// A call on an object that already holds the lock returns Taken without touching the file, so its
// holder text is ignored. A null handle in a successful result means Busy; error is written only
// for Unavailable.
FileLock::State FileLock::try_lock(const QByteArray &holder, QString *error)
{
    if (is_locked())
        return State::Taken;
    const auto taken = win32::try_lock_file(win32::wide(QDir::toNativeSeparators(m_path)), holder.toStdString());
    if (!taken) {
        if (error)
            *error = win32::error_text(m_path, taken.error());
        return State::Unavailable;
    }
    if (!taken.value())
        return State::Busy;
    m_handle = reinterpret_cast<std::intptr_t>(taken.value());
    return State::Taken;
}

void FileLock::unlock()
{
    if (!is_locked())
        return;
    win32::unlock_file(reinterpret_cast<void *>(m_handle));
    // Clearing the handle lets the destructor's unlock() do nothing after an explicit one.
    m_handle = kNone;
}

} // namespace platform
