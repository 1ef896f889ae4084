// The drawings phase screen: its buttons and the errors that come before
// anything is written.
#include "test_drawings.h"

#include "base/settings/logger.h"
#include "drawings_fixture.h"
#include "gui/drawings/gestor_planos_widget.h"
#include "gui/drawings/pieza_item_widget.h"
#include "gui/drawings/technical_drawings_phase.h"
#include "platform/private_temp.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace drawings_test;

// One page is carried through all the states, so each check also shows that the buttons recover
// from the state before it. Before any load and with a list whose single piece is built with false
// as its last argument, both output buttons stay disabled.
void TestDrawingsPhase::buttonsFollowTicks()
{
    TechnicalDrawingsPhase page;
    QVERIFY(!page.btn_preview_planos->isEnabled());
    QVERIFY(!page.btn_pdf->isEnabled());
    QCOMPARE(page.btn_preview_planos->text(), QStringLiteral("👁️ Vista Previa"));
    QCOMPARE(page.btn_pdf->text(), QStringLiteral("Exportar Planos"));

    page.load_data({pieza(QStringLiteral("MEC-01"), {}, plano(1, 0, 0), false)}, QString());
    QVERIFY(!page.btn_preview_planos->isEnabled());
    QVERIFY(!page.btn_pdf->isEnabled());

    page.load_data(piezas(2), QString());
    QVERIFY(page.btn_preview_planos->isEnabled());
    QVERIFY(page.btn_pdf->isEnabled());
    // Every row is unticked before the buttons are looked at again: the rule under test is that
    // they go off when no tick is left.
    for (PiezaItemWidget *row : page.gestor_planos->widgets_visuales)
        row->chk_export()->setChecked(false);
    QVERIFY(!page.btn_preview_planos->isEnabled());
    QVERIFY(!page.btn_pdf->isEnabled());
    // One ticked row out of two is enough to enable both outputs.
    page.gestor_planos->widgets_visuales[1]->chk_export()->setChecked(true);
    QVERIFY(page.btn_preview_planos->isEnabled());
    QVERIFY(page.btn_pdf->isEnabled());
    QVERIFY(page.btn_back->isEnabled());
    QVERIFY(page.btn_quote->isEnabled());
}

// The spies are attached after load_data, so a signal sent while loading would not be counted.
void TestDrawingsPhase::navigationOnlyEmits()
{
    TechnicalDrawingsPhase page;
    page.load_data(piezas(1), QString());
    QSignalSpy back(&page, &TechnicalDrawingsPhase::sig_go_back);
    QSignalSpy quote(&page, &TechnicalDrawingsPhase::sig_go_quote);
    QCOMPARE(page.btn_back->text(), QStringLiteral("❮  Volver a Tabla"));
    QCOMPARE(page.btn_quote->text(), QStringLiteral("Ir a Cotización  ❯"));
    QTest::mouseClick(page.btn_quote, Qt::LeftButton);
    // Both counters are read after each click. A button wired to both signals, or to the wrong
    // one, would fail here.
    QCOMPARE(quote.count(), 1);
    QCOMPARE(back.count(), 0);
    QTest::mouseClick(page.btn_back, Qt::LeftButton);
    QCOMPARE(back.count(), 1);
    QCOMPARE(quote.count(), 1);
    QCOMPARE(page.gestor_planos->widgets_visuales.size(), size_t(1)); // the page itself changed nothing
}

void TestDrawingsPhase::errorsBeforeWriting_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("log_prefix");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The "%1" stays in the table because the folder's path is known only once the test has its
    // own environment. The code 5 in the text is the value the test gives to next_create_code.
    QTest::newRow("export folder cannot be made")
        << QStringLiteral("export") << QStringLiteral("Error generando PDF de planos: ")
        << QStringLiteral("Error de Exportación")
        << QStringLiteral("Fallo al procesar el documento. Asegúrate de que no esté abierto en otro programa.\n\n"
                          "Detalle: No se pudo crear la carpeta %1: acceso denegado (código 5)");
    // This text stops at "Detalle: " because the reason that follows is not fixed; the test only
    // asks that there is one.
    QTest::newRow("no temporary folder for the preview")
        << QStringLiteral("preview") << QStringLiteral("Error en vista previa: ")
        << QStringLiteral("Error de Renderizado") << QStringLiteral("No se pudo cargar la vista previa.\n\nDetalle: ");
}

// Both failures are armed for each table row, and the action column decides which of them the
// click runs into.
void TestDrawingsPhase::errorsBeforeWriting()
{
    QFETCH(QString, action);
    QFETCH(QString, log_prefix);
    QFETCH(QString, title);
    QFETCH(QString, text);
    TestEnv env;
    // The prompts, desktop and pool are declared before the page, which is given pointers to them.
    // Locals are destroyed in reverse order, so they outlive it.
    ScriptedPrompts prompts;
    platform::RecordingDesktop desktop;
    QThreadPool pool;
    TechnicalDrawingsPhase page;
    page.set_prompts(&prompts);
    page.set_desktop(&desktop);
    page.set_thread_pool(&pool);
    page.load_data(piezas(2), QString());
    const QString folder = env.file(QStringLiteral("planos"));
    prompts.pick_answers << QStringList{folder};
    desktop.next_create_code = 5; // the folder refuses to be made
    // A file where the temporary folder should be: no preview folder can be had.
    QFile blocker(env.file(QStringLiteral("no-tmp")));
    // Opening for writing creates the empty file. It has to exist, since a free path could be
    // turned into a folder.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    env.set("TMPDIR", blocker.fileName());
    // The system's folder and the cache folder, tried next, are blocked the same way.
    platform::set_private_temp_bases({blocker.fileName(), blocker.fileName() + QStringLiteral("/cache")});
    // A failed QVERIFY returns from the function at once, so the bases are put back by a guard and
    // not by a last line. Otherwise the blocked paths would stay set for later tests.
    const auto restore = qScopeGuard([] { platform::set_private_temp_bases({}); });

    // The capture starts just before the click, so lines logged during the set-up don't spoil the
    // count of one.
    vdlog::Capture log;
    if (action == QLatin1String("export"))
        page.btn_pdf->click();
    else
        page.btn_preview_planos->click();
    // The box is expected as soon as click() returns, before the pool is waited for.
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(prompts.boxes[0].title, title);
    const QString expected = text.contains(QLatin1String("%1")) ? text.arg(folder) : text;
    QVERIFY2(prompts.boxes[0].text.startsWith(expected), qPrintable(prompts.boxes[0].text));
    if (!text.contains(QLatin1String("%1")))
        QVERIFY(prompts.boxes[0].text.size() > expected.size()); // the reason follows
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(log.lines().first().startsWith(QStringLiteral("ERROR - ") + log_prefix));
    // After the error the page must be usable again: no working flag, no override cursor, nothing
    // disabled.
    QVERIFY(!page.gestor_planos->_is_working);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(page.isEnabled());
    // Waiting for the pool first means that a task still running could not open or create
    // something after these last checks.
    pool.waitForDone();
    QVERIFY(desktop.opened().isEmpty());
    QVERIFY(!QFile::exists(folder));
}
