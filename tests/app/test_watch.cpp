/*
 * Runs an AppController's folder watch through Qt Test cases, from a trigger or a report on disk
 * to the finished import, and checks how the watched folder is chosen and opened. The two debounce
 * cases emit watchdog_triggered by hand, so their timing doesn't depend on file system events.
 * Cases with a real watch seed the local settings, set polyboard_folder and then call
 * setup_watchdog. Each case builds its own ControllerFixture and reads results from the controller
 * and from the prompts and desktop calls the fixture records.
 */
#include "controller_fixture.h"
#include "tests.h"

#include "base/settings/settings_store.h"
#include "gui/mainwindow/main_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QUrl>

namespace {

QStringList one_piece()
{
    return {ControllerFixture::line(QStringLiteral("Lateral"), QStringLiteral("Melamina"), 720, 560)};
}

// Settings that make the watched folder <root>/docs/TornalyStudio.
QString seed_watched_folder(TestEnv &env)
{
    // Only docs is created here. TornalyStudio stays missing, so a later isDir check can show that
    // the controller made it.
    const QString base = env.file(QStringLiteral("docs"));
    QDir().mkpath(base);
    const QString folder = base + QStringLiteral("/TornalyStudio");
    QDir().mkpath(env.user_folder());
    modify_local_data([&](Json &data) { data["watchdog_custom_path"] = folder.toStdString(); });
    return folder;
}

} // namespace

void TestWatch::burstGivesOneImportAfterQuiet()
{
    ControllerFixture::Setup setup;
    setup.debounce_ms = 300;
    ControllerFixture f(setup);
    const QString first = f.write_report(QStringLiteral("w/a/reporte general zq.txt"), one_piece());
    const QString last = f.write_report(QStringLiteral("w/b/reporte general zq.txt"), one_piece());
    QSignalSpy finished(&f.ctl(), &AppController::import_finished);

    QElapsedTimer since_last;
    // Events go out at about 0, 100 and 200 ms, and each must restart the 300 ms quiet time, so
    // the import is due near 500 ms.
    for (const QString &path : {first, first, last}) {
        emit f.ctl().orchestrator_signals().watchdog_triggered(path);
        since_last.start();
        QTest::qWait(100);
        QCOMPARE(finished.count(), 0); // still inside the quiet time
    }
    QVERIFY(f.wait_for(finished));
    // since_last was restarted at the last event. A debounce counted from the first event would
    // finish after only about 100 ms on this clock and fail here.
    QVERIFY2(since_last.elapsed() >= 300, qPrintable(QString::number(since_last.elapsed())));
    // Waiting longer than the debounce gives a wrongly queued second import time to show up.
    QTest::qWait(400);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.ctl().last_imported_files, QStringList{last}); // the latest event's path
    QCOMPARE(f.desktop.beeps(), 1);
    QVERIFY(f.ui().isMaximized());
}

void TestWatch::manualImportDropsPendingAutoImport()
{
    ControllerFixture::Setup setup;
    setup.debounce_ms = 200;
    ControllerFixture f(setup);
    const QString watched = f.write_report(QStringLiteral("w/reporte general zq.txt"), one_piece());
    const QString manual = f.write_report(QStringLiteral("m/r.txt"), one_piece() + one_piece());
    QSignalSpy finished(&f.ctl(), &AppController::import_finished);

    // This leaves an automatic import pending for 200 ms; the manual load follows at once, before
    // that time runs out.
    emit f.ctl().orchestrator_signals().watchdog_triggered(watched);
    QVERIFY(f.ctl().handle_load_files({manual}));
    QVERIFY(f.wait_for(finished));
    QTest::qWait(400);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.ctl().last_imported_files, QStringList{manual});
    // The automatic import in the burst case beeps once, while a manual one must stay silent.
    QCOMPARE(f.desktop.beeps(), 0);
}

void TestWatch::reportWrittenBelowWatchedFolderIsImported()
{
    ControllerFixture::Setup setup;
    setup.debounce_ms = 200;
    // The watch must not start with the fixture, because its folder comes from a setting that is
    // seeded afterwards.
    setup.start_watch = false;
    ControllerFixture f(setup);
    const QString folder = seed_watched_folder(f.env);
    f.ctl().polyboard_folder = f.ctl()._get_watchdog_folder();
    QCOMPARE(f.ctl().polyboard_folder, folder);
    QVERIFY(f.ctl().setup_watchdog());
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(f.ctl().watch_running());

    QSignalSpy finished(&f.ctl(), &AppController::import_finished);
    // These subfolders appear after the watch has started, so it must also cover directories
    // created later, at more than one level.
    QDir().mkpath(folder + QStringLiteral("/obra/sub"));
    // Written first as a decoy: a text file with another name must not be the one imported. The
    // real report's capitals check that case is ignored.
    f.write_report(QStringLiteral("docs/TornalyStudio/obra/sub/otro.txt"), one_piece());
    f.write_report(QStringLiteral("docs/TornalyStudio/obra/sub/Reporte General ZQ.txt"), one_piece());
    QVERIFY(f.wait_for(finished, 1, 8000));
    QCOMPARE(f.piece_count(), 1);
    QCOMPARE(QFileInfo(f.ctl().last_imported_files.value(0)).fileName(), QStringLiteral("Reporte General ZQ.txt"));
}

void TestWatch::failedFolderChoiceKeepsWatchAndSetting()
{
    ControllerFixture f;
    const QString folder = seed_watched_folder(f.env);
    f.ctl().polyboard_folder = folder;
    QVERIFY(f.ctl().setup_watchdog());
    const Json before = load_local_data();

    const QString base = f.env.file(QStringLiteral("nuevo"));
    QDir().mkpath(base);
    f.prompts.pick_answers = {{base}};
    // Makes the next folder creation fail with code 5, which must reappear in the error text
    // below.
    f.desktop.next_create_code = 5;
    f.ctl().handle_restore_folder();

    QCOMPARE(f.prompts.boxes.size(), 2);
    QCOMPARE(f.prompts.boxes.first().title, QStringLiteral("Asignar Carpeta Base"));
    QCOMPARE(f.prompts.last_box(),
             QStringLiteral("Error del Sistema|Windows bloqueó la creación del directorio:\n"
                            "La API de Windows bloqueó la creación (Código: 5)"));
    QCOMPARE(f.ctl().polyboard_folder, folder);
    QVERIFY(f.ctl().watch_running());
    QCOMPARE(f.ctl().watched_folder(), folder);
    QVERIFY(load_local_data() == before);
    // The key may be absent from the project config. Testing that first keeps the lookup from
    // running on a missing key.
    QVERIFY(!f.ui().project_config.contains("watchdog_custom_path")
            || f.ui().project_config["watchdog_custom_path"] == before["watchdog_custom_path"]);
}

void TestWatch::folderChoiceStartsNewWatch()
{
    ControllerFixture::Setup setup;
    setup.debounce_ms = 200;
    ControllerFixture f(setup);
    f.ctl().polyboard_folder = seed_watched_folder(f.env);
    QVERIFY(f.ctl().setup_watchdog());
    f.ui().set_watchdog_alert(true);

    const QString base = f.env.file(QStringLiteral("elegida"));
    QDir().mkpath(base);
    f.prompts.pick_answers = {{base}};
    f.ctl().handle_restore_folder();

    // The picker returns the parent folder, and the controller appends TornalyStudio to it.
    const QString expected = base + QStringLiteral("/TornalyStudio");
    QCOMPARE(
        f.prompts.last_box(),
        QString(QStringLiteral("¡Conexión Exitosa!|Carpeta enlazada y configurada correctamente en:\n\n") + expected));
    QCOMPARE(f.ctl().polyboard_folder, expected);
    QCOMPARE(f.ctl().watched_folder(), expected);
    QVERIFY(QFileInfo(expected).isDir());
    QCOMPARE(QString::fromStdString(load_local_data()["watchdog_custom_path"].get<std::string>()), expected);
    QCOMPARE(QString::fromStdString(f.ui().project_config["watchdog_custom_path"].get<std::string>()), expected);

    QSignalSpy finished(&f.ctl(), &AppController::import_finished);
    // A real report in the new folder proves that the watch itself moved, not just the stored
    // paths.
    f.write_report(QStringLiteral("elegida/TornalyStudio/reporte general zq.txt"), one_piece());
    QVERIFY(f.wait_for(finished, 1, 8000));

    // Cancelling the picker changes nothing.
    f.prompts.boxes.clear();
    // The single queued answer was used up by the first call, so this one gets no folder. Only the
    // opening box appears.
    f.ctl().handle_restore_folder();
    QCOMPARE(f.prompts.boxes.size(), 1);
    QCOMPARE(f.ctl().polyboard_folder, expected);
}

void TestWatch::openFolderOnlyForDirectory_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opened");
    QTest::newRow("directory") << "dir" << true;
    QTest::newRow("a file of that name") << "file" << false;
    QTest::newRow("missing") << "missing" << false;
}

void TestWatch::openFolderOnlyForDirectory()
{
    QFETCH(QString, kind);
    QFETCH(bool, opened);
    ControllerFixture f;
    const QString path = f.env.file(QStringLiteral("vigilada"));
    if (kind == QLatin1String("dir"))
        QDir().mkpath(path);
    // The path then exists but is a file, so a plain existence test would wrongly open it. The
    // "missing" row creates nothing.
    if (kind == QLatin1String("file"))
        f.write_report(QStringLiteral("vigilada"), {QStringLiteral("x")});
    f.ctl().polyboard_folder = path;
    f.ctl().handle_open_folder();
    QCOMPARE(f.desktop.opened().size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(f.desktop.opened().first(), QUrl::fromLocalFile(path));
    else
        QCOMPARE(f.prompts.last_box(), QStringLiteral("Aviso|La carpeta no existe."));
}
