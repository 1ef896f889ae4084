/*
 * Runs a program to its end on the calling thread and reports the outcome, exit code and captured
 * text. Starting and finishing are waited for separately, each with the full time-out.
 */
#include "platform/program_run.h"

#include <QProcess>

namespace platform {

ProgramRun run_program(const QString &program, const QStringList &arguments, int timeout_ms)
{
    ProgramRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    // Zero or a negative time-out becomes 1 ms here, since QProcess reads -1 as waiting without
    // end.
    if (!process.waitForStarted(qMax(timeout_ms, 1))) {
        run.error_text = process.errorString();
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(timeout_ms)) {
        run.outcome = ProgramRun::Outcome::TimedOut;
        // The wait after the kill lets QProcess collect the ended child before it is destroyed.
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    if (process.exitStatus() == QProcess::CrashExit) {
        run.outcome = ProgramRun::Outcome::Finished;
        run.exit_code = -1;
        run.error_text = process.errorString();
        return run;
    }
    run.outcome = ProgramRun::Outcome::Finished;
    run.exit_code = process.exitCode();
    return run;
}

} // namespace platform
