/*
 * Drives the price catalog dialog without a user and checks what it shows, what it keeps in memory
 * and what it writes to disk. A test fills the price store, as a JSON file or through the
 * PriceManager, opens the dialog on it and works it through edit() and add(), whose run_form
 * callback answers the form in place of a person. Message boxes land in ScriptedPrompts, where
 * last_box() reads them. The helpers share g_env, which init() makes and cleanup() releases, so
 * they work only while a test runs. A store file has to be written before the PriceManager that
 * reads it is built.
 */
#include "test_quotation.h"

#include "base/pricing/quotation_engine.h"
#include "base/region/app_country.h"
#include "gui/mainwindow/scripted_prompts.h"
#include "gui/quotation/catalog_dialog.h"
#include "gui/quotation/decimal_spin_box.h"
#include "gui/quotation/insumo_form_dialog.h"
#include "gui/quotation/quotation_phase.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

// Texts of the tables (the build refuses implicit conversions from char *).
inline QString S(const char *text)
{
    return QString::fromUtf8(text);
}
inline QStringList L(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// The running test's isolated environment. It is a pointer so that init() can build a fresh one
// for each test function and data row.
std::unique_ptr<TestEnv> g_env;

// Comparing the dumped texts tells 1 from 1.0, which comparing the JSON values would not, and a
// failure prints both sides.
#define QCOMPARE_JSON(actual, expected)                                                                                \
    QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

QString store_path()
{
    return g_env->user_folder() + QStringLiteral("/prices_db.json");
}

// A file that can't be opened gives "<missing>", so it can't pass for an empty one in a
// comparison.
QByteArray read_file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed QVERIFY in a helper marks the test as failed but returns only from the helper; the
// calling test goes on. The same holds for edit() below.
void write_store(const QByteArray &json)
{
    // The local QFile closes, and so flushes, on return, before the caller builds a PriceManager
    // on the file.
    QFile f(store_path());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(json);
}

QStringList column(const CatalogDialog &d, int c, bool visible_only = false)
{
    QStringList texts;
    for (int r = 0; r < d.table->rowCount(); ++r)
        if (!visible_only || !d.table->isRowHidden(r))
            texts << (d.table->item(r, c) ? d.table->item(r, c)->text() : QStringLiteral("<none>"));
    return texts;
}

// Exact, case-sensitive match on the name column, giving the first hit or -1. Hidden rows are
// found too.
int row_named(const CatalogDialog &d, const QString &name)
{
    for (int r = 0; r < d.table->rowCount(); ++r)
        if (d.table->item(r, 1) && d.table->item(r, 1)->text() == name)
            return r;
    return -1;
}

// The price map also holds the _type_, _format_ and _global_ entries; this leaves the item names,
// in the map's order.
QStringList item_keys(const PriceManager &pm)
{
    QStringList keys;
    for (const auto &[k, v] : pm.prices().items())
        if (!is_reserved_key(k))
            keys << QString::fromStdString(k);
    return keys;
}

// A form answer: fills the form, then accepts it.
InsumoFormRunner answer(std::function<void(InsumoFormDialog &)> fill)
{
    // The form is never run: the runner fills the fields and reports acceptance. fill is moved
    // into the closure because the runner is called after this function has returned.
    return [fill = std::move(fill)](InsumoFormDialog &form) {
        fill(form);
        return int(QDialog::Accepted);
    };
}

InsumoFormRunner renamed_to(const QString &name)
{
    // Changes the name alone, so the other fields keep what the dialog put in the form.
    return answer([name](InsumoFormDialog &f) { f.txt_desc->setText(name); });
}

// A board of the given size in metres at a price of 10, which the table shows as "S/ 10.00".
InsumoFormRunner board(const QString &name, double largo, double ancho)
{
    return answer([=](InsumoFormDialog &f) {
        f.combo_categoria->setCurrentText(QStringLiteral("Tablero"));
        f.txt_desc->setText(name);
        f.spin_largo_t->setValue(largo);
        f.spin_ancho_t->setValue(ancho);
        f.spin_precio->setValue(10.0);
    });
}

// edit_row() works on the current row and calls run_form, so both are set first. The row must be
// visible, because the dialog does not take a hidden row as current.
void edit(CatalogDialog &d, const QString &name, InsumoFormRunner runner)
{
    const int r = row_named(d, name);
    QVERIFY2(r >= 0, qPrintable(name));
    d.table->setCurrentCell(r, 0);
    d.run_form = std::move(runner);
    d.edit_row();
}

void add(CatalogDialog &d, InsumoFormRunner runner)
{
    d.run_form = std::move(runner);
    d.add_row();
}

// "title|text" of the latest box, empty if there was none. An old box stays the latest until the
// list is cleared, so tests also count the messages or clear them.
QString last_box(const ScriptedPrompts &p)
{
    return p.messages.isEmpty() ? QString() : p.messages.last().title + QLatin1Char('|') + p.messages.last().text;
}

} // namespace

void TestCatalogDialog::init()
{
    g_env = std::make_unique<TestEnv>();
    region_testing::reset_session_country();
    // QFile creates no folders, so without this write_store() could fail to open its file.
    QDir().mkpath(g_env->user_folder());
}

// Qt Test calls this after a failed test too, so neither the country nor the folder is carried
// into the next one.
void TestCatalogDialog::cleanup()
{
    region_testing::reset_session_country();
    g_env.reset();
}

// Loads a store of mixed old and new entries, changes nothing and saves. The rewritten file is
// compared byte for byte, which pins key order, indentation and number form.
void TestCatalogDialog::loadThenSaveGolden()
{
    // The input has decimal commas ("3,5", "600,5"), a length on an accessory without a subtype,
    // items without a type, a type without an item and a nested global value.
    write_store(R"({"Tablero A": 150, "_type_Tablero A": "Tablero", "_format_a_Tablero A": 2.14,
        "_format_l_Tablero A": 2.44, "_global_iva": 18, "Canto B": "3,5", "_type_Canto B": "Enchape",
        "_format_l_Canto B": 22, "_format_a_Canto B": 0.45, "Bisagra": 2.125, "_type_Bisagra": "Accesorio",
        "_format_sub_Bisagra": "unidad", "Corredera 450": 30, "_type_Corredera 450": "Accesorio",
        "_format_l_Corredera 450": 450, "Tirador": 5, "_type_Tirador": "Accesorio", "_format_sub_Tirador": "largo",
        "_format_l_Tirador": "600,5", "_format_largo_Tirador": 600.5, "Instalación": 100, "sueltos": 1,
        "_type_huerfano": "Tablero", "_global_margen": {"a": [1, 2]}})");
    PriceManager pm;
    ScriptedPrompts prompts;
    CatalogDialog d(&pm, nullptr, &prompts);
    // The last two items have no _type_ entry and fall under "Servicio/Otro".
    QCOMPARE(column(d, 0),
             (L({"Tablero", "Enchape", "Accesorio", "Accesorio", "Accesorio", "Servicio/Otro", "Servicio/Otro"})));
    // "Corredera 450" has a length but no subtype, so it counts as sold by the unit and the length
    // is not shown.
    QCOMPARE(column(d, 2),
             (L({"2.44 x 2.14 m", "22.0 mm x 0.45 mm", "Unidad", "Unidad", "Largo: 600.5 mm", "Precio Único",
                 "Precio Único"})));
    // 2.125 is exact in binary, so it is a true tie and rounds to the even digit: "2.12".
    QCOMPARE(column(d, 3), (L({"S/ 150.00", "S/ 3.50", "S/ 2.12", "S/ 30.00", "S/ 5.00", "S/ 100.00", "S/ 1.00"})));
    d.save_and_close();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(prompts.messages.isEmpty());
    // A save without renames leaves an empty map, which differs from no map at all, the state
    // after a refused or cancelled dialog.
    QVERIFY(d.rename_map.has_value());
    QCOMPARE_JSON(*d.rename_map, Json::object());
    // Global entries come first as they were, then the rows in table order, each followed by its
    // type and formats. "Bisagra" is saved as 2.12, the rounded price on show, "Corredera 450"
    // loses its length, and the items without a type now have one.
    const QByteArray expected = "{\n"
                                "    \"_global_iva\": 18,\n"
                                "    \"_global_margen\": {\n"
                                "        \"a\": [\n"
                                "            1,\n"
                                "            2\n"
                                "        ]\n"
                                "    },\n"
                                "    \"Tablero A\": 150.0,\n"
                                "    \"_type_Tablero A\": \"Tablero\",\n"
                                "    \"_format_l_Tablero A\": 2.44,\n"
                                "    \"_format_a_Tablero A\": 2.14,\n"
                                "    \"Canto B\": 3.5,\n"
                                "    \"_type_Canto B\": \"Enchape\",\n"
                                "    \"_format_l_Canto B\": 22.0,\n"
                                "    \"_format_a_Canto B\": 0.45,\n"
                                "    \"Bisagra\": 2.12,\n"
                                "    \"_type_Bisagra\": \"Accesorio\",\n"
                                "    \"_format_sub_Bisagra\": \"unidad\",\n"
                                "    \"Corredera 450\": 30.0,\n"
                                "    \"_type_Corredera 450\": \"Accesorio\",\n"
                                "    \"_format_sub_Corredera 450\": \"unidad\",\n"
                                "    \"Tirador\": 5.0,\n"
                                "    \"_type_Tirador\": \"Accesorio\",\n"
                                "    \"_format_sub_Tirador\": \"largo\",\n"
                                "    \"_format_l_Tirador\": 600.5,\n"
                                "    \"_format_largo_Tirador\": 600.5,\n"
                                "    \"Instalaci\xc3\xb3n\": 100.0,\n"
                                "    \"_type_Instalaci\xc3\xb3n\": \"Servicio/Otro\",\n"
                                "    \"sueltos\": 1.0,\n"
                                "    \"_type_sueltos\": \"Servicio/Otro\"\n"
                                "}";
    QCOMPARE(read_file(store_path()), expected);
    QCOMPARE(pm.get_price("Canto B"), 3.5); // memory holds the saved map, its index too
    // The type entry without an item gave no row, so the save dropped it.
    QVERIFY(!pm.contains("_type_huerfano"));
}

void TestCatalogDialog::emptyAndGlobalOnlyStores()
{
    write_store(R"({"_global_iva": 18})");
    PriceManager pm;
    ScriptedPrompts prompts;
    CatalogDialog d(&pm, nullptr, &prompts);
    QCOMPARE(d.table->rowCount(), 0);
    QCOMPARE(d.table->horizontalHeaderItem(3)->text(), QStringLiteral("PRECIO UNITARIO (S/)"));
    // Searching and filtering must also work with no rows to go through.
    d.search_bar->setText(QStringLiteral("x"));
    d.btn_grp_filters->button(2)->click();
    QCOMPARE(d.table->rowCount(), 0);
    d.save_and_close();
    // With no rows the global entry alone is written back, and it must not be lost.
    QCOMPARE(read_file(store_path()), QByteArray("{\n    \"_global_iva\": 18\n}"));
}

// Each row gives a search text, a category button id and the names left visible. Id 0 shows all
// categories, 1 boards, 2 "Enchape" and 4 services.
void TestCatalogDialog::filters_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("pill");
    QTest::addColumn<QStringList>("visible");
    const QStringList all =
        L({"Melamina Blanca", "MDF Crudo", "Canto Blanco", "Tabique", "Bisagra cierre", "Pegado de canto", "Raro"});
    QTest::newRow("everything") << QString() << 0 << all;
    // "tab" is found in the category "Tablero" of the two boards and in the name "Tabique".
    QTest::newRow("tab: every board through its category")
        << S("tab") << 0 << L({"Melamina Blanca", "MDF Crudo", "Tabique"});
    QTest::newRow("upper case search") << S("TAB") << 0 << L({"Melamina Blanca", "MDF Crudo", "Tabique"});
    // The search text is not trimmed: "canto " is in "Canto Blanco", but "Pegado de canto" ends
    // before the blank.
    QTest::newRow("trailing blank counts") << S("canto ") << 0 << L({"Canto Blanco"});
    QTest::newRow("without the blank") << S("canto") << 0 << L({"Canto Blanco", "Pegado de canto"});
    QTest::newRow("services pill") << QString() << 4 << L({"Tabique", "Pegado de canto"});
    QTest::newRow("pill and search") << S("canto") << 4 << L({"Pegado de canto"});
    QTest::newRow("boards pill") << QString() << 1 << L({"Melamina Blanca", "MDF Crudo"});
    // "Raro" has the category "Otro", which is not the one behind button 3, so the button hides it
    // although its name matches.
    QTest::newRow("other category only under Todo") << S("raro") << 3 << QStringList();
    QTest::newRow("other category under Todo") << S("otro") << 0 << L({"Tabique", "Pegado de canto", "Raro"});
    QTest::newRow("category text searched") << S("o/o") << 0 << L({"Tabique", "Pegado de canto"});
    // All seven items show the price "S/ 1.00", yet none is found by it: the search covers name
    // and category.
    QTest::newRow("price not searched") << S("s/ 1") << 0 << QStringList();
    QTest::newRow("format not searched") << S("precio") << 0 << QStringList();
}

void TestCatalogDialog::filters()
{
    QFETCH(QString, search);
    QFETCH(int, pill);
    QFETCH(QStringList, visible);
    PriceManager pm;
    const std::pair<const char *, const char *> items[] = {{"Melamina Blanca", "Tablero"},
                                                           {"MDF Crudo", "Tablero"},
                                                           {"Canto Blanco", "Enchape"},
                                                           {"Tabique", "Servicio/Otro"},
                                                           {"Bisagra cierre", "Accesorio"},
                                                           {"Pegado de canto", "Servicio/Otro"},
                                                           {"Raro", "Otro"}};
    // An item and its category are two entries of the map, tied together by the name after
    // "_type_".
    for (const auto &[name, tipo] : items) {
        pm.set(name, 1.0);
        pm.set(std::string("_type_") + name, tipo);
    }
    ScriptedPrompts prompts;
    CatalogDialog d(&pm, nullptr, &prompts);
    // The button is pressed before the text is typed, so the search has to narrow the button's
    // choice and not replace it.
    d.btn_grp_filters->button(pill)->click();
    d.search_bar->setText(search);
    QCOMPARE(column(d, 1, true), visible);
    QCOMPARE(d.btn_grp_filters->checkedId(), pill);
    QCOMPARE(d.table->rowCount(), 7); // hidden rows stay
}

// Each row gives a store, the steps to play, the expected map from loaded key to saved key, and
// the item names left after the save.
void TestCatalogDialog::renames_data()
{
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QString>("steps"); // "A>B" edits the row named A to B; "+A" adds a 2.5 x 1.83 board A
    QTest::addColumn<QByteArray>("renames");
    QTest::addColumn<QStringList>("items");
    const QByteArray one = R"({"A": 1, "_type_A": "Servicio/Otro", "Z": 2})";
    QTest::newRow("A to B") << one << S("A>B") << QByteArray(R"({"A":"B"})") << L({"B", "Z"});
    // The map compares the loaded key with the final one, not each step, so going to B and back
    // leaves nothing to report.
    QTest::newRow("A to B and back") << one << S("A>B;B>A") << QByteArray("{}") << L({"A", "Z"});
    QTest::newRow("edit without change") << one << S("A>A") << QByteArray("{}") << L({"A", "Z"});
    // No step is played: saving alone trims the stored key, and that counts as a rename because
    // the key has changed.
    QTest::newRow("stored key trimmed") << QByteArray(R"({" Clavo ": 1})") << QString()
                                        << QByteArray(R"({" Clavo ":"Clavo"})") << L({"Clavo"});
    // The two names differ only in case, so the save adds each board's size to its name: 2.44 and
    // 2.14 give "Melamina (2.44 x 2.14 m)".
    const QByteArray boards = R"({"Melamina": 1, "_type_Melamina": "Tablero", "_format_l_Melamina": 2.44,
        "_format_a_Melamina": 2.14, "melamina": 2, "_type_melamina": "Tablero", "_format_l_melamina": 2.5,
        "_format_a_melamina": 1.83})";
    QTest::newRow("same names get their formats")
        << boards << QString()
        << QByteArray(R"j({"Melamina":"Melamina (2.44 x 2.14 m)","melamina":"melamina (2.5 x 1.83 m)"})j")
        << L({"Melamina (2.44 x 2.14 m)", "melamina (2.5 x 1.83 m)"});
    // "Corte" has no size to add and stays as it is; the size on the board is enough to tell the
    // two apart.
    QTest::newRow("a service keeps its bare name")
        << QByteArray(R"({"Corte": 1, "_type_Corte": "Servicio/Otro", "corte": 2, "_type_corte": "Tablero",
            "_format_l_corte": 2.44, "_format_a_corte": 2.14})")
        << QString() << QByteArray(R"j({"corte":"corte (2.44 x 2.14 m)"})j") << L({"Corte", "corte (2.44 x 2.14 m)"});
    // The loaded row and the added one both enter the map under "Melamina". The later row
    // overwrites the earlier, so the map points to the 2.5 x 1.83 board.
    QTest::newRow("added under a loaded key: the later row's entry")
        << QByteArray(R"({"Melamina": 1, "_type_Melamina": "Tablero", "_format_l_Melamina": 2.44,
            "_format_a_Melamina": 2.14})")
        << S("+Melamina") << QByteArray(R"j({"Melamina":"Melamina (2.5 x 1.83 m)"})j")
        << L({"Melamina (2.44 x 2.14 m)", "Melamina (2.5 x 1.83 m)"});
}

void TestCatalogDialog::renames()
{
    QFETCH(QByteArray, store);
    QFETCH(QString, steps);
    QFETCH(QByteArray, renames);
    QFETCH(QStringList, items);
    write_store(store);
    PriceManager pm;
    ScriptedPrompts prompts;
    CatalogDialog d(&pm, nullptr, &prompts);
    // Empty parts are skipped, so an empty script opens the dialog and saves straight away.
    for (const QString &step : steps.split(u';', Qt::SkipEmptyParts)) {
        if (step.startsWith(u'+')) {
            add(d, board(step.mid(1), 2.5, 1.83));
        } else {
            // The second step of "A>B;B>A" finds its row by the name the first step gave it.
            const QStringList names = step.split(u'>');
            edit(d, names[0], renamed_to(names[1]));
        }
    }
    // The names are made distinct by the save, so the map and the store are looked at after it.
    d.save_and_close();
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(last_box(prompts)));
    QVERIFY(d.rename_map.has_value());
    QCOMPARE_JSON(*d.rename_map, Json::parse(renames.toStdString()));
    QCOMPARE(item_keys(pm), items);
}

// A new board under the "Enchape" filter is appended and made the current row, but stays hidden
// because the filter still applies to it.
void TestCatalogDialog::addedRowHiddenWhenFilteredOut()
{
    PriceManager pm;
    pm.set("Canto", 1.0);
    pm.set("_type_Canto", "Enchape");
    ScriptedPrompts prompts;
    CatalogDialog d(&pm, nullptr, &prompts);
    d.btn_grp_filters->button(2)->click(); // Enchape
    add(d, board(QStringLiteral("Melamina"), 2.44, 2.14));
    QCOMPARE(d.table->rowCount(), 2);
    QCOMPARE(d.table->currentRow(), 1);
    QVERIFY(d.table->isRowHidden(1));
    QCOMPARE(d.table->item(1, 2)->text(), QStringLiteral("2.44 x 2.14 m"));
    QCOMPARE(d.table->item(1, 3)->text(), QStringLiteral("S/ 10.00"));
    // An added row carries its name in the role data of the name cell as well as in the text.
    QCOMPARE(d.table->item(1, 1)->data(Qt::UserRole).toString(), QStringLiteral("Melamina"));
}

// Two items are duplicates when their names match, ignoring case and outer blanks, and their
// characteristics match too.
void TestCatalogDialog::duplicatesRefused()
{
    write_store(R"({"Melamina": 1, "_type_Melamina": "Tablero", "_format_l_Melamina": 2.44,
        "_format_a_Melamina": 2.14, "Canto": 2, "_type_Canto": "Enchape", "_format_l_Canto": 22,
        "_format_a_Canto": 0.45})");
    PriceManager pm;
    ScriptedPrompts prompts;
    CatalogDialog d(&pm, nullptr, &prompts);
    // The board about to be repeated is now hidden, so the check has to look at hidden rows as
    // well.
    d.search_bar->setText(QStringLiteral("canto")); // hides Melamina

    // "  MELAMINA " trims and folds to the loaded name, and 2.44 x 2.14 is the loaded size, so no
    // row is added.
    add(d, board(QStringLiteral("  MELAMINA "), 2.44, 2.14));
    QCOMPARE(last_box(prompts),
             QStringLiteral("Duplicado|Ya existe un insumo con ese mismo nombre y características."));
    QCOMPARE(d.table->rowCount(), 2);

    // The same name at 2.5 x 1.83 is another item: the message count stays at 1 and a third row
    // appears.
    add(d, board(QStringLiteral("Melamina"), 2.5, 1.83)); // other sizes
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(d.table->rowCount(), 3);

    // A refused edit has its own wording ("material", not "insumo") and must leave category and
    // format of the row as they were.
    edit(d, QStringLiteral("Canto"), board(QStringLiteral("melamina"), 2.44, 2.14));
    QCOMPARE(last_box(prompts),
             QStringLiteral("Duplicado|Ya existe un material con ese mismo nombre y características."));
    QCOMPARE(d.table->item(1, 0)->text(), QStringLiteral("Enchape"));
    QCOMPARE(d.table->item(1, 2)->text(), QStringLiteral("22.0 mm x 0.45 mm"));

    // A row must not count as a duplicate of itself, and passing through the form must not alter
    // its values.
    edit(d, QStringLiteral("Canto"), answer([](InsumoFormDialog &) {})); // accepted unchanged
    QCOMPARE(prompts.messages.size(), 2);
    QCOMPARE(d.table->item(1, 2)->text(), QStringLiteral("22.0 mm x 0.45 mm"));
    QCOMPARE(d.table->item(1, 3)->text(), QStringLiteral("S/ 2.00"));

    // A name of blanks is trimmed to nothing before it is tested.
    add(d, answer([](InsumoFormDialog &f) { f.txt_desc->setText(QStringLiteral("   ")); }));
    QCOMPARE(last_box(prompts), QStringLiteral("Atención|El nombre del material no puede estar vacío."));
    QCOMPARE(d.table->rowCount(), 3);
}

// These prefixes mark the store's own entries. An item with such a name would be taken for the
// type or format of another item, or for a global value.
void TestCatalogDialog::reservedNamesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("_type_") << S("_type_Canto") << true;
    QTest::newRow("_format_l_") << S("_format_l_Canto") << true;
    // The prefix alone is enough, with no name behind it.
    QTest::newRow("bare _format_") << S("_format_") << true;
    QTest::newRow("_global_") << S("_global_iva") << true;
    // The blanks are trimmed before the prefix is tested, so they can't hide it.
    QTest::newRow("blank before the prefix") << S("  _type_Canto") << true;
    QTest::newRow("other underscore name") << S("_otro") << false;
}

void TestCatalogDialog::reservedNamesRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    PriceManager pm;
    pm.set("Canto", 1.0);
    ScriptedPrompts prompts;
    CatalogDialog d(&pm, nullptr, &prompts);
    const QString box = QStringLiteral("Atención|El nombre no puede empezar con _type_, _format_ ni _global_.");

    add(d, renamed_to(name));
    QCOMPARE(last_box(prompts), refused ? box : QString());
    QCOMPARE(d.table->rowCount(), refused ? 1 : 2);

    // Without this, last_box() could return the box of the add above and the edit would pass
    // unseen.
    prompts.messages.clear();
    // In the accepted case the add has already made a row named "_otro", and the edit to the same
    // name still raises no box.
    edit(d, QStringLiteral("Canto"), renamed_to(name));
    QCOMPARE(last_box(prompts), refused ? box : QString());
    QCOMPARE(d.table->item(0, 1)->text(), refused ? QStringLiteral("Canto") : name.trimmed());
}

// Rows that may stand side by side in the table but would be saved under one key, where one would
// overwrite the other.
void TestCatalogDialog::equalFinalKeysRefuseSave_data()
{
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QString>("search"); // hides rows before the save
    QTest::addColumn<QString>("key");
    // "Perno " trims to "Perno". The categories differ, and neither item has a size that could
    // tell the names apart.
    QTest::newRow("per-unit accessory and service of one name")
        << QByteArray(R"({"Perno": 1, "_type_Perno": "Accesorio", "Perno ": 2, "_type_Perno ": "Servicio/Otro"})")
        << QString() << S("Perno");
    // The search hides the accessory, but the save takes hidden rows too, so the clash remains.
    QTest::newRow("one of them hidden") << QByteArray(
        R"({"Perno": 1, "_type_Perno": "Accesorio", "Perno ": 2, "_type_Perno ": "Servicio/Otro"})")
                                        << S("servicio") << S("Perno");
    // "Tablero X" and "tablero x" differ only in case, so each gets its size. The first becomes
    // "Tablero X (2.44 x 2.14 m)", which is already the name of the first item.
    QTest::newRow("a suffixed key meets another name")
        << QByteArray(R"j({"Tablero X (2.44 x 2.14 m)": 1, "Tablero X": 2, "_type_Tablero X": "Tablero",
            "_format_l_Tablero X": 2.44, "_format_a_Tablero X": 2.14, "tablero x": 3, "_type_tablero x": "Tablero",
            "_format_l_tablero x": 1.0, "_format_a_tablero x": 1.0})j")
        << QString() << S("Tablero X (2.44 x 2.14 m)");
}

void TestCatalogDialog::equalFinalKeysRefuseSave()
{
    QFETCH(QByteArray, store);
    QFETCH(QString, search);
    QFETCH(QString, key);
    write_store(store);
    PriceManager pm;
    const Json before = pm.prices();
    ScriptedPrompts prompts;
    CatalogDialog d(&pm, nullptr, &prompts);
    // Shown so that being visible after the refused save proves the dialog stayed open.
    d.show();
    d.search_bar->setText(search);
    d.save_and_close();
    QCOMPARE(last_box(prompts),
             QStringLiteral("Duplicado|Dos insumos se guardarían con el mismo nombre: ") + key
                 + QStringLiteral("\nCambie el nombre o el formato de uno de ellos."));
    QVERIFY(d.isVisible());
    QVERIFY(!d.rename_map.has_value());
    QCOMPARE_JSON(pm.prices(), before);
    // The file still has its original spacing, so it was not even rewritten with equal content.
    QCOMPARE(read_file(store_path()), store);
}

void TestCatalogDialog::hiddenRowIsNoCurrentRow()
{
    PriceManager pm;
    pm.set("Canto", 1.0);
    pm.set("Melamina", 2.0);
    ScriptedPrompts prompts;
    CatalogDialog d(&pm, nullptr, &prompts);
    // Filtering hides a row but does not take the current cell off it, so the dialog has to check
    // for that itself. Otherwise a user could edit or delete a row out of sight.
    d.table->setCurrentCell(0, 0);
    d.search_bar->setText(QStringLiteral("melamina"));
    // Counts the forms opened; the refusal has to come before the form.
    int forms = 0;
    d.run_form = [&forms](InsumoFormDialog &) {
        ++forms;
        return int(QDialog::Accepted);
    };
    d.edit_row();
    QCOMPARE(forms, 0);
    QCOMPARE(last_box(prompts), QStringLiteral("Atención|Seleccione un insumo para editar."));
    d.del_row();
    QCOMPARE(d.table->rowCount(), 2);
    QCOMPARE(prompts.messages.size(), 1); // deleting without a row says nothing

    d.search_bar->clear();
    // With the row visible again the same deletion works, and the save then takes the item out of
    // the store.
    d.table->setCurrentCell(0, 0);
    d.del_row();
    QCOMPARE(column(d, 1), L({"Melamina"}));
    d.save_and_close();
    QCOMPARE(item_keys(pm), L({"Melamina"}));
    QVERIFY(!pm.contains("_type_Canto"));
}

// Values of the wrong kind must not stop the dialog from opening; they become zero, no size or the
// default category.
void TestCatalogDialog::unreadableStoredValues()
{
    write_store(R"({"Tablero Z": "S/ 12", "_type_Tablero Z": "Tablero", "_format_l_Tablero Z": "abc",
        "_format_a_Tablero Z": "2,14", "Acc": 3, "_type_Acc": "Accesorio", "_format_sub_Acc": "largo",
        "_format_l_Acc": "600,5", "Lista": [1, 2], "_type_Lista": 7, "Tab2": 5, "_type_Tab2": "Tablero",
        "_format_l_Tab2": 2.44, "_format_a_Tab2": 0, "Acc2": 1, "_type_Acc2": "Accesorio", "_format_sub_Acc2": "largo"})");
    PriceManager pm;
    ScriptedPrompts prompts;
    CatalogDialog d(&pm, nullptr, &prompts); // opens whatever the store holds
    // "abc" is no length and Tab2 has a width of 0, so both boards show a dash. An accessory sold
    // by length without a stored length shows 0.0 mm instead.
    QCOMPARE(column(d, 2), (L({"—", "Largo: 600.5 mm", "Precio Único", "—", "Largo: 0.0 mm"})));
    // The text "S/ 12" and the list both give a price of 0.00.
    QCOMPARE(column(d, 3), (L({"S/ 0.00", "S/ 3.00", "S/ 0.00", "S/ 5.00", "S/ 1.00"})));

    // Editing a board down to 0 x 0 leaves it without a size: "—", and no size stored.
    edit(d, QStringLiteral("Tab2"), answer([](InsumoFormDialog &f) {
             // The form is given the stored 2.44 and 0 although the table shows just a dash, so
             // the usable half of the size is not lost.
             QCOMPARE(f.spin_largo_t->value(), 2.44);
             QCOMPARE(f.spin_ancho_t->value(), 0.0);
             f.spin_largo_t->setValue(0.0);
         }));
    QCOMPARE(d.table->item(3, 2)->text(), QStringLiteral("—"));
    d.save_and_close();
    // A board's missing sizes are left out, so Tablero Z keeps only its width of 2.14. The
    // accessory does store its length of 0.0, and the numeric type of "Lista" is replaced by the
    // default category.
    QCOMPARE_JSON(pm.prices(), Json::parse(R"({"Tablero Z": 0.0, "_type_Tablero Z": "Tablero",
        "_format_a_Tablero Z": 2.14, "Acc": 3.0, "_type_Acc": "Accesorio", "_format_sub_Acc": "largo",
        "_format_l_Acc": 600.5, "_format_largo_Acc": 600.5, "Lista": 0.0, "_type_Lista": "Servicio/Otro",
        "Tab2": 5.0, "_type_Tab2": "Tablero",
        "Acc2": 1.0, "_type_Acc2": "Accesorio", "_format_sub_Acc2": "largo", "_format_l_Acc2": 0.0,
        "_format_largo_Acc2": 0.0})"));
    // A second manager reads the file just written, to show that a board without sizes loads as a
    // dash again.
    PriceManager reread(QStringLiteral("prices_db.json"));
    CatalogDialog again(&reread, nullptr, &prompts);
    QCOMPARE(again.table->item(3, 2)->text(), QStringLiteral("—"));
}

// When the disk write fails, the dialog reports it but still closes as accepted, and the rename
// map stays available to the opener.
void TestCatalogDialog::failedSaveShowsBoxAndCloses()
{
    write_store(R"({"A": 1})");
    PriceManager pm;
    pm.set_writer(
        [](const QString &, const QByteArray &) { return VoidResult::failure(QStringLiteral("sin espacio")); });
    ScriptedPrompts prompts;
    CatalogDialog d(&pm, nullptr, &prompts);
    edit(d, QStringLiteral("A"), renamed_to(QStringLiteral("B")));
    d.save_and_close();
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(last_box(prompts),
             QStringLiteral("Error al Guardar|No se pudo guardar el catálogo de precios:\nsin espacio"));
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // Memory already uses the name B, so the map must be there even though the file still says A.
    QCOMPARE_JSON(*d.rename_map, Json::parse(R"({"A":"B"})"));
    QCOMPARE(item_keys(pm), L({"B"})); // memory holds the new map for the next good save
    QCOMPARE(read_file(store_path()), QByteArray(R"({"A": 1})"));
}

// Edits and added rows live in the table until the save, so leaving with Escape touches neither
// memory nor file.
void TestCatalogDialog::escapeWritesNothing()
{
    write_store(R"({"A": 1, "_type_A": "Tablero"})");
    PriceManager pm;
    const Json before = pm.prices();
    ScriptedPrompts prompts;
    CatalogDialog d(&pm, nullptr, &prompts);
    d.show();
    // The key press below needs a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    edit(d, QStringLiteral("A"), renamed_to(QStringLiteral("B")));
    add(d, board(QStringLiteral("C"), 2.0, 1.0));
    QTest::keyClick(&d, Qt::Key_Escape);
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(!d.isVisible());
    QVERIFY(!d.rename_map.has_value());
    QCOMPARE_JSON(pm.prices(), before);
    QCOMPARE(read_file(store_path()), QByteArray(R"({"A": 1, "_type_A": "Tablero"})"));
}

// In a QDialog, Enter in a line edit clicks the default button or an auto-default one. Here that
// would press a filter or close the dialog while the user is typing a search.
void TestCatalogDialog::enterInSearchKeepsDialogAndFilter()
{
    write_store(R"({"Melamina Blanca": 1, "_type_Melamina Blanca": "Tablero",)"
                R"( "Canto Blanco": 2, "_type_Canto Blanco": "Enchape"})");
    PriceManager pm;
    ScriptedPrompts prompts;
    CatalogDialog d(&pm, nullptr, &prompts);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QList<QPushButton *> buttons = d.findChildren<QPushButton *>();
    QVERIFY(buttons.size() >= 8); // five pills, three row buttons and the save
    int presses = 0;
    // click() emits pressed too, so a button set off by the dialog's key handling is counted like
    // a real press.
    for (QPushButton *b : buttons)
        connect(b, &QPushButton::pressed, &d, [&presses] { ++presses; });
    d.btn_grp_filters->button(2)->click(); // "Enchape"
    d.activateWindow();
    d.search_bar->setFocus();
    QTest::keyClicks(d.search_bar, QStringLiteral("blanco"));
    // The filter click above was counted, so the count starts again before the keys under test.
    presses = 0;

    // Return and the keypad's Enter are two key codes in Qt, so both are tried.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(d.search_bar, key);
        QVERIFY(d.isVisible());
        // 0 is both the starting result and the code for rejection, so it is the visibility check
        // above that shows the dialog is still open.
        QCOMPARE(d.result(), 0);
        QCOMPARE(presses, 0);
        QCOMPARE(d.btn_grp_filters->checkedId(), 2);
        QCOMPARE(column(d, 1, true), L({"Canto Blanco"}));
        QCOMPARE(d.search_bar->text(), QStringLiteral("blanco"));
    }
    // Buttons inside a QDialog are auto-default unless told otherwise, so a newly added one would
    // fail here.
    for (QPushButton *b : buttons)
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->text()));
    QVERIFY(prompts.messages.isEmpty());
    QVERIFY(!d.rename_map.has_value());
    d.reject();
}

// 0.125 is an exact tie and rounds to the even 0.12; 2.675 is stored slightly below its written
// value and gives 2.67.
void TestCatalogDialog::regionCurrency()
{
    PriceManager pm;
    pm.set("Doce", 12.5);
    pm.set("Empate", 0.125);
    pm.set("Debajo", 2.675);
    pm.set("Cero", 0);
    ScriptedPrompts prompts;
    {
        CatalogDialog d(&pm, nullptr, &prompts);
        QCOMPARE(d.table->horizontalHeaderItem(3)->text(), QStringLiteral("PRECIO UNITARIO (S/)"));
        QCOMPARE(column(d, 3), (L({"S/ 12.50", "S/ 0.12", "S/ 2.67", "S/ 0.00"})));

        // While open: headers and prices follow, unsaved rows go, every row shows.
        d.search_bar->setText(QStringLiteral("doce"));
        add(d, board(QStringLiteral("Nuevo"), 2.0, 1.0));
        // The change of country rebuilds the table from the price manager, which never had
        // "Nuevo", so the unsaved row goes. The search text stays in its box but no longer hides
        // anything.
        AppCountryManager::set_country(QStringLiteral("ES"));
        QCOMPARE(d.table->horizontalHeaderItem(3)->text(), QStringLiteral("PRECIO UNITARIO (€)"));
        QCOMPARE(column(d, 3), (L({"€ 12.50", "€ 0.12", "€ 2.67", "€ 0.00"})));
        QCOMPARE(column(d, 1, true), (L({"Doce", "Empate", "Debajo", "Cero"})));
        QCOMPARE(d.search_bar->text(), QStringLiteral("doce"));
        d.save_and_close(); // the price is read back without the new symbol
        QCOMPARE(pm.get_price("Doce"), 12.5);
        // The save takes the price as displayed, so 0.125 has become 0.12 for good.
        QCOMPARE(pm.get_price("Empate"), 0.12);
    }
    // Here the country is set before the dialog is built, so the symbol comes from the opening and
    // not from a change while open.
    AppCountryManager::set_country(QStringLiteral("US"));
    CatalogDialog us(&pm, nullptr, &prompts);
    QCOMPARE(us.currency_sym, QStringLiteral("$"));
    QCOMPARE(us.table->horizontalHeaderItem(3)->text(), QStringLiteral("PRECIO UNITARIO ($)"));
    QCOMPARE(us.table->item(0, 3)->text(), QStringLiteral("$ 12.50"));
}

// Follows the dialog from the page that opens it: when it opens, who owns it, when it is deleted
// and what becomes of its rename map.
void TestCatalogDialog::openerKeepsRenameMap()
{
    ScriptedPrompts prompts;
    QuotationPhase phase;
    phase.set_prompts(&prompts);
    phase.show();
    int runs = 0;
    // Turns null when the dialog is destroyed, which makes the deletion visible below.
    QPointer<CatalogDialog> last;
    // Called through a reference, so it can be swapped between openings. It must be set before the
    // dialog runs, since calling an empty std::function throws.
    std::function<void(CatalogDialog &)> act;
    phase.run_catalog = [&](CatalogDialog &d) {
        ++runs;
        last = &d;
        act(d);
        return d.result();
    };
    phase.open_catalog(); // no engine yet: nothing opens
    QCOMPARE(runs, 0);

    QuotationEngine engine;
    engine.price_manager.set("A", 1.0);
    phase.load_data(&engine, {});
    act = [](CatalogDialog &d) {
        edit(d, QStringLiteral("A"), renamed_to(QStringLiteral("B")));
        d.save_and_close();
    };
    QTest::mouseClick(phase.btn_catalog, Qt::LeftButton);
    QCOMPARE(runs, 1);
    // The dialog can still be read here because its deletion is deferred, not done when it closes.
    QCOMPARE(last->parent(), &phase);
    QCOMPARE(last->price_manager, &engine.price_manager);
    QCOMPARE_JSON(phase.last_rename_map(), Json::parse(R"({"A":"B"})"));
    QVERIFY(engine.price_manager.contains("B"));
    // Deferred deletions wait for an event loop, and none runs in this test, so they are sent by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(last.isNull());

    // A cancelled dialog leaves an empty map: the renames of the earlier opening must not be
    // applied again.
    act = [](CatalogDialog &d) { d.reject(); };
    phase.open_catalog();
    QCOMPARE(runs, 2);
    QCOMPARE_JSON(phase.last_rename_map(), Json::object());
}
