/*
 * Runs a system program under a time limit and finds the full paths of the programs to run,
 * searching anew at each call.
 */
#include "base/online/installer/tool_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/environment.h"

namespace installer {

ToolRun run_tool(const QString &program, const QStringList &arguments, int timeout_ms)
{
    ToolRun run = platform::run_program(program, arguments, timeout_ms);
    // A time-out gets its own text here; the other outcomes keep what the platform layer reported.
    // Dividing by 1000.0 keeps fractions, so 1500 ms reads "1.5 s".
    if (run.outcome == ToolRun::Outcome::TimedOut)
        run.error_text = QStringLiteral("sin respuesta tras %1 s").arg(timeout_ms / 1000.0);
    return run;
}

QString find_reg_exe()
{
    QString on_path = QStandardPaths::findExecutable(QStringLiteral("reg.exe"));
    if (!on_path.isEmpty())
        return on_path;
    const std::optional<QString> root = platform::env_if_set("SystemRoot");
    const QString system_root = root ? *root : QStringLiteral("C:\\Windows");
    const QString candidate = QDir(system_root).filePath(QStringLiteral("System32/reg.exe"));
    return QFileInfo(candidate).isFile() ? candidate : QString();
}

QString find_tasklist()
{
    return QStandardPaths::findExecutable(QStringLiteral("tasklist"));
}

} // namespace installer
