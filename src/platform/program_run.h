#pragma once
// Runs a program the one way the installer runs a system tool (reg.exe,
// tasklist): its full path and an argument list (no shell), no console
// window, standard output and error captured and read as the system's
// console writes them, ended when it outlives its time-out (on Windows with
// whatever it started).
#include <QString>
#include <QStringList>

namespace platform {

struct ProgramRun
{
    enum class Outcome { Finished, NotStarted, TimedOut };
    Outcome outcome = Outcome::NotStarted;
    int exit_code = -1; // when Finished; -1 after a crash (Linux)
    QString out;
    QString err;
    QString error_text; // the system's reason when it did not start, or crashed (Linux); empty on a time-out

    bool finished() const { return outcome == Outcome::Finished; }
};

// Blocks the calling thread until the program ends or `timeout_ms` passes
// (then it is ended and reaped).
ProgramRun run_program(const QString &program, const QStringList &arguments, int timeout_ms);

} // namespace platform
