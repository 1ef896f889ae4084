/*
 * Checks which folder is chosen for watching, how the codes of folder creation are judged, and
 * that a running watch reports files written to disk. Folder creation goes through a recording
 * desktop, where a test sets the code to be returned and reads back what was asked for. The watch
 * tests write real files and gather the reported paths in a list guarded by a mutex, which they
 * poll until the expected path appears or time runs out.
 */
#include "test_app_platform.h"

#include "app/folder_watch.h"
#include "base/settings/logger.h"
#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <mutex>

namespace {

// Gathers the paths passed to the watch callback. The callback may run outside the test's thread,
// so the list is reached through the locking methods.
struct Reports
{
    std::mutex mutex;
    QStringList paths;
    void add(const QString &p)
    {
        std::lock_guard lock(mutex);
        paths.append(p);
    }
    // Returns a copy made under the lock, so the caller can search it while further reports come
    // in.
    QStringList get()
    {
        std::lock_guard lock(mutex);
        return paths;
    }
    // Looks for the exact path every 10 ms and returns false once ms has passed. The lock is free
    // between looks, so reports can be added, and qWait keeps the event loop running.
    bool wait_for(const QString &p, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (get().contains(p))
                return true;
            QTest::qWait(10);
        }
        return false;
    }
};

// Append mode creates a missing file and otherwise adds to it. QVERIFY returns from this helper
// alone: a failed open marks the test as failed, but the calling test goes on.
void write_file(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write("1~2~3");
}

} // namespace

void TestFolderWatch::folderResolution_data()
{
    QTest::addColumn<QString>("settings"); // %1 = test root
    QTest::addColumn<QString>("expected");
    QTest::newRow("no choice") << QStringLiteral("{}") << QStringLiteral("%1/docs/TornalyStudio");
    // The test creates base but not the folder inside it, so an existing parent is enough for the
    // choice to count.
    QTest::newRow("chosen, parent exists") << QStringLiteral(R"({"watchdog_custom_path": "%1/base/TornalyStudio"})")
                                           << QStringLiteral("%1/base/TornalyStudio");
    // Here the parent is missing as well, and the choice gives way to the default folder.
    QTest::newRow("chosen, parent gone") << QStringLiteral(R"({"watchdog_custom_path": "%1/gone/TornalyStudio"})")
                                         << QStringLiteral("%1/docs/TornalyStudio");
    QTest::newRow("empty choice") << QStringLiteral(R"({"watchdog_custom_path": ""})")
                                  << QStringLiteral("%1/docs/TornalyStudio");
    // A value of the wrong type is treated like no choice and must not throw.
    QTest::newRow("not a text") << QStringLiteral(R"({"watchdog_custom_path": 5})")
                                << QStringLiteral("%1/docs/TornalyStudio");
}

void TestFolderWatch::folderResolution()
{
    QFETCH(QString, settings);
    QFETCH(QString, expected);
    TestEnv env;
    QDir().mkpath(env.file(QStringLiteral("base")));
    // Filled in by replace, as QString::arg would warn about rows that contain no %1.
    const QString text = QString(settings).replace(QStringLiteral("%1"), env.root());
    const Json json = Json::parse(text.toStdString());
    QCOMPARE(watchdog_folder(json, env.file(QStringLiteral("docs"))),
             QString(expected).replace(QStringLiteral("%1"), env.root()));
    // The user's Documents folder is the default otherwise.
    QCOMPARE(watchdog_folder(Json::object()),
             QDir(env.file(QStringLiteral("home/Documents"))).filePath(QStringLiteral("TornalyStudio")));
    // The base ends in a slash, and the result must not contain a double one.
    QCOMPARE(watchdog_folder_for_base(env.root() + QStringLiteral("/base/")),
             env.root() + QStringLiteral("/base/TornalyStudio"));
}

void TestFolderWatch::creationCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    QTest::newRow("created") << 0 << QString();
    // A code other than 0 is not a failure by itself: 183 and 137 are accepted too, while 5 and 80
    // are refused with the code in the message.
    QTest::newRow("already there") << 183 << QString();
    QTest::newRow("137") << 137 << QString();
    QTest::newRow("denied") << 5 << QStringLiteral("La API de Windows bloqueó la creación (Código: 5)");
    QTest::newRow("file in the way") << 80 << QStringLiteral("La API de Windows bloqueó la creación (Código: 80)");
}

void TestFolderWatch::creationCodes()
{
    QFETCH(int, code);
    QFETCH(QString, error);
    TestEnv env;
    platform::RecordingDesktop desktop;
    desktop.next_create_code = code;
    const QString folder = env.file(QStringLiteral("docs/TornalyStudio"));
    const VoidResult result = create_watch_folder(folder, desktop);
    QCOMPARE(result.ok(), error.isEmpty());
    QCOMPARE(result.error(), error);
    // The request is recorded whether or not it was refused, with the folder exactly as given.
    QCOMPARE(desktop.created(), QStringList{folder});
    // An existing folder is not created again.
    QDir().mkpath(folder);
    QVERIFY(create_watch_folder(folder, desktop).ok());
    // Still 1: the second call succeeded without asking the desktop, in the refused rows too.
    QCOMPARE(desktop.created().size(), 1);
}

void TestFolderWatch::reportInANewSubFolderIsReported()
{
    TestEnv env;
    platform::RecordingDesktop desktop;
    const QString folder = env.file(QStringLiteral("home/Documents/TornalyStudio"));
    const QString seeded = folder + QStringLiteral("/viejo/reporte general zq.txt");
    QDir().mkpath(folder + QStringLiteral("/viejo"));
    // Written before the watch starts, so it belongs to the files already present.
    write_file(seeded);

    // Declared before the watch and so destroyed after it, because the callback keeps a reference
    // to it.
    Reports reports;
    vdlog::Capture capture;
    auto watch = start_folder_watch(folder, desktop, [&](const QString &p) { reports.add(p); });
    QVERIFY2(watch.ok(), qPrintable(watch.error()));
    QVERIFY(capture.contains(QStringLiteral("INFO - Watchdog iniciado con éxito en: ") + folder));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(watch.value()->is_alive());

    // Two folder levels that do not exist yet, so the watch has to pick up new sub-folders while
    // running. The capital letters also show that case does not matter and that the path is
    // reported as written.
    const QString fresh = folder + QStringLiteral("/Proyecto Cocina/Muebles/REPORTE GENERAL ZQ.txt");
    QVERIFY(QDir().mkpath(QFileInfo(fresh).absolutePath()));
    write_file(fresh);
    QVERIFY2(reports.wait_for(fresh), qPrintable(reports.get().join(u'\n')));
    // Leaves time for a second report of the same write to arrive; counting at once could miss it.
    QTest::qWait(200);
    QCOMPARE(reports.get().count(fresh), 1); // one write, one event (2.0 s rule)
    QVERIFY(!reports.get().contains(seeded)); // a report present at the start waits for a rewrite

    QVERIFY(watch.value()->stop_and_wait(2000));
    QVERIFY(!watch.value()->is_alive());
}

void TestFolderWatch::refusedCreationStartsNoWatch()
{
    TestEnv env;
    platform::RecordingDesktop desktop;
    desktop.next_create_code = 5;
    // The empty callback is not needed, since the refused creation ends the start before a watch
    // exists.
    auto watch = start_folder_watch(env.file(QStringLiteral("x/TornalyStudio")), desktop, {});
    QVERIFY(!watch.ok());
    QCOMPARE(watch.error(), QStringLiteral("La API de Windows bloqueó la creación (Código: 5)"));
}

void TestFolderWatch::aNewWatchRunsBesideTheOld()
{
    TestEnv env;
    platform::RecordingDesktop desktop;
    Reports reports;
    auto old_watch = start_folder_watch(env.file(QStringLiteral("a/TornalyStudio")), desktop,
                                        [&](const QString &p) { reports.add(p); });
    auto new_watch = start_folder_watch(env.file(QStringLiteral("b/TornalyStudio")), desktop,
                                        [&](const QString &p) { reports.add(p); });
    QVERIFY(old_watch.ok() && new_watch.ok());
    // Starting the second watch must not stop the first, even though both use the same desktop.
    QVERIFY(old_watch.value()->is_alive() && new_watch.value()->is_alive());
    // Waits until the old watch has ended; writing the files earlier could still produce a report
    // from it.
    QVERIFY(old_watch.value()->stop_and_wait(2000));
    const QString in_new = env.file(QStringLiteral("b/TornalyStudio/reporte general zq.txt"));
    const QString in_old = env.file(QStringLiteral("a/TornalyStudio/reporte general zq.txt"));
    // Written before the other file, so a stray report for it would have had its chance by the
    // time the new one arrives.
    write_file(in_old);
    write_file(in_new);
    QVERIFY(reports.wait_for(in_new));
    QVERIFY(!reports.get().contains(in_old));
}
