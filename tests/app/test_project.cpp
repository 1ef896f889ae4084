/*
 * Drives saving, opening and starting projects through the controller and main window that
 * ControllerFixture builds afresh in each test. A typical test imports a small report, changes
 * some state, saves or opens through a handler or a window signal, and then compares pieces,
 * title, settings, boxes and log lines with what it recorded earlier. Saves and loads report their
 * end by a signal, so a spy has to exist before the request is made. A refused open must leave the
 * current job as it was, and a failed save must drop the actions waiting for it.
 */
#include "controller_fixture.h"
#include "tests.h"

#include "base/cutlist/despiece_engine.h"
#include "base/project/project_file.h"
#include "base/settings/logger.h"
#include "base/settings/settings_store.h"
#include "base/proposal/proposal_model.h"
#include "gui/mainwindow/main_window.h"
#include "gui/quotation/commercial_proposal_tab.h"
#include "gui/quotation/quotation_phase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

#include <zip.h>

namespace {

// Three pieces, which is where the counts of 3 in the tests come from. The accented letters in the
// material and the edge band make a wrong text encoding show up in the round trip.
QStringList report_lines()
{
    return {ControllerFixture::line(QStringLiteral("Lateral"), QStringLiteral("Melamina Diseño"), 720, 560,
                                    QStringLiteral("PVC Ñandú,0.45")),
            ControllerFixture::line(QStringLiteral("Base"), QStringLiteral("Melamina Diseño"), 800, 560),
            ControllerFixture::line(QStringLiteral("Puerta"), QStringLiteral("Aglomerado"), 700, 396)};
}

// Takes the pieces as JSON values, so a list recorded before an open can be compared with the one
// after it even though the piece objects differ. The comparison is ordered: the same pieces in
// another sequence count as a change.
std::vector<Json> dicts(AppController &ctl)
{
    std::vector<Json> out;
    for (const auto &p : ctl.engine().processed_data)
        out.push_back(p->to_dict());
    return out;
}

// Gives true only when the save ended and reported success; a timeout and a failed save both give
// false. The spy is connected before the call, so a signal sent during the call is not missed.
bool save_to(ControllerFixture &f, const QString &path)
{
    QSignalSpy saved(&f.ctl(), &AppController::save_finished);
    f.ctl().handle_save_project(path);
    return f.wait_for(saved) && saved.first().first().toBool();
}

// Works as save_to() does, for the load signal. The && matters: first() on an empty spy list is
// not allowed, so the flag is read only once the wait has succeeded.
bool open(ControllerFixture &f, const QString &path)
{
    QSignalSpy opened(&f.ctl(), &AppController::project_load_finished);
    f.ctl().handle_load_project(path);
    return f.wait_for(opened) && opened.first().first().toBool();
}

// Asks for an ordinary save that fails; gives the text of its one box,
// "Error al Guardar", or nothing when the save did not end that way.
QString failed_save_box(ControllerFixture &f)
{
    QSignalSpy saved(&f.ctl(), &AppController::save_finished);
    // This request carries no path, so callers set current_project_path first; otherwise the save
    // would have to ask for a file name.
    emit f.ui().sig_save_request(false);
    // The box count covers the fixture's whole life, so a box raised earlier in the test also
    // gives the empty result. Callers check the returned text, and an empty one fails that check.
    if (!f.wait_for(saved) || saved.first().first().toBool() || f.prompts.boxes.size() != 1
        || f.prompts.boxes.first().title != QStringLiteral("Error al Guardar"))
        return QString();
    return f.prompts.boxes.first().text;
}

// A ZIP archive holding only the given member.
void write_zip(const QString &path, const char *member, const QByteArray &content)
{
    int err = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // A failing QVERIFY returns from this helper only: the test is marked as failed, but its
    // caller carries on with the next statement.
    QVERIFY(archive);
    // The last argument, 0, leaves the buffer with the caller. libzip reads it only when
    // zip_close() writes the archive, so `content` has to stay alive until then.
    zip_source_t *source = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
    QVERIFY(zip_file_add(archive, member, source, ZIP_FL_ENC_UTF_8) >= 0);
    QCOMPARE(zip_close(archive), 0);
}

} // namespace

// Saves a job, checks the file itself, replaces everything in memory with other values and opens
// the file again. Without that replacement, values merely left in memory would pass for values
// read from the file.
void TestProject::roundTripThroughZip()
{
    ControllerFixture f;
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Cocina Sur/r.txt"), report_lines())}));
    f.ui().project_config["name"] = "Taller Ñandú";
    f.ui().project_config["phone"] = "555-1234";
    f.ui().project_config["ranura_dist"] = "16";
    const std::vector<Json> before = dicts(f.ctl());
    // A new project resets this entry to an empty object, so it is recorded here to show later
    // that the open brings it back.
    const Json catalogue = f.ui().project_config["enchapes_config"];

    ProposalModel *proposal = f.ui().page_phase3->tab_externa->model;
    proposal->setClientName(QStringLiteral("Familia Ñuño"));
    proposal->area_model()->addArea(QStringLiteral("Closet"), 950.5);
    const Json quotation = proposal->export_data();

    const QString path = f.env.file(QStringLiteral("Cocina.dpro"));
    QVERIFY(save_to(f, path));
    QVERIFY(!f.ui().is_modified);
    QCOMPARE(f.ctl().current_project_path.value_or(QString()), path);
    QVERIFY(f.ui().windowTitle().endsWith(QStringLiteral("[ Taller Ñandú ]")));

    // Reads the file without the controller, so a mistake made in the same way by save and open
    // cannot cancel itself out.
    const auto file = ProjectFile::read(path);
    QVERIFY2(file.ok(), qPrintable(file.error()));
    QVERIFY(file.value().data_package["pieces"].size() == size_t(3));
    QVERIFY(file.value().data_package["client_data"]["cliente"] == Json("Taller Ñandú"));
    QVERIFY(file.value().data_package["ranura_config"]["dist"] == Json("16"));
    QVERIFY(file.value().quotation_data == quotation); // the proposal model's record, as it was

    // Start over with other data, then open the file again.
    f.ui().project_config["name"] = "Otro";
    f.ui().project_config["ranura_dist"] = "18";
    f.ctl().handle_new_project(true);
    QCOMPARE(f.piece_count(), 0);
    proposal->import_data(Json{{"clientName", "Otra familia"}});
    // Set on purpose: the check after the open then proves that loading clears the modified mark.
    f.ui().set_modified_state(true);

    QVERIFY(open(f, path));
    QVERIFY(proposal->export_data() == quotation);
    // The one area costs 950.5, so the expected total is 950.5 * 1.18 = 1121.59. It shows that the
    // model recalculates from the imported record.
    QCOMPARE(proposal->total(), 950.5 * 1.18);
    QVERIFY(dicts(f.ctl()) == before);
    QCOMPARE(f.rows(), 3);
    QVERIFY(!f.ui().is_modified);
    QCOMPARE(f.ctl().current_project_path.value_or(QString()), path);
    QVERIFY(f.ui().project_config["name"] == Json("Taller Ñandú"));
    QVERIFY(f.ui().project_config["ranura_dist"] == Json("16"));
    QVERIFY(f.ui().project_config["enchapes_config"] == catalogue);
    QVERIFY(load_local_data()["phone"] == Json("555-1234")); // written to the store too
    QVERIFY(f.ui().windowTitle().endsWith(QStringLiteral("[ Taller Ñandú ]")));
    QVERIFY(f.prompts.boxes.isEmpty());
}

// Tries four unreadable projects in turn: a ZIP without project.json, plain text, a `pieces` entry
// that is not a list, and very deep nesting. After each one the pieces, path, title and settings
// must equal those recorded before the first.
void TestProject::zipWithoutProjectJsonRefused()
{
    ControllerFixture f;
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), report_lines())}));
    const std::vector<Json> before = dicts(f.ctl());
    // No such file is needed, as nothing is saved here. The path is only a marker that a refused
    // open must not replace.
    f.ctl().current_project_path = QStringLiteral("/p/actual.dpro");
    const QString title = f.ui().windowTitle();
    const Json config = f.ui().project_config;

    const QString no_project = f.env.file(QStringLiteral("sin_proyecto.dpro"));
    write_zip(no_project, "quotation.json", "{}");
    const QString garbage = f.env.file(QStringLiteral("basura.zqp"));
    QFile g(garbage);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write("esto no es un proyecto");
    g.close();
    const QString bad_pieces = f.env.file(QStringLiteral("piezas_malas.dpro"));
    write_zip(bad_pieces, "project.json", R"({"version": "1.0", "pieces": "no es una lista"})");
    // 20 KB of nested arrays: refused before anything recursive meets them.
    const QString deep = f.env.file(QStringLiteral("anidado.dpro"));
    write_zip(deep, "project.json", QByteArray(10000, '[') + QByteArray(10000, ']'));

    for (const QString &path : {no_project, garbage, bad_pieces, deep}) {
        // Emptied on every pass, so the count of 1 below belongs to this file alone.
        f.prompts.boxes.clear();
        QVERIFY(!open(f, path));
        QCOMPARE(f.prompts.boxes.size(), 1);
        QCOMPARE(f.prompts.boxes.first().title, QStringLiteral("Error al Abrir"));
        QVERIFY(f.prompts.boxes.first().text.startsWith(QStringLiteral("No se pudo cargar el proyecto:\n")));
        QVERIFY(dicts(f.ctl()) == before);
        QCOMPARE(f.ctl().current_project_path.value_or(QString()), QStringLiteral("/p/actual.dpro"));
        QCOMPARE(f.ui().windowTitle(), title);
        QVERIFY(f.ui().project_config == config);
    }
}

// Each row names the one waiting action under test; the test turns the name into the matching
// pending_ flag of the window.
void TestProject::pendingActionAfterSave_data()
{
    QTest::addColumn<QString>("flag");
    QTest::newRow("close") << "close";
    QTest::newRow("new project") << "new";
    QTest::newRow("watched-folder import") << "import";
    QTest::newRow("open picker") << "open_load";
    QTest::newRow("import picker") << "open_import";
}

// Sets one waiting action, saves, and checks that this action ran and its flag was cleared. The
// import picker's flag is set in every row, so two actions wait in all rows but the last, and only
// the earlier one may run.
void TestProject::pendingActionAfterSave()
{
    QFETCH(QString, flag);
    ControllerFixture f;
    f.ui().show();
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), report_lines())}));
    // Holds a single piece, so the count tells the outcomes apart: 1 when this import replaced the
    // job, 3 when it never ran, 4 if it had been added.
    const QString other = f.write_report(QStringLiteral("Otra/r.txt"), {report_lines().first()});
    f.ctl().current_project_path = f.env.file(QStringLiteral("p.dpro"));
    MainWindow &w = f.ui();
    w.pending_close = flag == QLatin1String("close");
    w.pending_new = flag == QLatin1String("new");
    w.pending_import = flag == QLatin1String("import");
    // Filled in every row, yet it must have no effect unless pending_import is set; the count of 3
    // at the end checks that for the other rows.
    w.pending_import_files = {other};
    w.pending_open_load_dialog = flag == QLatin1String("open_load");
    // A later flag stays set when an earlier one runs.
    w.pending_open_import_dialog = true;

    QSignalSpy saved(&f.ctl(), &AppController::save_finished);
    // Made before the save is requested, because the import starts as a consequence of the save
    // and its signal could otherwise come before anyone listens.
    QSignalSpy imported(&f.ctl(), &AppController::import_finished);
    emit w.sig_save_request(false);
    QVERIFY(f.wait_for(saved));
    QVERIFY(QFile::exists(f.env.file(QStringLiteral("p.dpro"))));

    QVERIFY(!w.pending_close && !w.pending_new && !w.pending_import && !w.pending_open_load_dialog);
    // In the "open_import" row this is the only flag set, so it is used up and becomes false. In
    // the other rows another action comes first and it stays true.
    QCOMPARE(w.pending_open_import_dialog, flag != QLatin1String("open_import"));
    if (flag == QLatin1String("close"))
        QVERIFY(!w.isVisible());
    if (flag == QLatin1String("new"))
        QCOMPARE(f.piece_count(), 0);
    if (flag == QLatin1String("import")) {
        QVERIFY(f.wait_for(imported));
        QCOMPARE(f.piece_count(), 1);
        QVERIFY(f.prompts.boxes.isEmpty()); // forced: no conflict box
    }
    if (flag == QLatin1String("open_load"))
        QCOMPARE(f.prompts.pickers.last().title, QStringLiteral("Cargar Proyecto"));
    if (flag == QLatin1String("open_import"))
        QCOMPARE(f.prompts.pickers.last().title, QStringLiteral("Seleccionar Reportes ZQ"));
    if (flag != QLatin1String("new") && flag != QLatin1String("import"))
        QCOMPARE(f.piece_count(), 3);
}

void TestProject::failedSaveClearsPendingFlags()
{
    ControllerFixture f;
    f.ui().show();
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), report_lines())}));
    // The folder is missing, so the write fails while the path itself is set and no picker is
    // needed.
    f.ctl().current_project_path = f.env.file(QStringLiteral("no/existe/p.dpro"));
    f.ui().pending_close = true;
    f.ui().pending_new = true;

    QVERIFY(failed_save_box(f).startsWith(QStringLiteral("Ocurrió un error guardando el proyecto:\n")));
    QVERIFY(!f.ui().pending_close && !f.ui().pending_new);
    QVERIFY(f.ui().is_modified);
    QVERIFY(!f.ui().is_saving_in_progress);

    // The next good save runs no action the user gave up on.
    f.ctl().current_project_path = f.env.file(QStringLiteral("p.dpro"));
    // A flag left over from the failed save would show now: a close would hide the window, and a
    // new project would empty the list of 3 pieces.
    QVERIFY(save_to(f, *f.ctl().current_project_path));
    QVERIFY(f.ui().isVisible());
    QCOMPARE(f.piece_count(), 3);
}

// Answering yes to the prompt makes the new project wait for a save, and that save needs a file
// name. Cancelling the picker has to drop the waiting action too, or a later save would empty the
// job unexpectedly.
void TestProject::cancelledSaveAsDropsNewProject()
{
    ControllerFixture f;
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), report_lines())}));
    QVERIFY(f.ui().is_modified);
    f.prompts.message_answers = {0}; // "Sí" in the unsaved-changes prompt
    f.ctl().handle_new_project(); // no path: the Save-As picker, cancelled
    QCOMPARE(f.prompts.pickers.size(), 1);
    QCOMPARE(f.prompts.pickers.first().title, QStringLiteral("Guardar Proyecto Como"));
    QVERIFY(!f.ui().pending_new);
    QCOMPARE(f.piece_count(), 3);
    QVERIFY(f.ui().is_modified);
}

// "Nuevo Pedido" empties the job whichever page shows, and shows the table
// (every page and answer: test_app_new_job).
void TestProject::newProjectEmptiesTheJobOnAnyPage()
{
    ControllerFixture f;
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), report_lines())}));
    f.ctl().current_project_path = QStringLiteral("/p/x.dpro");
    // Leaves the table page first, so the later check for phase 0 proves a real switch back.
    f.ui().switch_to_phase(2);
    // With true the job is dropped at once, though the import left it modified; no answer to the
    // unsaved-changes prompt is prepared here.
    f.ctl().handle_new_project(true);
    QCOMPARE(f.piece_count(), 0);
    QCOMPARE(f.rows(), 0);
    QCOMPARE(f.ui().current_phase(), 0);
    QVERIFY(!f.ctl().current_project_path.has_value());
    QVERIFY(!f.ui().is_modified);
    QVERIFY(f.ui().windowTitle().endsWith(QStringLiteral("[ Sin Guardar ]")));
    QVERIFY(f.ui().project_config["enchapes_config"] == Json::object());
}

// The extensions are removed wherever they stand, not just at the end: "a.dpro.zqp" loses both and
// gives "a", while "x.zqp.y.zqp" loses two and gives "x.y".
void TestProject::titleFromFileName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("title");
    QTest::newRow("dpro") << "Cocina.dpro"
                          << ""
                          << "Cocina";
    QTest::newRow("client name wins") << "Cocina.dpro"
                                      << "Taller Norte"
                                      << "Taller Norte";
    QTest::newRow("both extensions go") << "a.dpro.zqp"
                                        << ""
                                        << "a";
    QTest::newRow("inside the name too") << "x.zqp.y.zqp"
                                         << ""
                                         << "x.y";
}

// After a save and after an open the title names the project: the client's
// name, else the file name without ".dpro" and ".zqp".
void TestProject::titleFromFileName()
{
    QFETCH(QString, file);
    QFETCH(QString, client);
    QFETCH(QString, title);
    ControllerFixture f;
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), report_lines())}));
    f.ui().project_config["name"] = client.toStdString();
    const QString path = f.env.file(file);
    QVERIFY(save_to(f, path));
    const QString expected = QStringLiteral(" - Proyecto: [ ") + title + QStringLiteral(" ]");
    QVERIFY2(f.ui().windowTitle().endsWith(expected), qPrintable(f.ui().windowTitle()));

    // Overwrites the title the save produced, so the next check can pass only if the open builds
    // it again.
    f.ui().set_project_title(QStringLiteral("Otro"));
    QVERIFY(open(f, path));
    QVERIFY2(f.ui().windowTitle().endsWith(expected), qPrintable(f.ui().windowTitle()));
    QVERIFY(!f.ui().windowTitle().startsWith(u'*'));
}

// A save whose project.json the open would refuse writes nothing: the old
// file stays, the user reads size and limit, and no waiting action runs.
void TestProject::saveOverTheLimitRefused()
{
    ControllerFixture::Setup setup;
    // The limit is 4096 bytes, the 4 KiB named in the box. The forty pieces below, each with its
    // own name and a length from 300 to 339, are there to make project.json larger than that.
    setup.extra.max_project_bytes = 4096;
    ControllerFixture f(setup);
    f.ui().show();
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << ControllerFixture::line(QStringLiteral("P%1").arg(i), QStringLiteral("Melamina"), 300 + i, 200);
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), lines)}));
    const QString path = f.env.file(QStringLiteral("obra.dpro"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("proyecto anterior");
    old.close();
    f.ctl().current_project_path = path;
    f.ui().pending_close = true;
    f.ui().pending_open_import_dialog = true;

    const QString box = failed_save_box(f);
    // The size is captured instead of written out, since it depends on how the pieces are
    // serialized; it only has to be above the limit of 4.
    const QRegularExpression text(QStringLiteral(
        "^Ocurrió un error guardando el proyecto:\nEl proyecto no se guardó: project\\.json ocuparía (\\d+) KiB y el "
        "tamaño máximo permitido es 4 KiB\\.$"));
    const auto match = text.match(box);
    QVERIFY2(match.hasMatch(), qPrintable(box));
    QVERIFY(match.captured(1).toInt() > 4);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("proyecto anterior"));
    // Looks for a temporary file left beside the project, hidden ones included. QDir::Files keeps
    // the report's "Obra" folder out of the result, as name filters ignore case by default.
    QCOMPARE(QDir(f.env.root()).entryList({QStringLiteral("obra*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("obra.dpro")});
    QVERIFY(!f.ui().pending_close && !f.ui().pending_open_import_dialog);
    QVERIFY(f.ui().isVisible());
    QVERIFY(f.ui().is_modified);
    QCOMPARE(f.ctl().current_project_path.value_or(QString()), path);
}

// A proposal record over the limit is left out: the pieces still open.
void TestProject::oversizedQuotationOpensPieces()
{
    ControllerFixture::Setup setup;
    // 1 << 20 is 1 MiB, ample for three pieces, while the record added below has 2 << 20 filler
    // bytes, 2 MiB. Only the proposal goes over the limit.
    setup.extra.max_project_bytes = 1 << 20;
    ControllerFixture f(setup);
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), report_lines())}));
    const QString path = f.env.file(QStringLiteral("obra.dpro"));
    QVERIFY(save_to(f, path));
    // Put a proposal record of 2 MiB beside the saved pieces.
    int err = 0;
    // Flags of 0 open the existing archive for changes and keep project.json; ZIP_TRUNCATE would
    // throw the saved pieces away.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), 0, &err);
    QVERIFY(archive);
    const QByteArray big = "{\"notas\": \"" + QByteArray(2 << 20, 'n') + "\"}";
    zip_source_t *source = zip_source_buffer(archive, big.constData(), zip_uint64_t(big.size()), 0);
    // The save may already have written a quotation.json. Without ZIP_FL_OVERWRITE, adding a
    // second member of that name fails.
    QVERIFY(zip_file_add(archive, "quotation.json", source, ZIP_FL_OVERWRITE) >= 0);
    QCOMPARE(zip_close(archive), 0);

    // Empties the list first, so the 3 pieces counted after the open can only come from the file.
    f.ctl().handle_new_project(true);
    QCOMPARE(f.piece_count(), 0);
    vdlog::Capture log;
    QVERIFY(open(f, path));
    QCOMPARE(f.piece_count(), 3);
    QVERIFY(f.prompts.boxes.isEmpty());
    QVERIFY(log.contains(QStringLiteral("WARNING - quotation.json supera el tamaño máximo permitido (1 MiB).")));
}

// A damaged project tells the user why in plain words; the JSON and ZIP
// libraries' own texts only reach the log.
void TestProject::openFailureGivesPlainReason_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("save cut short") << QByteArray("cut")
                                    << QStringLiteral("El archivo de proyecto está dañado o incompleto.");
    QTest::newRow("text instead of a project")
        << QByteArray("text")
        << QStringLiteral("El archivo no es un proyecto: ni un archivo ZIP ni un JSON válido (línea 1, columna 1).");
}

// Saves a good project, damages it in the way the row asks, and opens it. The whole box text is
// compared, so any library wording added to the reason would fail the test.
void TestProject::openFailureGivesPlainReason()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, reason);
    ControllerFixture f;
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), report_lines())}));
    const QString path = f.env.file(QStringLiteral("obra.dpro"));
    QVERIFY(save_to(f, path));
    QFile file(path);
    if (kind == "cut") {
        // A ZIP keeps its central directory at the end, so half a file still starts like an
        // archive but has lost its index.
        QVERIFY(file.resize(file.size() / 2));
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("Pieza 1, Pieza 2");
        file.close();
    }
    const std::vector<Json> before = dicts(f.ctl());
    vdlog::Capture log;
    QVERIFY(!open(f, path));
    QCOMPARE(f.prompts.box_texts(),
             QStringList{QStringLiteral("Error al Abrir|No se pudo cargar el proyecto:\n") + reason});
    QVERIFY(dicts(f.ctl()) == before);
    QVERIFY(log.contains(QStringLiteral("ERROR - Error cargando proyecto: ")));
}

// Log lines of the save and the open hide the account name of the paths
// they carry; the boxes keep the full path for the user.
void TestProject::logLinesHideAccountName()
{
    ControllerFixture f;
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), report_lines())}));
    const QString account = QStringLiteral("vd_cuenta_privada");
    const QString folder = QStringLiteral("/home/") + account + QStringLiteral("/Obras");
    // Both the save and the open have to fail for want of this folder, so the test stops early on
    // a machine that has it.
    QVERIFY(!QFileInfo::exists(folder));
    vdlog::Capture log;

    QSignalSpy saved(&f.ctl(), &AppController::save_finished);
    f.ctl().handle_save_project(folder + QStringLiteral("/obra.dpro"));
    // save_to() is not used because its false could also mean a timeout; here the end of the save
    // and its failure are checked apart.
    QVERIFY(f.wait_for(saved));
    QVERIFY(!saved.first().first().toBool());
    QVERIFY(!open(f, folder + QStringLiteral("/otra.dpro")));

    QVERIFY(log.contains(QStringLiteral("ERROR - Error en WorkerProjectSave: ")));
    QVERIFY(log.contains(QStringLiteral("ERROR - Error cargando proyecto: /home/***/Obras/otra.dpro: ")));
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(account), qPrintable(line));
    QCOMPARE(f.prompts.boxes.size(), 2);
    QVERIFY(f.prompts.boxes.at(0).text.contains(folder));
    QCOMPARE(f.prompts.boxes.at(1).text,
             QStringLiteral("No se pudo cargar el proyecto:\nEl archivo no existe: ") + folder
                 + QStringLiteral("/otra.dpro"));
}

namespace {

// A plain project file whose client record holds `value` (a JSON number's
// text) in each of its five fields and whose groove distance is `value` too.
QByteArray client_numbers_project(const QByteArray &value)
{
    // The value goes in without quotes, so the parser meets a bare number where the record
    // normally holds text.
    return R"({"pieces": [], "client_data": {"cliente": )" + value + R"(, "fecha": )" + value + R"(, "celular": )"
        + value + R"(, "direccion": )" + value + R"(, "correo": )" + value + R"(}, "ranura_config": {"dist": 18}})";
}

// Sixty digits is the line between a number that may be logged and one that may not: the 30-digit
// row stays below it, the 400-digit values are caught.
bool has_long_digit_run(const QString &text)
{
    static const QRegularExpression run(QStringLiteral("[0-9]{60}"));
    return run.match(text).hasMatch();
}

} // namespace

// Each row passes a further limit: 2^64 is one more than an unsigned 64-bit integer holds, 30
// digits are more than a double keeps exactly, and 400 nines exceed the largest double, about
// 1.8e308.
void TestProject::clientNumbersReadAsDigits_data()
{
    QTest::addColumn<QByteArray>("digits");
    QTest::newRow("2^64") << QByteArray("18446744073709551616");
    QTest::newRow("30 digits") << QByteArray("123456789012345678901234567890");
    QTest::newRow("beyond a double") << QByteArray(400, '9');
}

// The client's record is text: a number there, of any size, opens as its
// digits in the window's title, the project settings and "zq_config.json",
// never as an inner form; the log shows no run of hundreds of digits.
void TestProject::clientNumbersReadAsDigits()
{
    QFETCH(QByteArray, digits);
    ControllerFixture f;
    const QString path = f.env.file(QStringLiteral("numeros.dpro"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(client_numbers_project(digits));
    file.close();
    vdlog::Capture log;
    QVERIFY(open(f, path));
    const std::string d = digits.toStdString();
    for (const char *key : {"name", "date", "phone", "address", "email"})
        QCOMPARE(QString::fromStdString(f.ui().project_config[key].get<std::string>()), QString::fromStdString(d));
    QVERIFY(f.ui().windowTitle().endsWith(QStringLiteral("[ ") + QString::fromLatin1(digits) + QStringLiteral(" ]")));
    QFile settings(f.env.user_folder() + QStringLiteral("/zq_config.json"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    const QByteArray stored_name = "\"name\": \"" + digits + "\"";
    QVERIFY2(stored.contains(stored_name), stored.constData());
    // These are the keys the JSON library writes when it dumps a binary value, the inner form that
    // must not reach the settings.
    QVERIFY2(!stored.contains("bytes") && !stored.contains("subtype"), stored.constData());
    for (const QString &line : log.lines())
        QVERIFY2(!has_long_digit_run(line), qPrintable(line));
}

// The 400-digit integer is traced to its piece and field, with the digits counted instead of
// shown. The exponent fails while the text is still being parsed, before there are pieces, so its
// place is a position: the 1 of 1e400 is character 33.
void TestProject::hugeNumberInAPieceRefusedByItsPlace_data()
{
    QTest::addColumn<bool>("archive");
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("box");
    const QByteArray integer = R"({"pieces": [{"mat": "MDF", "l": 700, "a": 400, "datos_plano": {"lpx": )"
        + QByteArray(400, '9') + R"(, "lpy": 400, "lpz": 18}}]})";
    const QString piece = QStringLiteral("pieza 1: valor demasiado grande para 'lpx' (400 cifras)");
    QTest::newRow("plain file") << false << integer << piece;
    QTest::newRow("archive") << true << integer << piece;
    // An exponent no double holds cannot be read: its place is named.
    QTest::newRow("exponent, plain file")
        << false << QByteArray(R"({"pieces": [{"mat": "MDF", "l": 1e400}]})")
        << QStringLiteral("El archivo no es un proyecto: ni un archivo ZIP ni un JSON válido (línea 1, columna 33: "
                          "un número es demasiado grande).");
}

// A piece's number beyond a double is no longer the JSON library's English
// refusal of the whole file: the box names the piece and the field, the log
// holds no library text and no run of its digits, and the open job stays.
void TestProject::hugeNumberInAPieceRefusedByItsPlace()
{
    QFETCH(bool, archive);
    QFETCH(QByteArray, package);
    QFETCH(QString, box);
    ControllerFixture f;
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), report_lines())}));
    const QString path = f.env.file(QStringLiteral("enorme.dpro"));
    if (archive) {
        write_zip(path, "project.json", package);
    } else {
        // Declared inside this block so that its destructor flushes and closes the file before the
        // open reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(package);
    }
    vdlog::Capture log;
    QVERIFY(!open(f, path));
    QCOMPARE(f.prompts.last_box(), QStringLiteral("Error al Abrir|No se pudo cargar el proyecto:\n") + box);
    QCOMPARE(f.piece_count(), 3);
    // Without this, an empty log would let the loop below pass with nothing checked.
    QVERIFY(!log.lines().isEmpty());
    for (const QString &line : log.lines()) {
        QVERIFY2(!has_long_digit_run(line), qPrintable(line));
        // The word belongs to the JSON library's own message for a number out of range, so finding
        // it means that text leaked into the log.
        QVERIFY2(!line.contains(QLatin1String("overflow")), qPrintable(line));
    }
}

// A project edited by hand opens: the machining no panel can have is taken
// out, one line a piece in the box, and the rest of the job is there.
void TestProject::handMadeMachiningDroppedOnOpen()
{
    ControllerFixture f;
    const QString path = f.env.file(QStringLiteral("a mano.dpro"));
    // Works on a copy in the test's own folder, so the shared fixture file is not touched.
    QVERIFY(QFile::copy(fixture_path(QStringLiteral("project/hecho_a_mano.dpro")), path));
    QVERIFY(open(f, path));
    QCOMPARE(f.piece_count(), 4);
    QCOMPARE(f.prompts.boxes.size(), 1);
    QCOMPARE(f.prompts.boxes.first().icon, QMessageBox::Warning);
    // Two of the four pieces are named. Equal causes are counted together, as with the 76 holes of
    // MEC-01, while MEC-02 lists three different reasons for its 2 holes and 1 route.
    QCOMPARE(f.prompts.last_box(),
             QStringLiteral("Mecanizados no leídos|Se quitaron del proyecto mecanizados con valores que ningún "
                            "tablero puede tener; el resto de cada pieza se abrió como estaba guardado:\n\n"
                            "MEC-01 (Cocina - Lateral): se quitaron 76 taladros (el diámetro DIA=1e+200 es mayor que "
                            "el tablero)\n"
                            "MEC-02 (Cocina - Puerta): se quitaron 2 taladros y 1 ruta (el taladro X=99999, Y=100 está "
                            "fuera del tablero; el valor DIA=nan no es un número; la coordenada X=1e+200 pasa de "
                            "100 m)"));
    QVERIFY(f.ui().windowTitle().contains(QStringLiteral("Núñez")));
    // Taking machining out does not count as an edit by the user: the project opens unmodified.
    QVERIFY(!f.ui().is_modified);
}
