/*
 * Uses the existence of a named mutex, not its ownership, as the sign that an instance is running.
 * acquire() creates the object and keeps the handle only if the name was new; release() or the
 * destructor gives it up. Nobody ever waits on the mutex.
 */
#include "platform/win32/instance_mutex.h"

#include <windows.h>

namespace platform::win32 {
namespace {

std::wstring session_name(const std::wstring &name)
{
    return L"Local\\" + name;
}

} // namespace

InstanceMutex::Create InstanceMutex::system_create()
{
    return [](const std::wstring &full_name, unsigned long *error) -> void * {
        // CreateMutexW returns a valid handle even when the name exists; only the last error, read
        // before any other call, tells the two apart.
        HANDLE h = CreateMutexW(nullptr, FALSE, full_name.c_str());
        *error = GetLastError();
        return h;
    };
}

InstanceMutex::InstanceMutex(std::wstring name, Create create)
    : m_full_name(session_name(name)), m_create(std::move(create))
{
}

InstanceMutex::~InstanceMutex()
{
    release();
}

InstanceMutex::State InstanceMutex::acquire()
{
    // A repeated acquire() makes no system call; otherwise it would find our own mutex and report
    // AlreadyExists.
    if (m_handle)
        return State::Created;
    unsigned long code = 0;
    void *handle = m_create(m_full_name, &code);
    if (!handle) {
        // ERROR_ACCESS_DENIED: another account's object of that name.
        m_error = error_from(code ? code : ERROR_GEN_FAILURE);
        return State::Failed;
    }
    m_error = WinError{};
    if (code == ERROR_ALREADY_EXISTS) {
        CloseHandle(handle); // not ours: holding it would keep the name alive after its owner
        return State::AlreadyExists;
    }
    m_handle = handle;
    return State::Created;
}

void InstanceMutex::release()
{
    if (m_handle) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
}

bool InstanceMutex::exists(const std::wstring &name)
{
    HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, session_name(name).c_str());
    if (h) {
        CloseHandle(h);
        return true;
    }
    // A refused open still proves that the name exists. The answer may be outdated at once, so
    // only acquire() can claim the name.
    return GetLastError() == ERROR_ACCESS_DENIED;
}

} // namespace platform::win32
