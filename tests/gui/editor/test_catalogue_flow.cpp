/*
 * Follows an edge catalogue change from the dialog to the places that depend on it: the window's
 * project_config, the settings store, the sig_edges_updated signal and an open piece editor.
 * Window builds a real MainWindow with scripted prompts and records the emitted rename maps, so a
 * test can compare what was stored with what was told. The modal dialog is driven by a callback
 * queued before the click that opens it; other tests call the drawer's _on_save directly or build
 * the dialog themselves.
 */
#include "test_editor.h"

#include "editor_fixture.h"
#include "scripted_prompts.h"
#include "support/test_env.h"

#include "base/cutlist/pieza.h"
#include "base/settings/settings_store.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/editor/edge_manager_ui.h"
#include "gui/editor/interactive_piece_view.h"
#include "gui/mainwindow/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Member order matters: env and prompts are constructed before the window, which takes the address
// of prompts, and they are destroyed after it.
struct Window
{
    TestEnv env;
    ScriptedPrompts prompts;
    MainWindow w{&prompts};
    QList<Json> edges_updated;

    Window()
    {
        QObject::connect(&w, &MainWindow::sig_edges_updated, [this](const Json &r) { edges_updated << r; });
    }
};

// Compares the text of column 0 and returns -1 when no row has the code. Callers pass the result
// straight to item(), so the code they ask for must be in the table.
int row_of(const EdgeManagerUI *d, const QString &code)
{
    for (int r = 0; r < d->table->rowCount(); ++r) {
        if (d->table->item(r, 0)->text() == code)
            return r;
    }
    return -1;
}

// Runs `act` on the modal catalogue dialog once its loop runs; false when none came up.
void on_dialog(bool *seen, std::function<void(EdgeManagerUI *)> act)
{
    // The timer is queued before the click that opens the dialog and fires inside the dialog's own
    // event loop. The lambda keeps a copy of act but only a pointer to seen, so that flag must
    // outlive the loop.
    QTimer::singleShot(0, [seen, act] {
        auto *dialog = qobject_cast<EdgeManagerUI *>(QApplication::activeModalWidget());
        *seen = dialog != nullptr;
        if (dialog)
            act(dialog);
    });
}

} // namespace

void TestCatalogueFlow::buttonOpensDialogOnWindowMap()
{
    Window f;
    // Code A is used by the piece below and Z by none, so a purge must leave exactly one row.
    f.w.project_config["enchapes_config"] = Json{{"A", {{"espesor_real", 1.0}, {"color", "#EF4444"}}},
                                                 {"Z", {{"espesor_real", 1.0}, {"color", "#111111"}}}};
    // The window gets a pointer to this local list, so the list has to stay alive while the dialog
    // asks which codes are in use.
    MainWindow::PieceList pieces = {std::make_shared<Pieza>(Json{{"l1", "A"}})};
    f.w.active_pieces_ref = &pieces;
    f.w._open_left_drawer(QStringLiteral("config"));
    QPushButton *button = f.w.left_drawer->btn_edge_manager;
    QCOMPARE(button->text(), QStringLiteral("🎨 Administrar Enchapes"));

    bool seen = false;
    on_dialog(&seen, [&](EdgeManagerUI *d) {
        QCOMPARE(d->parentWidget(), &f.w);
        QVERIFY(d->isModal());
        QTest::mouseClick(d->btn_purge, Qt::LeftButton); // the window's live pieces count as used
        QCOMPARE(d->table->rowCount(), 1);
        // The row is looked up after the purge, since removing Z may have moved the others.
        d->table->item(row_of(d, QStringLiteral("A")), 0)->setText(QStringLiteral("B"));
        QTest::mouseClick(d->btn_save, Qt::LeftButton);
    });
    // The click returns once the dialog has closed, which is why the results can be checked on the
    // next lines.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(seen);
    // Comparing the dump checks the order of the keys as well as their values: A's thickness and
    // colour now stand under B, and Z is gone.
    QCOMPARE(QString::fromStdString(f.w.project_config["enchapes_config"].dump()),
             QStringLiteral(R"({"B":{"espesor_real":1.0,"color":"#EF4444"}})"));
    QCOMPARE(f.edges_updated.size(), 1);
    QCOMPARE(QString::fromStdString(f.edges_updated.first().dump()), QStringLiteral(R"({"A":"B"})"));
    QCOMPARE(QString::fromStdString(load_local_data()["enchapes_config"].dump()),
             QStringLiteral(R"({"B":{"espesor_real":1.0,"color":"#EF4444"}})"));

    // Cancelled: nothing is written or told.
    QFile::remove(get_config_path());
    on_dialog(&seen, [](EdgeManagerUI *d) { QTest::mouseClick(d->btn_cancel, Qt::LeftButton); });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(f.edges_updated.size(), 1);
    // The file was removed before the dialog opened, so its absence shows that cancelling did not
    // write it again.
    QVERIFY(!QFile::exists(get_config_path()));
}

void TestCatalogueFlow::onSaveEmitsRenames_data()
{
    QTest::addColumn<QString>("renames"); // empty: called without a map
    QTest::addColumn<QString>("emitted");
    // A save without a map must emit the same empty object as a save with an empty one, so
    // listeners get an object in both cases.
    QTest::newRow("none") << ""
                          << "{}";
    QTest::newRow("empty map") << "{}"
                               << "{}";
    QTest::newRow("one rename") << R"({"A":"B"})"
                                << R"({"A":"B"})";
}

void TestCatalogueFlow::onSaveEmitsRenames()
{
    QFETCH(QString, renames);
    QFETCH(QString, emitted);
    Window f;
    // Another writer's key in the store survives: only the window's keys are written back.
    QVERIFY(modify_local_data([](Json &d) { d["telemetry_queue"] = Json::array({1}); }));
    f.w._open_left_drawer(QStringLiteral("config"));
    // Set after the drawer was opened: _on_save has to read the window's map at the time of the
    // save, not a copy taken on opening.
    f.w.project_config["enchapes_config"] = Json{{"B", {{"espesor_real", 2.0}, {"color", "#EF4444"}}}};
    if (renames.isEmpty())
        f.w.left_drawer->_on_save();
    else
        f.w.left_drawer->_on_save(Json::parse(renames.toStdString()));
    QCOMPARE(f.edges_updated.size(), 1);
    QCOMPARE(QString::fromStdString(f.edges_updated.first().dump()), emitted);
    const Json stored = load_local_data();
    QCOMPARE(QString::fromStdString(stored["enchapes_config"].dump()),
             QStringLiteral(R"({"B":{"espesor_real":2.0,"color":"#EF4444"}})"));
    QCOMPARE(QString::fromStdString(stored["telemetry_queue"].dump()), QStringLiteral("[1]"));
    QVERIFY(f.prompts.messages.isEmpty());
}

// A failed write costs persistence, not the session: the user gets one critical message, and the
// rename is still emitted so that open views can follow it.
void TestCatalogueFlow::failedSettingsWriteStillEmits()
{
    Window f;
    f.w._open_left_drawer(QStringLiteral("config"));
    settings_testing::set_writer([](const QString &path, const QByteArray &) {
        return VoidResult::failure(path + QStringLiteral(": disco lleno"));
    });
    f.w.left_drawer->_on_save(Json{{"A", "B"}});
    // Reset before the checks, because a failing QCOMPARE returns from the test at once and would
    // leave the failing writer in place for the tests after it.
    settings_testing::set_writer({});
    QCOMPARE(f.prompts.messages.size(), 1);
    QCOMPARE(f.prompts.messages.first().icon, QMessageBox::Critical);
    QCOMPARE(f.prompts.messages.first().title, QStringLiteral("Error al Guardar"));
    QCOMPARE(f.prompts.messages.first().text,
             QStringLiteral("No se pudo guardar el catálogo de enchapes en la configuración. Los cambios se mantienen "
                            "solo en esta sesión."));
    QCOMPARE(f.edges_updated.size(), 1);
    QCOMPARE(QString::fromStdString(f.edges_updated.first().dump()), QStringLiteral(R"({"A":"B"})"));
}

void TestCatalogueFlow::openEditorFollowsCatalogueSave()
{
    Window f;
    f.w.project_config["enchapes_config"] = Json{{"A", {{"espesor_real", 1.0}, {"color", "#EF4444"}}},
                                                 {"C", {{"espesor_real", 1.0}, {"color", "#22C55E"}}}};
    f.w._open_add_piece();
    PieceEditorDrawer *editor = f.w.editor_drawer;
    QCOMPARE(editor->edges, strings({"A", "C"}));
    // Both sizes are needed for the preview to draw anything, and the band line is looked for
    // there further down.
    editor->inp_largo->setText(QStringLiteral("800"));
    editor->inp_ancho->setText(QStringLiteral("400"));
    editor->_handle_edge_click(QStringLiteral("L1")); // band "A", the picker's first code
    QCOMPARE_JSON(editor->canto_mats["L1"], Json("A"));

    f.w._open_left_drawer(QStringLiteral("config"));
    // Built directly instead of through the button, so no modal loop is needed. The callback hands
    // the renames to the drawer's _on_save, which leads to the signal the open editor follows.
    EdgeManagerUI dialog(f.w.project_config, std::function<void(const EdgeRenames &)>([&](const EdgeRenames &r) {
                             f.w.left_drawer->_on_save(r);
                         }),
                         &f.w, nullptr, &f.prompts);
    dialog.table->item(0, 0)->setText(QStringLiteral("B2"));
    // The button carries its colour in the hex_val property, which the save reads, so setting it
    // stands for a choice of colour.
    dialog.color_button(0)->setProperty("hex_val", QStringLiteral("#3B82F6"));
    dialog.save_and_close();

    QCOMPARE_JSON(editor->canto_mats["L1"], Json("B2"));
    QCOMPARE(editor->edges, strings({"B2", "C"}));
    QCOMPARE(editor->cb_canto_mat->currentText(), QStringLiteral("B2"));
    QVERIFY(editor->lbl_color_box->styleSheet().startsWith(QLatin1String("background-color: #3B82F6;")));
    bool band_redrawn = false;
    // The band is recognised by its 6-wide pen in the new colour, #3B82F6. The cast gives null for
    // items of other kinds, and the && stops before the pen is read.
    for (QGraphicsItem *item : editor->viewer->scene()->items()) {
        auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(item);
        band_redrawn |= line && line->pen().widthF() == 6 && line->pen().color() == QColor(0x3B, 0x82, 0xF6);
    }
    QVERIFY(band_redrawn);

    QSignalSpy added(&f.w, &MainWindow::sig_add_pieza);
    editor->save_data();
    QCOMPARE(added.count(), 1);
    // The piece is saved with the new code although the band was put on under the old one, so the
    // editor must have renamed its own state too.
    QCOMPARE_JSON(added.first().first().value<PieceEditData>()["l1"], Json("B2"));
    // The renamed code is known: the old one is not registered again.
    QCOMPARE(
        QString::fromStdString(f.w.project_config["enchapes_config"].dump()),
        QStringLiteral(R"({"B2":{"espesor_real":1.0,"color":"#3B82F6"},"C":{"espesor_real":1.0,"color":"#22C55E"}})"));
}
