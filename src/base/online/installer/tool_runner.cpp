#include "base/online/installer/tool_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/environment.h"
#ifdef Q_OS_WIN
#include "platform/win32/process.h"
#endif

namespace installer {

#ifdef Q_OS_WIN
// The Win32 core's runner: no console window, the tool and whatever it
// started ended together on a time-out, output read as the console wrote it.
ToolRun run_tool(const QString &program, const QStringList &arguments, int timeout_ms)
{
    namespace w = platform::win32;
    std::vector<std::wstring> args;
    for (const QString &a : arguments)
        args.push_back(a.toStdWString());
    const w::ProcessRun r = w::run_process(QDir::toNativeSeparators(program).toStdWString(), args,
                                           static_cast<unsigned long>(qMax(timeout_ms, 0)));
    ToolRun run;
    run.out = QString::fromStdWString(w::from_console_bytes(r.out));
    run.err = QString::fromStdWString(w::from_console_bytes(r.err));
    switch (r.outcome) {
    case w::ProcessRun::Outcome::Finished:
        run.outcome = ToolRun::Outcome::Finished;
        run.exit_code = static_cast<int>(r.exit_code);
        break;
    case w::ProcessRun::Outcome::NotStarted: run.error_text = QString::fromStdWString(r.error.message); break;
    case w::ProcessRun::Outcome::TimedOut:
        run.outcome = ToolRun::Outcome::TimedOut;
        run.error_text = QStringLiteral("sin respuesta tras %1 s").arg(timeout_ms / 1000.0);
        break;
    }
    return run;
}
#else
ToolRun run_tool(const QString &program, const QStringList &arguments, int timeout_ms)
{
    ToolRun run;
    QProcess process;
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
#endif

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
