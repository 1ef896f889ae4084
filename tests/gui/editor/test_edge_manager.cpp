/*
 * Drives the edge catalogue dialog, EdgeManagerUI, through its own widgets and checks what a save,
 * a purge or a cancel leaves behind. Apart from the brightness check, the tests build a Dialog
 * fixture, change cells or click buttons, and then look at three results: the settings JSON, the
 * renames passed to the save callback and the dialog result. The fixture's JSON is the very object
 * the dialog works on, so comparing its dump before and after shows whether anything was written.
 * Table edits stay in the widgets until a save validates them, rebuilds the catalogue and runs the
 * callback, in that order.
 */
#include "test_editor.h"

#include "editor_fixture.h"
#include "scripted_prompts.h"

#include "base/cutlist/edge_palette.h"
#include "base/cutlist/pieza.h"
#include "gui/editor/edge_manager_ui.h"
#include "gui/mainwindow/theme_access.h"

#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// C's thickness is an integer on purpose: a save must turn it into 2.0 even when its row was not
// touched.
Json sample_catalogue()
{
    return Json{{"A", {{"espesor_real", 1.0}, {"color", "#EF4444"}}},
                {"B", {{"espesor_real", 0.45}, {"color", "#FFFF00"}}},
                {"C", {{"espesor_real", 2}, {"color", "#0000FF"}}}};
}

// The dialog works on config, pieces and prompts in place, and the default callback captures this,
// so a fixture must not be moved once it is built. Tests may change config or pieces while the
// dialog is open.
struct Dialog
{
    ScriptedPrompts prompts;
    Json config;
    QList<Json> calls;
    std::unique_ptr<EdgeManagerUI> ui;
    EdgeManagerUI::PieceList pieces;

    explicit Dialog(Json catalogue = sample_catalogue(), bool with_pieces = false)
        : config(Json{{"name", "Taller"}, {"enchapes_config", std::move(catalogue)}})
    {
        (void)with_pieces;
        // SaveCallback accepts a function with or without the rename argument. Spelling out the
        // std::function type selects the form that receives the renames, and each call is appended
        // so that tests can count them.
        make(EdgeManagerUI::SaveCallback(
            std::function<void(const EdgeRenames &)>([this](const EdgeRenames &r) { calls << r; })));
    }
    // Replaces the current dialog with a new one over the same config, so the new table starts
    // from whatever an earlier save wrote. The fixed index makes the colour of added rows
    // predictable, and the dialog has to be shown for clicks and cell editors to work.
    void make(EdgeManagerUI::SaveCallback callback)
    {
        ui = std::make_unique<EdgeManagerUI>(config, std::move(callback), nullptr, &pieces, &prompts);
        ui->random_index = [](int) { return 3; };
        ui->show();
    }
    QTableWidget *table() const { return ui->table; }
    int row_of(const QString &code) const
    {
        for (int r = 0; r < table()->rowCount(); ++r) {
            if (table()->item(r, 0)->text() == code)
                return r;
        }
        return -1;
    }
    // Changes the item directly, without opening a cell editor. The row must exist, because item()
    // returns null outside the table.
    void set(int row, int column, const QString &text) { table()->item(row, column)->setText(text); }
    QString cell(int row, int column) const { return table()->item(row, column)->text(); }
    // Reads the colour stored on the button rather than its caption, which is padded with two
    // blanks on each side.
    QString colour(int row) const { return ui->color_button(row)->property("hex_val").toString(); }
    void save() { QTest::mouseClick(ui->btn_save, Qt::LeftButton); }
    QPushButton *delete_button(int row) const { return qobject_cast<QPushButton *>(table()->cellWidget(row, 3)); }
    // A cell with no item gives "?", so it can be told apart from a row whose code is an empty
    // string.
    QStringList codes() const
    {
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r)
            out << (table()->item(r, 0) ? table()->item(r, 0)->text() : QStringLiteral("?"));
        return out;
    }
};

// Builds a piece from its four edge codes; those left out are empty, meaning no edge on that side.
std::shared_ptr<Pieza> piece_with(const char *l1, const char *l2 = "", const char *a1 = "", const char *a2 = "")
{
    auto p = std::make_shared<Pieza>();
    p->l1 = QString::fromUtf8(l1);
    p->l2 = QString::fromUtf8(l2);
    p->a1 = QString::fromUtf8(a1);
    p->a2 = QString::fromUtf8(a2);
    return p;
}

// An item editor is open on the table.
bool editing(const QTableWidget *table)
{
    // Item views create their editors as children of the viewport. Visibility is tested because a
    // closed editor can linger hidden until the event loop deletes it.
    for (const QLineEdit *editor : table->viewport()->findChildren<QLineEdit *>()) {
        if (editor->isVisible())
            return true;
    }
    return false;
}

} // namespace

void TestEdgeManager::displayForms()
{
    // One entry for each stored shape the table has to cope with: a float, a missing colour, an
    // integer with an empty colour, text in both fields, a missing thickness, a bare number
    // instead of an object, and a colour that is not text.
    Dialog d(Json{{"F", {{"espesor_real", 1.0}, {"color", "#EF4444"}}},
                  {"G", {{"espesor_real", 0.45}}},
                  {"I", {{"espesor_real", 2}, {"color", ""}}},
                  {"T", {{"espesor_real", "1,5"}, {"color", "rojo"}}},
                  {"M", {{"color", "#123456"}}},
                  {"BARE", 0.8},
                  {"N", {{"espesor_real", 1.0}, {"color", 7}}}});
    QCOMPARE(d.ui->windowTitle(), QStringLiteral("🎨 Administrador Global de Enchapes"));
    QCOMPARE(d.codes(), (strings({"F", "G", "I", "T", "M", "BARE", "N"})));
    // Text is shown as it stands, the integer 2 gets no decimals, the bare 0.8 is taken as the
    // thickness, and a missing thickness shows as 1.0.
    const QStringList thickness = strings({"1.0", "0.45", "2", "1,5", "1.0", "0.8", "1.0"});
    // A missing, empty or non-text colour falls back to #94A3B8. "rojo" is text, so it is kept
    // although it is not a hex colour.
    const QStringList colours = strings({"#EF4444", "#94A3B8", "#94A3B8", "rojo", "#123456", "#94A3B8", "#94A3B8"});
    for (int r = 0; r < 7; ++r) {
        QCOMPARE(d.cell(r, 1), thickness[r]);
        QCOMPARE(d.table()->item(r, 1)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(d.colour(r), colours[r]);
        QCOMPARE(d.ui->color_button(r)->text(), QStringLiteral("  ") + colours[r] + QStringLiteral("  "));
        // The code as loaded is also kept under UserRole. Editing the cell text does not touch
        // that role, so the old code is still known after a rename.
        QCOMPARE(d.table()->item(r, 0)->data(Qt::UserRole).toString(), d.cell(r, 0));
        QCOMPARE(d.delete_button(r)->text(), QStringLiteral("🗑"));
    }
    // An invalid colour text gets white caption text.
    QVERIFY(d.ui->color_button(3)->styleSheet().contains(QLatin1String("color: #FFFFFF")));
    QVERIFY(
        d.ui->color_button(0)->styleSheet().startsWith(QLatin1String("background-color: #EF4444; color: #FFFFFF;")));
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << d.table()->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (strings({"Código/Nombre", "Espesor (mm)", "Color Visual", "Acción"})));
    QCOMPARE(d.table()->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    QCOMPARE(d.table()->selectionBehavior(), QAbstractItemView::SelectRows);
    // A missing catalogue key is added as an empty map at construction.
    Json bare = Json{{"name", "x"}};
    EdgeManagerUI fresh(bare, EdgeManagerUI::SaveCallback(), nullptr, nullptr, &d.prompts);
    QVERIFY(bare.contains("enchapes_config"));
    QVERIFY(bare["enchapes_config"].is_object() && bare["enchapes_config"].empty());
    QCOMPARE(fresh.table->rowCount(), 0);
}

void TestEdgeManager::failedValidationChangesNothing_data()
{
    QTest::addColumn<QString>("thickness");
    QTest::addColumn<QString>("message");
    const QString numeric = QStringLiteral("El espesor para 'B' debe ser numérico (ej: 1.5).");
    QTest::newRow("decimal comma") << "1,5" << numeric;
    QTest::newRow("empty") << "" << numeric;
    QTest::newRow("text") << "abc" << numeric;
    // Many number parsers accept "nan" and "inf", so these rows check that only finite values
    // count as numeric.
    QTest::newRow("nan") << "nan" << numeric;
    QTest::newRow("inf") << "inf" << numeric;
    QTest::newRow("overflows to infinity") << "1e999" << numeric;
    QTest::newRow("negative") << "-1" << QStringLiteral("El espesor para 'B' no puede ser negativo.");
    // The blanks are trimmed before the value is judged; otherwise this would get the "numeric"
    // message instead of the "negative" one.
    QTest::newRow("small negative") << " -0.01 " << QStringLiteral("El espesor para 'B' no puede ser negativo.");
}

void TestEdgeManager::failedValidationChangesNothing()
{
    QFETCH(QString, thickness);
    QFETCH(QString, message);
    Dialog d;
    // The whole settings map is dumped, so even a partial write before the bad row was reached
    // would show up.
    const std::string before = d.config.dump();
    d.set(0, 0, QStringLiteral("A2")); // a rename that must not happen
    d.set(1, 1, thickness);
    d.set(2, 1, QStringLiteral("x")); // only the first bad row is named
    d.ui->add_new_row();
    d.save();
    QCOMPARE(d.prompts.messages.size(), 1);
    QCOMPARE(d.prompts.messages.first().icon, QMessageBox::Warning);
    QCOMPARE(d.prompts.messages.first().title, QStringLiteral("Error de Validación"));
    QCOMPARE(d.prompts.messages.first().text, message);
    QCOMPARE(QString::fromStdString(d.config.dump()), QString::fromStdString(before));
    QVERIFY(d.calls.isEmpty());
    QVERIFY(d.ui->isVisible());
    // Rejected is also the value a QDialog starts with, so together with the visibility check this
    // means the dialog has not been accepted or closed.
    QCOMPARE(d.ui->result(), int(QDialog::Rejected));
    QCOMPARE(d.codes(), (strings({"A2", "B", "C", "NUEVO_CANTO"}))); // rows as the user left them
    // Corrected, the same rows save.
    d.set(1, 1, QStringLiteral("0.5"));
    // Row 2 still holds "x", which would stop the save just as row 1 did.
    d.set(2, 1, QStringLiteral("3"));
    d.save();
    QCOMPARE(d.calls.size(), 1);
    QCOMPARE(d.ui->result(), int(QDialog::Accepted));
}

void TestEdgeManager::thicknessesThatPass_data()
{
    QTest::addColumn<QString>("thickness");
    QTest::addColumn<double>("stored");
    // Zero is allowed; only values below it are refused.
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("blanks around 2") << " 2 " << 2.0;
    QTest::newRow("exponent") << "1e-1" << 0.1;
    QTest::newRow("leading point") << ".45" << 0.45;
}

void TestEdgeManager::thicknessesThatPass()
{
    QFETCH(QString, thickness);
    QFETCH(double, stored);
    Dialog d;
    d.set(0, 1, thickness);
    d.save();
    QVERIFY(d.prompts.messages.isEmpty());
    const Json &entry = d.config["enchapes_config"]["A"];
    QVERIFY(entry["espesor_real"].is_number_float()); // written as a float (2.0), never an integer
    // QCOMPARE allows a small relative error for doubles, which for the zero row leaves nothing
    // but an exact match.
    QCOMPARE(entry["espesor_real"].get<double>(), stored);
    QCOMPARE(entry.size(), size_t(2));
    // C was not edited, yet its integer 2 comes back as 2.0: a save rewrites every row from its
    // cells, not just the changed ones.
    QCOMPARE(QString::fromStdString(d.config["enchapes_config"]["C"].dump()),
             QStringLiteral("{\"espesor_real\":2.0,\"color\":\"#0000FF\"}"));
}

void TestEdgeManager::renames_data()
{
    QTest::addColumn<QStringList>("edits"); // "row:text" for the code column; "del:row"; "new:text"
    QTest::addColumn<QString>("renames");
    QTest::newRow("nothing changed") << QStringList() << "{}";
    QTest::newRow("A to B2") << strings({"0:B2"}) << R"({"A":"B2"})";
    QTest::newRow("A to blanks and B2") << strings({"0:  B2 "}) << R"({"A":"B2"})";
    // Only the loaded and the final code are compared, so going from A to Z and back to A is no
    // rename.
    QTest::newRow("changed and back") << strings({"0:Z", "0:A"}) << "{}";
    // C is edited before A, but A comes first in the result because the rows are read from top to
    // bottom at the save.
    QTest::newRow("two renames in row order") << strings({"2:C2", "0:A2"}) << R"({"A":"A2","C":"C2"})";
    // The new row starts as NUEVO_CANTO and ends as HECHO, yet nothing is reported: only codes
    // that came from the catalogue count as renamed.
    QTest::newRow("row added by hand then renamed") << strings({"new:HECHO"}) << "{}";
    QTest::newRow("renamed row deleted") << strings({"0:A2", "del:0"}) << "{}";
    // The code is empty once trimmed, so B leaves the catalogue without being reported as renamed
    // to an empty code.
    QTest::newRow("cleared code drops the row") << strings({"1:  "}) << "{}";
}

void TestEdgeManager::renames()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, renames);
    Dialog d;
    for (const QString &edit : edits) {
        // Splits at the first colon and keeps the rest untouched, blanks included: "0:  B2 " gives
        // row "0" and text "  B2 ". Edits run in order, so a row number refers to the table as the
        // earlier edits left it.
        const QString where = edit.section(u':', 0, 0);
        const QString text = edit.section(u':', 1);
        if (where == QLatin1String("new")) {
            d.ui->add_new_row();
            d.set(d.table()->rowCount() - 1, 0, text);
        } else if (where == QLatin1String("del")) {
            QTest::mouseClick(d.delete_button(text.toInt()), Qt::LeftButton);
        } else {
            d.set(where.toInt(), 0, text);
        }
    }
    d.save();
    // The callback runs even when the rename map is empty.
    QCOMPARE(d.calls.size(), 1);
    QCOMPARE(QString::fromStdString(d.calls.first().dump()), renames);
}

void TestEdgeManager::duplicateCodes()
{
    Dialog d(Json{{"A", {{"espesor_real", 1.0}, {"color", "#111111"}}},
                  {"B", {{"espesor_real", 2.0}, {"color", "#222222"}}},
                  {"C", {{"espesor_real", 3.0}, {"color", "#333333"}}}});
    d.set(2, 0, QStringLiteral("A")); // C renamed to A: the lower row wins, at A's place
    d.save();
    QCOMPARE(
        QString::fromStdString(d.config["enchapes_config"].dump()),
        QStringLiteral(R"({"A":{"espesor_real":3.0,"color":"#333333"},"B":{"espesor_real":2.0,"color":"#222222"}})"));
    // The rename is reported although A already existed, so whoever receives the map can still
    // move uses of C over to A.
    QCOMPARE(QString::fromStdString(d.calls.first().dump()), QStringLiteral(R"({"C":"A"})"));
}

void TestEdgeManager::sameMapRebuilt()
{
    Dialog d;
    // The settings map grows while the dialog is open (its entries move in memory):
    // the dialog finds the catalogue again and rebuilds that same node.
    for (int i = 0; i < 50; ++i)
        d.config["other" + std::to_string(i)] = "kept";
    // Taken only after the map has grown, since adding top-level keys can move the entries. LATE
    // goes inside the catalogue, which changes its content but not its address.
    const Json *catalogue = &d.config["enchapes_config"];
    // Entries that reach the catalogue after the table was filled are dropped.
    d.config["enchapes_config"]["LATE"] = Json{{"espesor_real", 1.0}, {"color", "#000000"}};
    d.set(1, 0, QStringLiteral("B2"));
    d.save();
    QCOMPARE(&d.config["enchapes_config"], catalogue);
    QCOMPARE(
        QString::fromStdString(d.config["enchapes_config"].dump()),
        QStringLiteral(R"({"A":{"espesor_real":1.0,"color":"#EF4444"},"B2":{"espesor_real":0.45,"color":"#FFFF00"},)"
                       R"("C":{"espesor_real":2.0,"color":"#0000FF"}})"));
    QCOMPARE(QString::fromStdString(d.config["name"].get<std::string>()), QStringLiteral("Taller"));
    QCOMPARE(QString::fromStdString(d.config["other49"].get<std::string>()), QStringLiteral("kept"));
    QCOMPARE(QString::fromStdString(d.config.begin().key()), QStringLiteral("name"));
    // The catalogue keeps its second place. Removing and adding the key again would have put it
    // behind the fifty others.
    QCOMPARE(QString::fromStdString(std::next(d.config.begin()).key()), QStringLiteral("enchapes_config"));
}

void TestEdgeManager::callbackOnce()
{
    Dialog d;
    Json seen_at_call;
    // This callback copies the thickness from config while the save is still running, which shows
    // the order of the rebuild and the call.
    d.make(EdgeManagerUI::SaveCallback(std::function<void(const EdgeRenames &)>([&](const EdgeRenames &r) {
        d.calls << r;
        seen_at_call = d.config["enchapes_config"]["A"]["espesor_real"];
    })));
    d.set(0, 1, QStringLiteral("5"));
    d.save();
    QCOMPARE(d.calls.size(), 1);
    QCOMPARE(QString::fromStdString(d.calls.first().dump()), QStringLiteral("{}"));
    QCOMPARE(seen_at_call.get<double>(), 5.0); // already rebuilt when the callback runs
    QCOMPARE(d.ui->result(), int(QDialog::Accepted));

    int plain_calls = 0;
    // The form without an argument is called once as well.
    d.make(EdgeManagerUI::SaveCallback(std::function<void()>([&] { ++plain_calls; })));
    d.save();
    QCOMPARE(plain_calls, 1);

    // With an empty callback a save must still write the catalogue and accept the dialog.
    d.make(EdgeManagerUI::SaveCallback());
    d.set(0, 1, QStringLiteral("7"));
    d.save();
    QCOMPARE(d.ui->result(), int(QDialog::Accepted));
    QCOMPARE(d.config["enchapes_config"]["A"]["espesor_real"].get<double>(), 7.0);
}

void TestEdgeManager::cancelAndPurge()
{
    Dialog d; // no pieces: every row with a code goes
    const std::string before = d.config.dump();
    d.ui->add_new_row();
    d.set(3, 0, QString());
    QTest::mouseClick(d.ui->btn_purge, Qt::LeftButton);
    QCOMPARE(d.codes(), QStringList{QString()}); // the row without a code stays
    QVERIFY(d.prompts.messages.isEmpty());
    // A purge removes rows from the table only; config changes at a save, and cancelling drops the
    // purge.
    QCOMPARE(QString::fromStdString(d.config.dump()), QString::fromStdString(before));
    QTest::mouseClick(d.ui->btn_cancel, Qt::LeftButton);
    QCOMPARE(d.ui->result(), int(QDialog::Rejected));
    QVERIFY(d.calls.isEmpty());
    QCOMPARE(QString::fromStdString(d.config.dump()), QString::fromStdString(before));
    // Escape rejects as well.
    d.make(EdgeManagerUI::SaveCallback());
    QTest::keyClick(d.ui.get(), Qt::Key_Escape);
    QCOMPARE(d.ui->result(), int(QDialog::Rejected));
    QCOMPARE(QString::fromStdString(d.config.dump()), QString::fromStdString(before));
}

void TestEdgeManager::purgeKeepsUsedCodes()
{
    // Empty objects are enough here, as a purge looks at the codes alone.
    Dialog d(Json{{"A", Json::object()},
                  {"B", Json::object()},
                  {"C", Json::object()},
                  {"D", Json::object()},
                  {"E", Json::object()}});
    // Covers padded codes, codes on different sides, values that match no catalogue code, and a
    // null piece, which has to be skipped. A, C and E are in use, so B and D must go.
    d.pieces = {piece_with("  A  "), piece_with("", "C", " ", "-"), nullptr, piece_with("", "", "", "E")};
    d.ui->add_new_row();
    d.set(5, 0, QStringLiteral(" E "));
    QTest::mouseClick(d.ui->btn_purge, Qt::LeftButton);
    // Row codes are trimmed for the comparison too: " E " matches the used E and stays, with its
    // blanks untouched.
    QCOMPARE(d.codes(), (strings({"A", "C", "E", " E "})));
    // The pieces are read at the press, not at construction.
    d.pieces.clear();
    QTest::mouseClick(d.ui->btn_purge, Qt::LeftButton);
    QVERIFY(d.codes().isEmpty());
}

void TestEdgeManager::isLight_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("light");
    // These two greys pin the threshold: a level of 128 counts as light and 127 does not.
    QTest::newRow("#808080") << "#808080" << true;
    QTest::newRow("#7F7F7F") << "#7F7F7F" << false;
    QTest::newRow("#FFFF00") << "#FFFF00" << true;
    QTest::newRow("#0000FF") << "#0000FF" << false;
    QTest::newRow("lower case") << "#ffffff" << true;
    // Leading number signs are optional and may be repeated; six hex digits must remain.
    QTest::newRow("two number signs") << "##FFFFFF" << true;
    QTest::newRow("no number sign") << "FFFFFF" << true;
    // The three-digit short form is not expanded. Like other malformed text it counts as not
    // light.
    QTest::newRow("#FFF") << "#FFF" << false;
    QTest::newRow("#GGGGGG") << "#GGGGGG" << false;
    // Number parsers such as QString::toInt read "+F" and " F" as 15, so each character has to be
    // checked as a hex digit before the pairs are converted.
    QTest::newRow("sign inside a pair") << "#+FFFFF" << false;
    QTest::newRow("blank inside a pair") << "# FFFFF" << false;
    QTest::newRow("empty") << "" << false;
}

void TestEdgeManager::isLight()
{
    QFETCH(QString, colour);
    QFETCH(bool, light);
    QCOMPARE(EdgeManagerUI::_is_light(colour), light);
}

void TestEdgeManager::newRowAndDeferredEdit()
{
    Dialog d;
    d.ui->add_new_row();
    const int row = d.table()->rowCount() - 1;
    QCOMPARE(row, 3);
    QCOMPARE(d.cell(row, 0), QStringLiteral("NUEVO_CANTO"));
    QCOMPARE(d.cell(row, 1), QStringLiteral("1.0"));
    // The fixture's random_index returns 3, hence this palette entry.
    QCOMPARE(d.colour(row), QString(PALETA[3]));
    QCOMPARE(d.table()->item(row, 0)->data(Qt::UserRole).toString(), QStringLiteral("NUEVO_CANTO"));
    QCOMPARE(d.table()->currentItem(), d.table()->item(row, 0));
    // The cell editor opens from the event loop, not inside add_new_row, so it is absent here and
    // the next line keeps processing events until it appears.
    QVERIFY(!editing(d.table()));
    QTRY_VERIFY(editing(d.table()));
    // The random pick covers all twelve colours.
    int bound = 0;
    // The bound is exclusive: with twelve colours, 11 is the highest index that may be returned.
    d.ui->random_index = [&bound](int b) {
        bound = b;
        return 11;
    };
    d.ui->add_new_row();
    QCOMPARE(bound, 12);
    QCOMPARE(d.colour(4), QString(PALETA[11]));
}

void TestEdgeManager::deferredEditRowDeleted()
{
    Dialog d;
    d.ui->add_new_row();
    QTest::mouseClick(d.delete_button(3), Qt::LeftButton);
    d.ui->add_new_row(); // a new row at the same place must not be edited by the first timer
    // Moves the current cell away from the new row before any pending edit can start.
    d.table()->setCurrentItem(d.table()->item(0, 1));
    // The two waits let pending edit timers fire, first while the second new row still exists and
    // then after it is gone. No editor may be open at the end.
    QTest::qWait(30);
    QTest::mouseClick(d.delete_button(3), Qt::LeftButton);
    QTest::qWait(150);
    QVERIFY(!editing(d.table()));
    QCOMPARE(d.codes(), (strings({"A", "B", "C"})));
}

void TestEdgeManager::deleteFindsItsRow()
{
    Dialog d;
    // Deleting row 0 moves C from row 2 to row 1 while its button stays the same object. The click
    // must look the row up at that moment; a number fixed at creation would point past the end.
    QPushButton *c_button = d.delete_button(2);
    QTest::mouseClick(d.delete_button(0), Qt::LeftButton);
    QCOMPARE(d.codes(), (strings({"B", "C"})));
    QTest::mouseClick(c_button, Qt::LeftButton); // now in row 1
    QCOMPARE(d.codes(), strings({"B"}));
    d.save();
    QCOMPARE(QString::fromStdString(d.config["enchapes_config"].dump()),
             QStringLiteral(R"({"B":{"espesor_real":0.45,"color":"#FFFF00"}})"));
}

void TestEdgeManager::enterAfterAnEditAddsNoRow()
{
    // The table passes on the Enter that follows a committed edit; no button
    // of the dialog may take it.
    Dialog d;
    d.table()->setCurrentItem(d.table()->item(0, 0));
    // Return and the keypad's Enter are separate key codes in Qt, and a dialog can pass either to
    // a default button.
    QTest::keyClick(d.table(), Qt::Key_Return);
    QTest::keyClick(d.table(), Qt::Key_Enter);
    // The three checks cover the add, cancel and save buttons in turn.
    QCOMPARE(d.table()->rowCount(), 3);
    QVERIFY(d.ui->isVisible());
    QCOMPARE(d.calls.size(), 0);
}

void TestEdgeManager::chooseColour()
{
    Dialog d;
    QColor initial;
    QString title;
    QWidget *owner = nullptr;
    // Stands in for the modal colour dialog, which would block the test, and records what it was
    // asked to show.
    d.ui->pick_color = [&](const QColor &start, QWidget *parent, const QString &t) {
        initial = start;
        owner = parent;
        title = t;
        return QColor(QStringLiteral("#abcdef"));
    };
    QTest::mouseClick(d.ui->color_button(0), Qt::LeftButton);
    QCOMPARE(initial, QColor(QStringLiteral("#EF4444")));
    QCOMPARE(owner, d.ui.get());
    QCOMPARE(title, QStringLiteral("Seleccionar Color del Canto"));
    // The picker's lower-case value is stored and shown in upper case.
    QCOMPARE(d.colour(0), QStringLiteral("#ABCDEF"));
    QCOMPARE(d.ui->color_button(0)->text(), QStringLiteral("  #ABCDEF  "));
    QVERIFY(
        d.ui->color_button(0)->styleSheet().startsWith(QLatin1String("background-color: #ABCDEF; color: #000000;")));
    // An invalid QColor is how Qt's colour dialog reports a cancel; the button has to keep its
    // earlier colour.
    d.ui->pick_color = [](const QColor &, QWidget *, const QString &) { return QColor(); }; // cancelled
    QTest::mouseClick(d.ui->color_button(0), Qt::LeftButton);
    QCOMPARE(d.colour(0), QStringLiteral("#ABCDEF"));
    QVERIFY(d.config["enchapes_config"]["A"]["color"] == "#EF4444"); // only a save writes
    d.save();
    QVERIFY(d.config["enchapes_config"]["A"]["color"] == "#ABCDEF");
}

void TestEdgeManager::sizesPerTier_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<int>("row_height");
    // The metrics only move towards denser tiers, so the rows run in this order.
    QTest::newRow("spacious") << 1080 << QSize(560, 400) << QMargins(3, 1, 3, 1) << 35;
    QTest::newRow("compact") << 768 << QSize(489, 350) << QMargins(2, 1, 2, 1) << 30;
    QTest::newRow("ultra-compact") << 700 << QSize(420, 300) << QMargins(1, 0, 1, 0) << 25;
}

void TestEdgeManager::sizesPerTier()
{
    QFETCH(int, height);
    QFETCH(QSize, minimum);
    QFETCH(QMargins, margins);
    QFETCH(int, row_height);
    // Must come before the fixture, because the dialog takes its sizes when it is built. METRICS
    // is shared, so the tier stays in force after this test.
    METRICS.calibrate_to_screen(height);
    Dialog d;
    QCOMPARE(d.ui->minimumSize(), minimum);
    // The colour button sits inside a container widget in column 2, and these are the margins of
    // that container's layout.
    QCOMPARE(d.table()->cellWidget(0, 2)->layout()->contentsMargins(), margins);
    QCOMPARE(d.table()->verticalHeader()->defaultSectionSize(), row_height);
    QCOMPARE(d.table()->horizontalHeader()->minimumHeight(), METRICS.HEADER_HEIGHT);
    QCOMPARE(d.ui->btn_save->minimumHeight(), METRICS.BUTTON_HEIGHT);
}
