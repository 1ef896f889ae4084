// The crash file and the standard output (platform/process_start.h) from the
// Win32 core, and the settings of Qt the mingw build needs.
#include "platform/process_start.h"

#include "platform/win32/crash_report.h"
#include "platform/win32/qt/qt_text.h"

namespace platform {

bool open_crash_report(const QString &path)
{
    return win32::open_crash_report(win32::wide(path)).ok();
}

bool catch_fatal_faults()
{
    win32::catch_unhandled_exceptions();
    return true;
}

void write_crash_report(const char *text)
{
    win32::write_crash_report(text);
}

bool has_standard_output()
{
    return win32::has_standard_output();
}

void set_system_qt_settings()
{
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
}

} // namespace platform
