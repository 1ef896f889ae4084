/*
 * Checks that user actions on the main window lead to the right signal, page or drawer. The signal
 * test is driven by a table: each row pairs a function that performs the action with one that
 * creates the spy, plus the arguments expected, and a new window is built for each row. The other
 * tests cover the save shortcuts, the buttons that lead back between pages, and the double click
 * that opens the piece editor.
 */
#include "test_mainwindow.h"

#include "scripted_prompts.h"
#include "support/test_env.h"

#include "gui/drawer/unified_left_drawer.h"
#include "gui/drawings/technical_drawings_phase.h"
#include "gui/editor/piece_editor_drawer.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/zq_table.h"
#include "gui/quotation/quotation_phase.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// Member order matters. The environment and the prompts are built before the window, which
// receives a pointer to the prompts, and are destroyed after it.
struct Fixture
{
    TestEnv env;
    ScriptedPrompts prompts;
    MainWindow window{&prompts};
};

// Compares the whole text and returns null when no button has it. Callers click the result without
// a check, so a label has to match exactly.
QToolButton *sidebar_button(MainWindow &w, const QString &label)
{
    for (QToolButton *b : std::as_const(w.sidebar_buttons)) {
        if (b->text() == label)
            return b;
    }
    return nullptr;
}

// Searches all levels below root, not just direct children. Arrows and double spaces count: "❮
// Volver a Tabla" and "❮❮  Volver a Tabla" are different buttons.
QPushButton *button_with_text(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

using Trigger = std::function<void(MainWindow &)>;
using Spy = std::function<QSignalSpy *(MainWindow &)>;

} // namespace
// Test data columns travel as meta types, so both function types have to be declared. The macro
// specializes a Qt template and therefore stands outside the anonymous namespace.
Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(Spy)

void TestWindowSignals::init() {}

// The rows are made before the window they act on exists, so they hold functions that take the
// window later, not pointers to its widgets or signals.
void TestWindowSignals::commandEmitsSignal_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<Spy>("spy");
    QTest::addColumn<QVariantList>("arguments");
    // The lambda keeps just the pointer to the label, which stays valid after this function
    // returns because the callers pass string literals.
    auto click_side = [](const char *label) {
        return Trigger(
            [label](MainWindow &w) { QTest::mouseClick(sidebar_button(w, QString::fromUtf8(label)), Qt::LeftButton); });
    };
    // A pointer to member names the button without a window; w.*member finds it in the window of
    // the running row.
    auto click = [](QPushButton *MainWindow::*member) {
        return Trigger([member](MainWindow &w) { QTest::mouseClick(w.*member, Qt::LeftButton); });
    };
    QTest::newRow("Nuevo Pedido") << click_side("Nuevo Pedido")
                                  << Spy([](MainWindow &w) { return new QSignalSpy(&w, &MainWindow::sig_new_project); })
                                  << QVariantList();
    QTest::newRow("Guardar") << click_side("Guardar")
                             << Spy([](MainWindow &w) { return new QSignalSpy(&w, &MainWindow::sig_save_request); })
                             << QVariantList{false};
    // Same signal as "Guardar"; the argument tells them apart, false for a plain save and true for
    // "Guardar Como...".
    QTest::newRow("Guardar Como...") << click_side("Guardar Como...") << Spy([](MainWindow &w) {
        return new QSignalSpy(&w, &MainWindow::sig_save_request);
    }) << QVariantList{true};
    QTest::newRow("Planos") << click(&MainWindow::btn_planos)
                            << Spy([](MainWindow &w) { return new QSignalSpy(&w, &MainWindow::sig_planos); })
                            << QVariantList();
    QTest::newRow("Cotización") << click(&MainWindow::btn_quotation)
                                << Spy([](MainWindow &w) { return new QSignalSpy(&w, &MainWindow::sig_quote); })
                                << QVariantList();
    QTest::newRow("Enviar") << click(&MainWindow::btn_send)
                            << Spy([](MainWindow &w) { return new QSignalSpy(&w, &MainWindow::sig_send_provider); })
                            << QVariantList();
    QTest::newRow("Ir a Cotización") << Trigger([](MainWindow &w) {
        QTest::mouseClick(button_with_text(w.page_phase2, QStringLiteral("Ir a Cotización  ❯")), Qt::LeftButton);
    }) << Spy([](MainWindow &w) { return new QSignalSpy(&w, &MainWindow::sig_quote); })
                                     << QVariantList();
    QTest::newRow("Abrir Carpeta") << Trigger([](MainWindow &w) {
        QTest::mouseClick(button_with_text(w.left_drawer, QStringLiteral("Abrir Carpeta")), Qt::LeftButton);
    }) << Spy([](MainWindow &w) { return new QSignalSpy(&w, &MainWindow::sig_open_folder); })
                                   << QVariantList();
    QTest::newRow("Asignar Carpeta Manualmente") << Trigger([](MainWindow &w) {
        QTest::mouseClick(button_with_text(w.left_drawer, QStringLiteral("Asignar Carpeta Manualmente")),
                          Qt::LeftButton);
    }) << Spy([](MainWindow &w) { return new QSignalSpy(&w, &MainWindow::sig_restore_folder); })
                                                 << QVariantList();
    QTest::newRow("Cargar Proyecto") << Trigger([](MainWindow &w) {
        QTest::mouseClick(sidebar_button(w, QStringLiteral("Cargar Proyecto")), Qt::LeftButton);
    }) << Spy([](MainWindow &w) { return new QSignalSpy(&w, &MainWindow::sig_load_project); })
                                     << QVariantList{QStringLiteral("/p/obra.dpro")};
    // The signal carries one argument that is itself a list of paths, hence a QStringList inside
    // the QVariantList. "Cargar Proyecto" passes the same path as a plain string.
    QTest::newRow("Importar") << Trigger([](MainWindow &w) { QTest::mouseClick(w.btn_import, Qt::LeftButton); })
                              << Spy([](MainWindow &w) { return new QSignalSpy(&w, &MainWindow::sig_load_files); })
                              << QVariantList{QStringList{QStringLiteral("/p/obra.dpro")}};
}

void TestWindowSignals::commandEmitsSignal()
{
    QFETCH(Trigger, trigger);
    QFETCH(Spy, spy);
    QFETCH(QVariantList, arguments);
    Fixture f;
    f.window.left_drawer->open_section(QStringLiteral("config"), &f.window.project_config);
    f.window.left_drawer->setMaximumWidth(300); // the drawer's buttons must be clickable
    f.window.left_drawer->setMinimumWidth(300);
    f.window.show();
    // Queued before the trigger because the picker takes its answer during the click: the signal
    // is counted right after it.
    f.prompts.pick_answers.enqueue({QStringLiteral("/p/obra.dpro")}); // for the two pickers
    // A spy records what is emitted after its creation, so it is made before the trigger. Declared
    // after the fixture, it is also deleted before the window.
    std::unique_ptr<QSignalSpy> s(spy(f.window));
    trigger(f.window);
    QCOMPARE(s->count(), 1);
    QCOMPARE(s->first(), arguments);
}

void TestWindowSignals::shortcutsEmitSaveRequest()
{
    Fixture f;
    f.window.show();
    f.window.activateWindow();
    // Shortcuts react in the active window, so the keys are sent once the window system has
    // activated it.
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QSignalSpy spy(&f.window, &MainWindow::sig_save_request);
    for (int page : {0, 2}) {
        f.window.switch_to_phase(page);
        spy.clear();
        QTest::keyClick(&f.window, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(&f.window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // Exactly two: Ctrl+Shift+S must not set off the plain save as well. Clearing the spy for
        // each page keeps the indexes 0 and 1 valid below.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).first().toBool(), false);
        QCOMPARE(spy.at(1).first().toBool(), true);
    }
}

// Page 0 is the table, 1 the drawings and 2 the quotation. The single arrows go back one page, 2
// to 1 and 1 to 0, while the double arrow jumps from 2 to 0.
void TestWindowSignals::phaseNavigation()
{
    Fixture f;
    f.window.show();
    f.window.switch_to_phase(2);
    QTest::mouseClick(button_with_text(f.window.page_phase3, QStringLiteral("❮  Volver a Planos")), Qt::LeftButton);
    QCOMPARE(f.window.content_stack->currentIndex(), 1);
    QTest::mouseClick(button_with_text(f.window.page_phase2, QStringLiteral("❮  Volver a Tabla")), Qt::LeftButton);
    QCOMPARE(f.window.content_stack->currentIndex(), 0);
    f.window.switch_to_phase(2);
    QTest::mouseClick(button_with_text(f.window.page_phase3, QStringLiteral("❮❮  Volver a Tabla")), Qt::LeftButton);
    QCOMPARE(f.window.content_stack->currentIndex(), 0);
}

void TestWindowSignals::doubleClickOpensEditor()
{
    Fixture f;
    std::vector<PieceRow> rows(3, filled_row(QStringLiteral("x")));
    f.window.update_table(rows);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    for (int column : {0, 5}) {
        // visualRect() gives viewport coordinates, so the mouse events go to the viewport and not
        // to the table itself. Row 2 is the last of the three.
        const QRect cell = f.window.table->visualRect(f.window.table->model()->index(2, column));
        // A real double click: press, release, press, double-click event, release.
        QTest::mouseClick(f.window.table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mousePress(f.window.table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(f.window.table->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(f.window.editor_drawer->is_open());
        QCOMPARE(f.window.editor_drawer->row_idx(), 2);
        QCOMPARE(f.window.editor_drawer->lbl_title->text(), QStringLiteral("Editar Pieza"));
        // An index of -1 has to close the editor, which also lets the next column start from a
        // closed one.
        f.window._open_edit_drawer(-1);
        QVERIFY(!f.window.editor_drawer->is_open());
    }
}
