/*
 * Appends a short fault record to a file opened beforehand, so a dying process need not open one.
 * open_crash_report sets the shared descriptor, catch_unhandled_exceptions installs the filter,
 * and the filter writes through write_crash_report. Writes do nothing until the open succeeds, so
 * it must come before any fault that is to be recorded.
 */
#include "platform/win32/crash_report.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/crash_text.h"

namespace platform::win32 {

namespace {

int g_crash_fd = -1;

void put_number(long value)
{
    char digits[24];
    write_crash_report(decimal_text(value, digits));
}

LONG WINAPI fatal_exception_filter(EXCEPTION_POINTERS *info)
{
    write_crash_report("Fatal fault: exception ");
    put_number(long(info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0));
    write_crash_report("\n\nCurrent thread ");
    put_number(long(GetCurrentThreadId()));
    if (info && info->ExceptionRecord) {
        write_crash_report(", fault address ");
        put_number(long(reinterpret_cast<intptr_t>(info->ExceptionRecord->ExceptionAddress)));
    }
    write_crash_report("\n");
    if (g_crash_fd >= 0)
        ::_commit(g_crash_fd);
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

WinStatus open_crash_report(const std::wstring &path)
{
    const int fd =
        ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_NOINHERIT | _O_BINARY, _S_IREAD | _S_IWRITE);
    // _doserrno can be 0 when the runtime itself refuses; a general code then replaces it, since 0
    // would read as success.
    if (fd < 0)
        return error_from(_doserrno ? static_cast<unsigned long>(_doserrno) : ERROR_OPEN_FAILED);
    g_crash_fd = fd;
    return done();
}

void catch_unhandled_exceptions()
{
    SetUnhandledExceptionFilter(fatal_exception_filter);
}

void write_crash_report(const char *text)
{
    if (g_crash_fd >= 0)
        (void)::_write(g_crash_fd, text, unsigned(std::strlen(text)));
}

bool has_standard_output()
{
    // _get_osfhandle gives -1 for a bad descriptor and -2 for one with no stream attached.
    return ::_get_osfhandle(1) >= 0;
}

} // namespace platform::win32
