/*
 * Checks how the main window deletes, adds and edits pieces with no controller behind it. Tests
 * fill the table or point active_pieces_ref at a local list, act through the window or its editor
 * drawer, and read the signals that come out. A save stores unknown edge codes first, then emits
 * the add signal for row -1 or the update signal for an existing row. Nothing here carries out
 * those signals, so the table and the list change only where a test changes them.
 */
#include "test_mainwindow.h"

#include "scripted_prompts.h"
#include "support/test_env.h"

#include "base/cutlist/pieza.h"
#include "base/settings/settings_store.h"
#include "gui/editor/piece_editor_drawer.h"
#include "base/cutlist/edge_palette.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/zq_table.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Both sides are converted to Json and compared as dumped text. A mismatch prints readable values,
// and types count too: the text "1" and the number 1 dump differently.
#define QCOMPARE_JSON(actual, expected)                                                                                \
    QCOMPARE(QString::fromStdString(Json(actual).dump()), QString::fromStdString(Json(expected).dump()))

namespace {

struct Fixture
{
    TestEnv env;
    ScriptedPrompts prompts;
    MainWindow window{&prompts};

    // Fills the grid with n equal rows and sets no piece list behind them. n must not be negative,
    // because it is cast to size_t.
    void rows(int n) { window.update_table(std::vector<PieceRow>(size_t(n), filled_row(QStringLiteral("x")))); }
};

// Sets every key the editor uses to an empty text before filling some in, so the map has the full
// key set that a real save sends. Only the four edge codes vary between tests.
PieceEditData edit_data(const std::string &l1, const std::string &l2 = "", const std::string &a1 = "",
                        const std::string &a2 = "")
{
    PieceEditData d = Json::object();
    for (const char *key : PieceEditorDrawer::edit_data_keys())
        d[key] = "";
    d["cant"] = "1";
    d["v"] = "LARGO";
    d["mat"] = "Melamina 18mm";
    d["l"] = "600";
    d["a"] = "400";
    d["l1"] = l1;
    d["l2"] = l2;
    d["a1"] = a1;
    d["a2"] = a2;
    return d;
}

// Each call creates a separate object, so pieces with equal values are still different pieces. The
// tests that replace or shift the list while the editor is open depend on that.
std::shared_ptr<Pieza> piece(const Json &flat)
{
    return std::make_shared<Pieza>(flat);
}

// The display row the controller builds (rounded sizes, machining tag).
PieceRow display_row(const Pieza &p)
{
    return p.to_row();
}

// Tests read a missing file as proof that nothing was stored, which holds only if the environment
// starts without one.
bool settings_file_exists()
{
    return QFile::exists(get_config_path());
}

} // namespace

void TestPieces::init() {}

// Rows are ticked as 5, 2, 9 but must be emitted as 9, 5, 2. Deleting from the bottom keeps the
// remaining numbers valid: if row 2 went first, the piece at 5 would move to 4 and the one at 9 to
// 8.
void TestPieces::deleteOrderHighestFirst()
{
    Fixture f;
    f.rows(12);
    for (int r : {5, 2, 9})
        f.window.table->item(r, 0)->setCheckState(Qt::Checked);
    f.prompts.message_answers.enqueue(QMessageBox::Yes);
    QList<int> emitted;
    QList<bool> repainting;
    QObject::connect(&f.window, &MainWindow::sig_delete_pieza, &f.window, [&](int row) {
        emitted << row;
        // Records whether the table may repaint during each signal. It must be off for the whole
        // batch, so that the table is not redrawn for every deleted row, and on again afterwards.
        repainting << f.window.table->updatesEnabled();
    });
    f.window._delete_selected_piece();
    QCOMPARE(emitted, (QList<int>{9, 5, 2}));
    QCOMPARE(repainting, (QList<bool>{false, false, false}));
    QVERIFY(f.window.table->updatesEnabled());
    QCOMPARE(f.prompts.messages.size(), 1);
    const MessageSpec &q = f.prompts.messages.first();
    QCOMPARE(q.title, QStringLiteral("Eliminar Pieza"));
    QCOMPARE(q.text, QStringLiteral("¿Está seguro que desea eliminar 3 pieza(s)?"));
    QCOMPARE(q.standard_buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(q.default_standard, QMessageBox::No);
}

void TestPieces::deleteNothingTicked()
{
    Fixture f;
    f.rows(3);
    QSignalSpy spy(&f.window, &MainWindow::sig_delete_pieza);
    f.window._delete_selected_piece();
    QCOMPARE(spy.count(), 0);
    // The hint is the only message: with nothing ticked, the confirmation question must not
    // follow.
    QCOMPARE(f.prompts.messages.size(), 1);
    QCOMPARE(f.prompts.messages.first().icon, QMessageBox::Information);
    QCOMPARE(f.prompts.messages.first().title, QStringLiteral("Eliminar"));
    QCOMPARE(f.prompts.messages.first().text,
             QStringLiteral("Por favor, marque (✔) al menos una pieza para eliminar."));
}

void TestPieces::deleteAnswerNo()
{
    Fixture f;
    f.rows(3);
    f.window.table->item(1, 0)->setCheckState(Qt::Checked);
    f.prompts.message_answers.enqueue(QMessageBox::No);
    QSignalSpy spy(&f.window, &MainWindow::sig_delete_pieza);
    f.window._delete_selected_piece();
    QCOMPARE(spy.count(), 0);
    // Repainting has to be enabled on this path too, or the table would stay frozen after a
    // refused deletion.
    QVERIFY(f.window.table->updatesEnabled());
    QCOMPARE(f.window.table->rowCount(), 3);
}

void TestPieces::deleteDefaultIsNoInRealBox()
{
    TestEnv env;
    MainWindow window; // Qt's own box: Enter takes the default button
    window.update_table(std::vector<PieceRow>(2, filled_row(QStringLiteral("x"))));
    window.table->item(0, 0)->setCheckState(Qt::Checked);
    QSignalSpy spy(&window, &MainWindow::sig_delete_pieza);
    bool pressed = false;
    // Armed before the deletion starts, because the box blocks inside that call and the timer
    // fires in the box's own event loop.
    QTimer::singleShot(0, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            QTest::keyClick(box, Qt::Key_Return);
            pressed = true;
        }
    });
    window._delete_selected_piece();
    // Without this check the test would also pass if no box had appeared, since nothing would be
    // deleted then either.
    QVERIFY(pressed);
    QCOMPARE(spy.count(), 0);
}

// Values that count as no edge code. The last row shows that blanks around the code are left out
// of this check: " 0 " is treated like "0".
void TestPieces::edgeCodesIgnored_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
    QTest::newRow("dash") << QStringLiteral("-");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("None") << QStringLiteral("None");
    QTest::newRow("zero between blanks") << QStringLiteral(" 0 ");
}

void TestPieces::edgeCodesIgnored()
{
    QFETCH(QString, code);
    Fixture f;
    QSignalSpy spy(&f.window, &MainWindow::sig_add_pieza);
    f.window._on_drawer_saved(-1, edit_data(code.toStdString(), code.toStdString()));
    // An ignored code does not stop the save; the piece is still added.
    QCOMPARE(spy.count(), 1);
    // Reading a missing key with [] gives a null value, and empty() is true for null as well as
    // for an empty object. The check therefore holds whether or not the catalogue was created.
    QVERIFY(f.window.project_config["enchapes_config"].empty());
    QVERIFY(!settings_file_exists());
}

void TestPieces::newCodeRegisteredOnce()
{
    Fixture f;
    f.window.project_config["enchapes_config"] = Json{{"C01", {{"espesor_real", 0.45}, {"color", "#EF4444"}}}};
    QSignalSpy spy(&f.window, &MainWindow::sig_update_pieza);
    // The table rebuild the controller runs on the signal must already find the code stored.
    Json stored_at_signal;
    // Loads the settings from disk while the signal is being emitted. Reading them after the save
    // could not show whether the code was stored before or after the signal.
    QObject::connect(&f.window, &MainWindow::sig_update_pieza, &f.window,
                     [&] { stored_at_signal = load_local_data(); });
    // X1 is given for two edges and C01 is already known, so the catalogue grows from one entry to
    // two.
    f.window._on_drawer_saved(0, edit_data("X1", "C01", "X1"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toInt(), 0);
    const Json &catalogue = f.window.project_config["enchapes_config"];
    QCOMPARE(catalogue.size(), size_t(2));
    QCOMPARE(catalogue["X1"]["espesor_real"].get<double>(), 1.0);
    // get<double>() would accept an integer 1 as well, so the stored type is checked separately.
    QVERIFY(catalogue["X1"]["espesor_real"].is_number_float());
    const QString colour = QString::fromStdString(catalogue["X1"]["color"].get<std::string>());
    // Which colour a new code receives is left open; it only has to come from the palette.
    QVERIFY(std::find(PALETA.begin(), PALETA.end(), colour) != PALETA.end());
    QCOMPARE(catalogue["C01"]["espesor_real"].get<double>(), 0.45); // known codes untouched
    QVERIFY(stored_at_signal["enchapes_config"].contains("X1"));
}

// Blanks are disregarded when deciding whether a code is empty, but the key is stored as typed. "
// X1 " therefore becomes an entry of its own, and the existing "X1" keeps its thickness of 2.0.
void TestPieces::codeWithBlanksKeptUntrimmed()
{
    Fixture f;
    f.window.project_config["enchapes_config"] = Json{{"X1", {{"espesor_real", 2.0}, {"color", "#EF4444"}}}};
    f.window._on_drawer_saved(-1, edit_data(" X1 "));
    const Json &catalogue = f.window.project_config["enchapes_config"];
    QVERIFY(catalogue.contains(" X1 "));
    QCOMPARE(catalogue["X1"]["espesor_real"].get<double>(), 2.0);
}

// When every code is already in the catalogue the settings are not saved at all, even though the
// piece itself is still added.
void TestPieces::knownCodesWriteNothing()
{
    Fixture f;
    f.window.project_config["enchapes_config"] = Json{{"A", Json::object()}, {"B", Json::object()}};
    QSignalSpy spy(&f.window, &MainWindow::sig_add_pieza);
    f.window._on_drawer_saved(-1, edit_data("A", "B", "A", "B"));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!settings_file_exists());
    // The map goes on unchanged: the same 17 keys.
    QCOMPARE(spy.first().first().value<PieceEditData>().size(), size_t(17));
}

void TestPieces::edgeListIsSortedUnion()
{
    Fixture f;
    // The callable returns B, A and the catalogue holds C and A. The editor must get A, B, C:
    // sorted, with the shared A listed once.
    f.window.on_get_edgebands = [] { return QStringList{QStringLiteral("B"), QStringLiteral("A")}; };
    f.window.on_get_materials = [] { return QStringList{QStringLiteral("MDF 15mm"), QStringLiteral("Melamina 18mm")}; };
    f.window.project_config["enchapes_config"] = Json{{"C", Json::object()}, {"A", Json::object()}};
    f.window._open_add_piece();
    QCOMPARE(f.window.editor_drawer->edges,
             (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    QCOMPARE(f.window.editor_drawer->mats, (QStringList{QStringLiteral("MDF 15mm"), QStringLiteral("Melamina 18mm")}));
    // The first code of the sorted list is preselected.
    QCOMPARE(f.window.editor_drawer->cb_canto_mat->currentText(), QStringLiteral("A"));
    QCOMPARE(f.window.editor_drawer->cb_mat->count(), 2);
    QCOMPARE(f.window.editor_drawer->lbl_title->text(), QStringLiteral("Añadir Nueva Pieza"));
    QCOMPARE(f.window.editor_drawer->row_idx(), -1);
    QVERIFY(f.window.editor_drawer->is_open());

    // Without the controller's callables: the catalogue's codes only; no key created.
    Fixture g;
    g.window._open_add_piece();
    QVERIFY(g.window.editor_drawer->edges.isEmpty());
    // contains() is needed here, because reading with [] would create the very key whose absence
    // is checked.
    QVERIFY(!g.window.project_config.contains("enchapes_config"));
}

void TestPieces::addAndUpdateSignals()
{
    Fixture f;
    QSignalSpy added(&f.window, &MainWindow::sig_add_pieza);
    QSignalSpy updated(&f.window, &MainWindow::sig_update_pieza);
    // Opens the drawer directly, not through the window, to show that its save still reaches the
    // window's add signal.
    f.window.editor_drawer->open_drawer(-1);
    f.window.editor_drawer->save_data();
    QCOMPARE(added.count(), 1);
    QCOMPARE_JSON(added.first().first().value<PieceEditData>()["cant"], Json("1"));
    // Calls the handler directly with row 0 while the table is empty; the update signal is emitted
    // all the same.
    f.window._on_drawer_saved(0, edit_data(""));
    QCOMPARE(updated.count(), 1);
    QCOMPARE(updated.first().first().toInt(), 0);
}

void TestPieces::editStartsFromPieceValues()
{
    Fixture f;
    // The length is 600.5 on purpose: the grid shows it as 600, so an editor that read the grid
    // would lose the half and write the rounded size back on save.
    MainWindow::PieceList pieces = {piece(Json{{"mat", "Melamina 18mm"},
                                               {"l", "600.5"},
                                               {"a", "400"},
                                               {"l_corte", 600.5},
                                               {"a_corte", 400.0},
                                               {"etiq", "Puerta"}})};
    // The window is given the address of the list, not a copy, so later changes to the list are
    // seen without setting it again.
    f.window.active_pieces_ref = &pieces;
    f.window.update_table({display_row(*pieces[0])});
    QCOMPARE(f.window.table->item(0, 3)->text(), QStringLiteral("600"));

    QSignalSpy updated(&f.window, &MainWindow::sig_update_pieza);
    f.window._open_edit_drawer(0);
    PieceEditorDrawer *editor = f.window.editor_drawer;
    QCOMPARE(editor->inp_largo->text(), QStringLiteral("600.5"));
    QVERIFY(!editor->btn_veta->isChecked()); // empty, not "-"
    QVERIFY(editor->bisagra["side"].is_null());
    QCOMPARE(editor->inp_etiq->text(), QStringLiteral("Puerta"));
    // Saving without touching a field must return the piece's own values: the length keeps its
    // decimals and the empty fields stay empty.
    editor->save_data(); // unchanged
    QCOMPARE(updated.count(), 1);
    QCOMPARE(updated.first().at(0).toInt(), 0);
    QCOMPARE_JSON(updated.first().at(1).value<PieceEditData>()["l"], Json("600.5"));
    QCOMPARE_JSON(updated.first().at(1).value<PieceEditData>()["v"], Json(""));
    QCOMPARE_JSON(updated.first().at(1).value<PieceEditData>()["etiq"], Json("Puerta"));
}

// The grid cell shows a text built from id_mecanizado although the piece has no cut description.
// If the editor started from that cell, an unchanged save would write the display text into corte.
void TestPieces::editOfMachinedPieceKeepsEmptyCut()
{
    Fixture f;
    MainWindow::PieceList pieces = {piece(Json{{"mat", "MDF"}, {"l", "500"}, {"id_mecanizado", "MEC-01"}})};
    f.window.active_pieces_ref = &pieces;
    f.window.update_table({display_row(*pieces[0])});
    QCOMPARE(f.window.table->item(0, 18)->text(), QStringLiteral("[MEC-01] Ver Plano"));
    f.window._open_edit_drawer(0);
    QVERIFY(!f.window.editor_drawer->btn_corte->isChecked());
    QCOMPARE(f.window.editor_drawer->inp_corte_desc->text(), QString());
    QSignalSpy updated(&f.window, &MainWindow::sig_update_pieza);
    f.window.editor_drawer->save_data();
    QCOMPARE_JSON(updated.first().at(1).value<PieceEditData>()["corte"], Json(""));
}

void TestPieces::saveAfterPieceRemovedWarns()
{
    Fixture f;
    MainWindow::PieceList pieces = {piece(Json{{"mat", "A"}}), piece(Json{{"mat", "B"}})};
    f.window.active_pieces_ref = &pieces;
    f.window.update_table({display_row(*pieces[0]), display_row(*pieces[1])});
    f.window._open_edit_drawer(1);
    // An import replaces the pieces while the editor is open.
    pieces = {piece(Json{{"mat", "C"}}), piece(Json{{"mat", "D"}})};
    // The new list also has a row 1, so checking the row number alone would not notice the change.
    // The save has to recognise that the piece being edited is gone, or it would overwrite D with
    // the values of B.
    f.window.update_table({display_row(*pieces[0]), display_row(*pieces[1])});
    QSignalSpy updated(&f.window, &MainWindow::sig_update_pieza);
    QSignalSpy added(&f.window, &MainWindow::sig_add_pieza);
    // Puts a new code on an edge, so that a save which went ahead would register it. The last
    // check then shows that the lost piece is detected before the catalogue is touched.
    f.window.editor_drawer->cb_canto_mat->setCurrentText(QStringLiteral("NUEVO"));
    f.window.editor_drawer->_handle_edge_click(QStringLiteral("L1"));
    f.window.editor_drawer->save_data();
    QCOMPARE(updated.count() + added.count(), 0);
    QCOMPARE(f.prompts.messages.size(), 1);
    QCOMPARE(f.prompts.messages.first().icon, QMessageBox::Warning);
    QCOMPARE(f.prompts.messages.first().title, QStringLiteral("Aviso"));
    QCOMPARE(f.prompts.messages.first().text, QStringLiteral("La pieza que estaba editando ya no existe."));
    QVERIFY(!f.window.project_config.contains("enchapes_config")); // nothing changed
}

// The editor was opened on row 2, but the row is looked up again from the piece when saving. After
// the first piece is erased, C sits at index 1; using the old 2 would point past the end of the
// list.
void TestPieces::saveFollowsPieceAfterRebuild()
{
    Fixture f;
    MainWindow::PieceList pieces = {piece(Json{{"mat", "A"}}), piece(Json{{"mat", "B"}}), piece(Json{{"mat", "C"}})};
    f.window.active_pieces_ref = &pieces;
    f.window._open_edit_drawer(2); // C
    pieces.erase(pieces.begin()); // row 0 deleted meanwhile: C is row 1 now
    QSignalSpy updated(&f.window, &MainWindow::sig_update_pieza);
    f.window.editor_drawer->save_data();
    QCOMPARE(updated.count(), 1);
    QCOMPARE(updated.first().at(0).toInt(), 1);
    QCOMPARE_JSON(updated.first().at(1).value<PieceEditData>()["mat"], Json("C"));
}

// active_pieces_ref is not set, so the grid is the only source for the editor. This path works
// from displayed texts, which is why placeholders have to be turned back into empty values.
void TestPieces::editWithoutLiveListReadsGrid()
{
    Fixture f;
    PieceRow row = filled_row(QString());
    row[0] = QStringLiteral("Melamina");
    row[13] = QStringLiteral("A2");
    f.window.update_table({row});
    f.window._open_edit_drawer(0);
    PieceEditorDrawer *editor = f.window.editor_drawer;
    QCOMPARE(editor->cb_mat->currentText(), QStringLiteral("Melamina"));
    QCOMPARE_JSON(editor->ranura["side"], Json("A2"));
    // "-" reached the editor as empty: the groove takes its defaults, the label stays empty.
    QCOMPARE(editor->inp_ran_dist->text(), QStringLiteral("18"));
    QCOMPARE(editor->inp_etiq->text(), QString());
}

void TestPieces::negativeRowClosesEditor()
{
    Fixture f;
    f.rows(1);
    f.window._open_edit_drawer(0);
    QVERIFY(f.window.editor_drawer->is_open());
    QSignalSpy closed(f.window.editor_drawer, &PieceEditorDrawer::closed);
    // For the drawer itself -1 means a new piece, but passed to _open_edit_drawer it closes the
    // open editor instead of starting an empty one.
    f.window._open_edit_drawer(-1);
    QVERIFY(!f.window.editor_drawer->is_open());
    // Exactly one signal, so whoever listens for the closing reacts once.
    QCOMPARE(closed.count(), 1);
}
