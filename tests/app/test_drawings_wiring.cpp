// The drawings page as the controller wires it: its desktop, and the list
// following the pieces when an import or an open replaces them.
#include "controller_fixture.h"
#include "tests.h"

#include "base/cutlist/despiece_engine.h"
#include "gui/drawings/gestor_planos_widget.h"
#include "gui/drawings/pieza_item_widget.h"
#include "gui/drawings/technical_drawings_phase.h"
#include "gui/mainwindow/main_window.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

// A report of `n` machined pieces (each line names the fixture CIX program,
// copied beside the report).
QString machined_report(ControllerFixture &f, const QString &folder, int n)
{
    QStringList lines;
    // Name and length change with each line: n = 2 gives "Lateral 1" at 600 and "Lateral 2" at
    // 601, so no two pieces are alike.
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("worked_example~Cocina~Lateral %1~Melamina Blanca~18~1~%2~400~1~~~~~Proyecto")
                     .arg(i + 1)
                     .arg(600 + i);
    const QString report = f.write_report(folder + QStringLiteral("/reporte general zq.txt"), lines);
    // QFile::copy does not overwrite, so each report of a test needs a folder of its own.
    QFile::copy(fixture_path(QStringLiteral("cix/worked_example.cix")),
                QFileInfo(report).absolutePath() + QStringLiteral("/worked_example.cix"));
    return report;
}

// Looks the panel up through the window on each call. The window owns it, so the reference must
// not outlive the fixture.
GestorPlanosWidget &panel(ControllerFixture &f)
{
    return *f.ui().page_phase2->gestor_planos;
}

// The rows show the engine's live pieces that need a drawing, all ticked.
void verify_rows_follow_engine(ControllerFixture &f, int expected)
{
    GestorPlanosWidget &p = panel(f);
    QCOMPARE(int(p.widgets_visuales.size()), expected);
    // Counts only the pieces that need a drawing, so it is the row index and not the index in
    // processed_data.
    size_t row = 0;
    for (const auto &piece : f.ctl().engine().processed_data) {
        if (!piece->requiere_plano)
            continue;
        QVERIFY(row < p.widgets_visuales.size());
        // Compares the handles, not the measurements: a row that still holds a piece of the
        // replaced list fails even if both look the same.
        QCOMPARE(p.widgets_visuales[row]->pieza, piece);
        QVERIFY(p.widgets_visuales[row]->is_selected());
        ++row;
    }
    QCOMPARE(int(row), expected);
}

} // namespace

void TestDrawingsWiring::replacedPiecesReloadList_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("phase_shows");
    QTest::newRow("import while the drawings show") << QStringLiteral("import") << true;
    QTest::newRow("project opened while the drawings show") << QStringLiteral("open") << true;
    QTest::newRow("import while the table shows") << QStringLiteral("import") << false;
}

// Fills the list from one report, unticks a row, then replaces the pieces by an import or an open.
// With the drawings on show the rows must be rebuilt at once; with the table on show they must
// stay as they were.
void TestDrawingsWiring::replacedPiecesReloadList()
{
    QFETCH(QString, change);
    QFETCH(bool, phase_shows);
    ControllerFixture f;
    QVERIFY(f.import_files({machined_report(f, QStringLiteral("A"), 2)}));
    const QString project = f.env.file(QStringLiteral("obra.dpro"));
    if (change == QLatin1String("open")) {
        QSignalSpy saved(&f.ctl(), &AppController::save_finished);
        f.ctl().handle_save_project(project);
        QVERIFY(f.wait_for(saved));
        // The project was saved with 2 pieces and this import leaves 3, so the 2 rows expected
        // after the open can only come from the project.
        QVERIFY(f.import_files({machined_report(f, QStringLiteral("B"), 3)}));
    }
    emit f.ui().sig_planos();
    const int before = int(panel(f).widgets_visuales.size());
    QVERIFY(before > 0);
    // The mark that tells old rows from new ones: a rebuilt list is all ticked, an untouched one
    // keeps this row unticked.
    panel(f).widgets_visuales[0]->chk_export()->setChecked(false);
    if (!phase_shows)
        f.ui().switch_to_phase(0);

    if (change == QLatin1String("import")) {
        QVERIFY(f.import_files({machined_report(f, QStringLiteral("C"), 4)}));
    } else {
        QSignalSpy opened(&f.ctl(), &AppController::project_load_finished);
        f.ctl().handle_load_project(project);
        QVERIFY(f.wait_for(opened));
    }

    if (phase_shows) {
        verify_rows_follow_engine(f, change == QLatin1String("import") ? 4 : 2);
        // The folder for drawings must follow the replaced pieces too. value(0) gives an empty
        // string when no file is listed.
        QCOMPARE(panel(f).base_path, f.ctl().last_imported_files.value(0));
    } else {
        QCOMPARE(int(panel(f).widgets_visuales.size()), before); // loaded again when "Planos" is asked for
        QVERIFY(!panel(f).widgets_visuales[0]->is_selected());
    }
}

void TestDrawingsWiring::previewOpensThroughControllerDesktop()
{
    ControllerFixture f;
    QVERIFY(f.import_files({machined_report(f, QStringLiteral("A"), 1)}));
    emit f.ui().sig_planos();
    QCOMPARE(panel(f).widgets_visuales.size(), size_t(1));
    // Attached before the click, so a preview that ends quickly is not missed.
    QSignalSpy done(&panel(f), &GestorPlanosWidget::sig_preview_finished);
    panel(f).widgets_visuales[0]->btn_preview_ind()->click();
    QVERIFY(f.wait_for(done));
    // The fixture's desktop records the address instead of showing the file, and exactly one must
    // arrive.
    QCOMPARE(f.desktop.opened().size(), 1);
    QVERIFY(f.desktop.opened()[0].toLocalFile().endsWith(QStringLiteral("/Preview_MEC-01.pdf")));
}
