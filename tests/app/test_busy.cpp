#include "controller_fixture.h"
#include "tests.h"

#include "app/job_progress_dialog.h"
#include "base/cutlist/despiece_engine.h"
#include "gui/mainwindow/main_window.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <mutex>
#include <condition_variable>

namespace {

const QString kWait = QStringLiteral("Aviso|Espere a que termine la operación en curso.");

// Enough lines that reading them takes far longer than a click (about 50 ms
// here, against well under 1 ms for the click).
constexpr int kBigLines = 6000;

QString write_big_report(ControllerFixture &f)
{
    QStringList lines;
    lines.reserve(kBigLines);
    for (int i = 0; i < kBigLines; ++i)
        lines << ControllerFixture::line(QStringLiteral("G%1").arg(i), QStringLiteral("Grande %1").arg(i % 7),
                                         300 + i % 900, 200 + i % 300, QStringLiteral("PVC,0.45"));
    return f.write_report(QStringLiteral("Grande/reporte general zq.txt"), lines);
}

QStringList small_lines()
{
    return {ControllerFixture::line(QStringLiteral("Lateral"), QStringLiteral("Melamina"), 720, 560),
            ControllerFixture::line(QStringLiteral("Base"), QStringLiteral("Melamina"), 800, 560),
            ControllerFixture::line(QStringLiteral("Puerta"), QStringLiteral("Aglomerado"), 700, 396)};
}

void set_all_pending(MainWindow &w)
{
    w.pending_close = w.pending_new = w.pending_import = true;
    w.pending_open_load_dialog = w.pending_open_import_dialog = true;
}

bool any_pending(const MainWindow &w)
{
    return w.pending_close || w.pending_new || w.pending_import || w.pending_open_load_dialog
        || w.pending_open_import_dialog;
}

// Starts the big import (and a second file it will never reach) and clicks
// "Cancelar" while the first file is still being read.
QPointer<JobProgressDialog> start_and_cancel(ControllerFixture &f, const QString &big, const QString &second)
{
    if (!f.ctl().handle_load_files({big, second}))
        return nullptr;
    QPointer<JobProgressDialog> dlg = f.ctl().progress_dlg();
    if (!dlg)
        return nullptr;
    auto *cancel = dlg->findChild<QPushButton *>();
    if (!cancel)
        return nullptr;
    QTest::mouseClick(cancel, Qt::LeftButton);
    return dlg;
}

// A proposal PDF writer that waits until the test lets it go.
struct Gate
{
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return open; });
    }
};

} // namespace

void TestBusy::cancelKeepsDialogUntilFileApplied()
{
    ControllerFixture f;
    f.ui().show();
    const QString big = write_big_report(f);
    const QString second = f.write_report(QStringLiteral("Segundo/r.txt"), small_lines());
    QSignalSpy finished(&f.ctl(), &AppController::import_finished);

    QPointer<JobProgressDialog> dlg = start_and_cancel(f, big, second);
    QVERIFY(dlg);
    QVERIFY(f.ctl().is_loading_files());
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->labelText(), QStringLiteral("Cancelando..."));
    QVERIFY(!dlg->findChild<QPushButton *>()->isEnabled());
    QVERIFY(dlg->findChild<QPushButton *>()->isHidden());
    QCOMPARE(dlg->windowModality(), Qt::WindowModal);

    // Neither Escape nor the title bar's close button takes it down early.
    QTest::keyClick(dlg, Qt::Key_Escape);
    QVERIFY(!dlg->close());
    QVERIFY(dlg->isVisible());
    QVERIFY(f.ctl().progress_dlg() == dlg.data());

    QVERIFY(f.wait_for(finished, 1, 60000));
    QVERIFY(finished.first().first().toBool());
    QCOMPARE(f.piece_count(), kBigLines); // the file being read is applied, the second is not
    QTRY_VERIFY(dlg.isNull()); // the import closed its own dialog
    QVERIFY(f.ctl().progress_dlg() == nullptr);
    QVERIFY(f.ui().windowTitle().contains(QStringLiteral("[ Grande ]")));
}

void TestBusy::requestsRefusedWhileHeldBack_data()
{
    QTest::addColumn<QString>("request");
    for (const char *name : {"add piece", "edit piece", "delete piece", "save", "save as", "open", "import",
                             "new project", "export xlsx", "export layout", "export pdf"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every command that reaches the controller while a cancelled import still
// reads its file is refused out loud, drops the actions waiting for a save
// and leaves nothing behind once the file's result has been applied.
void TestBusy::requestsRefusedWhileHeldBack()
{
    QFETCH(QString, request);
    ControllerFixture f;
    f.ui().show();
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"), small_lines())}));
    const QString project = f.env.file(QStringLiteral("obra.dpro"));
    f.ui().set_modified_state(false);
    const QString big = write_big_report(f);
    const QString out = f.env.file(QStringLiteral("salida"));
    QDir().mkpath(out);
    // A project to open: the small job saved elsewhere.
    const QString other_project = f.env.file(QStringLiteral("otro.dpro"));
    {
        QSignalSpy saved(&f.ctl(), &AppController::save_finished);
        f.ctl().handle_save_project(other_project);
        QVERIFY(f.wait_for(saved));
    }
    f.ctl().current_project_path = project;
    QSignalSpy finished(&f.ctl(), &AppController::import_finished);
    QSignalSpy saves(&f.ctl(), &AppController::save_finished);
    QSignalSpy opens(&f.ctl(), &AppController::project_load_finished);
    QSignalSpy exports(&f.ctl(), &AppController::export_finished);
    f.prompts.boxes.clear();

    QPointer<JobProgressDialog> dlg =
        start_and_cancel(f, big, f.write_report(QStringLiteral("B/r.txt"), small_lines()));
    QVERIFY(dlg);
    set_all_pending(f.ui());
    MainWindow &w = f.ui();
    const Json piece = {{"mat", "Nueva 18mm"}, {"cant", "1"}, {"l", "999"}, {"a", "111"}};
    if (request == QLatin1String("add piece"))
        emit w.sig_add_pieza(piece);
    else if (request == QLatin1String("edit piece"))
        emit w.sig_update_pieza(0, piece);
    else if (request == QLatin1String("delete piece"))
        emit w.sig_delete_pieza(0);
    else if (request == QLatin1String("save"))
        emit w.sig_save_request(false);
    else if (request == QLatin1String("save as"))
        emit w.sig_save_request(true);
    else if (request == QLatin1String("open"))
        emit w.sig_load_project(other_project);
    else if (request == QLatin1String("import"))
        emit w.sig_load_files({f.write_report(QStringLiteral("C/r.txt"), small_lines())});
    else if (request == QLatin1String("new project"))
        emit w.sig_new_project();
    else if (request == QLatin1String("export xlsx"))
        emit w.sig_export_excel(out + QStringLiteral("/R.xlsx"));
    else if (request == QLatin1String("export layout"))
        emit w.sig_export_layout(out);
    else if (request == QLatin1String("export pdf"))
        emit w.sig_export_pdf(out);

    QCOMPARE(f.prompts.box_texts(), QStringList{kWait});
    QVERIFY(!any_pending(w));
    QVERIFY(f.prompts.pickers.isEmpty());
    QCOMPARE(f.rows(), 3); // the table did not change in the meantime
    QVERIFY(!w.is_modified);
    QVERIFY(dlg && dlg->isVisible()); // still held back

    QVERIFY(f.wait_for(finished, 1, 60000));
    QCOMPARE(f.piece_count(), kBigLines);
    QCOMPARE(f.rows(), kBigLines);
    QCOMPARE(saves.count(), 0);
    QCOMPARE(opens.count(), 0);
    QCOMPARE(exports.count(), 0);
    QVERIFY(!QFile::exists(project));
    QVERIFY(QDir(out).isEmpty());
    QVERIFY(f.ctl().threadpool().waitForDone(10000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.prompts.boxes.size(), 1);

    // An ordinary save afterwards runs none of the actions that were waiting.
    f.ctl().current_project_path = project;
    emit w.sig_save_request(false);
    QVERIFY(f.wait_for(saves));
    QVERIFY(saves.first().first().toBool());
    QVERIFY(w.isVisible());
    QVERIFY(f.prompts.pickers.isEmpty());
    QCOMPARE(f.piece_count(), kBigLines);
}

// Ending one job never closes the dialog of another that still runs.
void TestBusy::eachJobClosesOnlyItsDialog()
{
    auto gate = std::make_shared<Gate>();
    ControllerFixture::Setup setup;
    setup.extra.quote_pdf_writer = [gate](const Json &, const QString &) {
        gate->wait();
        return true;
    };
    ControllerFixture f(setup);
    f.ui().show();
    QSignalSpy quote_done(&f.ctl(), &AppController::quote_pdf_finished);
    f.prompts.pick_answers = {{f.env.file(QStringLiteral("cotizacion.pdf"))}};
    f.ctl().handle_generate_pdf(Json::object());
    QPointer<JobProgressDialog> quote_dlg = f.ctl().pdf_progress_dlg();
    QVERIFY(quote_dlg && quote_dlg->isVisible());

    // A watched-folder report arrives meanwhile: its import runs and ends.
    QSignalSpy finished(&f.ctl(), &AppController::import_finished);
    QVERIFY(f.ctl().handle_load_files({f.write_report(QStringLiteral("Obra/r.txt"), small_lines())}, false, true));
    QPointer<JobProgressDialog> import_dlg = f.ctl().progress_dlg();
    QVERIFY(import_dlg && import_dlg != quote_dlg);
    QVERIFY(f.wait_for(finished));
    QTRY_VERIFY(import_dlg.isNull());
    QVERIFY(quote_dlg && quote_dlg->isVisible());
    QCOMPARE(quote_done.count(), 0);

    gate->release();
    QVERIFY(f.wait_for(quote_done));
    QTRY_VERIFY(quote_dlg.isNull());
}
