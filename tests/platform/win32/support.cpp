/*
 * These helpers give tests a private place on disk and in the registry, plus child processes that
 * cannot outlive them. scratch_folder and scratch_key record what they hand out in one shared
 * Cleanup object, and its destructor deletes it all at normal program exit. The file helpers
 * report failure through their return value, while Background ties a child process to the lifetime
 * of a C++ object.
 */
#include "support.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <vector>

#include "platform/win32/process.h"
#include "platform/win32/registry.h"
#include "platform/win32/shell.h"

namespace support {
namespace {

void remove_tree(const std::wstring &path)
{
    // c_str() supplies one terminator and the appended character the other; without the second,
    // the shell would read on past the path for another name.
    std::wstring from = path + L'\0'; // a double-terminated list of one
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    // The result is ignored on purpose of use: scratch_folder calls this on paths that normally do
    // not exist yet.
    SHFileOperationW(&op);
}

struct Cleanup
{
    ~Cleanup()
    {
        for (const std::wstring &f : folders)
            remove_tree(f);
        if (!key.empty())
            (void)platform::win32::delete_key(key);
    }
    std::vector<std::wstring> folders;
    std::wstring key;
};

// Built on first use and destroyed at normal exit; a test program that is killed leaves its
// folders and key behind.
Cleanup &cleanup()
{
    static Cleanup c;
    return c;
}

} // namespace

std::wstring program_folder()
{
    const std::wstring path = platform::win32::current_program_path();
    return path.substr(0, path.find_last_of(L"\\/"));
}

std::wstring scratch_folder(const std::wstring &stem)
{
    static unsigned counter = 0;
    const auto temp = platform::win32::temp_folder();
    const std::wstring base = temp.ok() ? temp.value() : L"C:\\windows\\temp";
    // Process id and counter keep names apart between runs and within one: stem "hora" in process
    // 1234 gives hora-1234-1 on the first call. Ids get reused, hence the removal of an old folder
    // of that name.
    const std::wstring path =
        base + L"\\" + stem + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    remove_tree(path);
    platform::win32::create_directory_tree(path);
    cleanup().folders.push_back(path);
    return path;
}

bool write_file(const std::wstring &path, const std::string &bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(h);
    return ok;
}

std::string read_file(const std::wstring &path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(no se abre)";
    std::string text(4096, '\0');
    DWORD got = 0;
    ReadFile(file, text.data(), DWORD(text.size()), &got, nullptr);
    CloseHandle(file);
    // Cuts the buffer to what was read: 10 bytes from a short file, none after a failed read.
    text.resize(got);
    return text;
}

bool is_folder(const std::wstring &path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    // The failure value has every bit set, so the folder bit alone would accept a missing path.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool copy_file(const std::wstring &from, const std::wstring &to)
{
    return CopyFileW(from.c_str(), to.c_str(), FALSE);
}

std::wstring scratch_key()
{
    Cleanup &c = cleanup();
    if (c.key.empty())
        c.key = L"Software\\VADovada-pruebas\\" + std::to_wstring(GetCurrentProcessId());
    return c.key;
}

Background::Background(const std::wstring &program, const std::wstring &arguments)
{
    // CreateProcessW may write into its command line, so this must be a modifiable string; the
    // quotes keep a program path with spaces as one argument.
    std::wstring line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                        &pi))
        return;
    CloseHandle(pi.hThread);
    m_process = pi.hProcess;
    m_pid = pi.dwProcessId;
}

Background::~Background()
{
    if (!m_process)
        return;
    // Only a child still running is killed. Termination is asynchronous, so the second wait gives
    // the system time to release its handles and locks before the next test step relies on that.
    if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process, 1);
        WaitForSingleObject(m_process, 5000);
    }
    CloseHandle(m_process);
}

bool Background::wait(unsigned long timeout_ms)
{
    // False also when the program never started; a time-out of 0 only polls.
    return m_process && WaitForSingleObject(m_process, timeout_ms) == WAIT_OBJECT_0;
}

unsigned long long now_ms()
{
    return GetTickCount64();
}

} // namespace support
