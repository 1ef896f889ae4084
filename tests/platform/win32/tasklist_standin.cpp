// Stands in for tasklist where Wine's own prints nothing: answers
// tasklist /FI "IMAGENAME eq <name>[*]" /NH from a process snapshot, in
// tasklist's table form (the image name first, any case matched). With
// VD_TASKLIST_SLEEP_MS set it first writes its process id to standard error
// and sleeps that long (a tasklist that hangs).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/win32/error.h"
#include "platform/win32/process.h"

namespace {

bool matches(const std::wstring &name, const std::wstring &pattern)
{
    const bool prefix = !pattern.empty() && pattern.back() == L'*';
    const std::wstring stem = prefix ? pattern.substr(0, pattern.size() - 1) : pattern;
    if (name.size() < stem.size() || (!prefix && name.size() != stem.size()))
        return false;
    return CompareStringOrdinal(name.data(), int(stem.size()), stem.data(), int(stem.size()), TRUE) == CSTR_EQUAL;
}

void put(DWORD which, const std::string &bytes)
{
    DWORD n = 0;
    WriteFile(GetStdHandle(which), bytes.data(), DWORD(bytes.size()), &n, nullptr);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    wchar_t sleep[32];
    if (GetEnvironmentVariableW(L"VD_TASKLIST_SLEEP_MS", sleep, 32) > 0) {
        put(STD_ERROR_HANDLE, "pid " + std::to_string(GetCurrentProcessId()) + "\n");
        Sleep(DWORD(std::wcstoul(sleep, nullptr, 10)));
    }
    std::wstring pattern;
    bool header = true;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (_wcsicmp(a.c_str(), L"/NH") == 0) {
            header = false;
        } else if (_wcsicmp(a.c_str(), L"/FI") == 0 && i + 1 < argc) {
            const std::wstring filter = argv[++i];
            const std::wstring lead = L"IMAGENAME eq ";
            if (filter.size() <= lead.size() || _wcsnicmp(filter.c_str(), lead.c_str(), lead.size()) != 0) {
                put(STD_ERROR_HANDLE, "ERROR: The search filter cannot be recognized.\r\n");
                return 1;
            }
            pattern = filter.substr(lead.size());
        }
    }
    const auto names = platform::win32::process_image_names();
    if (!names)
        return 1;
    std::string text;
    if (header)
        text += "\r\nImage Name                     PID Session Name        Session#    Mem Usage\r\n";
    bool any = false;
    for (const std::wstring &name : names.value()) {
        if (!pattern.empty() && !matches(name, pattern))
            continue;
        any = true;
        char line[160];
        std::snprintf(line, sizeof line, "%-25s %8u Console                    1     10,000 K\r\n",
                      platform::win32::to_utf8(name).c_str(), 1234u);
        text += line;
    }
    if (!any)
        text = "INFO: No tasks are running which match the specified criteria.\r\n";
    put(STD_OUTPUT_HANDLE, text);
    return 0;
}
