#pragma once
// The single-instance mutex: a named mutex in this session's namespace
// ("Local\" + name), created not owned. It exists while any process holds a
// handle to it, so it disappears with its last holder, also after a crash.
#include <functional>
#include <string>

#include "platform/win32/error.h"

namespace platform::win32 {

class InstanceMutex
{
public:
    enum class State {
        Created, // no other process had it: this one holds it now
        AlreadyExists, // another live process holds it: nothing is held
        Failed // the system refused (the error says why): nothing is held
    };

    // The system call, replaceable so tests can make it fail as it can on Windows.
    using Create = std::function<void *(const std::wstring &full_name, unsigned long *last_error)>;
    static Create system_create();

    explicit InstanceMutex(std::wstring name, Create create = system_create());
    ~InstanceMutex(); // release()
    InstanceMutex(const InstanceMutex &) = delete;
    InstanceMutex &operator=(const InstanceMutex &) = delete;

    State acquire();
    // Closes the handle (CloseHandle): this process no longer holds the name.
    void release();

    bool held() const { return m_handle != nullptr; }
    const std::wstring &full_name() const { return m_full_name; }
    const WinError &error() const { return m_error; } // of the last Failed acquire

    // Without creating it: does a mutex of this name exist in the session?
    static bool exists(const std::wstring &name);

private:
    std::wstring m_full_name;
    Create m_create;
    void *m_handle = nullptr;
    WinError m_error;
};

} // namespace platform::win32
