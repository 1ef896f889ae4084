// The single-instance mutex between processes.
#include <windows.h>

#include "check.h"
#include "support.h"

#include "platform/win32/instance_mutex.h"

using namespace platform::win32;

namespace {

// The tests claim a named mutex against a second process, twice within one process, and through an
// injected creator that reports a refusal. unique adds the process id and the current time to a
// stem, so names from another run do not collide with this one's. In the two-process test a pair
// of events sets the order: the mutex is examined after ready is signalled, and its name is
// expected to be free once go is set and the helper has ended.
std::wstring unique(const wchar_t *stem)
{
    return std::wstring(stem) + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_"
        + std::to_wstring(support::now_ms());
}

} // namespace

TEST(second_instance_is_refused_while_the_first_holds_the_mutex)
{
    const std::wstring name = unique(L"VADovada_SingleInstance_Mutex_prueba");
    const std::wstring ready_name = L"Local\\" + unique(L"vd_ready");
    const std::wstring go_name = L"Local\\" + unique(L"vd_go");
    // Both events are manual-reset and start unsignalled, and they exist before the helper is
    // given their names.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, ready_name.c_str());
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, go_name.c_str());

    support::Background first(support::program_folder() + L"\\win32_helper.exe",
                              L"hold-mutex " + name + L" " + ready_name + L" " + go_name);
    CHECK(first.started());
    CHECK_EQ(WaitForSingleObject(ready, 20000), DWORD(WAIT_OBJECT_0));

    CHECK(InstanceMutex::exists(name));
    {
        // The block ends this object's life before the name is expected to be free below.
        InstanceMutex second(name);
        CHECK(second.acquire() == InstanceMutex::State::AlreadyExists);
        CHECK(!second.held());
    }
    // The refused start held nothing: when the first ends, the name is free.
    SetEvent(go);
    CHECK(first.wait(20000));
    CHECK(!InstanceMutex::exists(name));
    InstanceMutex third(name);
    CHECK(third.acquire() == InstanceMutex::State::Created);
    CHECK(third.held());
    CHECK(third.full_name() == L"Local\\" + name);
    third.release();
    CHECK(!third.held());
    // third is still in scope, so it is release that must free the name, not the destructor.
    CHECK(!InstanceMutex::exists(name));
    CloseHandle(ready);
    CloseHandle(go);
}

TEST(mutex_within_one_process_is_held_once)
{
    const std::wstring name = unique(L"VADovada_SingleInstance_Mutex_uno");
    InstanceMutex a(name);
    CHECK(a.acquire() == InstanceMutex::State::Created);
    CHECK(a.acquire() == InstanceMutex::State::Created); // already held: unchanged
    InstanceMutex b(name);
    // Ownership belongs to the object, not the process: a second object is refused even here.
    CHECK(b.acquire() == InstanceMutex::State::AlreadyExists);
}

// Wine keeps no other account's objects in the session namespace, so the
// refusal Windows gives for a name held there (access denied) is injected.
TEST(mutex_refused_by_the_system_is_a_failure_with_its_text)
{
    InstanceMutex denied(unique(L"VADovada_SingleInstance_Mutex_denegado"),
                         [](const std::wstring &, unsigned long *error) -> void * {
                             *error = ERROR_ACCESS_DENIED;
                             return nullptr;
                         });
    CHECK(denied.acquire() == InstanceMutex::State::Failed);
    CHECK(!denied.held());
    CHECK_EQ(denied.error().code, 5ul);
    CHECK_EQ(denied.error().message, system_message(5));
}
