#pragma once
// Runs a system tool (reg.exe, tasklist) the one way the installer does: the
// program's full path and an argument list (no shell), no console window,
// standard output and error captured, killed when it outlives its time-out.
#include <QString>
#include <QStringList>

namespace installer {

struct ToolRun
{
    enum class Outcome { Finished, NotStarted, TimedOut };
    Outcome outcome = Outcome::NotStarted;
    int exit_code = -1;
    QString out;
    QString err;
    QString error_text; // why it did not start or finish

    bool finished() const { return outcome == Outcome::Finished; }
};

// Blocks the calling thread until the tool ends or `timeout_ms` passes (then
// the tool is killed and reaped).
ToolRun run_tool(const QString &program, const QStringList &arguments, int timeout_ms);

// reg.exe on the executable search path, else "System32\reg.exe" of the folder
// named by SystemRoot ("C:\Windows" when unset); empty when that is no file.
QString find_reg_exe();
// tasklist on the executable search path; empty when there is none.
QString find_tasklist();

} // namespace installer
