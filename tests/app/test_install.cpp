/*
 * Checks how the controller runs an installation: the request it builds, the busy dialog, the
 * single outcome box, the refusal of a second request and a clean stop at shutdown. A test scripts
 * a local server's reply, writes that server's address to the service settings and only then calls
 * handle_install, which creates a worker with its own thread and a progress dialog. The worker's
 * results come back through the event loop, so the tests decide when the loop runs in order to
 * examine the moments in between. Worker and dialog can be destroyed along the way, which is why
 * many tests hold them in QPointer.
 */
#include "test_install.h"

#include "controller_fixture.h"

#include "base/online/usage_reporter.h"
#include "base/settings/service_settings.h"
#include "base/settings/settings_store.h"
#include "gui/mainwindow/main_window.h"
#include "support/installer_rig.h"
#include "support/zip_builder.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace {

// Must be called before handle_install for the request to use the address. The sync writes the
// value to disk at once, so that code opening the file separately sees it. An empty base counts as
// no service: the worker then ends with "Servicio no configurado" and makes no request.
void set_service_base(const QString &base)
{
    QSettings ini(service_settings_path(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("service/base_url"), base);
    ini.sync();
}

// Holds a single file with known text, which outcomeAfterDialog looks for in the library to tell
// whether the package was unpacked.
QByteArray small_package()
{
    ZipBuilder zip;
    zip.file(QStringLiteral("Methods/corte.txt"), "corte");
    return zip.build();
}

// Keeps the event loop running while it polls, so queued worker signals, dialog updates and
// deletions are delivered meanwhile. QThread::wait, used further down, blocks the calling thread
// and delivers none of these.
bool wait_until(const std::function<bool()> &done, int timeout_ms = 20000)
{
    return QTest::qWaitFor(done, timeout_ms);
}

} // namespace

void TestInstall::requestRecord_data()
{
    QTest::addColumn<bool>("with_values");
    QTest::newRow("no e-mail, no token: empty texts") << false;
    QTest::newRow("e-mail of the window, token of the store") << true;
}

void TestInstall::requestRecord()
{
    QFETCH(bool, with_values);
    ControllerFixture fx;
    InstallerRig rig(fx.env);
    // A silent reply keeps an outcome from coming in while the request is being compared.
    rig.serve(ScriptedReply::silent());
    // The base ends with a slash here, unlike in the other tests, and the expected address still
    // has only one slash before "api".
    set_service_base(rig.server.url(QStringLiteral("/")));
    if (with_values) {
        fx.ui().project_config["email"] = "taller@example.com";
        QVERIFY(modify_local_data([](Json &data) { data["session_token"] = "tok-123"; }));
    } else {
        fx.ui().project_config.erase("email");
        QVERIFY(modify_local_data([](Json &data) { data["session_token"] = 42; })); // not a text: absent
    }
    // The folder the user reassigned last is the one the request carries.
    fx.ctl().polyboard_folder = fx.env.file(QStringLiteral("Nueva/TornalyStudio"));

    fx.ctl().handle_install(QStringLiteral("profesional"), QStringLiteral("pack.zip"), QStringLiteral("8"));
    InstallationWorker *worker = fx.ctl().install_worker();
    QVERIFY(worker);
    // A reference into the worker, not a copy, so it may only be used while the worker exists.
    const InstallationConfig &config = worker->_config;
    QCOMPARE(config.api_url, rig.server.url(QStringLiteral("/api/descargar.php")));
    QCOMPARE(config.email, with_values ? QStringLiteral("taller@example.com") : QString());
    QCOMPARE(config.session_token, with_values ? QStringLiteral("tok-123") : QString());
    QCOMPARE(config.hwid, UsageReporter::device_id());
    QCOMPARE(config.categoria, QStringLiteral("profesional"));
    QCOMPARE(config.recurso_name, QStringLiteral("pack.zip"));
    QCOMPARE(config.export_folder_path, fx.env.file(QStringLiteral("Nueva/TornalyStudio")));
    QCOMPARE(config.target_version, QStringLiteral("8"));
    // Either state is accepted because the thread may already have ended by now; what counts is
    // that it was started.
    QVERIFY(worker->isRunning() || worker->isFinished());
}

void TestInstall::busyDialog()
{
    ControllerFixture fx;
    InstallerRig rig(fx.env);
    rig.serve(ScriptedReply::silent());
    set_service_base(rig.server.url(QString()));
    fx.ctl().handle_install(QStringLiteral("gratis"), QStringLiteral("a.zip"), QStringLiteral("8"));

    QProgressDialog *dlg = fx.ctl().install_progress_dlg();
    QVERIFY(dlg);
    QVERIFY(dlg->isVisible()); // at once, not after the usual delay
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Instalador VA Dovada"));
    QCOMPARE(dlg->labelText(), QStringLiteral("Iniciando configuración para PolyBoard 8..."));
    QCOMPARE(dlg->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dlg->parentWidget(), &fx.ui());
    QCOMPARE(dlg->minimum(), 0);
    // With minimum and maximum both 0, Qt shows a moving busy bar instead of a percentage. No
    // button is offered either, so the dialog gives no way to cancel the installation.
    QCOMPARE(dlg->maximum(), 0);
    QVERIFY(dlg->findChildren<QPushButton *>().isEmpty());
    QVERIFY(!fx.ctl().progress_dlg()); // the import's dialog slot is not used

    // Each progress text replaces the label.
    QVERIFY(wait_until([&] { return dlg->labelText().startsWith(QStringLiteral("Conectando")); }));
    // The label is compared straight after the emit, with no event loop in between, so the text
    // must be applied directly. Waiting for "Conectando" first keeps the worker's own earlier
    // texts from overwriting this one.
    emit fx.ctl().install_worker()->sig_progress(QStringLiteral("Otro paso..."));
    QCOMPARE(dlg->labelText(), QStringLiteral("Otro paso..."));
}

void TestInstall::outcomeAfterDialog_data()
{
    QTest::addColumn<bool>("success");
    QTest::newRow("success: information box Éxito") << true;
    QTest::newRow("failure: critical box Error") << false;
}

void TestInstall::outcomeAfterDialog()
{
    QFETCH(bool, success);
    ControllerFixture fx;
    InstallerRig rig(fx.env);
    if (success)
        rig.serve_package(small_package());
    else
        rig.serve(ScriptedReply::json(500, "{}"));
    set_service_base(rig.server.url(QString()));

    // Starts as true, so the check further down also fails if the hook was never called.
    bool dialog_shown_with_box = true;
    // Runs at the moment a box is requested, the only point where the order can be seen: the
    // dialog has to be gone before the box appears, or both would be on screen together.
    fx.prompts.on_message = [&](const MessageSpec &) {
        QProgressDialog *dlg = fx.ctl().install_progress_dlg();
        dialog_shown_with_box = dlg && dlg->isVisible();
    };
    fx.ctl().handle_install(QStringLiteral("gratis"), QStringLiteral("a.zip"), QStringLiteral("8"));
    QPointer<InstallationWorker> worker = fx.ctl().install_worker();
    QVERIFY(wait_until([&] { return !fx.prompts.boxes.isEmpty(); }));

    const MessageSpec &box = fx.prompts.boxes.first();
    QCOMPARE(box.title, success ? QStringLiteral("Éxito") : QStringLiteral("Error"));
    QCOMPARE(box.icon, success ? QMessageBox::Information : QMessageBox::Critical);
    QCOMPARE(box.standard_buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.text,
             success ? QStringLiteral("¡Instalación completada con éxito! Su Polyboard está listo.")
                     : QStringLiteral("Error en el servidor de descargas (Código 500)."));
    QVERIFY(!dialog_shown_with_box);
    // The worker goes when its thread has ended.
    QVERIFY(wait_until([&] { return worker.isNull(); }));
    // The failed download must leave nothing in the library; "<missing>" is what the rig returns
    // for a file that is not there.
    QCOMPARE(rig.library_file(QStringLiteral("Methods/corte.txt")),
             success ? QByteArray("corte") : QByteArray("<missing>"));
}

void TestInstall::oneInstallationAtATime()
{
    ControllerFixture fx;
    InstallerRig rig(fx.env);
    rig.serve(ScriptedReply::silent());
    set_service_base(rig.server.url(QString()));
    fx.ctl().handle_install(QStringLiteral("gratis"), QStringLiteral("a.zip"), QStringLiteral("8"));
    InstallationWorker *first = fx.ctl().install_worker();
    QPointer<QProgressDialog> dlg = fx.ctl().install_progress_dlg();
    // Waits until the first request has reached the server, so that the count of one at the end
    // proves the refused call sent none.
    QVERIFY(wait_until([&] { return rig.server.requests().size() == 1; }));

    // A hidden dialog must not be taken for a finished installation: the second call is still
    // refused, and it neither replaces the worker nor brings in a new dialog.
    dlg->reject(); // Escape hides the dialog; the installation goes on
    QVERIFY(!dlg->isVisible());
    fx.ctl().handle_install(QStringLiteral("master"), QStringLiteral("b.zip"), QStringLiteral("7"));
    QCOMPARE(
        fx.prompts.box_texts(),
        QStringList{QStringLiteral("Instalación en curso|Ya hay una instalación en curso. Espere a que termine.")});
    QCOMPARE(fx.ctl().install_worker(), first);
    QCOMPARE(fx.ctl().install_progress_dlg(), dlg.data());
    QCOMPARE(rig.server.requests().size(), 1);
}

void TestInstall::requestBeforeTheOutcomeIsShown()
{
    ControllerFixture fx;
    InstallerRig rig(fx.env);
    // No service address: the worker ends without the network, so its thread
    // can be waited for while its queued result stays undelivered.
    set_service_base(QString());
    const QString busy = QStringLiteral("Instalación en curso|Ya hay una instalación en curso. Espere a que termine.");
    const QString failed = QStringLiteral("Error|Error de conexión: Servicio no configurado.");
    fx.ctl().handle_install(QStringLiteral("gratis"), QStringLiteral("a.zip"), QStringLiteral("8"));
    QPointer<InstallationWorker> first = fx.ctl().install_worker();
    QPointer<QProgressDialog> first_dlg = fx.ctl().install_progress_dlg();

    // Blocks without running the event loop, so the thread has ended but its result is not yet
    // delivered. A check based only on whether the thread is running would accept a new request
    // here and lose the first outcome; the controller must still answer that it is busy.
    QVERIFY(first->wait(20000));
    fx.ctl().handle_install(QStringLiteral("master"), QStringLiteral("b.zip"), QStringLiteral("7"));
    QCOMPARE(fx.prompts.box_texts(), QStringList{busy});
    QCOMPARE(fx.ctl().install_worker(), first.data());
    QCOMPARE(fx.ctl().install_progress_dlg(), first_dlg.data());

    // The result closes the first dialog and shows its box; then a request is taken.
    QVERIFY(wait_until([&] { return fx.prompts.boxes.size() == 2; }));
    QCOMPARE(fx.prompts.box_texts(), (QStringList{busy, failed}));
    // The first dialog may be hidden or already deleted, and both are fine. The QPointer becomes
    // null on deletion, so the test is valid either way.
    QVERIFY(!first_dlg || !first_dlg->isVisible());
    fx.ctl().handle_install(QStringLiteral("master"), QStringLiteral("b.zip"), QStringLiteral("8"));
    QPointer<QProgressDialog> second_dlg = fx.ctl().install_progress_dlg();
    QVERIFY(second_dlg && second_dlg != first_dlg);
    QVERIFY(second_dlg->isVisible());
    QCOMPARE(fx.ctl().install_worker()->_config.categoria, QStringLiteral("master"));
    QVERIFY(wait_until([&] { return fx.prompts.boxes.size() == 3; }));
    // Three boxes in order: the refusal, the first failure and the second failure. Each accepted
    // installation reports exactly once.
    QCOMPARE(fx.prompts.box_texts(), (QStringList{busy, failed, failed}));
    QVERIFY(!second_dlg || !second_dlg->isVisible());
}

void TestInstall::quittingMidDownload()
{
    ControllerFixture fixture;
    ControllerFixture *fx = &fixture;
    InstallerRig rig(fx->env);
    // A package that would take minutes to arrive.
    const QByteArray package = zip_of_exact_size(4 * 1024 * 1024);
    // 4 MiB in pieces of 1024 bytes is 4096 pieces, and at 50 ms each that takes about 205
    // seconds, so the download is certain to be under way when the test shuts down.
    rig.serve(ScriptedReply::json(200, package).with_header("X-File-Hash", sha256_hex(package)).trickled(1024, 50));
    set_service_base(rig.server.url(QString()));
    fx->ctl().handle_install(QStringLiteral("gratis"), QStringLiteral("a.zip"), QStringLiteral("8"));
    QPointer<InstallationWorker> worker = fx->ctl().install_worker();
    QPointer<QProgressDialog> dlg = fx->ctl().install_progress_dlg();
    // Also stops waiting when the dialog has gone, which means the installation ended early. The
    // next check then fails and prints the last box as the reason, instead of running into the
    // timeout.
    QVERIFY(wait_until([&] { return !dlg || dlg->labelText().startsWith(QStringLiteral("Descargando")); }));
    QVERIFY2(dlg, qPrintable(fx->prompts.last_box()));

    QElapsedTimer clock;
    clock.start();
    fx->ctl().shutdown();
    // Two seconds is far below the 205 the download would need, so passing shows that the transfer
    // was cut off and not waited for.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    // Checked with no event loop run since shutdown returned, so the worker must be freed inside
    // that call and not by a later queued deletion.
    QVERIFY(worker.isNull()); // aborted, joined and freed
    QCOMPARE(rig.leftover_temp_folders(), QStringList());
    QCOMPARE(rig.library_file(QStringLiteral("paquete.bin")), QByteArray("<missing>"));
}

void TestInstall::noBoxAfterShutdown_data()
{
    QTest::addColumn<bool>("mid_download");
    QTest::newRow("result queued before closing") << false;
    QTest::newRow("download aborted by closing") << true;
}

void TestInstall::noBoxAfterShutdown()
{
    QFETCH(bool, mid_download);
    ControllerFixture fx;
    InstallerRig rig(fx.env);
    if (mid_download) {
        const QByteArray package = zip_of_exact_size(4 * 1024 * 1024);
        rig.serve(ScriptedReply::json(200, package).with_header("X-File-Hash", sha256_hex(package)).trickled(1024, 50));
        set_service_base(rig.server.url(QString()));
    } else {
        // The thread can then be waited for, which leaves a finished result in the queue before
        // shutdown is called.
        set_service_base(QString()); // ends without the network: its thread can be waited for
    }
    fx.ctl().handle_install(QStringLiteral("gratis"), QStringLiteral("a.zip"), QStringLiteral("8"));
    QPointer<InstallationWorker> worker = fx.ctl().install_worker();
    QPointer<QProgressDialog> dlg = fx.ctl().install_progress_dlg();
    if (mid_download)
        QVERIFY(wait_until([&] { return !dlg || dlg->labelText().startsWith(QStringLiteral("Descargando")); }));
    else
        QVERIFY(worker->wait(20000));
    // Makes sure the outcome has not been shown already; otherwise the empty list after shutdown
    // would prove nothing.
    QVERIFY2(fx.prompts.boxes.isEmpty(), qPrintable(fx.prompts.last_box()));

    fx.ctl().shutdown();
    // The worker's last result is in the queue now; delivering it shows nothing.
    QCoreApplication::sendPostedEvents();
    // Together with the call above, this gives a late result its chance to arrive. Without running
    // the queue, the test would pass even if the controller still reacted to it.
    QCoreApplication::processEvents();
    QVERIFY2(fx.prompts.boxes.isEmpty(), qPrintable(fx.prompts.last_box()));
    QVERIFY(!dlg || !dlg->isVisible());
}
