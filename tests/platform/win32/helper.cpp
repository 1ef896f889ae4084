// What the tests start as a child program:
//   sleep MS                     waits, then ends with 0
//   hold-mutex NAME READY GO     takes the instance mutex NAME, sets the event READY, waits for GO
//   hold-lock PATH READY         takes the file lock PATH, sets the event READY, waits until killed
//   args A...                    prints each argument it received, hex-encoded UTF-8, one a line
//   output CODE                  writes "salida" to stdout and "error" to stderr, ends with CODE
//   flood BYTES                  writes BYTES bytes to stdout
//   fault PATH                   opens the crash file PATH, catches unhandled exceptions, reads address 0
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/win32/crash_report.h"
#include "platform/win32/error.h"
#include "platform/win32/file_lock.h"
#include "platform/win32/instance_mutex.h"

namespace {

void put(HANDLE h, const std::string &bytes)
{
    DWORD n = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2)
        return 2;
    const std::wstring mode = argv[1];
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (mode == L"fault" && argc == 3) {
        if (!platform::win32::open_crash_report(argv[2]).ok())
            return 5;
        platform::win32::catch_unhandled_exceptions();
        // No error box of the system: the process ends at once.
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        volatile int *nothing = nullptr;
        return *nothing;
    }
    if (mode == L"sleep" && argc == 3) {
        Sleep(DWORD(std::wcstoul(argv[2], nullptr, 10)));
        return 0;
    }
    if (mode == L"hold-mutex" && argc == 5) {
        platform::win32::InstanceMutex mutex(argv[2]);
        if (mutex.acquire() != platform::win32::InstanceMutex::State::Created)
            return 3;
        HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
        HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
        if (!ready || !go)
            return 4;
        SetEvent(ready);
        WaitForSingleObject(go, 30000);
        return 0;
    }
    if (mode == L"hold-lock" && argc == 4) {
        const auto taken = platform::win32::try_lock_file(argv[2], "helper\n");
        if (!taken || !taken.value())
            return 3;
        HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
        if (!ready)
            return 4;
        SetEvent(ready);
        Sleep(INFINITE);
        return 0;
    }
    if (mode == L"args") {
        static const char digits[] = "0123456789abcdef";
        for (int i = 2; i < argc; ++i) {
            std::string line;
            for (const unsigned char c : platform::win32::to_utf8(argv[i])) {
                line += digits[c >> 4];
                line += digits[c & 15];
            }
            put(out, line + "\n");
        }
        return 0;
    }
    if (mode == L"output" && argc == 3) {
        put(out, "salida\n");
        put(GetStdHandle(STD_ERROR_HANDLE), "error\n");
        return int(std::wcstoul(argv[2], nullptr, 10));
    }
    if (mode == L"flood" && argc == 3) {
        const std::string block(4096, 'x');
        for (unsigned long left = std::wcstoul(argv[2], nullptr, 10); left > 0;) {
            const unsigned long n = left < block.size() ? left : block.size();
            put(out, block.substr(0, n));
            left -= n;
        }
        return 0;
    }
    return 2;
}
