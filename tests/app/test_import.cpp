/*
 * Drives the application controller through whole report imports and checks what the user is left
 * with: the piece list, window title, modified flag, project path, message boxes and log. A test
 * writes small report files, and CIX files beside them where needed, then starts the import by
 * hand, through handle_load_files or through the watched folder's signal. The import goes on after
 * the starting call returns, so tests that start it themselves create a spy on import_finished
 * first and wait on it. Boxes are recorded by the fixture's prompts, and their count and exact
 * Spanish text serve as evidence.
 */
#include "controller_fixture.h"
#include "tests.h"

#include "base/cutlist/despiece_engine.h"
#include "base/paths/paths.h"
#include "base/settings/logger.h"
#include "base/settings/settings_store.h"
#include "gui/mainwindow/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Turns plain literals into a QStringList, so that a table column can be compared with its
// expected cells in one line.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

// Both pieces share a material, and only the first names an edge band. That band, "PVC Blanco", is
// the one severalFilesMerged later looks up in the stored catalogue, so changing it here breaks
// that test.
QStringList two_pieces()
{
    return {ControllerFixture::line(QStringLiteral("Lateral"), QStringLiteral("Melamina Blanca"), 720, 560,
                                    QStringLiteral("PVC Blanco,0.45")),
            ControllerFixture::line(QStringLiteral("Base"), QStringLiteral("Melamina Blanca"), 800, 560)};
}

// A report line that uses the CIX file `cix` (field 0).
QString machined_line(const QString &cix, const QString &ref)
{
    // The name goes in front of a finished line, without its suffix: "P7" here is matched with
    // P7.cix in the report's own folder.
    return cix + ControllerFixture::line(ref, QStringLiteral("Melamina Blanca"), 700, 400);
}

// Replaces the file if it exists, which the tests use to swap a broken CIX for a good one under
// the same name. A failed QVERIFY returns from this helper only: the test is marked as failed, but
// its next lines still run. The file is closed on return, so an import started afterwards reads it
// complete.
void write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
}

// X=1.2.3 is not a number, so the whole file is refused, and the warning box quotes that text
// back.
const QByteArray kBrokenCix = "BEGIN ID CID3\nEND ID\nBEGIN MACRO\nNAME=BORE\nX=1.2.3\nY=5\nEND MACRO\n";
// Gives a panel size and nothing else, which is enough for the file to be read without any
// warning.
const QByteArray kGoodCix = "BEGIN ID CID3\nEND ID\nBEGIN MACRO\nLPX=700\nLPY=400\nEND MACRO\n";

} // namespace

void TestImport::emptyListStartsNothing()
{
    ControllerFixture f;
    // An empty list is refused by the return value alone: no loading state is entered and no box
    // is shown.
    QVERIFY(!f.ctl().handle_load_files({}));
    QVERIFY(!f.ctl().is_loading_files());
    QVERIFY(f.prompts.boxes.isEmpty());
}

void TestImport::severalFilesMerged()
{
    ControllerFixture f;
    const QString a = f.write_report(QStringLiteral("Obra Norte/reporte general zq.txt"), two_pieces());
    const QString b =
        f.write_report(QStringLiteral("otra/r2.txt"),
                       {ControllerFixture::line(QStringLiteral("Puerta"), QStringLiteral("Aglomerado"), 900, 400)});
    // Set beforehand so that the check below can tell a path the import cleared from one that was
    // never there.
    f.ctl().current_project_path = QStringLiteral("/x/antes.dpro");

    // File a holds two pieces and b one, so the list {a, b, a} gives 2 + 1 + 2 = 5. Repeated names
    // are kept, both in the pieces and in last_imported_files.
    QVERIFY(f.import_files({a, b, a}));

    QCOMPARE(f.piece_count(), 5); // the same file twice yields its pieces twice
    QCOMPARE(f.rows(), 5);
    // One merged list, sorted by material then length, largest first.
    QCOMPARE(f.ctl().engine().processed_data.front()->mat, QStringLiteral("Aglomerado 18mm"));
    QVERIFY(f.ui().is_modified);
    // The title takes the name of the folder that holds the first file, not the name of the file
    // or of a later folder.
    QVERIFY(f.ui().windowTitle().contains(QStringLiteral("[ Obra Norte ]")));
    QVERIFY(!f.ctl().current_project_path.has_value());
    QCOMPARE(f.ctl().last_imported_files, (QStringList{a, b, a}));
    // The catalogue the reads extended reaches the settings store.
    QVERIFY(load_local_data()["enchapes_config"].contains("PVC Blanco"));
    QVERIFY(f.prompts.boxes.isEmpty());
    QVERIFY(f.ctl().progress_dlg() == nullptr);
}

void TestImport::cancelAfterFirstFile()
{
    ControllerFixture f;
    const QString a = f.write_report(QStringLiteral("uno/a.txt"), two_pieces());
    const QString b = f.write_report(QStringLiteral("dos/b.txt"), two_pieces());
    const QString c = f.write_report(QStringLiteral("tres/c.txt"), two_pieces());

    // The spy must exist before the import starts, or a signal emitted early would be missed and
    // the wait would time out.
    QSignalSpy finished(&f.ctl(), &AppController::import_finished);
    QVERIFY(f.ctl().handle_load_files({a, b, c}));
    QVERIFY(f.ctl().progress_dlg() != nullptr);
    // Emitted by hand, before the test gives control back to the event loop, so the cancel comes
    // in while the first of the three files is still in work. That file is finished and kept;
    // cancelling skips the remaining files and does not throw away what was read.
    emit f.ctl().progress_dlg()->canceled(); // "Cancelar" while the first file is read
    QVERIFY(f.wait_for(finished));

    QCOMPARE(f.piece_count(), 2); // the first file's pieces, the others not read
    QCOMPARE(f.rows(), 2);
    QVERIFY(f.ui().is_modified);
    // A cancelled import still ends like a normal one for what it did read: modified flag set,
    // title from the first file's folder, loading state cleared.
    QVERIFY(f.ui().windowTitle().contains(QStringLiteral("[ uno ]")));
    QVERIFY(!f.ctl().is_loading_files());
}

void TestImport::allFailingChangesNothing()
{
    ControllerFixture f;
    const QString good = f.write_report(QStringLiteral("buena/r.txt"), two_pieces());
    QVERIFY(f.import_files({good}));
    // The flag, path and title are set to values that differ from those a successful import leaves
    // behind. If the failing import touched one of them, the comparison below would show it.
    f.ui().set_modified_state(false);
    f.ctl().current_project_path = QStringLiteral("/p/guardado.dpro");
    f.ui().set_project_title(QStringLiteral("Guardado"));
    const QString title = f.ui().windowTitle();
    const Json settings_before = load_local_data();

    // The result is true although neither file exists: it says that the import ran to its end, not
    // that it loaded something.
    QVERIFY(f.import_files({f.env.file(QStringLiteral("no/existe.txt")), f.env.file(QStringLiteral("tampoco.txt"))}));

    QCOMPARE(f.piece_count(), 2);
    QCOMPARE(f.rows(), 2);
    QCOMPARE(f.ui().windowTitle(), title);
    QVERIFY(!f.ui().is_modified);
    QCOMPARE(f.ctl().current_project_path.value_or(QString()), QStringLiteral("/p/guardado.dpro"));
    QVERIFY(load_local_data() == settings_before);
    // Only file names are listed, without their folders, in the order they were given:
    // "no/existe.txt" appears as "existe.txt".
    QCOMPARE(f.prompts.last_box(), QStringLiteral("Aviso|No se pudo cargar ningún reporte:\nexiste.txt\ntampoco.txt"));
}

// A file in which no line reads as a piece, picked by hand or written into the
// watched folder, leaves the pieces, the path and the title, and says so.
void TestImport::notAReportKeepsTheList_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("watched");
    // The buffer starts uninitialised and the loop below fills all 2048 bytes. The generator has a
    // fixed seed, so each run tests the same bytes and a failure can be repeated.
    QByteArray noise(2048, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &c : noise)
        c = char(random.bounded(256));
    noise.replace('~', '-');
    const QByteArray letter("Estimado cliente:\nadjuntamos la cotización.\n");
    // Crosses the three contents with the two ways in, giving six rows.
    for (bool watched : {false, true}) {
        const char *how = watched ? "watched folder" : "by hand";
        QTest::addRow("empty file, %s", how) << QByteArray() << watched;
        QTest::addRow("random bytes, %s", how) << noise << watched;
        QTest::addRow("a letter, %s", how) << letter << watched;
    }
}

void TestImport::notAReportKeepsTheList()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, watched);
    ControllerFixture::Setup setup;
    // Has to be set before the fixture is built, since the setup is handed to its constructor.
    setup.debounce_ms = 100;
    ControllerFixture f(setup);
    QVERIFY(f.import_files({f.write_report(QStringLiteral("buena/r.txt"), two_pieces())}));
    f.ui().set_modified_state(false);
    f.ctl().current_project_path = QStringLiteral("/p/guardado.dpro");
    f.ui().set_project_title(QStringLiteral("Guardado"));
    const QString title = f.ui().windowTitle();
    // A copy taken after the good import, so it already holds what that report added. The junk
    // file must not add to it.
    const Json catalogue = f.ui().project_config["enchapes_config"];

    const QString junk = f.env.file(QStringLiteral("Polyboard/reporte general zq.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(junk).absolutePath()));
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // Reached through "/home/<account>/" (the account here is ".."), so the
    // log lines must mask that part of the path.
    const QString given = QStringLiteral("/home/..") + QFileInfo(junk).absoluteFilePath();
    // The parent of "/home" is the root, so "/home/.." plus an absolute path names the same file
    // as junk. This check stops the test early where that detour does not resolve, instead of
    // letting the import fail for the wrong reason.
    QVERIFY2(QFileInfo::exists(given), qPrintable(given));
    const QString logged = sanitize_path_log(given);
    QCOMPARE(logged.left(10), QStringLiteral("/home/***/"));
    vdlog::Capture log;
    if (watched) {
        QSignalSpy finished(&f.ctl(), &AppController::import_finished);
        // Plays the part of the folder watcher without waiting for a real file event. The signal
        // returns no result, so the end of the import is the only thing to wait for. The modified
        // flag was cleared above, so no conflict question gets in the way.
        emit f.ctl().orchestrator_signals().watchdog_triggered(given);
        QVERIFY(f.wait_for(finished));
    } else {
        QVERIFY(f.import_files({given}));
    }

    QCOMPARE(f.piece_count(), 2);
    QCOMPARE(f.rows(), 2);
    QCOMPARE(f.ui().windowTitle(), title);
    QVERIFY(!f.ui().is_modified);
    QCOMPARE(f.ctl().current_project_path.value_or(QString()), QStringLiteral("/p/guardado.dpro"));
    QVERIFY(f.ui().project_config["enchapes_config"] == catalogue);
    QCOMPARE(f.prompts.last_box(), QStringLiteral("Aviso|No se pudo cargar ningún reporte:\nreporte general zq.txt"));
    QVERIFY(log.contains(QStringLiteral("no contiene ninguna pieza")));
    // The reader's line names the file that is no report, by its masked path
    // (a read that returns false adds no controller line of its own).
    QVERIFY(log.contains(QStringLiteral("ERROR - Error procesando el Reporte ZQ: '") + logged
                         + QStringLiteral("' no contiene ninguna pieza")));
    // Looks at every captured line, not only the error line, because the unmasked path must not
    // reach the log from elsewhere either.
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(given), qPrintable(line));
}

void TestImport::secondImportRefused()
{
    ControllerFixture f;
    const QString a = f.write_report(QStringLiteral("a/r.txt"), two_pieces());
    vdlog::Capture log;
    QSignalSpy finished(&f.ctl(), &AppController::import_finished);
    QVERIFY(f.ctl().handle_load_files({a}));
    // The event loop has not run since the first call, so the first import is still in progress
    // and this one must be turned away.
    QVERIFY(!f.ctl().handle_load_files({a}));
    // The user is told; the watched folder's refused report only reaches the log.
    QCOMPARE(f.prompts.box_texts(), QStringList{QStringLiteral("Aviso|Espere a que termine la operación en curso.")});
    // With unsaved changes a watched report would normally raise the conflict question, as
    // watchdogConflict shows. Setting the flag here proves that the busy check comes first.
    f.ui().set_modified_state(true);
    QVERIFY(!f.ctl().handle_load_files({a}, false, true));
    // Both refusals are logged with the same line, the one by hand and the one from the watched
    // folder, hence two.
    QCOMPARE(log.lines().count(QStringLiteral("WARNING - Carga ignorada: Ya hay un proceso de carga en curso.")), 2);
    QVERIFY(f.wait_for(finished));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.piece_count(), 2);
    QCOMPARE(f.prompts.boxes.size(), 1); // no conflict box for the refused one
}

void TestImport::watchdogConflict_data()
{
    // The answer is the index of the button pressed in the conflict box, and -1 stands for closing
    // it with Escape. Only button 1 starts the import at once; button 0 puts it off until after a
    // save; the other two drop it.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("pending_import");
    QTest::newRow("Sí, guardar: save first") << 0 << false << true;
    QTest::newRow("No, descartar y cargar") << 1 << true << false;
    QTest::newRow("Cancelar carga") << 2 << false << false;
    QTest::newRow("Escape") << -1 << false << false;
}

void TestImport::watchdogConflict()
{
    QFETCH(int, answer);
    QFETCH(bool, started);
    QFETCH(bool, pending_import);
    ControllerFixture f;
    const QString a = f.write_report(QStringLiteral("a/reporte general zq.txt"), two_pieces());
    f.ui().set_modified_state(true);
    f.prompts.message_answers = {answer};

    QSignalSpy save_requests(&f.ui(), &MainWindow::sig_save_request);
    QSignalSpy finished(&f.ctl(), &AppController::import_finished);
    // The second argument forces the import and the third marks it as coming from the watched
    // folder. The call returns false both for a dropped import and for one put off until the save,
    // so the return value cannot tell the two apart.
    QCOMPARE(f.ctl().handle_load_files({a}, false, true), started);
    QCOMPARE(f.prompts.boxes.size() >= 1, true);
    QCOMPARE(f.prompts.boxes.first().title, QStringLiteral("¡Sincronización Polyboard!"));
    QCOMPARE(f.prompts.boxes.first().buttons.size(), 3);
    // Button 0, saving first, is the default, so pressing Enter does not discard unsaved work.
    QCOMPARE(f.prompts.boxes.first().default_button, 0);
    QCOMPARE(save_requests.count(), pending_import ? 1 : 0);
    // When the user wants to save first, the files are parked in the window and a save is
    // requested by signal; no piece is loaded yet.
    if (pending_import)
        QCOMPARE(f.ui().pending_import_files, QStringList{a});
    if (started)
        QVERIFY(f.wait_for(finished));
    QCOMPARE(f.piece_count(), started ? 2 : 0);

    // A forced import (the resume after a save) never asks.
    if (!started && !pending_import) {
        // Cleared so that the emptiness check below speaks for the forced import alone and not for
        // the question answered above.
        f.prompts.boxes.clear();
        QVERIFY(f.ctl().handle_load_files({a}, true, true));
        QVERIFY(f.wait_for(finished));
        QVERIFY(f.prompts.boxes.isEmpty());
    }
}

void TestImport::pieceEditsRebuildTable()
{
    ControllerFixture f;
    QStringList lines;
    // Lengths run from 1000 down to 500 in steps of 100, already in sorted order, so row i of the
    // table shows piece Pi.
    for (int i = 0; i < 6; ++i)
        lines << ControllerFixture::line(QStringLiteral("P%1").arg(i), QStringLiteral("Melamina"), 1000 - i * 100, 300);
    QVERIFY(f.import_files({f.write_report(QStringLiteral("seis/r.txt"), lines)}));
    QCOMPARE(f.column(3), texts({"1000", "900", "800", "700", "600", "500"}));

    // Out-of-range rows change nothing.
    emit f.ui().sig_update_pieza(-1, Json::object());
    // With six pieces the valid rows are 0 to 5, so -1 and 6 are the nearest wrong values on
    // either side.
    emit f.ui().sig_delete_pieza(6);
    QCOMPARE(f.piece_count(), 6);

    f.ui().set_modified_state(false);
    // Deletes from the bottom up so that earlier deletions do not shift the later rows. Rows 5, 3
    // and 1 are the lengths 500, 700 and 900, which leaves 1000, 800 and 600. In rising order, the
    // second deletion would already hit the wrong piece.
    for (int row : {5, 3, 1})
        emit f.ui().sig_delete_pieza(row);
    QCOMPARE(f.column(3), texts({"1000", "800", "600"}));
    QVERIFY(f.ui().is_modified);

    Json edit = {{"mat", "Aglomerado 18mm"}, {"cant", "2"}, {"l", "650"}, {"a", "300"}};
    // Row 0 was the 1000 piece. With its new material, Aglomerado, it sorts ahead of Melamina, so
    // its 650 stays on top although it is shorter than the 800 below it: material counts before
    // length.
    emit f.ui().sig_update_pieza(0, edit); // moves to its sorted place
    QCOMPARE(f.column(3), texts({"650", "800", "600"}));
    emit f.ui().sig_add_pieza(Json{{"mat", "Melamina 18mm"}, {"cant", "1"}, {"l", "700"}, {"a", "200"}});
    QCOMPARE(f.rows(), 4);
    // Column 1 is the material. The pieces of 800 and 600 and the added one of 700 make three; the
    // edited piece now has the other material.
    QCOMPARE(f.column(1).count(QStringLiteral("Melamina 18mm")), 3);
}

// Every CIX file of an import that did not read is named in one box at its end;
// the pieces are in the list all the same.
// Values no panel can have (a bore 1e20 mm away, a diameter of 1e200) are
// refused as the file is read, each file named in the box with its reason.
void TestImport::cixValuesOutOfReachNamedInBox()
{
    ControllerFixture f;
    const QString a = f.write_report(QStringLiteral("obra/reporte general zq.txt"),
                                     {machined_line(QStringLiteral("P7"), QStringLiteral("Puerta")),
                                      machined_line(QStringLiteral("P8"), QStringLiteral("Lateral"))});
    const QString folder = QFileInfo(a).absolutePath();
    // 1e20 is a well-formed number that a double can hold, so it passes as a number and has to be
    // refused for its size. The message gives the limit for a coordinate as 100 m.
    write_file(folder + QStringLiteral("/P7.cix"),
               "BEGIN ID CID3\nEND ID\nBEGIN MACRO\nLPX=700\nLPY=400\nEND MACRO\n"
               "BEGIN MACRO\nNAME=BORE\nX=100000000000000000000\nY=5\nEND MACRO\n");
    // A 1 followed by 200 zeros, still below the largest double of about 1.8e308, so the value is
    // finite and is refused by comparing the diameter with the 700 by 400 panel.
    write_file(folder + QStringLiteral("/P8.cix"),
               "BEGIN ID CID3\nEND ID\nBEGIN MACRO\nLPX=700\nLPY=400\nEND MACRO\n"
               "BEGIN MACRO\nNAME=BORE\nX=5\nY=5\nDIA=1"
                   + QByteArray(200, '0') + "\nEND MACRO\n");
    QVERIFY(f.import_files({a}));
    QCOMPARE(f.piece_count(), 2);
    QCOMPARE(f.prompts.boxes.size(), 1);
    // The box cuts the long digits short and ends them with an ellipsis, so a 201-digit diameter
    // does not flood the message.
    QCOMPARE(f.prompts.last_box(),
             QStringLiteral("Mecanizados no leídos|No se pudieron leer 2 archivos de mecanizado (CIX). Sus piezas se "
                            "cargaron sin mecanizados (sin plano, bisagras ni ranuras):\n\n"
                            "P7.cix: la coordenada X=10000000000000000000… pasa de 100 m\n"
                            "P8.cix: el diámetro DIA=10000000000000000000… es mayor que el tablero"));
}

void TestImport::brokenCixFilesWarnOnce_data()
{
    QTest::addColumn<bool>("watched");
    QTest::newRow("picked by hand") << false;
    QTest::newRow("from the watched folder") << true;
}

void TestImport::brokenCixFilesWarnOnce()
{
    QFETCH(bool, watched);
    ControllerFixture::Setup setup;
    setup.debounce_ms = 50;
    ControllerFixture f(setup);
    // Two lines use P7, yet its file must be named once. P9 refers to a file that is never
    // written, which counts as a piece without machining and not as an error.
    const QString a = f.write_report(QStringLiteral("obra/reporte general zq.txt"),
                                     {machined_line(QStringLiteral("P7"), QStringLiteral("Puerta")),
                                      machined_line(QStringLiteral("P7"), QStringLiteral("Puerta 2")),
                                      machined_line(QStringLiteral("P8"), QStringLiteral("Lateral")),
                                      machined_line(QStringLiteral("P9"), QStringLiteral("Base"))});
    const QString folder = QFileInfo(a).absolutePath();
    write_file(folder + QStringLiteral("/P7.cix"), kBrokenCix);
    write_file(folder + QStringLiteral("/P8.cix"), kGoodCix); // P9 has none: no fault
    const QString b =
        f.write_report(QStringLiteral("otra/r.txt"), {machined_line(QStringLiteral("Q1"), QStringLiteral("Techo"))});
    // This second broken file is read only in the row picked by hand, because the watched signal
    // carries a single path. That is why the expected count is 4 or 5 pieces and the text names
    // one file or two.
    write_file(QFileInfo(b).absolutePath() + QStringLiteral("/Q1.cix"), "BEGIN MACRO\nLPX=6.0.0\nEND MACRO\n");

    QSignalSpy finished(&f.ctl(), &AppController::import_finished);
    if (watched) {
        emit f.ctl().orchestrator_signals().watchdog_triggered(a);
        QVERIFY(f.wait_for(finished));
    } else {
        QVERIFY(f.import_files({a, b}));
    }
    QCOMPARE(f.piece_count(), watched ? 4 : 5);
    QCOMPARE(f.prompts.boxes.size(), 1);
    QCOMPARE(f.prompts.boxes.first().icon, QMessageBox::Warning);
    // The sentence has a singular and a plural form, so both rows are needed to cover the wording.
    const QString intro = watched
        ? QStringLiteral("No se pudo leer un archivo de mecanizado (CIX). Sus piezas se cargaron sin mecanizados "
                         "(sin plano, bisagras ni ranuras):\n\n")
        : QStringLiteral("No se pudieron leer 2 archivos de mecanizado (CIX). Sus piezas se cargaron sin "
                         "mecanizados (sin plano, bisagras ni ranuras):\n\n");
    const QString listed = watched ? QStringLiteral("P7.cix: el número '1.2.3' no es válido")
                                   : QStringLiteral("P7.cix: el número '1.2.3' no es válido\n"
                                                    "Q1.cix: el número '6.0.0' no es válido");
    QCOMPARE(f.prompts.last_box(), QStringLiteral("Mecanizados no leídos|") + intro + listed);

    // The next import with good files says nothing more.
    write_file(folder + QStringLiteral("/P7.cix"), kGoodCix);
    // The count stays at one because the box from the first import is still recorded; a second
    // would mean that the earlier faults were carried over into this import.
    QVERIFY(f.import_files({a}));
    QCOMPARE(f.prompts.boxes.size(), 1);
}

// A file another program wrote reads in part: the box names what was left
// out, beside the files that did not read at all; a file Polyboard wrote is
// not named.
void TestImport::cixFilesReadInPartNamedInBox()
{
    ControllerFixture f;
    const QString a = f.write_report(QStringLiteral("obra/reporte general zq.txt"),
                                     {machined_line(QStringLiteral("P12"), QStringLiteral("Puerta")),
                                      machined_line(QStringLiteral("P13"), QStringLiteral("Costado")),
                                      machined_line(QStringLiteral("P1"), QStringLiteral("Lateral")),
                                      machined_line(QStringLiteral("P7"), QStringLiteral("Base"))});
    const QString folder = QFileInfo(a).absolutePath();
    // QFile::copy does not overwrite and returns false if the target exists, so each copy is
    // checked. The sample files are renamed to the names that the report lines use.
    QVERIFY(QFile::copy(fixture_path(QStringLiteral("cix/puerta_cam.cix")), folder + QStringLiteral("/P12.cix")));
    QVERIFY(QFile::copy(fixture_path(QStringLiteral("cix/convertidor.cix")), folder + QStringLiteral("/P13.cix")));
    QVERIFY(QFile::copy(fixture_path(QStringLiteral("cix/worked_example.cix")), folder + QStringLiteral("/P1.cix")));
    write_file(folder + QStringLiteral("/P7.cix"), kBrokenCix);

    QVERIFY(f.import_files({a}));
    QCOMPARE(f.piece_count(), 4);
    QCOMPARE(f.prompts.boxes.size(), 1);
    QCOMPARE(f.prompts.boxes.first().icon, QMessageBox::Warning);
    // One box carries both groups, files that were not read first and files read in part after a
    // blank line. P1 is absent because it was read whole. In the second group each kind of skipped
    // item comes with its count, so "BV ×4" means four of them.
    QCOMPARE(f.prompts.last_box(),
             QStringLiteral("Mecanizados no leídos|No se pudo leer un archivo de mecanizado (CIX). Sus piezas se "
                            "cargaron sin mecanizados (sin plano, bisagras ni ranuras):\n\n"
                            "P7.cix: el número '1.2.3' no es válido\n\n"
                            "2 archivos de mecanizado (CIX) tienen mecanizados que no se leyeron; los planos de sus "
                            "piezas no los muestran:\n\n"
                            "P12.cix: BV ×4, taladros repetidos (RTY) ×3 (NRP=4), GEO ×3, ROUTG ×1, POCK ×2\n"
                            "P13.cix: tamaño del tablero no leído (LPX, LPY), BH ×4, CUT_X ×1, B_GEO ×1, PKT1 ×1, "
                            "valores no numéricos ×2 (Y=(50)+(0), XC=LPX/2)"));

    // Files that read whole say nothing.
    QVERIFY(QFile::remove(folder + QStringLiteral("/P12.cix")));
    QVERIFY(QFile::remove(folder + QStringLiteral("/P13.cix")));
    write_file(folder + QStringLiteral("/P7.cix"), kGoodCix);
    QVERIFY(f.import_files({a}));
    QCOMPARE(f.prompts.boxes.size(), 1);
}
