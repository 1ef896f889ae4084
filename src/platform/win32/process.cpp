/*
 * Starts programs with captured output and a time limit, and answers questions about running
 * processes. run_process() gives the child a NUL input and two pipes, puts it in a job while
 * suspended, then waits in a single loop on the pending reads and on the process itself. Each
 * Reader keeps one overlapped read going and appends to its string in the result. The reg and
 * tasklist helpers only build arguments for run_process(), and the lookups at the end ask the
 * system directly.
 */
#include "platform/win32/process.h"

#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <memory>

namespace platform::win32 {
namespace {

// Applies to each of the two streams separately.
constexpr size_t kMaxCapture = 16 * 1024 * 1024; // more output is read but dropped

// Sole owner of a kernel handle. INVALID_HANDLE_VALUE is stored as null, so one test covers both
// the calls that fail with it, such as CreateFileW, and those that fail with null.
struct Handle
{
    HANDLE h = nullptr;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { reset(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    void reset(HANDLE next = nullptr)
    {
        if (h)
            CloseHandle(h);
        h = next == INVALID_HANDLE_VALUE ? nullptr : next;
    }
    explicit operator bool() const { return h != nullptr; }
};

// An overlapped pipe: this side reads without blocking, the child writes
// through an inheritable handle. Anonymous pipes cannot be read overlapped.
bool make_pipe(Handle &read_end, Handle &write_end)
{
    static std::atomic<unsigned> counter{0};
    const std::wstring name =
        L"\\\\.\\pipe\\vadovada-run-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    // The process id and counter make the name unique, and FILE_FLAG_FIRST_PIPE_INSTANCE makes
    // creation fail if the name is already taken. No security attributes are given, so this end is
    // not inheritable.
    read_end.reset(
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64 * 1024, 0, nullptr));
    if (!read_end)
        return false;
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    // Opening the name connects the pipe at once, so no ConnectNamedPipe is needed. `sa` makes
    // this end inheritable, which the child's handle list requires.
    write_end.reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return bool(write_end);
}

// One output stream of the child. While `pending` is true the system may write to `ov` and
// `buffer`, so the object must stay in place and cancel() must run before it goes away.
struct Reader
{
    HANDLE pipe = nullptr;
    std::string *sink = nullptr;
    Handle event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED ov{};
    char buffer[8192];
    bool open = true;
    bool pending = false;

    void take(DWORD n)
    {
        // With 100 bytes left below the limit, a read of 8192 appends 100. Reading goes on after
        // that, because a child facing a full pipe would block.
        if (sink->size() < kMaxCapture)
            sink->append(buffer, std::min<size_t>(n, kMaxCapture - sink->size()));
    }
    // Reads until a read stays pending or the pipe closes.
    void arm()
    {
        while (open && !pending) {
            ov = OVERLAPPED{};
            ov.hEvent = event.h;
            DWORD n = 0;
            // A read that finishes at once is taken here and the next one started, so on return
            // the reader is either pending or closed.
            if (ReadFile(pipe, buffer, sizeof buffer, &n, &ov)) {
                take(n);
                continue;
            }
            if (GetLastError() == ERROR_IO_PENDING)
                pending = true;
            else
                open = false; // ERROR_BROKEN_PIPE: every writer has closed
        }
    }
    void complete()
    {
        DWORD n = 0;
        pending = false;
        if (GetOverlappedResult(pipe, &ov, &n, FALSE))
            take(n);
        else
            open = false;
        arm();
    }
    void cancel()
    {
        if (pending) {
            CancelIoEx(pipe, &ov);
            DWORD n = 0;
            // Cancelling is only a request; this waits until the system has let go of `ov` and
            // `buffer`.
            GetOverlappedResult(pipe, &ov, &n, TRUE);
            pending = false;
        }
        open = false;
    }
};

// Hands the child only its three standard handles, never other inheritable ones.
struct AttributeList
{
    std::unique_ptr<char[]> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
    // A member because the attribute list stores a pointer to this array, not a copy; it has to
    // live until the process is created.
    HANDLE handles[3];

    bool init(HANDLE in, HANDLE out, HANDLE err)
    {
        handles[0] = in;
        handles[1] = out;
        handles[2] = err;
        SIZE_T size = 0;
        // This first call is expected to fail; it only reports the size needed.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage = std::make_unique<char[]>(size);
        list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            // Keeps the destructor from deleting a list that was never initialized.
            list = nullptr;
            return false;
        }
        return UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles, nullptr,
                                         nullptr);
    }
    ~AttributeList()
    {
        if (list)
            DeleteProcThreadAttributeList(list);
    }
};

bool needs_quotes(const std::wstring &a)
{
    // An empty argument needs quotes too, or it would vanish between the blanks.
    return a.empty() || a.find_first_of(L" \t\n\v\"") != std::wstring::npos;
}

} // namespace

std::wstring quote_argument(const std::wstring &argument)
{
    if (!needs_quotes(argument))
        return argument;
    // Backslashes are literal except before a quote: there each one is doubled
    // and the quote escaped; before the closing quote they are doubled.
    std::wstring out = L"\"";
    // Length of the current run of backslashes, held back until the next character shows whether
    // they must be doubled.
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // One backslash before a quote becomes three and then the quote: x\"y turns into
            // "x\\\"y".
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

std::wstring command_line(const std::wstring &program, const std::vector<std::wstring> &arguments)
{
    // The program name is read up to the next quote, with no escapes: it is
    // always quoted and may not hold a quote (no file name can).
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring &a : arguments)
        line += L" " + quote_argument(a);
    return line;
}

ProcessRun run_process(const std::wstring &program, const std::vector<std::wstring> &arguments,
                       unsigned long timeout_ms)
{
    // The outcome starts as NotStarted, so the early returns below need to fill in only the error.
    ProcessRun run;
    if (program.find(L'"') != std::wstring::npos) {
        run.error = error_from(ERROR_INVALID_NAME);
        return run;
    }
    Handle out_read, out_write, err_read, err_write;
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    Handle null_in(
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
    if (!null_in || !make_pipe(out_read, out_write) || !make_pipe(err_read, err_write)) {
        run.error = last_error();
        return run;
    }
    AttributeList attributes;
    if (!attributes.init(null_in.h, out_write.h, err_write.h)) {
        run.error = last_error();
        return run;
    }
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof(si);
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = null_in.h;
    si.StartupInfo.hStdOutput = out_write.h;
    si.StartupInfo.hStdError = err_write.h;
    si.lpAttributeList = attributes.list;

    // Kept in a writable string, as CreateProcessW may modify the command line in place.
    std::wstring line = command_line(program, arguments);
    PROCESS_INFORMATION pi{};
    // Suspended until it is in the job, so nothing it starts escapes the time-out.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                        nullptr, nullptr, &si.StartupInfo, &pi)) {
        run.error = last_error();
        return run;
    }
    Handle process(pi.hProcess);
    Handle thread(pi.hThread);
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        // When `job` closes at the end of this function, whatever is still running in it is ended,
        // also after a normal finish. A program that should leave a background process behind
        // cannot be run this way.
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        if (!AssignProcessToJobObject(job.h, process.h))
            job.reset(); // then only the program itself is ended on a time-out
    }
    // The child's first instruction runs only now, with the job already settled.
    ResumeThread(thread.h);
    // Our copies of the child's ends go, so the pipes close when the child's do.
    out_write.reset();
    err_write.reset();
    null_in.reset();

    Reader readers[2];
    readers[0].pipe = out_read.h;
    readers[0].sink = &run.out;
    readers[1].pipe = err_read.h;
    readers[1].sink = &run.err;
    for (Reader &r : readers)
        r.arm();

    // Fixed once, so each wait gets only what is left: started at 100000 with 5000 ms, a pass at
    // 103000 waits at most 2000.
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    bool exited = false;
    ULONGLONG drain_until = 0; // output still in the pipes after the end, bounded
    for (;;) {
        HANDLE waits[3];
        // Parallel to `waits`; the process's entry stays null, which is how a signalled index is
        // told from a reader's.
        Reader *owners[3] = {};
        DWORD count = 0;
        for (Reader &r : readers)
            if (r.pending) {
                owners[count] = &r;
                waits[count++] = r.event.h;
            }
        if (!exited)
            waits[count++] = process.h;
        // The process has ended and both pipes are closed: nothing is left to wait for.
        if (count == 0)
            break;
        const ULONGLONG now = GetTickCount64();
        // Once the process has exited the caller's deadline no longer counts, only the drain
        // limit.
        const ULONGLONG until = exited ? drain_until : deadline;
        if (now >= until)
            break;
        const DWORD rc = WaitForMultipleObjects(count, waits, FALSE, DWORD(until - now));
        // Reached in either phase; `exited` decides after the loop whether this was a time-out or
        // merely the end of draining.
        if (rc == WAIT_TIMEOUT)
            break;
        if (rc >= WAIT_OBJECT_0 + count) {
            run.error = last_error();
            break;
        }
        const DWORD index = rc - WAIT_OBJECT_0;
        if (owners[index]) {
            // Takes the bytes and arms the next read. Pipes precede the process in `waits`, so
            // when both are signalled the output is read first.
            owners[index]->complete();
        } else {
            exited = true;
            drain_until = GetTickCount64() + 2000; // a grandchild may keep a pipe open
        }
    }
    if (!exited) {
        if (job)
            TerminateJobObject(job.h, ERROR_TIMEOUT);
        else
            TerminateProcess(process.h, ERROR_TIMEOUT);
        // Termination is asynchronous, so its completion is awaited, but for no more than five
        // seconds. Output captured so far stays in the result.
        WaitForSingleObject(process.h, 5000);
        for (Reader &r : readers)
            r.cancel();
        run.outcome = ProcessRun::Outcome::TimedOut;
        run.error = error_from(ERROR_TIMEOUT);
        return run;
    }
    // A read can still be pending if something else holds a pipe open; it must end before
    // `readers` leaves the stack.
    for (Reader &r : readers)
        r.cancel();
    DWORD code = 0;
    GetExitCodeProcess(process.h, &code);
    run.outcome = ProcessRun::Outcome::Finished;
    run.exit_code = code;
    run.error = WinError{};
    return run;
}

std::wstring system_program(const std::wstring &file)
{
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    // On success the count excludes the terminator; a value of MAX_PATH or more means the buffer
    // was too small.
    if (n == 0 || n >= MAX_PATH)
        return {};
    const std::wstring path = std::wstring(folder, n) + L"\\" + file;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return path;
}

ProcessRun reg_import(const std::wstring &reg_exe, const std::wstring &reg_file, unsigned long timeout_ms)
{
    // Finished only says that the program ran to its end; whether the import worked is for the
    // caller to read from exit_code.
    return run_process(reg_exe, {L"import", reg_file}, timeout_ms);
}

ProcessRun tasklist(const std::wstring &tasklist_exe, const std::wstring &image_pattern, unsigned long timeout_ms)
{
    // The filter is a single argument containing blanks, so quote_argument() wraps it in quotes.
    return run_process(tasklist_exe, {L"/FI", L"IMAGENAME eq " + image_pattern, L"/NH"}, timeout_ms);
}

bool tasklist_lists(const std::string &output, const std::wstring &image_name)
{
    if (image_name.empty())
        return false;
    const std::wstring text = from_console_bytes(output);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        // For a last line without a newline this passes the end of the text and stops the loop.
        start = end + 1;
        const size_t first = line.find_first_not_of(L" \t\r");
        if (first == std::wstring::npos)
            continue;
        line.erase(0, first);
        // The image name is the first column; the next character is a blank.
        if (line.size() < image_name.size())
            continue;
        // Without this check "app.exe" would match a line that starts with "app.exe.bak".
        // Comparing by length instead of splitting at blanks lets image names contain blanks.
        if (line.size() > image_name.size() && line[image_name.size()] != L' ' && line[image_name.size()] != L'\t'
            && line[image_name.size()] != L'\r')
            continue;
        if (CompareStringOrdinal(line.data(), int(image_name.size()), image_name.data(), int(image_name.size()), TRUE)
            == CSTR_EQUAL)
            return true;
    }
    return false;
}

WinResult<std::vector<std::wstring>> process_image_names()
{
    Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return last_error();
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    std::vector<std::wstring> names;
    if (!Process32FirstW(snapshot.h, &entry))
        return last_error();
    do {
        names.emplace_back(entry.szExeFile);
    } while (Process32NextW(snapshot.h, &entry));
    return names;
}

bool process_alive(unsigned long pid)
{
    Handle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED; // it exists, but is not ours to open
    // A process handle is signalled once the process has ended, so a zero wait that times out
    // means it still runs. Opening alone proves little: an ended process can be opened while
    // someone holds a handle to it.
    return WaitForSingleObject(process.h, 0) == WAIT_TIMEOUT;
}

std::wstring current_program_path()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0)
            return {};
        // A truncated path returns the full buffer size, so only a smaller count is complete.
        // Otherwise the buffer doubles, from 260 to 520 and so on.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring process_program_path(unsigned long pid)
{
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process)
        return {};
    std::wstring path(32768, L'\0');
    // In: the capacity in characters. Out: the length without the terminator, which the resize
    // below relies on.
    DWORD size = DWORD(path.size());
    if (!QueryFullProcessImageNameW(process.h, 0, path.data(), &size))
        return {};
    path.resize(size);
    return path;
}

} // namespace platform::win32
