#pragma once
// What the process sets up before anything else: where its last words go when
// it dies of a fault, whether it has a standard output to echo its log to, and
// the settings of Qt this system's build needs.
#include <QString>

namespace platform {

// Creates (empties) the crash file at `path`, readable by its owner only, and
// keeps it open for the whole run. False when it cannot be made.
bool open_crash_report(const QString &path);

// Installs the handler of the faults that end the process, which writes into
// the crash file with nothing but the write call: on Linux the signals SIGSEGV,
// SIGABRT, SIGBUS, SIGILL and SIGFPE, handled on a stack of their own (a stack
// overflow leaves none), as "Fatal fault: SIGSEGV (signal 11)", the thread, the
// fault address and the faulting thread's stack, after which the process dies
// of the same signal; on Windows the unhandled structured exception, as
// "Fatal fault: exception <code>", the thread and the address, after which the
// system ends the process as before. False when a handler was not installed.
bool catch_fatal_faults();

// Appends `text` to the crash file: one write call, no allocation, so a signal
// handler may call it; nothing while the file is not open.
void write_crash_report(const char *text);

// Whether the process has a standard output (a program of the Windows
// subsystem started from Explorer has none).
bool has_standard_output();

// Before the application object exists: on Windows the regular-expression JIT
// is turned off (QT_ENABLE_REGEXP_JIT=0): with the mingw build, its per-thread
// stack is freed wrongly when a worker thread of the exports ends, which
// crashes the program; the interpreter matches the same. Nothing on Linux.
void set_system_qt_settings();

} // namespace platform
