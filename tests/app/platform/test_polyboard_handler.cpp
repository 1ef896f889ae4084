/*
 * Tests the filter that decides which folder events count as a report, with the clock and the
 * modification times passed in as functions, so that the tests set both by hand. An event passes
 * when it concerns a file with the report's name, its modification time is newer than the recorded
 * one, and at least 2 seconds have gone by since that record. Passing calls the callback and
 * replaces the record for that path, so outcomes depend on earlier events and the steps of a row
 * share one handler. Two further tests cover the files present at the start and the log line.
 */
#include "test_app_platform.h"

#include "app/polyboard_handler.h"
#include "base/settings/logger.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>

namespace {

// One step per line: "<now>,<mtime or -1 for unreadable>,<name, 'dir:' for a folder>,<1 when reported>"
void run_steps(const QStringList &steps)
{
    // The handler's clock and time reader refer to these variables, so changing them before an
    // event sets what it will see.
    double now = 0;
    QHash<QString, double> mtimes;
    QStringList reported;
    // The start folder does not exist, so the handler begins without any record.
    PolyboardHandler handler([&](const QString &p) { reported.append(p); }, QStringLiteral("/no/existe"),
                             [&] { return now; },
                             [&](const QString &p) -> std::optional<double> {
                                 const double m = mtimes.value(p, -1);
                                 // An unreadable file is written as -1 in a step, and a path not
                                 // in the table gives -1 too; both become an empty optional.
                                 return m < 0 ? std::nullopt : std::optional<double>(m);
                             });
    int accepted = 0;
    for (const QString &step : steps) {
        // "0.5,101,reporte general zq.txt,0" sets the clock to 0.5 and the modification time to
        // 101, and expects no report. A name must not contain a comma, as it would shift the
        // fields.
        const QStringList f = step.split(u',');
        now = f[0].toDouble();
        QString name = f[2];
        // Asked before the prefix is removed on the next line, which would otherwise hide that
        // this is a folder.
        const bool is_dir = name.startsWith(QStringLiteral("dir:"));
        name.remove(QStringLiteral("dir:"));
        const QString path = QStringLiteral("/w/") + name;
        mtimes[path] = f[1].toDouble();
        const bool expected = f[3] == QStringLiteral("1");
        const qsizetype before = reported.size();
        const bool got = handler._process_event(platform::FolderEvent{is_dir, path});
        QVERIFY2(got == expected, qPrintable(step));
        // The return value and the callback must agree: a refused event may not reach the
        // callback.
        QCOMPARE(reported.size(), before + (expected ? 1 : 0));
        if (expected) {
            QCOMPARE(reported.last(), path);
            ++accepted;
        }
    }
    // Only accepted report events are recorded.
    QCOMPARE(handler.last_processed().size() <= accepted, true);
}

} // namespace

void TestPolyboardHandler::filterRules_data()
{
    const QString R = QStringLiteral("reporte general zq.txt");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("new report") << QStringList{QStringLiteral("0,100,") + R + QStringLiteral(",1")};
    // The 2 seconds run from the last accepted event. Those at 0.5 and 1.99 are refused despite
    // newer modification times and do not restart the wait, or the event at 2.0 would come only
    // 0.01 later and be refused as well.
    QTest::newRow("burst of one write gives one event") << QStringList{
        QStringLiteral("0,100,") + R + QStringLiteral(",1"), QStringLiteral("0.5,101,") + R + QStringLiteral(",0"),
        QStringLiteral("1.99,102,") + R + QStringLiteral(",0"), QStringLiteral("2.0,103,") + R + QStringLiteral(",1")};
    // Ten seconds are long enough, but 100 is not newer than the recorded 100.
    QTest::newRow("unchanged mtime never passes") << QStringList{QStringLiteral("0,100,") + R + QStringLiteral(",1"),
                                                                 QStringLiteral("10,100,") + R + QStringLiteral(",0")};
    QTest::newRow("older mtime never passes") << QStringList{QStringLiteral("0,100,") + R + QStringLiteral(",1"),
                                                             QStringLiteral("10,99.5,") + R + QStringLiteral(",0")};
    QTest::newRow("name compared in lower case") << QStringList{QStringLiteral("0,100,Reporte General ZQ.TXT,1")};
    QTest::newRow("report in a sub-folder") << QStringList{QStringLiteral("0,100,a/b/c/") + R + QStringLiteral(",1")};
    QTest::newRow("other names never trigger")
        << QStringList{QStringLiteral("0,100,otro.txt,0"), QStringLiteral("5,200,otro.txt,0"),
                       QStringLiteral("6,200,reporte general zq.txt.bak,0"), QStringLiteral("7,200,x.cix,0")};
    // Had the failed read at 0 been recorded, the event at 0.1 would fall within the 2 seconds and
    // be refused.
    QTest::newRow("unreadable mtime is dropped and not stored") << QStringList{
        QStringLiteral("0,-1,") + R + QStringLiteral(",0"), QStringLiteral("0.1,100,") + R + QStringLiteral(",1")};
    QTest::newRow("folders are dropped") << QStringList{QStringLiteral("0,100,dir:") + R + QStringLiteral(",0")};
    // Records are kept by path, so the second file passes after half a second although the names
    // are equal.
    QTest::newRow("two paths are independent") << QStringList{QStringLiteral("0,100,a/") + R + QStringLiteral(",1"),
                                                              QStringLiteral("0.5,100,b/") + R + QStringLiteral(",1")};
}

void TestPolyboardHandler::filterRules()
{
    QFETCH(QStringList, steps);
    run_steps(steps);
}

void TestPolyboardHandler::seededReportPassesOnlyWhenRewritten()
{
    TestEnv env;
    const QString root = env.file(QStringLiteral("TornalyStudio"));
    QDir().mkpath(root + QStringLiteral("/obra"));
    const QString report = root + QStringLiteral("/obra/reporte general zq.txt");
    const QString other = root + QStringLiteral("/notas.txt");
    for (const QString &p : {report, other}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The handler reads these while it is built, so the report starts with the record (1000, 50).
    double now = 1000;
    double report_mtime = 50;
    QStringList reported;
    // The folder is given with a trailing slash. The recorded paths must still have a single one,
    // or later events would not match their records.
    PolyboardHandler handler(
        [&](const QString &p) { reported.append(p); }, root + QStringLiteral("/"), [&] { return now; },
        [&](const QString &p) -> std::optional<double> { return p == report ? report_mtime : 10.0; });
    // Every file present at the start is seeded, under any name, in the observer's path form.
    QCOMPARE(handler.last_processed().size(), 2);
    QVERIFY(handler.last_processed().contains(report));
    QVERIFY(handler.last_processed().contains(other));

    now = 1005; // touched without a newer modification time
    QVERIFY(!handler._process_event({false, report}));
    report_mtime = 60; // rewritten, but within 2 s of the start
    // The clock can go back from 1005 because the refused event left no record. Counted from 1000,
    // 1 second is too short, while 1002.5 is far enough and 60 is newer than 50.
    now = 1001;
    QVERIFY(!handler._process_event({false, report}));
    now = 1002.5;
    QVERIFY(handler._process_event({false, report}));
    QCOMPARE(reported, QStringList{report});
    // The accepted event replaces the record from the start with its own time and modification
    // time.
    QCOMPARE(handler.last_processed().value(report), std::make_pair(1002.5, 60.0));
}

void TestPolyboardHandler::acceptedReportIsLoggedWithTheAccountMasked()
{
    vdlog::Capture capture;
    double now = 0;
    // An empty callback is allowed: the event is still accepted and logged.
    PolyboardHandler handler(
        {}, QStringLiteral("/no/existe"), [&] { return now; },
        [](const QString &) -> std::optional<double> { return 1.0; });
    QVERIFY(
        handler._process_event({false, QStringLiteral("/home/maria/Documents/TornalyStudio/reporte general zq.txt")}));
    // The part of the path after /home/ is replaced by asterisks, and the rest stays readable.
    QVERIFY(capture.contains(QStringLiteral(
        "INFO - Watchdog detectó el Reporte Maestro ZQ: /home/***/Documents/TornalyStudio/reporte general zq.txt")));
    // Real modification times come from the file, with sub-second precision.
    QVERIFY(!PolyboardHandler::file_mtime(QStringLiteral("/no/existe/x")).has_value());
    // Linux provides this file for the running process, so the test need not create one.
    QVERIFY(PolyboardHandler::file_mtime(QStringLiteral("/proc/self/status")).has_value());
}
