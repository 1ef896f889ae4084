/*
 * Runs the controller's exports from request to result: cut list, layout sheets, PDF tables and
 * the proposal PDF. Each test imports a small report or leaves the list empty, starts an export
 * with a handler or a window signal, waits for the finished signal and then checks the message
 * box, the files on disk and what the desktop was asked to open. Write failures come from an
 * injector shared by the whole process, so a test that sets it has to clear it again. Scripted
 * pickers and a replaceable PDF writer stand in for the user and for the slow work.
 */
#include "controller_fixture.h"
#include "tests.h"

#include "base/cutlist/despiece_engine.h"
#include "base/exports/output_file.h"
#include "base/online/usage_reporter.h"
#include "export_test_support.h"
#include "base/proposal/proposal_model.h"
#include "gui/mainwindow/main_window.h"
#include "gui/quotation/commercial_proposal_tab.h"
#include "gui/quotation/quotation_phase.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <mutex>

namespace {

// Three pieces in two materials and two pieces of furniture: "Alacena" is named here, the others
// fall to the fixture's default, "Cocina". The counts and names in the expected boxes follow from
// this.
QStringList report_lines()
{
    return {ControllerFixture::line(QStringLiteral("Lateral"), QStringLiteral("Melamina"), 720, 560,
                                    QStringLiteral("PVC,0.45"), QStringLiteral("Alacena")),
            ControllerFixture::line(QStringLiteral("Base"), QStringLiteral("Melamina"), 800, 560),
            ControllerFixture::line(QStringLiteral("Puerta"), QStringLiteral("Aglomerado"), 700, 396)};
}

// Starts one export and waits for its result (the box included).
bool run_export(ControllerFixture &f, const QString &kind, const QString &target)
{
    // Connected before the export starts, so its result cannot slip past.
    QSignalSpy done(&f.ctl(), &AppController::export_finished);
    if (kind == QLatin1String("excel"))
        f.ctl().handle_export_excel(target);
    else if (kind == QLatin1String("layout"))
        f.ctl().handle_export_layout(target);
    else
        f.ctl().handle_export_pdf(target);
    // True means that the export ended, not that it worked: a failed one also gets here, and the
    // caller has to look at the box or the files.
    return f.wait_for(done);
}

// Makes export writes fail with the given errno for as long as the object lives. The destructor
// clears the injector even when a failed check leaves the test early, so the next test starts
// without it.
struct FaultInjection
{
    explicit FaultInjection(int err)
    {
        exports::set_write_fault_injector([err](const QString &) { return err; });
    }
    ~FaultInjection() { exports::set_write_fault_injector({}); }
};

} // namespace

void TestExports::emptyListWarns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("xlsx cut list") << "excel";
    QTest::newRow("layout sheets") << "layout";
    QTest::newRow("pdf tables") << "pdf";
}

// With no pieces the refusal comes at once from the handler itself: one warning, no progress
// dialog, no job in the pool and no finished signal.
void TestExports::emptyListWarns()
{
    QFETCH(QString, kind);
    ControllerFixture f;
    const QString target =
        f.env.file(kind == QLatin1String("excel") ? QStringLiteral("Reporte_Corte.xlsx") : QStringLiteral("salida"));
    QDir().mkpath(f.env.file(QStringLiteral("salida")));
    QSignalSpy done(&f.ctl(), &AppController::export_finished);
    // The answer must be an optional that holds false. An empty optional is a different value and
    // would fail the comparison.
    if (kind == QLatin1String("excel"))
        QCOMPARE(f.ctl().handle_export_excel(target), std::optional<bool>(false));
    else if (kind == QLatin1String("layout"))
        QCOMPARE(f.ctl().handle_export_layout(target), std::optional<bool>(false));
    else
        f.ctl().handle_export_pdf(target);
    QCOMPARE(f.prompts.box_texts(), QStringList{QStringLiteral("Aviso|No hay datos para exportar.")});
    QVERIFY(f.ctl().progress_dlg() == nullptr);
    // Lets the event loop run, so a finished signal queued by mistake would be delivered before
    // the count is read.
    QTest::qWait(20);
    QCOMPARE(done.count(), 0);
    QCOMPARE(f.ctl().threadpool().activeThreadCount(), 0);
    QVERIFY(!f.ctl().last_exported_excel);
    QCOMPARE(QDir(f.env.file(QStringLiteral("salida"))).entryList(QDir::Files).size(), 0);
}

// The order of the steps matters: sending is refused at first, stays refused after the layout and
// PDF exports, and works only once the Excel cut list has been written.
void TestExports::exportsWriteFilesAndEnableSending()
{
    ControllerFixture f;
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), report_lines())}));
    const QString out = f.env.file(QStringLiteral("salida"));
    QDir().mkpath(out);

    f.ctl().handle_send_provider();
    QCOMPARE(f.prompts.last_box(), QStringLiteral("Falta|Primero exporta a Excel."));

    QVERIFY(run_export(f, QStringLiteral("layout"), out));
    QCOMPARE(f.prompts.last_box(), QStringLiteral("Éxito|Layout Exportado por muebles:\n• Cocina\n• Alacena"));
    QVERIFY(run_export(f, QStringLiteral("pdf"), out));
    QCOMPARE(f.prompts.last_box(), QStringLiteral("Éxito|Despiece exportado en PDFs (2 materiales)."));
    // Layout sheets are Excel files too, yet they do not count as the exported cut list.
    QVERIFY(!f.ctl().last_exported_excel);

    // Checked stands for NETAS, the cut sizes; see exportModeReachesExports.
    f.ui().btn_export_mode->setChecked(true);
    QVERIFY(run_export(f, QStringLiteral("excel"), out + QStringLiteral("/Reporte_Corte.xlsx")));
    QCOMPARE(f.prompts.last_box(), QStringLiteral("Éxito|Exportado:\n• Aglomerado 18mm\n• Melamina 18mm"));
    QVERIFY(f.ctl().last_exported_excel);
    // The chosen name is only a stem for the cut list: "Reporte_Corte.xlsx" becomes one file per
    // material, such as "Reporte_Corte - Melamina 18mm.xlsx". Layout files are named after the
    // furniture.
    const QStringList files = QDir(out).entryList(QDir::Files, QDir::Name);
    QVERIFY2(files.contains(QStringLiteral("Reporte_Corte - Melamina 18mm.xlsx")), qPrintable(files.join(u',')));
    QVERIFY(files.contains(QStringLiteral("Despiece - Aglomerado 18mm.pdf")));
    QVERIFY(files.contains(QStringLiteral("Cocina.xlsx")));

    f.ctl().handle_send_provider();
    QCOMPARE(f.desktop.opened().last(), QUrl(QStringLiteral("whatsapp://")));
}

// EACCES stands for a file held or protected by something else, and the box tells the user to
// close it. EIO stands for any other failure, where the Excel kinds point to the log and the PDF
// tables have a text of their own.
void TestExports::failedExportShowsError_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("box");
    const QString generic = QStringLiteral("Error|Hubo un error al exportar. Revise el registro vadovada_app.log.");
    QTest::newRow("xlsx denied") << "excel" << EACCES << "Error|Cierra Excel y reintenta.";
    QTest::newRow("xlsx failed") << "excel" << EIO << generic;
    QTest::newRow("layout denied") << "layout" << EACCES << "Error|Cierra Excel y reintenta.";
    QTest::newRow("layout failed") << "layout" << EIO << generic;
    QTest::newRow("pdf denied") << "pdf" << EACCES
                                << "Error|Hubo un error al exportar: Cierre el archivo PDF antes de intentar "
                                   "exportarlo nuevamente.";
    QTest::newRow("pdf failed") << "pdf" << EIO << "Error|Hubo un error al exportar los PDFs.";
}

void TestExports::failedExportShowsError()
{
    QFETCH(QString, kind);
    QFETCH(int, err);
    QFETCH(QString, box);
    ControllerFixture f;
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), report_lines())}));
    const QString out = f.env.file(QStringLiteral("salida"));
    QDir().mkpath(out);
    // Set after the import, so only the export meets the fault. Being declared after the fixture,
    // it is cleared before the fixture is torn down.
    FaultInjection fault(err);
    // The cut list takes a file path; the other two kinds take a folder.
    QVERIFY(run_export(f, kind, kind == QLatin1String("excel") ? out + QStringLiteral("/R.xlsx") : out));
    QCOMPARE(f.prompts.last_box(), box);
    // A failed cut list must not unlock sending to the provider.
    QVERIFY(!f.ctl().last_exported_excel);
    QVERIFY(f.ctl().progress_dlg() == nullptr);
}

void TestExports::shutdownWaitsForRunningExport()
{
    ControllerFixture f;
    QStringList lines;
    // 400 pieces over i % 8 give 8 materials of 50 pieces each, enough work for the exports to be
    // still running when shutdown is called.
    for (int i = 0; i < 400; ++i)
        lines << ControllerFixture::line(QStringLiteral("P%1").arg(i), QStringLiteral("Mat %1").arg(i % 8), 300 + i,
                                         200);
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), lines)}));
    const QString out = f.env.file(QStringLiteral("salida"));
    QDir().mkpath(out);
    // The layout first: no export starts while the PDF export holds the window.
    f.ctl().handle_export_layout(out);
    f.ctl().handle_export_pdf(out);
    // Has to block until both exports are done. Returning early would leave active threads or
    // fewer than the 8 PDFs, one per material.
    f.ctl().shutdown();
    QCOMPARE(f.ctl().threadpool().activeThreadCount(), 0);
    QCOMPARE(QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 8);
    QVERIFY(QFile::exists(out + QStringLiteral("/Cocina.xlsx")));
}

// The extension is added to the name, never swapped: "cotizacion.txt" becomes
// "cotizacion.txt.pdf". An existing one is recognised in capitals as well and kept as typed.
void TestExports::proposalPdfPathGetsExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "cotizacion"
                                  << "cotizacion.pdf";
    QTest::newRow("other extension") << "cotizacion.txt"
                                     << "cotizacion.txt.pdf";
    QTest::newRow("pdf") << "c.pdf"
                         << "c.pdf";
    QTest::newRow("PDF in capitals") << "c.PDF"
                                     << "c.PDF";
}

void TestExports::proposalPdfPathGetsExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    // The writer runs on a worker thread, hence the mutex. The lambda shares ownership of both
    // objects, so they stay valid for as long as the controller keeps the writer.
    auto paths = std::make_shared<QStringList>();
    auto mutex = std::make_shared<std::mutex>();
    ControllerFixture::Setup setup;
    setup.extra.quote_pdf_writer = [paths, mutex](const Json &, const QString &path) {
        std::lock_guard lock(*mutex);
        paths->append(path);
        // Nothing is written to disk. The success box and the opening of the file below depend on
        // this answer alone.
        return true;
    };
    ControllerFixture f(setup);
    QSignalSpy done(&f.ctl(), &AppController::quote_pdf_finished);

    // No answer is scripted yet, so the picker is recorded with its title and suggested name and
    // then counts as cancelled.
    f.ctl().handle_generate_pdf(Json::object()); // cancelled picker: nothing
    QCOMPARE(f.prompts.pickers.last().title, QStringLiteral("Guardar Cotización PDF"));
    QCOMPARE(f.prompts.pickers.last().directory, QStringLiteral("Cotizacion_Cliente.pdf"));
    QVERIFY(f.ctl().pdf_progress_dlg() == nullptr);

    const QString target = f.env.file(chosen);
    f.prompts.pick_answers = {{target}};
    f.ctl().handle_generate_pdf(Json{{"cliente", "X"}});
    QVERIFY(f.wait_for(done));
    const QString expected = f.env.file(written);
    // Exactly one entry: the cancelled attempt never reached the writer.
    QCOMPARE(*paths, QStringList{expected});
    QCOMPARE(f.prompts.last_box(),
             QString(QStringLiteral("Éxito|Cotización PDF generada exitosamente en:\n") + expected));
    QCOMPARE(f.desktop.opened().last(), QUrl::fromLocalFile(expected));
}

// The picker proposes the client's name, made safe as the exports make file names.
void TestExports::proposalPdfDefaultName_data()
{
    QTest::addColumn<QString>("propuesta");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("a client") << R"({"client": {"name": "Familia Orvanes"}})"
                              << "Cotizacion_Familia Orvanes.pdf";
    // The slash, colon, asterisk and question mark are dropped and the outer spaces trimmed, while
    // the inner space and the ñ stay: " a/b:c*? Peña " gives "abc Peña".
    QTest::newRow("slashes and colons go") << R"({"client": {"name": " a/b:c*? Peña "}})"
                                           << "Cotizacion_abc Peña.pdf";
    QTest::newRow("no client") << R"({"client": {"name": ""}})"
                               << "Cotizacion_Cliente.pdf";
    // Removing the unsafe characters leaves an empty name, which falls back to "Cliente" just like
    // a missing one.
    QTest::newRow("nothing safe left") << R"({"client": {"name": "/?*"}})"
                                       << "Cotizacion_Cliente.pdf";
    QTest::newRow("no client map") << R"({})"
                                   << "Cotizacion_Cliente.pdf";
}

void TestExports::proposalPdfDefaultName()
{
    QFETCH(QString, propuesta);
    QFETCH(QString, proposed);
    ControllerFixture f;
    // The suggested name is settled before the picker opens, so a cancelled picker is enough to
    // read it.
    f.ctl().handle_generate_pdf(Json::parse(propuesta.toStdString())); // cancelled picker
    QCOMPARE(f.prompts.pickers.last().directory, proposed);
}

void TestExports::proposalPdfOutcomes_data()
{
    QTest::addColumn<QString>("target"); // below the test folder
    QTest::addColumn<bool>("deny");
    QTest::addColumn<QString>("box");
    // Does double duty: it says both whether the file must exist and whether the desktop must have
    // been asked to open it.
    QTest::addColumn<bool>("opened");
    const QString error =
        QStringLiteral("Error|Ocurrió un error al generar el PDF. Asegúrate de que el archivo no esté abierto.\n");
    QTest::newRow("written and opened") << "c.pdf" << false
                                        << QStringLiteral("Éxito|Cotización PDF generada exitosamente en:\n<path>")
                                        << true;
    QTest::newRow("denied: the advice word for word")
        << "c.pdf" << true << error + QStringLiteral("Cierre el archivo PDF antes de intentar exportarlo nuevamente.")
        << false;
    // The folder "no/existe" is never created, so the writer fails by itself without an injected
    // fault and gives no advice of its own.
    QTest::newRow("false: points to the log")
        << "no/existe/c.pdf" << false << error + QStringLiteral("Revise el registro vadovada_app.log.") << false;
}

// The default writer is the proposal PDF itself.
void TestExports::proposalPdfOutcomes()
{
    QFETCH(QString, target);
    QFETCH(bool, deny);
    QFETCH(QString, box);
    QFETCH(bool, opened);
    ControllerFixture f;
    QSignalSpy done(&f.ctl(), &AppController::quote_pdf_finished);
    const QString path = f.env.file(target);
    // Scripted before the request, because the picker takes its answer while the handler runs.
    f.prompts.pick_answers = {{path}};
    if (deny)
        exports::set_write_fault_injector([](const QString &) { return EACCES; });
    f.ctl().handle_generate_pdf(f.ui().page_phase3->tab_externa->model->propuesta());
    QVERIFY(f.wait_for(done));
    exports::set_write_fault_injector({});
    // The full path is known only at run time, so the row holds a <path> mark that is filled in
    // here. Rows without the mark are compared as they are.
    QCOMPARE(f.prompts.last_box(), box.replace(QStringLiteral("<path>"), path));
    QCOMPARE(QFile::exists(path), opened);
    QCOMPARE(!f.desktop.opened().isEmpty(), opened);
}

void TestExports::exportModeReachesExports_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("netas");
    QTest::addColumn<QString>("action");
    // Two modes by three kinds make six rows. The usage action depends on the kind only, not on
    // the mode.
    for (bool netas : {true, false}) {
        const char *mode = netas ? "NETAS" : "TOTALES";
        QTest::addRow("xlsx cut list, %s", mode) << "excel" << netas << "Exportar_Excel";
        QTest::addRow("layout sheets, %s", mode) << "layout" << netas << "Exportar_Layout";
        QTest::addRow("pdf tables, %s", mode) << "pdf" << netas << "Exportar_PDF";
    }
}

// The toggle read when the export starts decides the sizes written (cut sizes
// for NETAS, nominal for TOTALES); flipping it while the export runs changes
// nothing. The export's own usage event follows its success box.
void TestExports::exportModeReachesExports()
{
    QFETCH(QString, kind);
    QFETCH(bool, netas);
    QFETCH(QString, action);
    ControllerFixture f;
    // Started before the import and the export, so the usage events have a local server to go to.
    LoopbackHttpServer &server = f.start_usage_server();
    // Edge bands of 2 mm on both short sides: cut length 716 of a nominal 720.
    const QStringList fields = {QString(),
                                QStringLiteral("Alacena"),
                                QStringLiteral("Lateral"),
                                QStringLiteral("Melamina"),
                                QStringLiteral("18"),
                                QStringLiteral("1"),
                                QStringLiteral("720"),
                                QStringLiteral("561"),
                                QStringLiteral("1"),
                                QString(),
                                QString(),
                                QStringLiteral("PVC Grueso,2"),
                                QStringLiteral("PVC Grueso,2"),
                                QStringLiteral("Obra")};
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), {fields.join(u'~')})}));
    // 720 less 2 mm of band at each end gives 716. The check comes first because the test means
    // nothing unless the two sizes differ.
    QCOMPARE(f.ctl().engine().processed_data.front()->l_corte_num(), 716.0);
    const QString out = f.env.file(QStringLiteral("salida"));
    QDir().mkpath(out);

    f.ui().btn_export_mode->setChecked(netas);
    QSignalSpy done(&f.ctl(), &AppController::export_finished);
    if (kind == QLatin1String("excel"))
        emit f.ui().sig_export_excel(out + QStringLiteral("/Reporte_Corte.xlsx"));
    else if (kind == QLatin1String("layout"))
        emit f.ui().sig_export_layout(out);
    else
        emit f.ui().sig_export_pdf(out);
    // Flipped straight after the start, with no wait in between: an export that read the toggle
    // later would write the other size.
    f.ui().btn_export_mode->setChecked(!netas);
    QVERIFY(f.wait_for(done));
    QVERIFY(done.first().at(1).toBool());

    const QStringList files = QDir(out).entryList(QDir::Files);
    // One piece has one material and one piece of furniture, so each kind writes a single file and
    // first() below is that file.
    QCOMPARE(files.size(), 1);
    const QString written = out + u'/' + files.first();
    const QString content =
        kind == QLatin1String("pdf") ? exports_test::pdf_text(written) : exports_test::sheet_xml(written);
    const QString expected = netas ? QStringLiteral("716") : QStringLiteral("720");
    const QString other = netas ? QStringLiteral("720") : QStringLiteral("716");
    QVERIFY2(content.contains(expected), qPrintable(content));
    // The other size must not appear anywhere in the text. Finding the expected one is not enough,
    // since a file could hold both.
    QVERIFY2(!content.contains(other), qPrintable(content));

    // The controller's event is the immediate one (it carries the country);
    // the xlsx cut list also queues one of its own, posted by the queue.
    QTRY_VERIFY_WITH_TIMEOUT(!server.requests_to("/usage").isEmpty(), 10000);
    // The first request may arrive while another event still waits in the queue, so counting
    // before the reporter is idle could miss one.
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), 10000);
    QList<Json> immediate;
    int queued = 0;
    for (const RecordedRequest &request : server.requests_to("/usage")) {
        const Json event = Json::parse(request.body.toStdString(), nullptr, false);
        QCOMPARE(QString::fromStdString(event.value("accion", std::string())), action);
        // Compared as JSON values: the count has to be the number 1, and a missing key gives null
        // and fails.
        QVERIFY(event.value("piezas", Json()) == Json(1));
        // The country key is what tells the two kinds of event apart.
        if (event.contains("pais"))
            immediate << event;
        else
            ++queued;
    }
    QCOMPARE(immediate.size(), 1);
    QVERIFY(immediate.first().value("uso_cnc", Json()) == Json(0));
    // Only the cut list adds a queued event, so it reports twice with the same action and the
    // other kinds once.
    QCOMPARE(queued, kind == QLatin1String("excel") ? 1 : 0);
}
