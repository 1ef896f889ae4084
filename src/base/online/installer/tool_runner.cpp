#include "base/online/installer/tool_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "platform/environment.h"

namespace installer {

ToolRun run_tool(const QString &program, const QStringList &arguments, int timeout_ms)
{
    ToolRun run;
    QProcess process;
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->flags |= CREATE_NO_WINDOW;
    });
#endif
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(qMax(timeout_ms, 1))) {
        run.error_text = process.errorString();
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(timeout_ms)) {
        run.outcome = ToolRun::Outcome::TimedOut;
        run.error_text = QStringLiteral("sin respuesta tras %1 s").arg(timeout_ms / 1000.0);
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    if (process.exitStatus() == QProcess::CrashExit) {
        run.outcome = ToolRun::Outcome::Finished;
        run.exit_code = -1;
        run.error_text = process.errorString();
        return run;
    }
    run.outcome = ToolRun::Outcome::Finished;
    run.exit_code = process.exitCode();
    return run;
}

QString find_reg_exe()
{
    const QString on_path = QStandardPaths::findExecutable(QStringLiteral("reg.exe"));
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
