/*
 * Runs the built program as a separate process and judges it from outside, by its exit code, its
 * application log and its crash file. The hand-over tests first start the helper as the running
 * instance and wait for its READY, because a later start needs somebody to answer it; the last
 * test uses the real program on both sides. The test environment is created before the processes,
 * so that they inherit the same folders and find each other.
 */
#include "test_app_platform.h"

#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

const QString kProgram = QStringLiteral(VD_BUILD_DIR "/vadovada");

// A file that cannot be opened gives an empty list, so the polling loops may call this before the
// log exists. Empty parts are skipped, so that last() is the last line written and not the piece
// after the final newline.
QStringList read_lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The application log of a run under `env` (Qt's application-local data folder).
QString log_path(const TestEnv &env)
{
    return env.file(QStringLiteral("home/.local/share/vadovada_app.log"));
}

// The helper in its "first" mode. start() returns true once the helper has printed READY, and the
// process object stays open to the test for waiting and reading the exit code.
struct FirstInstance
{
    QProcess process;
    bool start()
    {
        process.start(QStringLiteral(VD_INSTANCE_HELPER), {QStringLiteral("first")});
        if (!process.waitForStarted())
            return false;
        QByteArray out;
        QElapsedTimer t;
        t.start();
        // The output is gathered in pieces, as READY may not come in one read. Each wait is at
        // most one second, so the ten-second limit is checked in between.
        while (!out.contains("READY") && t.elapsed() < 10000) {
            process.waitForReadyRead(1000);
            out += process.readAllStandardOutput();
        }
        return out.contains("READY");
    }
};

// Runs `program` as a later start; returns its exit code (-1 when it did not end).
int run_second(const QString &program, qint64 *pid = nullptr)
{
    QProcess second;
    second.start(program, {});
    if (!second.waitForStarted())
        return -1;
    // Taken before the wait for the end, after which QProcess no longer knows the id.
    if (pid)
        *pid = second.processId();
    if (!second.waitForFinished(15000)) {
        // The second wait lets the killed process end before its QProcess is destroyed.
        second.kill();
        second.waitForFinished();
        return -1;
    }
    // A crash also counts as -1, so its raw status cannot pass for an exit code.
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

} // namespace

void TestEntry::secondStartHandsOverAndExits0()
{
    TestEnv env;
    FirstInstance first;
    QVERIFY(first.start());
    qint64 pid = 0;
    QCOMPARE(run_second(kProgram, &pid), 0);
    // The helper ends by itself with code 3 after 20 seconds without a wake-up. Waiting 10 and
    // then asking for 0 therefore tells a delivered message from that timeout.
    QVERIFY(first.process.waitForFinished(10000));
    QCOMPARE(first.process.exitCode(), 0); // it got WAKE_UP

    const QStringList lines = read_lines(log_path(env));
    QVERIFY(!lines.isEmpty());
    const QString all = lines.join(u'\n');
    QVERIFY(all.contains(QStringLiteral(" - INFO - Recursos QML registrados exitosamente en memoria.")));
    QVERIFY(!all.contains(QStringLiteral("¡Alerta!")));
    QVERIFY(all.contains(QStringLiteral(" - INFO - === INICIANDO VA DOVADA ===")));
    QVERIFY(
        all.contains(QStringLiteral(" - INFO - Instancia ya abierta detectada. Enviando señal WAKE_UP y cerrando...")));
    QVERIFY(lines.last().endsWith(QStringLiteral(" - INFO - === FIN DE LA EJECUCIÓN ===")));
    // Its own crash file, empty after an uneventful run.
    const QFileInfo crash(env.file(QStringLiteral("tmp/vadovada_crash_c++_%1.log").arg(pid)));
    QVERIFY(crash.exists());
    QCOMPARE(crash.size(), 0);
}

void TestEntry::twoRunsAppendToOneLog()
{
    TestEnv env;
    FirstInstance first;
    QVERIFY(first.start());
    QCOMPARE(run_second(kProgram), 0);
    // The same QProcess is started again below, which needs the earlier run to have ended.
    first.process.waitForFinished(10000);
    QVERIFY(first.start());
    QCOMPARE(run_second(kProgram), 0);
    first.process.waitForFinished(10000);
    const QStringList lines = read_lines(log_path(env));
    // The helper logs the same opening line, but to a file of its own, so the two found here come
    // from the two runs of the program.
    QCOMPARE(lines.filter(QStringLiteral("=== INICIANDO VA DOVADA ===")).size(), 2);
    QCOMPARE(lines.filter(QStringLiteral("=== FIN DE LA EJECUCIÓN ===")).size(), 2);
}

void TestEntry::errorWhileStartingExits1()
{
    TestEnv env;
    // The per-user folder cannot be made: LOCALAPPDATA is a file.
    QFile blocker(env.file(QStringLiteral("bloqueo")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    env.set("LOCALAPPDATA", blocker.fileName());
    QCOMPARE(run_second(kProgram), 1);
    const QStringList lines = read_lines(log_path(env));
    QVERIFY(lines.join(u'\n').contains(QStringLiteral(" - CRITICAL - CRASH FATAL: ")));
    QVERIFY(lines.last().endsWith(QStringLiteral(" - INFO - === FIN DE LA EJECUCIÓN ===")));
}

void TestEntry::theProgramWakesItself()
{
    TestEnv env;
    QProcess first;
    first.start(kProgram, {});
    QVERIFY(first.waitForStarted());
    QElapsedTimer t;
    t.start();
    // This line marks the moment from which the first run can be woken; starting the second before
    // it would race with the start of the server.
    while (!read_lines(log_path(env)).join(u'\n').contains(QStringLiteral("Servidor IPC escuchando en: "))
           && t.elapsed() < 15000)
        QTest::qWait(50);
    QCOMPARE(run_second(kProgram), 0);
    t.restart();
    // The line is written by the first process, possibly after the second has already ended, so it
    // is polled for as well.
    while (!read_lines(log_path(env))
                .join(u'\n')
                .contains(QStringLiteral("Señal WAKE_UP recibida desde una segunda instancia."))
           && t.elapsed() < 5000)
        QTest::qWait(50);
    // The log is read before the program is told to end and checked after that, so a failed check
    // does not skip the orderly end.
    const QString all = read_lines(log_path(env)).join(u'\n');
    first.terminate();
    first.waitForFinished(5000);
    QVERIFY(all.contains(QStringLiteral(" - INFO - Señal WAKE_UP recibida desde una segunda instancia.")));
}
