// The single-instance lock (platform/instance_lock.h) as a named mutex in the
// session's namespace. The mutex goes with its last holder, so there is never
// a stale lock to take over. The header is shared with the portable lock file,
// so the handles live in a table of this file, one per lock object.
#include "platform/instance_lock.h"

#include <windows.h>

#include <QFileInfo>

#include <map>
#include <memory>
#include <mutex>

#include "platform/win32/instance_mutex.h"
#include "platform/win32/process.h"
#include "platform/win32/qt/qt_text.h"
#include "platform/win32/shell.h"

namespace platform {
namespace {

std::mutex g_mutex;
std::map<const InstanceLock *, std::unique_ptr<win32::InstanceMutex>> g_held;

} // namespace

QString current_user_name()
{
    QString name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        if (const auto account = win32::user_name())
            name = win32::qt(account.value());
    return safe_name_part(name.isEmpty() ? QStringLiteral("usuario") : name);
}

QString current_program_name()
{
    return QFileInfo(win32::qt(win32::current_program_path())).fileName();
}

bool process_is_live(qint64 pid, const QString &program)
{
    if (pid <= 0 || !win32::process_alive(static_cast<unsigned long>(pid)))
        return false;
    if (program.isEmpty())
        return true;
    // A recycled process id belongs to another program.
    const QString path = win32::qt(win32::process_program_path(static_cast<unsigned long>(pid)));
    return path.isEmpty() || QFileInfo(path).fileName().compare(program, Qt::CaseInsensitive) == 0;
}

InstanceLock::InstanceLock(const QString &name) : m_path(safe_name_part(name)) {}

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::State InstanceLock::acquire()
{
    if (m_held)
        return State::Created;
    auto mutex = std::make_unique<win32::InstanceMutex>(win32::wide(m_path));
    switch (mutex->acquire()) {
    case win32::InstanceMutex::State::Created: {
        std::lock_guard lock(g_mutex);
        g_held[this] = std::move(mutex);
        m_held = true;
        return State::Created;
    }
    case win32::InstanceMutex::State::AlreadyExists: return State::HeldByLive;
    case win32::InstanceMutex::State::Failed: break;
    }
    return State::Failed;
}

bool InstanceLock::held_by_other_live_process() const
{
    return !m_held && win32::InstanceMutex::exists(win32::wide(m_path));
}

void InstanceLock::release()
{
    if (!m_held)
        return;
    m_held = false;
    std::lock_guard lock(g_mutex);
    g_held.erase(this); // CloseHandle
}

qint64 InstanceLock::owner_pid() const
{
    // A mutex does not name its holder; this process knows only itself.
    return m_held ? qint64(GetCurrentProcessId()) : 0;
}

} // namespace platform
