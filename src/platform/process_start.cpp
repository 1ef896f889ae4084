/*
 * Leaves a report when the process dies of a fatal signal. The crash file's descriptor is a global
 * that the signal handler and the report writer share; while it is unset, writing does nothing.
 * The file and the handler can be set up in either order, but a fault before the file is open
 * leaves no report.
 */
#include "platform/process_start.h"

#include <QFile>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/crash_text.h"

namespace platform {

namespace {

int g_crash_fd = -1;
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};

void put_number(long value)
{
    char digits[24];
    write_crash_report(decimal_text(value, digits));
}

const char *signal_name(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    default: return "?";
    }
}

void fatal_signal_handler(int sig, siginfo_t *info, void *)
{
    write_crash_report("Fatal fault: ");
    write_crash_report(signal_name(sig));
    write_crash_report(" (signal ");
    put_number(sig);
    write_crash_report(")\n\nCurrent thread ");
    put_number(long(::syscall(SYS_gettid)));
    if (info && (sig == SIGSEGV || sig == SIGBUS)) {
        write_crash_report(", fault address ");
        put_number(long(reinterpret_cast<intptr_t>(info->si_addr)));
    }
    write_crash_report(" (most recent call first):\n");
    void *frames[128];
    const int count = ::backtrace(frames, 128);
    // This variant writes straight to the descriptor and does not call malloc, whose state may be
    // broken or locked at the moment of the fault.
    if (g_crash_fd >= 0)
        ::backtrace_symbols_fd(frames, count, g_crash_fd);
    write_crash_report("\n");
    if (g_crash_fd >= 0)
        ::fsync(g_crash_fd);
    // SA_RESETHAND restored the default action: die of the same signal.
    ::raise(sig);
}

} // namespace

bool open_crash_report(const QString &path)
{
    // O_CLOEXEC keeps programs started later from inheriting the crash file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    g_crash_fd = fd;
    return true;
}

bool catch_fatal_faults()
{
    // backtrace() loads its unwinder on first use, which is not safe inside a
    // signal handler: use it once now.
    void *warm[2];
    ::backtrace(warm, 2);

    // The handler needs a stack of its own: a stack overflow leaves none.
    static char alt_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alt_stack;
    stack.ss_size = sizeof alt_stack;
    // The setting applies to the calling thread only. The buffer is static because it must outlive
    // this function.
    if (::sigaltstack(&stack, nullptr) != 0)
        return false;

    struct sigaction action
    {
    };
    action.sa_sigaction = fatal_signal_handler;
    // Without SA_ONSTACK the handler would run on the faulting stack and the alternate one would
    // go unused.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    // The call stands before "&& ok", so one failure does not keep the remaining signals from
    // being installed.
    for (const int sig : kFatalSignals)
        ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    return ok;
}

void write_crash_report(const char *text)
{
    if (g_crash_fd >= 0) [[maybe_unused]]
        const auto n = ::write(g_crash_fd, text, unsigned(std::strlen(text)));
}

bool has_standard_output()
{
    // Reading the descriptor's flags fails when it is closed, and has no effect on the output.
    return ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

void set_system_qt_settings() {}

} // namespace platform
