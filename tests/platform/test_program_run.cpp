/*
 * Runs small system programs through platform::run_program and compares every field of the
 * ProgramRun it returns. A table covers normal ends, a program that is missing and one that
 * crashes; a separate test covers the time limit.
 */
#include "test_platform.h"

#include "platform/program_run.h"

#include <QElapsedTimer>
#include <QTest>

using platform::ProgramRun;

void TestProgramRun::outcomeOfARun_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // Held as int so that the table needs no meta-type for the enum.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<bool>("has_reason");
    const QString sh = QStringLiteral("/bin/sh");
    const QString c = QStringLiteral("-c");
    QTest::newRow("finished with its output and exit code")
        << sh << QStringList{c, QStringLiteral("echo 'INFORMACIÓN: no hay tareas'; echo error >&2; exit 3")}
        << int(ProgramRun::Outcome::Finished) << 3 << QStringLiteral("INFORMACIÓN: no hay tareas\n")
        << QStringLiteral("error\n") << false;
    // A shell would split this at the semicolon and run $(x); echo must print it as given, with
    // one space between its two arguments.
    QTest::newRow("arguments reach it unchanged, no shell between")
        << QStringLiteral("/bin/echo")
        << QStringList{QStringLiteral("import"), QStringLiteral("C:\\Temp\\a b;$(x).reg")}
        << int(ProgramRun::Outcome::Finished) << 0 << QStringLiteral("import C:\\Temp\\a b;$(x).reg\n") << QString()
        << false;
    QTest::newRow("missing program") << QStringLiteral("/nonexistent/reg.exe") << QStringList{}
                                     << int(ProgramRun::Outcome::NotStarted) << -1 << QString() << QString() << true;
    // The shell sends the signal to itself, $$ being its own process id. A crash still counts as
    // Finished; the exit code -1 and the reason text tell it from a normal end.
    QTest::newRow("crashed") << sh << QStringList{c, QStringLiteral("kill -SEGV $$")}
                             << int(ProgramRun::Outcome::Finished) << -1 << QString() << QString() << true;
}

void TestProgramRun::outcomeOfARun()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, outcome);
    QFETCH(int, exit_code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, has_reason);
    const ProgramRun run = platform::run_program(program, arguments, 10000);
    QCOMPARE(int(run.outcome), outcome);
    QCOMPARE(run.exit_code, exit_code);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
    QCOMPARE(!run.error_text.isEmpty(), has_reason);
    // True for a crash as well, so it does not by itself mean success.
    QCOMPARE(run.finished(), outcome == int(ProgramRun::Outcome::Finished));
}

void TestProgramRun::aHungProgramIsEndedAtItsTimeOut()
{
    QElapsedTimer clock;
    clock.start();
    const ProgramRun run = platform::run_program(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, 300);
    QCOMPARE(int(run.outcome), int(ProgramRun::Outcome::TimedOut));
    QVERIFY(!run.finished());
    // The program would sleep for 30 seconds, so returning within 5 shows it was ended at the 300
    // ms limit and not waited for.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // The reason is the caller's to give, in its own words.
    QVERIFY(run.error_text.isEmpty());
}
