// A program run (platform/program_run.h) by the Win32 core's runner: no
// console window, the program and whatever it started ended together on a
// time-out, output read as the console wrote it.
#include "platform/program_run.h"

#include <QDir>

#include "platform/win32/process.h"
#include "platform/win32/qt/qt_text.h"

namespace platform {

ProgramRun run_program(const QString &program, const QStringList &arguments, int timeout_ms)
{
    namespace w = win32;
    std::vector<std::wstring> args;
    for (const QString &a : arguments)
        args.push_back(w::wide(a));
    const w::ProcessRun r = w::run_process(w::wide(QDir::toNativeSeparators(program)), args,
                                           static_cast<unsigned long>(qMax(timeout_ms, 0)));
    ProgramRun run;
    run.out = w::qt(w::from_console_bytes(r.out));
    run.err = w::qt(w::from_console_bytes(r.err));
    switch (r.outcome) {
    case w::ProcessRun::Outcome::Finished:
        run.outcome = ProgramRun::Outcome::Finished;
        run.exit_code = static_cast<int>(r.exit_code);
        break;
    case w::ProcessRun::Outcome::NotStarted: run.error_text = w::qt(r.error.message); break;
    case w::ProcessRun::Outcome::TimedOut: run.outcome = ProgramRun::Outcome::TimedOut; break;
    }
    return run;
}

} // namespace platform
