/*
 * Checks the main window's own state rules: title, unsaved-changes question, close handling,
 * saving indicator, phase switching, alert, summary line and start-up look. The tests build their
 * own window inside the test body, so no state passes from one test or data row to the next. The
 * window made by Fixture puts its questions to scripted prompts: a test queues the answer first,
 * triggers the action, then reads the recorded messages. One test uses Qt's real message box
 * instead and answers it with a key press from a timer.
 */
#include "test_mainwindow.h"

#include "scripted_prompts.h"
#include "support/test_env.h"

#include "gui/drawer/unified_left_drawer.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/theme_access.h"
#include "gui/drawings/technical_drawings_phase.h"
#include "gui/editor/piece_editor_drawer.h"
#include "gui/mainwindow/zq_table.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// The bracket stays open here. Each expected title appends the name and " ]", and a modified
// window puts "* " in front of the whole.
const QString kBaseTitle = QStringLiteral("VA Dovada v2.4.0 - Proyecto: [ ");

// Declaration order matters: the environment and the prompts exist before the window is built, and
// the window, which holds a pointer to the prompts, is destroyed before them.
struct Fixture
{
    TestEnv env;
    ScriptedPrompts prompts;
    MainWindow window{&prompts};
};

} // namespace

// Qt Test runs this before each test function and data row. It has nothing to prepare because the
// tests create their own windows.
void TestWindowState::init() {}

void TestWindowState::titleRule_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QStringList>("names"); // successive set_project_title calls; "<none>" = no name
    QTest::addColumn<QString>("title");
    QTest::newRow("fresh window") << false << QStringList() << kBaseTitle + QStringLiteral("Sin Guardar ]");
    QTest::newRow("modified") << true << QStringList()
                              << QStringLiteral("* ") + kBaseTitle + QStringLiteral("Sin Guardar ]");
    // Calling the setter without a name after "Cocina" rebuilds the title with the name already
    // known; it does not fall back to "Sin Guardar".
    QTest::newRow("name then none keeps it") << false << QStringList{QStringLiteral("Cocina"), QStringLiteral("<none>")}
                                             << kBaseTitle + QStringLiteral("Cocina ]");
    // An empty name still counts as a name, so the brackets hold just two blanks, whereas a window
    // that never got a name shows "Sin Guardar".
    QTest::newRow("empty name") << false << QStringList{QString()} << kBaseTitle + QStringLiteral(" ]");
    QTest::newRow("modified with name") << true << QStringList{QStringLiteral("Closet")}
                                        << QStringLiteral("* ") + kBaseTitle + QStringLiteral("Closet ]");
}

void TestWindowState::titleRule()
{
    QFETCH(bool, modified);
    QFETCH(QStringList, names);
    QFETCH(QString, title);
    Fixture f;
    // The flag is set before the names, so the row with "Closet" also shows that a later name
    // change keeps the leading asterisk.
    f.window.set_modified_state(modified);
    for (const QString &name : names) {
        // A string list cannot express a call without an argument, so this marker text selects
        // that call.
        if (name == QStringLiteral("<none>"))
            f.window.set_project_title();
        else
            f.window.set_project_title(name);
    }
    QCOMPARE(f.window.windowTitle(), title);
}

void TestWindowState::modifiedFalseOnFreshWindowKeepsTitle()
{
    Fixture f;
    // A foreign title makes a rebuild visible: if the window wrote its title again, the marker
    // would be gone.
    f.window.setWindowTitle(QStringLiteral("marker"));
    f.window.set_modified_state(false);
    QCOMPARE(f.window.windowTitle(), QStringLiteral("marker")); // not rebuilt
    f.window.set_modified_state(true);
    QCOMPARE(f.window.windowTitle(), QStringLiteral("* ") + kBaseTitle + QStringLiteral("Sin Guardar ]"));
    // Going from true to false is a real change, so this time the title is rebuilt without the
    // asterisk.
    f.window.set_modified_state(false);
    QCOMPARE(f.window.windowTitle(), kBaseTitle + QStringLiteral("Sin Guardar ]"));
}

void TestWindowState::uncheckedChangesWithoutModification()
{
    Fixture f;
    // No answer is queued, and the empty message list below shows that an unmodified window
    // decides on "discard" without asking.
    QCOMPARE(f.window.check_unsaved_changes(), QStringLiteral("discard"));
    QVERIFY(f.prompts.messages.isEmpty());
}

// The button number is an index into the box's button list, whose order the test checks: 0 is
// "Sí", 1 is "No", 2 is "Cancelar".
void TestWindowState::unsavedChangesAnswers_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("answer");
    QTest::newRow("Sí") << 0 << QStringLiteral("save");
    QTest::newRow("No") << 1 << QStringLiteral("discard");
    QTest::newRow("Cancelar") << 2 << QStringLiteral("cancel");
    // An index of -1 means that no button was chosen. It must count as "cancel", since reading it
    // as "discard" would lose the user's changes.
    QTest::newRow("closed box") << -1 << QStringLiteral("cancel");
}

void TestWindowState::unsavedChangesAnswers()
{
    QFETCH(int, button);
    QFETCH(QString, answer);
    Fixture f;
    f.window.set_modified_state(true);
    f.prompts.message_answers.enqueue(button);
    QCOMPARE(f.window.check_unsaved_changes(), answer);
    QCOMPARE(f.prompts.messages.size(), 1);
    // The size check above returns from the test on a mismatch, so first() is not reached with an
    // empty list.
    const MessageSpec &spec = f.prompts.messages.first();
    QCOMPARE(spec.icon, QMessageBox::Warning);
    QCOMPARE(spec.title, QStringLiteral("Cambios sin guardar"));
    QCOMPARE(spec.text,
             QStringLiteral("El proyecto actual tiene cambios sin guardar.\n¿Deseas guardar antes de continuar?"));
    QCOMPARE(spec.buttons.size(), 3);
    QCOMPARE(spec.buttons[0].text, QStringLiteral("Sí"));
    QCOMPARE(spec.buttons[0].role, QMessageBox::AcceptRole);
    QCOMPARE(spec.buttons[1].text, QStringLiteral("No"));
    QCOMPARE(spec.buttons[1].role, QMessageBox::DestructiveRole);
    QCOMPARE(spec.buttons[2].text, QStringLiteral("Cancelar"));
    QCOMPARE(spec.buttons[2].role, QMessageBox::RejectRole);
    QCOMPARE(spec.default_button, 0);
    QVERIFY(f.window.is_modified); // the prompt changes no state
}

void TestWindowState::unsavedChangesRealBoxKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("answer");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << QStringLiteral("cancel");
    QTest::newRow("Enter") << int(Qt::Key_Return) << QStringLiteral("save");
}

void TestWindowState::unsavedChangesRealBoxKeys()
{
    QFETCH(int, key);
    QFETCH(QString, answer);
    TestEnv env;
    MainWindow window; // Qt's own dialogs
    window.set_modified_state(true);
    bool pressed = false;
    // The timer must be armed before the call below, because the modal box blocks that call in its
    // own event loop. The zero-delay shot fires inside that loop, finds the open box and sends it
    // the key.
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (box) {
            QTest::keyClick(box, Qt::Key(key));
            pressed = true;
        }
    });
    QCOMPARE(window.check_unsaved_changes(), answer);
    // Without this check, an answer returned with no box on screen could pass for the result of
    // the key.
    QVERIFY(pressed);
}

void TestWindowState::closeWhileSavingIsRefused()
{
    Fixture f;
    // The window is modified as well, so the empty message list proves that a running save refuses
    // the close before the unsaved-changes question comes up.
    f.window.set_modified_state(true);
    f.window.set_saving_state(true);
    // A close event starts out accepted, so the window has to reject it actively for the check
    // below to hold.
    QCloseEvent event;
    QApplication::sendEvent(&f.window, &event);
    QVERIFY(!event.isAccepted());
    QVERIFY(f.prompts.messages.isEmpty());
}

void TestWindowState::closeWithoutChangesCloses()
{
    Fixture f;
    QCloseEvent event;
    // The event is marked ignored beforehand, so its acceptance can come only from the window's
    // handling of it.
    event.ignore();
    QApplication::sendEvent(&f.window, &event);
    QVERIFY(event.isAccepted());
    QVERIFY(f.prompts.messages.isEmpty());
}

// Follows a close that ends in a cancelled save: the answer "Sí" emits sig_save_request while
// pending_close is set, the slot opens the Save-As picker, and cancelling it clears pending_close.
// The window stays open and modified, and sig_save_project is not emitted.
void TestWindowState::closeSaveThenCancelledSaveAs()
{
    Fixture f;
    f.window.set_modified_state(true);
    f.prompts.message_answers.enqueue(0); // "Sí"
    bool flag_at_emission = false;
    // The controller's answer to a save without a path: the Save-As picker (cancelled here).
    QObject::connect(&f.window, &MainWindow::sig_save_request, &f.window, [&](bool force) {
        // Inside the lambda a failed QVERIFY records the failure but returns only from the lambda,
        // so the test function itself carries on.
        QVERIFY(!force);
        // The flag has to be captured during the emission, because it is cleared again by the time
        // sendEvent returns.
        flag_at_emission = f.window.pending_close;
        f.window._save_as_project_dialog();
    });
    QSignalSpy saved(&f.window, &MainWindow::sig_save_project);
    QCloseEvent event;
    QApplication::sendEvent(&f.window, &event);
    QVERIFY(!event.isAccepted());
    QVERIFY(flag_at_emission);
    QVERIFY(!f.window.pending_close);
    QVERIFY(f.window.is_modified);
    QCOMPARE(saved.count(), 0);
}

void TestWindowState::savingStateButton()
{
    Fixture f;
    f.window.set_saving_state(true);
    QVERIFY(f.window.is_saving_in_progress);
    QCOMPARE(f.window.btn_save->text(), QStringLiteral("⏳ Guardando..."));
    QVERIFY(!f.window.btn_save->isEnabled());
    // Ending the save must restore both the caption and the enabled state; a button left disabled
    // would block further saves from it.
    f.window.set_saving_state(false);
    QCOMPARE(f.window.btn_save->text(), QStringLiteral("Guardar"));
    QVERIFY(f.window.btn_save->isEnabled());
}

void TestWindowState::switchToPhaseBounds()
{
    Fixture f;
    QCOMPARE(f.window.content_stack->currentIndex(), 0);
    // Moving to the last page first makes the next checks sharper: a wrong index that reset the
    // stack to page 0 would show.
    f.window.switch_to_phase(2);
    QCOMPARE(f.window.content_stack->currentIndex(), 2);
    // The stack has three pages, so 3 and -1 lie just outside the valid range 0 to 2. Both calls
    // are ignored and page 2 stays current.
    f.window.switch_to_phase(3);
    f.window.switch_to_phase(-1);
    QCOMPARE(f.window.content_stack->currentIndex(), 2);
    f.window.switch_to_phase(1);
    // Indexes count from zero, so index 1 holds page_phase2. The cast gives both sides of QCOMPARE
    // the same pointer type.
    QCOMPARE(f.window.content_stack->currentWidget(), static_cast<QWidget *>(f.window.page_phase2));
}

void TestWindowState::watchdogAlert()
{
    Fixture f;
    QLabel *alert = f.window.left_drawer->lbl_watchdog_alert;
    // The window is not shown in this test, so isVisible() would be false either way. isHidden()
    // reports the label's own state and works without a visible parent.
    QVERIFY(alert && alert->isHidden());
    f.window.set_watchdog_alert(true);
    QCOMPARE(f.window.btn_config->text(), QStringLiteral("⚠️ Configuración"));
    QCOMPARE(f.window.btn_config->styleSheet(),
             QStringLiteral("color: #EF4444; font-weight: bold; border-left: 3px solid #EF4444;"));
    QVERIFY(!alert->isHidden());
    // The alert is a plain on/off state and not a counter: after two calls with true, a single
    // false restores the caption, the empty style sheet and the hidden label.
    f.window.set_watchdog_alert(true);
    f.window.set_watchdog_alert(false);
    QCOMPARE(f.window.btn_config->text(), QStringLiteral("Configuración"));
    QCOMPARE(f.window.btn_config->styleSheet(), QString());
    QVERIFY(alert->isHidden());
}

void TestWindowState::summaryLine_data()
{
    QTest::addColumn<QByteArray>("summary");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty map") << QByteArray("{}") << QStringLiteral("Total: 0 piezas | 0 con mecanizados aplicados");
    QTest::newRow("values") << QByteArray(R"({"total_piezas": 30, "enriquecidas": 6})")
                            << QStringLiteral("Total: 30 piezas | 6 con mecanizados aplicados");
    // A missing key counts as 0, so either number may be absent from the map.
    QTest::newRow("one key") << QByteArray(R"({"enriquecidas": 2})")
                             << QStringLiteral("Total: 0 piezas | 2 con mecanizados aplicados");
}

void TestWindowState::summaryLine()
{
    QFETCH(QByteArray, summary);
    QFETCH(QString, text);
    Fixture f;
    // This hint stands only until the first update; even an empty map replaces it with a line of
    // zeros.
    QCOMPARE(f.window.lbl_summary->text(), QStringLiteral("Lienzo vacío. Importe CSV(s) o un Proyecto para comenzar."));
    f.window._update_summary(Json::parse(summary.toStdString()));
    QCOMPARE(f.window.lbl_summary->text(), text);
}

void TestWindowState::construction()
{
    Fixture f;
    QCOMPARE(f.window.size(), QSize(1200, 800));
    QCOMPARE(f.window.minimumSize(), QSize(800, 550));
    QVERIFY(!f.window.isVisible());
    for (bool flag :
         {f.window.is_modified, f.window.is_saving_in_progress, f.window.pending_close, f.window.pending_new,
          f.window.pending_import, f.window.pending_open_load_dialog, f.window.pending_open_import_dialog})
        QVERIFY(!flag);
    QCOMPARE(f.window.content_stack->count(), 3);
    QCOMPARE(f.window.content_stack->objectName(), QStringLiteral("ContentArea"));
    QCOMPARE(f.window.sidebar_buttons.size(), 8);
    const QStringList labels = {QStringLiteral("Nuevo Pedido"),    QStringLiteral("Guardar"),
                                QStringLiteral("Guardar Como..."), QStringLiteral("Cargar Proyecto"),
                                QStringLiteral("Instalación"),     QStringLiteral("Configuración"),
                                QStringLiteral("Acerca de"),       QStringLiteral("Mi Perfil")};
    // The count of 8 was checked above, which keeps the index within the button list.
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(f.window.sidebar_buttons[i]->text(), labels[i]);
        QCOMPARE(f.window.sidebar_buttons[i]->toolTip(), labels[i]);
    }
    QCOMPARE(f.window.btn_config->objectName(), QStringLiteral("SidebarBtnBottom"));
    QCOMPARE(f.window.btn_profile->objectName(), QStringLiteral("ProfileBtn"));
    QCOMPARE(f.window.btn_import->text(), QStringLiteral(" Importar"));
    QCOMPARE(f.window.btn_add->text(), QStringLiteral(" Añadir Pieza"));
    QCOMPARE(f.window.btn_planos->objectName(), QStringLiteral("BtnOptimize"));
    QCOMPARE(f.window.btn_delete->toolTip(), QStringLiteral("Eliminar Piezas"));
    QCOMPARE(f.window.btn_send->toolTip(), QStringLiteral("Enviar a Proveedor (WhatsApp)"));
    QCOMPARE(f.window.btn_export->menu(), f.window.menu_export);
    QCOMPARE(f.window.action_export_excel->text(), QStringLiteral("A Excel (.xlsx)"));
    QCOMPARE(f.window.action_export_layout->text(), QStringLiteral("Exportar Layout"));
    QCOMPARE(f.window.action_export_pdf->text(), QStringLiteral("A PDF (.pdf)"));
    // Both drawers start closed, which here means a maximum width of 0.
    QCOMPARE(f.window.left_drawer->maximumWidth(), 0);
    QCOMPARE(f.window.editor_drawer->maximumWidth(), 0);
    QCOMPARE(f.window.table->rowCount(), 0);
    // The cast drops the fraction, so a base size of 24, for instance, would give 19 here and 20
    // for the secondary icons at 0.85.
    const int icon = int(METRICS.ICON_SIZE_BASE * 0.8);
    QCOMPARE(f.window.btn_import->iconSize(), QSize(icon, icon));
    const int secondary = int(METRICS.ICON_SIZE_BASE * 0.85);
    QCOMPARE(f.window.btn_delete->iconSize(), QSize(secondary, secondary));
}

void TestWindowState::freshWindowHeadersFit()
{
    Fixture f;
    f.window.show();
    // Header size hints depend on the final style and font, so the widths are read only once the
    // window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    ZQTable &table = *f.window.table;
    QHeaderView *header = table.horizontalHeader();
    QList<int> fresh;
    for (int c = 0; c < table.columnCount(); ++c) {
        fresh << table.columnWidth(c);
        if (c > 0) // the tick column holds a one-character header in 40 px
            QVERIFY2(header->sectionSizeHint(c) <= table.columnWidth(c), qPrintable(table.headers.at(c)));
    }
    // As a list with no pieces sizes it: "L Total", "A Total" and "Lado" whole.
    QCOMPARE(fresh, (QList<int>{40, 150, 60, 82, 82, 67, 67, 60, 45, 45, 45, 45, 60, 67, 60, 60, 60, 52, 135, 220}));
    // An update without pieces must leave each column as it was, since the fresh grid already has
    // the widths such an update produces.
    f.window.update_table({});
    for (int c = 0; c < table.columnCount(); ++c)
        QCOMPARE(table.columnWidth(c), fresh.at(c));
}

void TestWindowState::exportToggle()
{
    Fixture f;
    QPushButton *toggle = f.window.btn_export_mode;
    QVERIFY(toggle->isChecked());
    QCOMPARE(toggle->text(), QStringLiteral("Exportar: NETAS"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggle->text(), QStringLiteral("Exportar: TOTALES"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(toggle->text(), QStringLiteral("Exportar: NETAS"));
    // The caption follows the checked state itself and not just mouse clicks, so a change made by
    // code updates it too.
    toggle->setChecked(false);
    QCOMPARE(toggle->text(), QStringLiteral("Exportar: TOTALES"));
}
