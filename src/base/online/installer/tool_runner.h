#pragma once
// Runs a system tool (reg.exe, tasklist) the one way the installer does: the
// program's full path and an argument list (no shell), no console window,
// standard output and error captured, killed when it outlives its time-out.
#include <QString>
#include <QStringList>

#include "platform/program_run.h"

namespace installer {

// The outcome; error_text says why it did not start or finish.
using ToolRun = platform::ProgramRun;

// Blocks the calling thread until the tool ends or `timeout_ms` passes (then
// the tool is killed and reaped).
ToolRun run_tool(const QString &program, const QStringList &arguments, int timeout_ms);

// reg.exe on the executable search path, else "System32\reg.exe" of the folder
// named by SystemRoot ("C:\Windows" when unset); empty when that is no file.
QString find_reg_exe();
// tasklist on the executable search path; empty when there is none.
QString find_tasklist();

} // namespace installer
