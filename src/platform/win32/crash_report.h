#pragma once
// The crash file of a process that dies of an unhandled structured exception.
#include <string>

#include "platform/win32/error.h"

namespace platform::win32 {

// Creates (empties) the crash file at `path` and keeps its C runtime
// descriptor open for the whole run, not inherited by child processes.
WinStatus open_crash_report(const std::wstring &path);

// Installs the filter of unhandled exceptions (SetUnhandledExceptionFilter):
// it writes "Fatal fault: exception <code>", the current thread and the fault
// address into the crash file, flushes it, and lets the system end the
// process as it would have.
void catch_unhandled_exceptions();

// Appends `text` to the crash file with one write call; nothing while it is not open.
void write_crash_report(const char *text);

// Whether the process has a standard output (a program of the windows
// subsystem started from Explorer has none).
bool has_standard_output();

} // namespace platform::win32
