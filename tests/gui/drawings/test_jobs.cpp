// Previews and the export of the panel: the files, the visible course (wait
// cursor, row button, disabled window, bar, boxes), the failures and the cache.
#include "test_drawings.h"

#include "../../base/exports/export_test_support.h"
#include "base/drawing/plano_cache.h"
#include "base/exports/output_file.h"
#include "base/settings/logger.h"
#include "drawings_fixture.h"
#include "gui/drawings/gestor_planos_widget.h"
#include "gui/drawings/pieza_item_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sys/stat.h>

using namespace drawings_test;
using exports_test::pdf_pages;
using exports_test::pdf_text;
using exports_test::texts;

namespace {

// The detail shown when a file cannot be written because it is held open; the export and both
// kinds of preview share it.
const QString kAdvice = QStringLiteral("Cierre el archivo PDF antes de intentar exportarlo nuevamente.");
// The fixed start of the text for a one-piece preview; the detail of the failure follows it.
const QString kOneBox = QStringLiteral("Fallo al generar vista previa individual.\nDetalle: ");
const QString kTickedBox =
    QStringLiteral("Fallo al generar vista previa.\nAsegúrate de haber cerrado el PDF anterior.\nDetalle: ");

// The pointer is tested first because overrideCursor() is null when no cursor is set.
bool wait_cursor()
{
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// Locks the files of these names (a viewer holding them): their writes are denied.
void lock_files(const QStringList &names)
{
    // The returned number is the error of the write: EACCES denies it, 0 lets it go on. Just the
    // file name is compared, so the folder does not matter. The names are captured by value since
    // the function stays installed until cleanup().
    exports::set_write_fault_injector(
        [names](const QString &target) { return names.contains(QFileInfo(target).fileName()) ? EACCES : 0; });
}

// value() gives an empty URL for an index out of range, so a file that was not opened fails the
// comparison with an empty path.
QString opened_path(const platform::RecordingDesktop &desktop, int i)
{
    return desktop.opened().value(i).toLocalFile();
}

// Calls `seen` for every event of one type that `watched` receives.
class EventWatch : public QObject
{
public:
    EventWatch(QObject *watched, QEvent::Type type, std::function<void()> seen) : m_type(type), m_seen(std::move(seen))
    {
        watched->installEventFilter(this);
    }

protected:
    // The callback runs before the watched object handles the event. Returning false passes the
    // event on, so a watched widget still paints.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

} // namespace

// Removes the fault of lock_files() even when a failed check has ended the test early.
void TestPlanosJobs::cleanup()
{
    exports::set_write_fault_injector({});
}

// Follows one export through its stages: the busy state once the request returns, the restored
// window when the finished signal comes, the box a little later, and last the files and their
// contents.
void TestPlanosJobs::exportThreeTicked()
{
    PanelFixture f;
    f.load(piezas(3));
    QList<int> bar_values;
    // Connected after load(), so that the changes made by loading are not recorded.
    connect(f.panel->progress_bar, &QProgressBar::valueChanged, f.panel, [&](int v) { bar_values << v; });

    // The call returns with the job under way, which lets the busy state be checked before
    // wait_export() runs the event loop.
    QVERIFY(f.panel->_on_export().ok());
    // Running: the window is disabled, the cursor waits, the bar counts the pieces.
    QVERIFY(!f.window.isEnabled());
    QVERIFY(wait_cursor());
    QVERIFY(f.panel->_is_working);
    QCOMPARE(f.panel->progress_bar->maximum(), 3);
    QCOMPARE(f.prompts.pickers.size(), 1);
    QCOMPARE(f.prompts.pickers[0].title, QStringLiteral("Seleccionar carpeta para planos"));
    QCOMPARE(f.prompts.pickers[0].kind, PickerSpec::ExistingDirectory);

    QVERIFY(f.wait_export());
    QVERIFY(f.window.isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!f.panel->_is_working);
    QVERIFY(f.prompts.boxes.isEmpty()); // the box comes 100 ms after the window is usable
    QTRY_COMPARE_WITH_TIMEOUT(f.prompts.boxes.size(), 1, 5000);
    // Three pieces and the consolidated document make 4 files.
    QCOMPARE(f.prompts.last_box(),
             QStringLiteral("Planos Exportados|Se generaron 4 archivos PDF en:\n") + f.export_folder());
    QCOMPARE(f.prompts.boxes[0].icon, QMessageBox::Information);

    // From 0 up to 3; steps that come within a thirtieth of a second of the last are shown together.
    QVERIFY2(bar_values.size() >= 2 && bar_values.first() == 0 && bar_values.last() == 3,
             qPrintable(QString::number(bar_values.size())));
    // Sorted and without equal neighbours means strictly rising: 0, 1, 3 passes, while 0, 1, 1, 3
    // does not.
    QVERIFY(std::is_sorted(bar_values.begin(), bar_values.end())
            && std::adjacent_find(bar_values.begin(), bar_values.end()) == bar_values.end());
    QCOMPARE(f.panel->progress_bar->maximum(), 3);
    QCOMPARE(files_in(f.export_folder()),
             texts({"00_PLANOS_UNIFICADOS.pdf", "MEC-01.pdf", "MEC-02.pdf", "MEC-03.pdf"}));
    const QString all = f.export_folder() + QStringLiteral("/00_PLANOS_UNIFICADOS.pdf");
    // One page per piece in the order of the list, so MEC-02 is on page 2.
    QCOMPARE(pdf_pages(all), 3);
    QVERIFY(pdf_text(all, 2).contains(QStringLiteral("MEC-02")));
    QVERIFY(pdf_text(f.export_folder() + QStringLiteral("/MEC-03.pdf")).contains(QStringLiteral("P3")));
}

// The greyed-out window is on screen before any export thread runs: a paint
// beside the threads' first touch of their memory takes several times as
// long. The pieces are copied in turns of the event loop, then the threads start.
void TestPlanosJobs::exportPaintsBeforeItsThreadsStart()
{
    PanelFixture f;
    // A window that is not yet exposed gets no paint events, and the count below would stay at 0.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.load(piezas(40));
    // Gives the paints caused by loading time to pass before the watch begins.
    QTest::qWait(20);
    int greyed_paints = 0;
    // Just the paints that arrive while the window is disabled are counted.
    EventWatch paints(f.panel->list_widget->viewport(), QEvent::Paint, [&] { greyed_paints += !f.window.isEnabled(); });

    QVERIFY(f.panel->_on_export().ok());
    // No event loop has run in the test since the request, so this paint took place inside
    // _on_export() itself.
    QVERIFY(greyed_paints > 0);
    // No pool thread is active and no file exists yet: the painting came before the work.
    QCOMPARE(f.pool.activeThreadCount(), 0);
    QVERIFY(files_in(f.export_folder()).isEmpty());
    QVERIFY(f.wait_export());
    // 40 pieces and the consolidated document.
    QCOMPARE(files_in(f.export_folder()).size(), 41);
}

// A panel destroyed before its export's pieces are all copied gives back the
// window and the cursor, and no export starts.
void TestPlanosJobs::panelGoneWhileCopying()
{
    PanelFixture f;
    f.load(piezas(40));
    QVERIFY(f.panel->_on_export().ok());
    QVERIFY(!f.window.isEnabled());
    // Deleted while the export is requested but not started. A deleted child leaves its parent, so
    // the window will not delete it a second time.
    delete f.panel;
    f.panel = nullptr;
    QVERIFY(f.window.isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    // Any copying step still queued gets its turn here, and the pool is then drained. An empty
    // folder after that shows that no export began.
    QTest::qWait(50);
    f.pool.waitForDone();
    QVERIFY(files_in(f.export_folder()).isEmpty());
}

// Notes the time and value of each change of the bar. A thirtieth of a second is 33.3 ms, which in
// whole milliseconds gives the bound of 33. The loop leaves out the last change, because the
// closing summary is shown at once: with five changes the gaps before the second, third and fourth
// are checked, but not the one before the fifth.
void TestPlanosJobs::exportProgressAtMost30ASecond()
{
    PanelFixture f;
    f.load(piezas(60));
    QElapsedTimer clock;
    QList<qint64> at;
    QList<int> values;
    connect(f.panel->progress_bar, &QProgressBar::valueChanged, f.panel, [&](int v) {
        at << clock.elapsed();
        values << v;
    });
    // Started after the connection and before the request, so each recorded time counts from the
    // same zero.
    clock.start();
    QVERIFY(f.panel->_on_export().ok());
    QVERIFY(f.wait_export());
    QVERIFY(values.size() >= 2);
    QCOMPARE(values.first(), 0);
    QCOMPARE(values.last(), 60); // the summary: all 60 ticked
    // The steps in between, and the first after the 0, keep a thirtieth of a second apart.
    for (qsizetype i = 1; i + 1 < at.size(); ++i)
        QVERIFY2(at[i] - at[i - 1] >= 33,
                 qPrintable(QStringLiteral("step %1 after %2 ms").arg(i).arg(at[i] - at[i - 1])));
}

void TestPlanosJobs::exportCancelled()
{
    PanelFixture f;
    f.prompts.pick_answers.clear(); // the user cancels the picker
    f.load(piezas(2));
    // Cancelling is no error: the call reports ok and leaves the panel as it was.
    QVERIFY(f.panel->_on_export().ok());
    QCOMPARE(f.prompts.pickers.size(), 1);
    QVERIFY(!f.panel->_is_working);
    QVERIFY(f.window.isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    // The box of an export comes 100 ms after its end, so 200 ms is long enough to catch one that
    // should not appear.
    QTest::qWait(200);
    QVERIFY(f.prompts.boxes.isEmpty());
    QCOMPARE(files_in(f.export_folder()), QStringList());
}

void TestPlanosJobs::nothingTickedAsksNothing()
{
    PanelFixture f;
    f.load(piezas(2));
    // Unticked through the check boxes, the way a user does it.
    for (PiezaItemWidget *row : f.panel->widgets_visuales)
        row->chk_export()->setChecked(false);
    // With nothing ticked both requests report ok and return without marking the panel busy.
    QVERIFY(f.panel->_on_export().ok());
    QVERIFY(f.panel->_on_preview().ok());
    QVERIFY(f.prompts.pickers.isEmpty()); // no picker for nothing to export
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!f.panel->_is_working);
    QTest::qWait(200);
    QVERIFY(f.desktop.opened().isEmpty());
    QVERIFY(f.prompts.boxes.isEmpty());
}

void TestPlanosJobs::exportDenied_data()
{
    QTest::addColumn<QString>("locked");
    QTest::addColumn<QStringList>("written");
    // The consolidated document is written first, so when it is denied nothing else follows.
    QTest::newRow("consolidated file held open") << QStringLiteral("00_PLANOS_UNIFICADOS.pdf") << QStringList();
    // The run stops at the denied file: what came before it stays on disk, and MEC-03 and MEC-04
    // are not written.
    QTest::newRow("second piece's file held open")
        << QStringLiteral("MEC-02.pdf") << texts({"00_PLANOS_UNIFICADOS.pdf", "MEC-01.pdf"});
}

// The course after a denied write has to match that of a success: window, cursor and busy mark are
// restored first, and the single box follows later.
void TestPlanosJobs::exportDenied()
{
    QFETCH(QString, locked);
    QFETCH(QStringList, written);
    PanelFixture f;
    f.load(piezas(4));
    lock_files({locked});
    vdlog::Capture log;
    QVERIFY(f.panel->_on_export().ok());
    QVERIFY(f.wait_export());
    QVERIFY(f.window.isEnabled());
    QVERIFY(!f.panel->_is_working);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(f.prompts.boxes.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(f.prompts.boxes.size(), 1, 5000);
    QCOMPARE(f.prompts.last_box(), QStringLiteral("Error de Exportación|Error al exportar los planos:\n") + kAdvice);
    QCOMPARE(f.prompts.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(files_in(f.export_folder()), written);
    // A file held open is told to the user and leaves no line in the log, unlike a drawing that
    // fails.
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(f.panel->progress_bar->value(), 4); // the summary after the run: 4 ticked of the run's 4
}

void TestPlanosJobs::exportFailedDrawingCounted()
{
    PanelFixture f;
    PiezaList list = piezas(3);
    // A text where a map is expected makes the drawing of the second piece fail. The consolidated
    // document contains that piece and fails with it, which leaves 2 of 4 files.
    list[1]->datos_plano = Json("no es un mapa");
    f.load(list);
    vdlog::Capture log;
    QVERIFY(f.panel->_on_export().ok());
    QVERIFY(f.wait_export());
    QTRY_COMPARE_WITH_TIMEOUT(f.prompts.boxes.size(), 1, 5000);
    QCOMPARE(f.prompts.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(f.prompts.last_box(),
             QStringLiteral("Error de Exportación|Se generaron 2 de 4 archivos PDF en:\n") + f.export_folder()
                 + QStringLiteral("\n\nNo se pudieron generar:\n00_PLANOS_UNIFICADOS.pdf\nMEC-02.pdf"
                                  "\n\nRevise el registro vadovada_app.log."));
    // Unlike a denied write, a failed drawing does not stop the run: MEC-03 is still written after
    // MEC-02 has failed.
    QCOMPARE(files_in(f.export_folder()), texts({"MEC-01.pdf", "MEC-03.pdf"}));
    QVERIFY(log.contains(QStringLiteral("Error crítico al generar planos consolidados: ")));
    QVERIFY(log.contains(QStringLiteral("Error crítico al generar plano individual: ")));
}

void TestPlanosJobs::exportFileNamesSafeAndUnique()
{
    PanelFixture f;
    // Five ids test the naming. Slashes are dropped, so "../../fuera" becomes "....fuera" and
    // "a/b" becomes "ab"; an empty id becomes "M-XX". "mec-01" differs from "MEC-01" in case alone
    // and therefore gets " (2)".
    f.load({pieza(QStringLiteral("../../fuera")), pieza(QString()), pieza(QStringLiteral("MEC-01")),
            pieza(QStringLiteral("mec-01")), pieza(QStringLiteral("a/b"))});
    QVERIFY(f.panel->_on_export().ok());
    QVERIFY(f.wait_export());
    QCOMPARE(
        files_in(f.export_folder()),
        texts({"....fuera.pdf", "00_PLANOS_UNIFICADOS.pdf", "M-XX.pdf", "MEC-01.pdf", "ab.pdf", "mec-01 (2).pdf"}));
    QCOMPARE(files_in(f.env.file(QStringLiteral("obra"))), QStringList()); // nothing left the folder
    QTRY_COMPARE_WITH_TIMEOUT(f.prompts.boxes.size(), 1, 5000);
    // Five pieces and the consolidated document.
    QVERIFY(f.prompts.last_box().contains(QStringLiteral("Se generaron 6 archivos PDF")));
    // The title block shows the id as it is.
    QVERIFY(pdf_text(f.export_folder() + QStringLiteral("/....fuera.pdf")).contains(QStringLiteral("../../fuera")));
}

void TestPlanosJobs::longIdPreviewedAndExported()
{
    // An id of 300 characters, as a project file may hold: its files take its first 120.
    const QString id = QStringLiteral("MEC-") + QString(296, QLatin1Char('x'));
    // The two ids differ after character 300, far beyond the 120 kept, so both pieces arrive at
    // this same stem and the second export file needs a number.
    const QString stem = id.left(120);
    PanelFixture f;
    f.load({pieza(id), pieza(id + QStringLiteral("-B"))});
    PiezaItemWidget *row = f.panel->widgets_visuales[0];
    row->btn_preview_ind()->click();
    QVERIFY(f.wait_preview());
    QVERIFY2(f.prompts.boxes.isEmpty(), qPrintable(f.prompts.last_box()));
    QCOMPARE(opened_path(f.desktop, 0),
             f.preview_folder() + QStringLiteral("/Preview_") + stem + QStringLiteral(".pdf"));
    QVERIFY(QFileInfo::exists(opened_path(f.desktop, 0)));

    QVERIFY(f.panel->_on_export().ok());
    QVERIFY(f.wait_export());
    // The numbered file is listed first because a space sorts before a dot.
    QCOMPARE(files_in(f.export_folder()),
             (QStringList{QStringLiteral("00_PLANOS_UNIFICADOS.pdf"), stem + QStringLiteral(" (2).pdf"),
                          stem + QStringLiteral(".pdf")}));
    QTRY_COMPARE_WITH_TIMEOUT(f.prompts.boxes.size(), 1, 5000);
    QVERIFY(f.prompts.last_box().contains(QStringLiteral("Se generaron 3 archivos PDF")));
    QVERIFY(pdf_text(f.export_folder() + QLatin1Char('/') + stem + QStringLiteral(".pdf")).contains(id.left(25)));
}

void TestPlanosJobs::pickerStartFolder_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("starts_there");
    // The fixture creates obra/planos, so the folder obra exists. The report itself is not created
    // here: it is the folder that decides.
    QTest::newRow("folder of the imported report") << QStringLiteral("obra/reporte general zq.txt") << true;
    // No folder of this name is created, which stands for one that has been removed.
    QTest::newRow("report folder removed") << QStringLiteral("borrada/reporte general zq.txt") << false;
    QTest::newRow("nothing imported") << QString() << false;
}

// The picker is cancelled, since the folder it was asked to start in is all that matters. Without
// a usable folder that start is an empty string.
void TestPlanosJobs::pickerStartFolder()
{
    QFETCH(QString, base);
    QFETCH(bool, starts_there);
    PanelFixture f;
    f.prompts.pick_answers.clear();
    f.load(piezas(1), base.isEmpty() ? QString() : f.env.file(base));
    QVERIFY(f.panel->_on_export().ok());
    QCOMPARE(f.prompts.pickers.size(), 1);
    QCOMPARE(f.prompts.pickers[0].directory, starts_there ? f.env.file(QStringLiteral("obra")) : QString());
}

void TestPlanosJobs::secondRequestIgnored()
{
    PanelFixture f;
    f.load(piezas(3));
    QVERIFY(f.panel->_on_export().ok());
    QVERIFY(f.panel->_is_working);
    // Both calls report ok and do nothing while the export runs: the picker count stays at 1, and
    // no preview is opened later.
    QVERIFY(f.panel->_on_export().ok());
    QVERIFY(f.panel->_on_preview().ok());
    QCOMPARE(f.prompts.pickers.size(), 1);
    QVERIFY(f.wait_export());
    QTRY_COMPARE_WITH_TIMEOUT(f.prompts.boxes.size(), 1, 5000);
    // Leaves time for a second box, which would come if one of the ignored requests had been
    // carried out after all.
    QTest::qWait(300);
    QCOMPARE(f.prompts.boxes.size(), 1);
    QVERIFY(f.desktop.opened().isEmpty());

    // A running preview of the ticked pieces refuses the export too.
    QVERIFY(f.panel->_on_preview().ok());
    QVERIFY(f.panel->_is_working);
    // The count of pickers is still the 1 from the first export, so the refusal comes before the
    // user is asked for a folder.
    QVERIFY(f.panel->_on_export().ok());
    QCOMPARE(f.prompts.pickers.size(), 1);
    QVERIFY(f.wait_preview());
    QVERIFY(!f.panel->_is_working);
}

// The button of the row shows the course of its preview: an hourglass and disabled from the click
// on, the eye and enabled once the result is back. The file is opened through the recording
// desktop, which gives the test its path.
void TestPlanosJobs::previewOne()
{
    PanelFixture f;
    f.load(piezas(2));
    PiezaItemWidget *row = f.panel->widgets_visuales[1];
    row->btn_preview_ind()->click();
    QCOMPARE(row->btn_preview_ind()->text(), QStringLiteral("⏳"));
    QVERIFY(!row->btn_preview_ind()->isEnabled());
    QVERIFY(wait_cursor());
    QVERIFY(f.wait_preview());
    QCOMPARE(row->btn_preview_ind()->text(), QStringLiteral("👁️"));
    QVERIFY(row->btn_preview_ind()->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(f.desktop.opened().size(), 1);
    const QString path = opened_path(f.desktop, 0);
    QCOMPARE(path, f.preview_folder() + QStringLiteral("/Preview_MEC-02.pdf"));
    // One page that carries the label P2: the document belongs to the clicked row and not to the
    // first one.
    QCOMPARE(pdf_pages(path), 1);
    QVERIFY(pdf_text(path).contains(QStringLiteral("P2")));
    QVERIFY(f.prompts.boxes.isEmpty());
    QVERIFY(!f.panel->_is_working); // a one-piece preview never marks the panel busy
}

void TestPlanosJobs::previewOneFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("detail"); // "%1": the preview's path
    QTest::addColumn<bool>("logged");
    // The one failure here that is logged, and its text points the user to the log. The other two
    // rows name their cause in the box.
    QTest::newRow("document failed: not opened")
        << QStringLiteral("bad data")
        << QStringLiteral("No se pudo generar el plano. Revise el registro vadovada_app.log.") << true;
    QTest::newRow("file held open") << QStringLiteral("locked") << kAdvice << false;
    // The document is written but the desktop refuses it, so the detail names the path to open by
    // hand.
    QTest::newRow("no application opens it")
        << QStringLiteral("no opener")
        << QStringLiteral("No se pudo abrir el archivo con la aplicación predeterminada: %1") << false;
}

void TestPlanosJobs::previewOneFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, detail);
    QFETCH(bool, logged);
    PanelFixture f;
    PiezaList list = piezas(1);
    // An array where the drawing data should be a map makes the drawing fail.
    if (fault == QLatin1String("bad data"))
        list[0]->datos_plano = Json::array();
    f.load(list);
    if (fault == QLatin1String("locked"))
        lock_files({QStringLiteral("Preview_MEC-01.pdf")});
    // Makes the recording desktop report failure for the opening.
    if (fault == QLatin1String("no opener"))
        f.desktop.open_result = false;
    vdlog::Capture log;
    PiezaItemWidget *row = f.panel->widgets_visuales[0];
    row->btn_preview_ind()->click();
    QVERIFY(f.wait_preview());

    const QString path = f.preview_folder() + QStringLiteral("/Preview_MEC-01.pdf");
    // Checked without polling: the box of a preview is already up when its finished signal
    // arrives, while that of an export comes later.
    QCOMPARE(f.prompts.boxes.size(), 1);
    QCOMPARE(f.prompts.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(f.prompts.last_box(), QStringLiteral("Error de PDF|") + kOneBox + detail.arg(path));
    // A refused opening is still recorded as an attempt. In the other two cases there is no
    // finished file, so the desktop is not asked.
    QCOMPARE(f.desktop.opened().size(), fault == QLatin1String("no opener") ? 1 : 0);
    QCOMPARE(log.contains(QStringLiteral("Error crítico al generar plano individual: ")), logged);
    // A failure has to give the button back just as a success does, or the row could not be
    // previewed again.
    QCOMPARE(row->btn_preview_ind()->text(), QStringLiteral("👁️"));
    QVERIFY(row->btn_preview_ind()->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestPlanosJobs::previewOneAgainFromCache()
{
    PanelFixture f;
    f.load(piezas(1));
    PiezaItemWidget *row = f.panel->widgets_visuales[0];
    row->btn_preview_ind()->click();
    QVERIFY(f.wait_preview());
    const QString path = opened_path(f.desktop, 0);
    // The counters are compared as differences from this point, so the test does not depend on how
    // many lookups the first preview made.
    const drawing::PlanoCache::Stats first = f.panel->cache()->stats();
    // With the file gone, its existence after the second click shows that it was written from the
    // cached document.
    QVERIFY(QFile::remove(path));

    row->btn_preview_ind()->click();
    QVERIFY(f.wait_preview());
    const drawing::PlanoCache::Stats second = f.panel->cache()->stats();
    QCOMPARE(second.misses, first.misses); // nothing drawn
    QCOMPARE(second.hits, first.hits + 1);
    QVERIFY(QFileInfo::exists(path)); // the file written again
    QCOMPARE(f.desktop.opened().size(), 2);

    // A changed piece is drawn afresh.
    f.panel->widgets_visuales[0]->pieza->etiq = QStringLiteral("OTRA");
    // The label was changed in the piece itself, with no new load. The extra miss shows that the
    // cache goes by the content of a piece and not just by its id.
    row->btn_preview_ind()->click();
    QVERIFY(f.wait_preview());
    QCOMPARE(f.panel->cache()->stats().misses, first.misses + 1);
    QVERIFY(pdf_text(path).contains(QStringLiteral("OTRA")));
}

// A preview can come back after its row has been given up for another list. The document is still
// opened, the cursor is released, and no row of the new list is left with an hourglass.
void TestPlanosJobs::previewRowRebuiltMeanwhile()
{
    PanelFixture f;
    f.load(piezas(2));
    f.panel->widgets_visuales[0]->btn_preview_ind()->click();
    f.load(piezas(3)); // the list follows new pieces before the preview comes back
    QVERIFY(f.wait_preview());
    QCOMPARE(f.desktop.opened().size(), 1);
    QVERIFY(!QApplication::overrideCursor());
    for (PiezaItemWidget *row : f.panel->widgets_visuales) {
        QCOMPARE(row->btn_preview_ind()->text(), QStringLiteral("👁️"));
        QVERIFY(row->btn_preview_ind()->isEnabled());
    }
}

void TestPlanosJobs::previewTicked()
{
    PanelFixture f;
    f.load(piezas(3));
    // With the second piece unticked the document has two pages, and MEC-03 moves up to page 2.
    f.panel->widgets_visuales[1]->chk_export()->setChecked(false);
    QVERIFY(f.panel->_on_preview().ok());
    QVERIFY(f.panel->_is_working);
    QVERIFY(wait_cursor());
    QVERIFY(f.wait_preview());
    QVERIFY(!f.panel->_is_working);
    QVERIFY(!QApplication::overrideCursor());
    const QString path = opened_path(f.desktop, 0);
    // The preview of the ticked pieces has one fixed name, so each run writes over the last one.
    // That is why locking this name makes the second run below fail.
    QCOMPARE(path, f.preview_folder() + QStringLiteral("/Vista_Previa_ZQ_Studio.pdf"));
    QCOMPARE(pdf_pages(path), 2);
    QVERIFY(pdf_text(path, 2).contains(QStringLiteral("MEC-03")));

    lock_files({QStringLiteral("Vista_Previa_ZQ_Studio.pdf")});
    QVERIFY(f.panel->_on_preview().ok());
    QVERIFY(f.wait_preview());
    QCOMPARE(f.prompts.last_box(), QStringLiteral("Error de PDF|") + kTickedBox + kAdvice);
    // The busy mark must be cleared after a failure too, or later requests would be ignored.
    QVERIFY(!f.panel->_is_working);
}

void TestPlanosJobs::exportAfterPreviewFromCache()
{
    PanelFixture f;
    f.load(piezas(3));
    // Draws all three pieces as one document, the same that the export later needs as its
    // consolidated file.
    QVERIFY(f.panel->_on_preview().ok());
    QVERIFY(f.wait_preview());
    f.panel->widgets_visuales[0]->btn_preview_ind()->click();
    QVERIFY(f.wait_preview());
    // Taken after both previews, so the differences below belong to the export alone: four
    // documents, two found and two drawn.
    const drawing::PlanoCache::Stats before = f.panel->cache()->stats();

    QVERIFY(f.panel->_on_export().ok());
    QVERIFY(f.wait_export());
    const drawing::PlanoCache::Stats after = f.panel->cache()->stats();
    QCOMPARE(after.hits - before.hits, 2); // the consolidated document and MEC-01
    QCOMPARE(after.misses - before.misses, 2); // MEC-02 and MEC-03 drawn
    QCOMPARE(files_in(f.export_folder()).size(), 4);
    // The consolidated file taken from the cache still has all of its pages.
    QCOMPARE(pdf_pages(f.export_folder() + QStringLiteral("/00_PLANOS_UNIFICADOS.pdf")), 3);
}

void TestPlanosJobs::previewFolderPrivate()
{
    PanelFixture f;
    f.load(piezas(1));
    // Someone else's link where the previews would go is not followed.
    const QString elsewhere = f.env.file(QStringLiteral("ajena"));
    QDir().mkpath(elsewhere);
    // The link has to be in place before the first preview, which is when the folder is chosen.
    QVERIFY(QFile::link(elsewhere, f.preview_folder()));
    f.panel->widgets_visuales[0]->btn_preview_ind()->click();
    QVERIFY(f.wait_preview());
    const QString path = opened_path(f.desktop, 0);
    const QString folder = QFileInfo(path).absolutePath();
    // The preview goes to another folder, whose name is the usual one followed by "-" and an
    // ending. The target of the link stays empty.
    QVERIFY2(folder.startsWith(f.preview_folder() + QLatin1Char('-')), qPrintable(folder));
    QCOMPARE(files_in(elsewhere), QStringList());
    struct stat st;
    // lstat() does not follow links, so the checks below show a real directory and not a link to
    // one.
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    // Octal 0700 gives the owner full access and everyone else none.
    QCOMPARE(int(st.st_mode & 0777), 0700);

    // The user's own folder, opened too wide, is narrowed and used.
    QVERIFY(QFile::remove(f.preview_folder()));
    QVERIFY(QDir().mkpath(f.preview_folder()));
    // In Qt's flags 0x7777 is read, write and execute for owner, user, group and others, which
    // makes the mode 0777.
    QVERIFY(QFile::setPermissions(f.preview_folder(), QFileDevice::Permissions(0x7777)));
    f.panel->widgets_visuales[0]->btn_preview_ind()->click();
    QVERIFY(f.wait_preview());
    // This time the path has no ending: the folder itself is used, and the check below shows its
    // mode brought down from 0777 to 0700.
    QCOMPARE(opened_path(f.desktop, 1), f.preview_folder() + QStringLiteral("/Preview_MEC-01.pdf"));
    QCOMPARE(::lstat(QFile::encodeName(f.preview_folder()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
}
