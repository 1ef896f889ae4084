/*
 * Tests InstanceLock, which records the owner's process id and program name in a file, against
 * real processes. write_lock() plants a lock as another process would have left it: the test's
 * parent stands for a live owner and dead_pid() supplies one that has ended. A lock counts as live
 * only when the process exists and its program name fits too.
 */
#include "test_platform.h"

#include "platform/instance_lock.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

using platform::InstanceLock;

namespace {

// Gives the kernel's short name of a process without its line break, or an empty string if there
// is no such process.
QString comm_of(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(f.readAll()).trimmed();
}

void write_lock(const QString &path, qint64 pid, const QString &program)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Two lines, the process id and then the program name, in the form that InstanceLock reads
    // back.
    f.write(QByteArray::number(pid) + '\n' + program.toUtf8() + '\n');
}

qint64 dead_pid()
{
    const pid_t child = ::fork();
    // _exit skips the exit handlers and buffers the child copied from the parent, so they do not
    // run twice.
    if (child == 0)
        ::_exit(0);
    // Until it is waited for, an ended child remains as a zombie whose id still exists and could
    // pass for alive.
    int status = 0;
    ::waitpid(child, &status, 0);
    return qint64(child);
}

} // namespace

void TestInstanceLock::firstLockIsCreatedAndReleased()
{
    TestEnv env;
    InstanceLock lock(QStringLiteral("VADovada_SingleInstance_Mutex_prueba"));
    QVERIFY(lock.path().startsWith(env.file(QStringLiteral("tmp"))));
    QCOMPARE(lock.acquire(), InstanceLock::State::Created);
    QVERIFY(lock.held());
    QCOMPARE(lock.owner_pid(), qint64(::getpid()));
    QVERIFY(!lock.held_by_other_live_process());

    // A second lock object of this same process cannot take it from the first.
    InstanceLock again(QStringLiteral("VADovada_SingleInstance_Mutex_prueba"));
    lock.release();
    QVERIFY(!QFile::exists(lock.path()));
    // Acquired only after release() has removed the file, so the state is Created and not
    // TookOverStale.
    QCOMPARE(again.acquire(), InstanceLock::State::Created);
}

void TestInstanceLock::lockOfALiveProcessIsNotTaken()
{
    TestEnv env;
    InstanceLock lock(QStringLiteral("m"));
    const qint64 parent = qint64(::getppid());
    write_lock(lock.path(), parent, comm_of(parent));
    QVERIFY(lock.held_by_other_live_process());
    QCOMPARE(lock.acquire(), InstanceLock::State::HeldByLive);
    QVERIFY(!lock.held());
    lock.release(); // not ours: left alone
    QCOMPARE(lock.owner_pid(), parent);
}

void TestInstanceLock::lockOfADeadProcessIsTakenOver()
{
    TestEnv env;
    InstanceLock lock(QStringLiteral("m"));
    write_lock(lock.path(), dead_pid(), QStringLiteral("vadovada"));
    QVERIFY(!lock.held_by_other_live_process());
    QCOMPARE(lock.acquire(), InstanceLock::State::TookOverStale);
    QCOMPARE(lock.owner_pid(), qint64(::getpid()));

    // A damaged lock file counts as dead too.
    lock.release();
    write_lock(lock.path(), 0, QString());
    QCOMPARE(lock.acquire(), InstanceLock::State::TookOverStale);
}

void TestInstanceLock::recycledPidOfAnotherProgramCountsAsDead()
{
    TestEnv env;
    InstanceLock lock(QStringLiteral("m"));
    // The parent is alive, but the name written is not its own, as when a process id has been
    // given out again.
    write_lock(lock.path(), qint64(::getppid()), QStringLiteral("otro_programa"));
    QCOMPARE(lock.acquire(), InstanceLock::State::TookOverStale);
}

void TestInstanceLock::userNameIsSafeForFileNames()
{
    TestEnv env;
    env.set("USER", QStringLiteral("ana/../maría x"));
    const QString name = platform::current_user_name();
    // Each slash, the accented letter and the space become one underscore apiece, while the dots
    // stay.
    QCOMPARE(name, QStringLiteral("ana_.._mar_a_x"));
    env.set("USER", QStringLiteral("taller"));
    QCOMPARE(platform::current_user_name(), QStringLiteral("taller"));
}
