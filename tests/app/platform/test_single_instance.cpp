/*
 * Drives the single-instance guard against real lock files, local sockets and processes in the
 * temporary folder. The first caller of check() takes the lock and listens; a later one for the
 * same user sends WAKE_UP and ends as HandedOver, or as NoAnswer when the lock belongs to a live
 * process that stays silent. Lock and socket names both derive from the user name, so tests that
 * use a fresh name cannot meet each other's leftovers. Most outcomes are read from the log capture
 * as well as from the returned value. The last test repeats the handover with two helper processes
 * and checks the logs they leave.
 */
#include "test_app_platform.h"

#include "app/single_instance.h"
#include "base/settings/logger.h"
#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Eight hex digits of a new UUID follow a fixed prefix, so each call gives a user whose lock and
// socket names are not in use yet.
QString unique_user()
{
    return QStringLiteral("prueba") + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// On Unix, Qt places a local server with a plain name in QDir::tempPath(), so this is the file the
// server listens on.
QString socket_path(const QString &server_name)
{
    return QDir(QDir::tempPath()).filePath(server_name);
}

// Forges the lock file of another process: its pid on the first line, its program name on the
// second. An existing file is truncated.
void write_lock(const QString &path, qint64 pid, const QByteArray &program)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::number(pid) + '\n' + program + '\n');
}

// Linux only: the kernel's short name for the process, with the trailing line break trimmed. The
// result is empty if the process is gone.
QByteArray comm_of(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// Blank lines are dropped, so first() and last() of the result are real log entries. An unreadable
// file gives an empty list, which callers must rule out before they use either.
QStringList log_lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

void TestSingleInstance::namesCarryTheUser()
{
    QCOMPARE(SingleInstance::server_name_for(QStringLiteral("ana")),
             QStringLiteral("VADovada_SingleInstance_Pipe_ana"));
    QCOMPARE(SingleInstance::mutex_name_for(QStringLiteral("ana")),
             QStringLiteral("VADovada_SingleInstance_Mutex_ana"));
    TestEnv env;
    // With no user argument the name comes from USER, so it has to be set before the object is
    // built.
    env.set("USER", QStringLiteral("taller"));
    SingleInstance single(nullptr);
    QCOMPARE(single.server_name(), QStringLiteral("VADovada_SingleInstance_Pipe_taller"));
}

void TestSingleInstance::secondStartWakesTheFirst()
{
    TestEnv env;
    vdlog::Capture capture;
    const QString user = unique_user();
    SingleInstance first(nullptr, user);
    QCOMPARE(first.check(), SingleInstance::Outcome::Primary);
    QVERIFY(first.holds_lock());
    QVERIFY(
        capture.contains(QStringLiteral("INFO - Servidor IPC escuchando en: VADovada_SingleInstance_Pipe_") + user));
    QVERIFY(!capture.contains(QStringLiteral("Limpiando crash previo")));
    // Served with user-only access.
    const QFile::Permissions perms = QFileInfo(socket_path(first.server_name())).permissions();
    QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));

    QSignalSpy woken(&first, &SingleInstance::wake_up_received);
    SingleInstance second(nullptr, user);
    QElapsedTimer t;
    t.start();
    // Both instances live in this thread, so the handover has to finish without the first having
    // run its event loop.
    QCOMPARE(second.check(), SingleInstance::Outcome::HandedOver);
    QVERIFY(t.elapsed() < 1000);
    QVERIFY(!second.holds_lock());
    QVERIFY(capture.contains(
        QStringLiteral("INFO - Instancia ya abierta detectada. Enviando señal WAKE_UP y cerrando...")));
    // wait() counts only signals emitted after it is called. The first reads the message here,
    // once the event loop runs.
    QVERIFY(woken.wait(2000));
    QVERIFY(capture.contains(QStringLiteral("INFO - Señal WAKE_UP recibida desde una segunda instancia.")));

    // After the first ends, the next start runs as the instance without a crash warning.
    const QString lock_file =
        QDir(QDir::tempPath()).filePath(SingleInstance::mutex_name_for(user) + QStringLiteral(".lock"));
    QVERIFY(QFile::exists(lock_file));
    // A clean end deletes the lock file; a file left behind is what the next start would take for
    // a crash.
    first.release();
    QVERIFY(!QFile::exists(lock_file));
}

// The message must match byte for byte once all parts are joined: "WAKE" and "_UP" count as one
// message, while a trailing line break spoils it.
void TestSingleInstance::onlyTheExactMessageWakes_data()
{
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<bool>("wakes");
    QTest::newRow("exact") << QList<QByteArray>{"WAKE_UP"} << true;
    QTest::newRow("split in two writes") << QList<QByteArray>{"WAKE", "_UP"} << true;
    QTest::newRow("lower case") << QList<QByteArray>{"wake_up"} << false;
    QTest::newRow("with a line break") << QList<QByteArray>{"WAKE_UP\n"} << false;
    QTest::newRow("empty") << QList<QByteArray>{} << false;
    // 7 + 100 = 107 bytes. The first part alone is the right message, so this row also shows that
    // the server does not act before it has seen the rest.
    QTest::newRow("over 64 bytes") << QList<QByteArray>{"WAKE_UP", QByteArray(100, 'x')} << false;
    // The bytes FF and FE never occur in valid UTF-8. The second escape ends at W, which is not a
    // hex digit.
    QTest::newRow("not UTF-8") << QList<QByteArray>{"\xFF\xFEWAKE_UP"} << false;
}

void TestSingleInstance::onlyTheExactMessageWakes()
{
    QFETCH(QList<QByteArray>, parts);
    QFETCH(bool, wakes);
    TestEnv env;
    SingleInstance first(nullptr, unique_user());
    QCOMPARE(first.check(), SingleInstance::Outcome::Primary);
    QSignalSpy woken(&first, &SingleInstance::wake_up_received);

    QLocalSocket client;
    client.connectToServer(first.server_name());
    QVERIFY(client.waitForConnected(1000));
    for (const QByteArray &part : parts) {
        client.write(part);
        client.flush();
        // Runs the event loop shared by both ends, so the server can read this part before the
        // next one is written.
        QTest::qWait(30);
    }
    QSignalSpy closed(&client, &QLocalSocket::disconnected);
    client.disconnectFromServer();
    // A fixed wait rather than woken.wait(), because the rows that must not wake have no signal to
    // wait for.
    QTest::qWait(300);
    QCOMPARE(woken.size(), wakes ? 1 : 0);
}

void TestSingleInstance::aSilentClientNeverBlocksTheGuiThread()
{
    TestEnv env;
    SingleInstance first(nullptr, unique_user());
    QCOMPARE(first.check(), SingleInstance::Outcome::Primary);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // At 20 ms a tick, the second or so until the server hangs up gives about 50 ticks. A blocked
    // GUI thread would give hardly any, and the limit of 30 leaves room for a slow machine.
    ticker.start(20);

    QLocalSocket client;
    QSignalSpy closed(&client, &QLocalSocket::disconnected);
    client.connectToServer(first.server_name());
    QVERIFY(client.waitForConnected(1000));
    QElapsedTimer t;
    t.start();
    QVERIFY(closed.wait(3000)); // the first closes it after 1000 ms
    // The clock starts after the connection is made, so the server's 1000 ms can show as slightly
    // less here.
    QVERIFY(t.elapsed() >= 800);
    QVERIFY2(ticks >= 30, qPrintable(QString::number(ticks))); // the event loop ran all along
}

void TestSingleInstance::staleLockIsAPreviousCrash()
{
    TestEnv env;
    vdlog::Capture capture;
    const QString user = unique_user();
    // A child that exits at once and is reaped supplies a pid that no longer runs. Without waitpid
    // it would stay a zombie and its pid would still exist. _exit keeps the child from running the
    // test program's exit handlers.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const QString lock_file =
        QDir(QDir::tempPath()).filePath(SingleInstance::mutex_name_for(user) + QStringLiteral(".lock"));
    write_lock(lock_file, child, "vadovada");
    // The dead instance's socket file is still there.
    QFile leftover(socket_path(SingleInstance::server_name_for(user)));
    // A plain file under the socket's name blocks listening on it, so the server can only come up
    // if check() removes it first.
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstance single(nullptr, user);
    QCOMPARE(single.check(), SingleInstance::Outcome::Primary);
    QVERIFY(capture.contains(
        QStringLiteral("WARNING - El Mutex existe pero el servidor no respondió. Limpiando crash previo...")));
    QVERIFY(capture.contains(QStringLiteral("INFO - Servidor IPC escuchando en: ")));
    QVERIFY(single.holds_lock());
}

void TestSingleInstance::liveInstanceThatDoesNotAnswerIsLeftAlone()
{
    TestEnv env;
    vdlog::Capture capture;
    const QString user = unique_user();
    // The parent process is alive and is not this test. Together with its real program name it
    // makes the lock look like that of a running instance.
    const qint64 live = qint64(::getppid());
    const QString lock_file =
        QDir(QDir::tempPath()).filePath(SingleInstance::mutex_name_for(user) + QStringLiteral(".lock"));
    write_lock(lock_file, live, comm_of(live));
    const QString sock = socket_path(SingleInstance::server_name_for(user));
    QFile busy(sock); // something that does not answer
    QVERIFY(busy.open(QIODevice::WriteOnly));
    busy.close();

    SingleInstance single(nullptr, user);
    QElapsedTimer t;
    t.start();
    QCOMPARE(single.check(), SingleInstance::Outcome::NoAnswer);
    // Connecting to a plain file fails at once, so the 1400 ms show that check() keeps trying
    // before it gives up. The upper limit keeps a start from hanging.
    QVERIFY(t.elapsed() >= 1400 && t.elapsed() < 3000);
    QVERIFY(capture.contains(QStringLiteral("INFO - Instancia ya abierta detectada, pero no respondió. Cerrando...")));
    QVERIFY(!capture.contains(QStringLiteral("Servidor IPC escuchando")));
    QVERIFY(QFile::exists(sock)); // the live instance's server is not removed
    QVERIFY(!single.holds_lock());
    QVERIFY(single.local_server() == nullptr);
}

void TestSingleInstance::twoProcesses()
{
    TestEnv env; // both processes share this TMPDIR (the socket and the lock live there)
    QProcess first;
    first.start(QStringLiteral(VD_INSTANCE_HELPER), {QStringLiteral("first")});
    QVERIFY(first.waitForStarted());
    QElapsedTimer t;
    t.start();
    // The second process may start only when the first is listening; otherwise there would be
    // nobody to hand over to.
    while (!first.readAllStandardOutput().contains("READY") && t.elapsed() < 10000)
        QVERIFY(first.waitForReadyRead(10000));
    // Taken while the process runs, since processId() returns 0 once it has ended. The log and
    // crash file names below need it.
    const qint64 first_pid = first.processId();

    QProcess second;
    second.start(QStringLiteral(VD_INSTANCE_HELPER), {QStringLiteral("second")});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardOutput().contains("HANDED_OVER"));

    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(first.readAllStandardOutput().contains("WOKEN"));

    const QStringList first_log = log_lines(env.file(QStringLiteral("tmp/helper_%1.log").arg(first_pid)));
    QVERIFY(!first_log.isEmpty());
    QVERIFY(first_log.first().endsWith(QStringLiteral(" - INFO - === INICIANDO VA DOVADA ===")));
    QVERIFY(first_log.join(u'\n').contains(QStringLiteral("Señal WAKE_UP recibida desde una segunda instancia.")));
    QVERIFY(first_log.last().endsWith(QStringLiteral(" - INFO - === FIN DE LA EJECUCIÓN ===")));
    // An uneventful run leaves an empty crash file named after its process id.
    const QFileInfo crash(env.file(QStringLiteral("tmp/vadovada_crash_c++_%1.log").arg(first_pid)));
    QVERIFY(crash.exists());
    QCOMPARE(crash.size(), 0);

    // One log per process. The second's pid was not kept, so its log is the one that does not
    // carry the first's pid.
    const QStringList logs = QDir(env.file(QStringLiteral("tmp"))).entryList({QStringLiteral("helper_*.log")});
    QCOMPARE(logs.size(), 2);
    for (const QString &name : logs) {
        const QStringList lines = log_lines(env.file(QStringLiteral("tmp/") + name));
        QVERIFY(lines.last().endsWith(QStringLiteral("=== FIN DE LA EJECUCIÓN ===")));
        if (name != QStringLiteral("helper_%1.log").arg(first_pid))
            QVERIFY(lines.join(u'\n').contains(
                QStringLiteral("Instancia ya abierta detectada. Enviando señal WAKE_UP y cerrando...")));
    }
}
