#include "controller_fixture.h"
#include "tests.h"

#include "base/cutlist/despiece_engine.h"
#include "base/online/usage_reporter.h"
#include "base/settings/logger.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/drawings/gestor_planos_widget.h"
#include "gui/drawings/technical_drawings_phase.h"
#include "gui/mainwindow/main_window.h"
#include "base/proposal/proposal_model.h"
#include "gui/quotation/commercial_proposal_tab.h"
#include "gui/quotation/quotation_phase.h"

#include <QDir>
#include <QStackedWidget>
#include <QToolButton>
#include <QTest>
#include <QUrl>

namespace {

QStringList two_pieces()
{
    return {ControllerFixture::line(QStringLiteral("Lateral"), QStringLiteral("Melamina"), 720, 560),
            ControllerFixture::line(QStringLiteral("Base"), QStringLiteral("Melamina"), 800, 560)};
}

// The usage events posted so far (the immediate ones carry the country).
QList<Json> immediate_events(const LoopbackHttpServer &server)
{
    QList<Json> out;
    for (const RecordedRequest &request : server.requests_to("/usage")) {
        const Json event = Json::parse(request.body.toStdString(), nullptr, false);
        if (event.contains("pais"))
            out << event;
    }
    return out;
}

} // namespace

void TestPhases::drawingsHandOff_data()
{
    QTest::addColumn<QString>("before"); // what the run did before " Planos"
    QTest::addColumn<int>("pieces");
    QTest::newRow("after an import") << "import" << 2;
    QTest::newRow("after opening a project") << "open" << 2;
    QTest::newRow("empty list") << "nothing" << 0;
}

// The drawings phase gets the engine's own pieces and the first imported
// report (nothing after a project open); every entry sends one "Planos_CNC".
void TestPhases::drawingsHandOff()
{
    QFETCH(QString, before);
    QFETCH(int, pieces);
    ControllerFixture f;
    LoopbackHttpServer &server = f.start_usage_server();
    const QString report = f.write_report(QStringLiteral("Obra/reporte general zq.txt"), two_pieces());
    if (before != QLatin1String("nothing"))
        QVERIFY(f.import_files({report}));
    if (before == QLatin1String("open")) {
        const QString project = f.env.file(QStringLiteral("obra.dpro"));
        QSignalSpy saved(&f.ctl(), &AppController::save_finished);
        f.ctl().handle_save_project(project);
        QVERIFY(f.wait_for(saved));
        f.ctl().last_imported_files.clear(); // a new run: nothing imported yet
        QSignalSpy opened(&f.ctl(), &AppController::project_load_finished);
        f.ctl().handle_load_project(project);
        QVERIFY(f.wait_for(opened));
    }
    QCOMPARE(f.piece_count(), pieces);
    for (const auto &piece : f.ctl().engine().processed_data)
        piece->requiere_plano = true; // as for a machined piece: it needs a drawing

    emit f.ui().sig_planos();
    emit f.ui().sig_planos();

    TechnicalDrawingsPhase *phase = f.ui().page_phase2;
    QCOMPARE(f.ui().content_stack->currentIndex(), 1);
    QCOMPARE(phase->gestor_planos->base_path, before == QLatin1String("import") ? report : QString());
    QCOMPARE(phase->gestor_planos->piezas_complejas.size(), size_t(pieces));
    for (int i = 0; i < pieces; ++i) // the live pieces, not copies
        QVERIFY(phase->gestor_planos->piezas_complejas[size_t(i)] == f.ctl().engine().processed_data[size_t(i)]);
    QTRY_VERIFY_WITH_TIMEOUT(immediate_events(server).size() == 2, 10000);
    for (const Json &event : immediate_events(server)) {
        QCOMPARE(QString::fromStdString(event.value("accion", std::string())), QStringLiteral("Planos_CNC"));
        QVERIFY(event.value("piezas", Json()) == Json(pieces));
        QVERIFY(event.value("uso_cnc", Json()) == Json(0));
    }
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), 10000);
}

// The quotation phase gets the quotation engine, the live pieces and the
// window's project_config itself as its client data; no usage event.
void TestPhases::quotationHandOff()
{
    ControllerFixture f;
    LoopbackHttpServer &server = f.start_usage_server();
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), two_pieces())}));
    // "name" is the client's name in project_config; a "cliente" key there can
    // only reach the page when project_config itself is handed over, not the
    // five-key client record built from it.
    f.ui().project_config["name"] = "Ana Ibáñez";
    f.ui().project_config["cliente"] = "dato de project_config";
    f.ui().project_config["email"] = "ana@example.com";

    emit f.ui().sig_quote();

    QuotationPhase *phase = f.ui().page_phase3;
    QCOMPARE(f.ui().content_stack->currentIndex(), 2);
    QVERIFY(phase->quotation_engine() == &f.ctl().quotation_engine());
    QCOMPARE(phase->piece_count(), size_t(2));
    QCOMPARE(phase->tab_externa->model->clientName(), QStringLiteral("dato de project_config"));
    QCOMPARE(phase->tab_externa->model->clientEmail(),
             QStringLiteral("familia.orvanes@correo.pe")); // no "correo" there
    QTest::qWait(100);
    QVERIFY(server.requests().isEmpty());
}

void TestPhases::sendToSupplier_data()
{
    QTest::addColumn<bool>("exported"); // an xlsx cut list was exported in this run
    QTest::addColumn<bool>("app_answers"); // the system opens "whatsapp://"
    QTest::addColumn<QString>("web"); // the web client's address setting
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("warning");
    const QString blocked = QStringLiteral("WARNING - Intento bloqueado de abrir URL no segura: ");
    QTest::newRow("before any xlsx export")
        << false << true << QString() << QStringList() << QStringLiteral("Falta|Primero exporta a Excel.") << QString();
    QTest::newRow("messaging application") << true << true << QStringLiteral("https://web.example.org/")
                                           << QStringList{QStringLiteral("whatsapp://")} << QString() << QString();
    QTest::newRow("web client when the app does not answer")
        << true << false << QStringLiteral("https://web.example.org/")
        << QStringList{QStringLiteral("whatsapp://"), QStringLiteral("https://web.example.org/")} << QString()
        << QString();
    QTest::newRow("unsafe web address refused")
        << true << false << QStringLiteral("file:///etc/passwd") << QStringList{QStringLiteral("whatsapp://")}
        << QString() << blocked + QStringLiteral("file:///etc/passwd");
    QTest::newRow("script link refused") << true << false << QStringLiteral("javascript:alert(1)")
                                         << QStringList{QStringLiteral("whatsapp://")} << QString()
                                         << blocked + QStringLiteral("javascript:alert(1)");
}

void TestPhases::sendToSupplier()
{
    QFETCH(bool, exported);
    QFETCH(bool, app_answers);
    QFETCH(QString, web);
    QFETCH(QStringList, opened);
    QFETCH(QString, box);
    QFETCH(QString, warning);
    ControllerFixture f;
    f.set_service(QStringLiteral("messaging_web_url"), web);
    f.ctl().last_exported_excel = exported;
    f.desktop.open_result = app_answers;
    vdlog::Capture log;

    emit f.ui().sig_send_provider();

    QStringList urls;
    for (const QUrl &url : f.desktop.opened())
        urls << url.toString();
    QCOMPARE(urls, opened);
    QCOMPARE(f.prompts.box_texts(), box.isEmpty() ? QStringList() : QStringList{box});
    if (!warning.isEmpty())
        QVERIFY2(log.contains(warning), qPrintable(log.lines().join(u'\n')));
    QCOMPARE(f.ctl().last_exported_excel, exported);
}

void TestPhases::installerNotPackaged()
{
    ControllerFixture::Setup setup;
    setup.extra.HAS_INSTALLER = false;
    ControllerFixture f(setup);
    emit f.ui().left_drawer->install_requested(QStringLiteral("Cocinas"), QStringLiteral("paquete.zip"),
                                               QStringLiteral("8"));
    QCOMPARE(f.prompts.box_texts(),
             QStringList{QStringLiteral("Módulo no encontrado|El instalador no está empaquetado en esta versión.")});
    QCOMPARE(f.prompts.boxes.first().icon, QMessageBox::Warning);
    QVERIFY(f.ctl().progress_dlg() == nullptr);
    QVERIFY(f.ctl().install_progress_dlg() == nullptr);
    QVERIFY(f.ctl().install_worker() == nullptr);
}

// The watched folder that cannot be made at start raises the Configuración
// alert and the program runs without the watch; choosing a folder clears it.
void TestPhases::folderAlertAtStart()
{
    ControllerFixture::Setup setup;
    setup.start_watch = true;
    setup.create_code = 5; // the folder cannot be made
    ControllerFixture f(setup);
    QCOMPARE(f.ui().btn_config->text(), QStringLiteral("⚠️ Configuración"));
    QVERIFY(f.ui().btn_config->styleSheet().contains(QStringLiteral("border-left: 3px solid")));
    QVERIFY(!f.ctl().watch_running());

    f.desktop.next_create_code = -1;
    const QString base = f.env.file(QStringLiteral("elegida"));
    QDir().mkpath(base);
    f.prompts.pick_answers = {{base}};
    f.ctl().handle_restore_folder();
    QCOMPARE(f.ui().btn_config->text(), QStringLiteral("Configuración"));
    QCOMPARE(f.ui().btn_config->styleSheet(), QString());
    QVERIFY(f.ctl().watch_running());
}
