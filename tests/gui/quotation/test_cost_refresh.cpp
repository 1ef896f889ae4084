// The internal cost tab's lines priced again from the catalogue after it
// changed: renames, deleted items, sheet formats, the currency.
#include "test_quotation.h"

#include "cost_tab_support.h"

#include "base/proposal/proposal_model.h"
#include "base/settings/settings_store.h"
#include "gui/quotation/catalog_dialog.h"
#include "gui/quotation/commercial_proposal_tab.h"
#include "gui/quotation/decimal_spin_box.h"
#include "gui/quotation/quotation_phase.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>

using namespace cost_tab;

void TestCostRefresh::init()
{
    begin_test();
}

void TestCostRefresh::cleanup()
{
    end_test();
}

// A tab that was never loaded has no engine to price from, so the refresh must leave the line, the
// currency symbol and the published budget alone.
void TestCostRefresh::refreshWithoutEngine()
{
    Tab t;
    t.tab.section_a->add_row(S("Item"), 1, S("Und"), 5, nullptr, true);
    t.clear_spies();
    // The map renames this very line, so a refresh that applied renames without an engine would
    // show "Otro" in the row text.
    t.tab.refresh_prices_from_catalog(Json{{"Item", "Otro"}});
    QCOMPARE(t.tab.currency_sym, S("S/"));
    QCOMPARE(row_text(*t.tab.section_a->rows_data[0]), S("Item|1|Und|5.00|5.00"));
    QCOMPARE(t.budget.size(), 0);
}

// The refresh keeps the region's symbol, whatever the settings spell.
void TestCostRefresh::refreshCurrency_data()
{
    QTest::addColumn<Json>("settings");
    QTest::addColumn<QString>("country"); // chosen for this run; empty: the default region
    QTest::addColumn<QString>("symbol");
    QTest::newRow("default region, none stored") << Json::object() << QString() << S("S/");
    // The stored spelling "S/." differs from the region's "S/", so the label shows which of the
    // two won.
    QTest::newRow("default region, S/. stored") << Json{{"currencySymbol", "S/."}} << QString() << S("S/");
    QTest::newRow("dollar region, none stored") << Json::object() << S("US") << S("$");
    QTest::newRow("dollar region, euro stored") << Json{{"currencySymbol", "€"}} << S("US") << S("$");
}

void TestCostRefresh::refreshCurrency()
{
    QFETCH(Json, settings);
    QFETCH(QString, country);
    QFETCH(QString, symbol);
    QVERIFY(save_local_data(settings));
    if (!country.isEmpty())
        AppCountryManager::set_country(country);
    Tab t;
    t.tab.load_data(&g_fx->engine, {});
    QCOMPARE(t.tab.currency_sym, symbol);
    // Loading emits signals of its own. Clearing here leaves only the refresh's for the counts at
    // the end.
    t.clear_spies();
    t.tab.refresh_prices_from_catalog();
    QCOMPARE(t.tab.currency_sym, symbol);
    QCOMPARE(t.tab.lbl_master_total->text(), S("COSTO FINAL (Con Utilidad): ") + symbol + S(" 0.00"));
    QCOMPARE(t.tab.section_c->lbl_total_seccion->text(), S("Total Sección: ") + symbol + S(" 0.00"));
    QCOMPARE(qobject_cast<QLabel *>(t.tab.section_b->grid_layout->itemAtPosition(0, 4)->widget())->text(),
             S("P. UNITARIO (") + symbol + S(")"));
    QCOMPARE(t.budget.size(), 2); // the currency's recalculation and the closing one
    QCOMPARE(t.changed.size(), 2); // a refresh marks the project modified
}

// The two renames form a chain, A to B and B to C, so each line may move one step only. Applied
// one after the other, the line of A would pass through B and end at C with a price of 30.
void TestCostRefresh::refreshFollowsRenames()
{
    PriceManager &pm = g_fx->engine.price_manager;
    store(pm,
          R"({"A": 10, "_type_A": "Tablero", "B": 20, "_type_B": "Tablero", "Canto": 1, "_type_Canto": "Enchape"})");
    Tab t;
    t.tab.load_data(&g_fx->engine, {});
    t.tab.section_a->add_row(S("A"), 1, S("Plancha"), 10, &g_fx->engine, false, S("Tablero"));
    t.tab.section_a->add_row(S("B"), 1, S("Plancha"), 20, &g_fx->engine, false, S("Tablero"));
    // The catalogue saved A as B and B as C; C is a board, B now an edge band.
    QVERIFY(pm.replace_prices(Json::parse(R"({"B": 21, "_type_B": "Enchape", "C": 30, "_type_C": "Tablero",
        "D": 5, "_type_D": "Tablero", "Canto": 1, "_type_Canto": "Enchape"})"))
                .ok());
    t.tab.refresh_prices_from_catalog(Json{{"A", "B"}, {"B", "C"}});
    const RowWidgets &was_a = *t.tab.section_a->rows_data[0];
    const RowWidgets &was_b = *t.tab.section_a->rows_data[1];
    QCOMPARE(picked(was_a), S("B"));
    // The new price of B. The old B cost 20, so this also shows that the price is read after the
    // catalogue was replaced.
    QCOMPARE(was_a.p_unit->value(), 21.0);
    // Narrowed by the category of the item the line moved to.
    QCOMPARE(entries(was_a.picker()), (QStringList{S("B"), S("Canto")}));
    QCOMPARE(picked(was_b), S("C"));
    QCOMPARE(was_b.p_unit->value(), 30.0);
    QCOMPARE(entries(was_b.picker()), (QStringList{S("C"), S("D")}));
    QCOMPARE(was_b.sub->text(), S("30.00"));
}

// A line whose item was deleted keeps its name and its last price, but its quantity follows the
// default sheet because the item's own format is gone.
void TestCostRefresh::refreshKeepsDeletedItem()
{
    PriceManager &pm = g_fx->engine.price_manager;
    store(pm, R"({"Roble": 200, "_type_Roble": "Tablero", "_format_l_Roble": 2.75, "_format_a_Roble": 1.83,
                  "Canto": 1, "_type_Canto": "Enchape"})");
    Tab t;
    t.tab.load_data(&g_fx->engine, {});
    // The theoretical area is what lets a refresh work out the sheets again; a line without it has
    // nothing to compute from.
    auto meta = std::make_shared<Json>(Json{{"type", "Tablero"}, {"m2_teorico", 7.5}});
    t.tab.section_a->add_row(S("Roble"), 2, S("Plancha"), 200, &g_fx->engine, false, S("Tablero"), meta);
    // An item is spread over separate keys for price, category and the two sheet sides, so
    // deleting it means erasing all four.
    pm.erase("Roble");
    pm.erase("_type_Roble");
    pm.erase("_format_l_Roble");
    pm.erase("_format_a_Roble");
    t.tab.refresh_prices_from_catalog({});
    const RowWidgets &r = *t.tab.section_a->rows_data[0];
    // Every item of every category, then its own entry, current.
    QCOMPARE(entries(r.picker()),
             (QStringList{S("Canto"), S("Ensamblaje / Armado"), S("Instalación en Obra"), S("Movilidad o Transporte"),
                          S("Roble")}));
    QCOMPARE(r.picker()->currentIndex(), 4);
    QCOMPARE(r.p_unit->value(), 200.0);
    // 7.5 m² is more than one default sheet and is rounded up to the next half, 1.5. At the kept
    // price that makes 1.5 x 200 = 300.00.
    QCOMPARE(r.cant->value(), 1.5); // the default sheet now
    // Its label shows the new sheets, as the section adds them.
    QCOMPARE(r.sub->text(), S("300.00"));
    QCOMPARE(t.tab.section_a->lbl_subtotal->text(), S("Subtotal Neto: S/ 300.00"));
    // Leaving its price box writes nothing back.
    emit r.p_unit->editingFinished();
    // The price box writes to the catalogue when editing finishes. For an erased item that write
    // has to be dropped, or tabbing through the line would bring the item back.
    QVERIFY(!pm.contains("Roble"));
}

// A quantity is computed again only when the line's sheet format changed or the line moved to
// another item. In the other cases a typed quantity wins, and the steps below alternate between
// the two.
void TestCostRefresh::refreshSheetsOnlyWhenMovedOrReformatted()
{
    PriceManager &pm = g_fx->engine.price_manager;
    Tab t;
    t.tab.load_data(&g_fx->engine, small_job()); // Melamina 18mm: 1.41 m², half a sheet
    const RowPtr board = t.tab.section_a->rows_data[0];
    QCOMPARE(board->cant->value(), 0.5);
    board->cant->setValue(2); // typed
    t.tab.refresh_prices_from_catalog({});
    QCOMPARE(board->cant->value(), 2.0);
    // Adding a material refreshes every line: the typed quantity stays.
    t.tab.run_form = answer([](InsumoFormDialog &f) {
        f.combo_categoria->setCurrentText(S("Tablero"));
        f.txt_desc->setText(S("Nogal"));
        // 2.44 x 2.14 gives a sheet of 5.2216 m². The rename at the end moves the board to this
        // item and needs that size.
        f.spin_largo_t->setValue(2.44);
        f.spin_ancho_t->setValue(2.14);
        f.spin_precio->setValue(80);
    });
    t.tab._add_material_manual();
    QCOMPARE(board->cant->value(), 2.0);
    // A new sheet format for the board recomputes it.
    pm.set("_format_l_Melamina 18mm", 1.0);
    pm.set("_format_a_Melamina 18mm", 1.0);
    t.tab.refresh_prices_from_catalog({});
    // The sheet is now 1 m², so 1.41 m² rounds up to one and a half sheets.
    QCOMPARE(board->cant->value(), 1.5);
    board->cant->setValue(4);
    t.tab.refresh_prices_from_catalog({});
    // The format was already taken over by the previous refresh, so this one sees no difference
    // and the typed 4 stays.
    QCOMPARE(board->cant->value(), 4.0);
    // So does a move to another board.
    t.tab.refresh_prices_from_catalog(Json{{"Melamina 18mm", "Nogal"}});
    QCOMPARE(picked(*board), S("Nogal"));
    // On Nogal's sheet 1.41 / 5.2216 is about 0.27, which rounds up to half a sheet and replaces
    // the typed 4.
    QCOMPARE(board->cant->value(), 0.5);
    QCOMPARE(board->p_unit->value(), 80.0);
}

void TestCostRefresh::refreshPricesLines_data()
{
    QTest::addColumn<QString>("section"); // a, b, c
    QTest::addColumn<QString>("text"); // a free line's text
    // Used by the labour section only; lines of the other sections get the unit "Und" in its
    // place.
    QTest::addColumn<double>("days");
    QTest::addColumn<Json>("rename");
    QTest::addColumn<QString>("row"); // the row afterwards
    // Labour multiplies people, days and price: 2 x 3 x 50 = 300.
    QTest::newRow("labour line priced from the store")
        << S("c") << S("Armado") << 3.0 << Json::object() << S("Armado|2|3|50.00|300.00");
    // The name is trimmed for the lookup only, and the text stays as it was typed.
    QTest::newRow("blanks around a known name")
        << S("c") << S("  Armado  ") << 1.0 << Json::object() << S("  Armado  |2|1|50.00|100.00");
    // A rename also matches the trimmed name, but it replaces the whole text, so the blanks
    // disappear here.
    QTest::newRow("renamed free line") << S("b") << S(" Flete ") << 1.0 << Json{{"Flete", "Flete Lima"}}
                                       << S("Flete Lima|2|Und|70.00|140.00");
    QTest::newRow("unknown name keeps its price")
        << S("b") << S("Propina") << 1.0 << Json::object() << S("Propina|2|Und|9.00|18.00");
    QTest::newRow("unreadable stored price keeps the line's")
        << S("b") << S("Texto") << 1.0 << Json::object() << S("Texto|2|Und|9.00|18.00");
    // The price cell shows no thousands separator while the subtotal does.
    QTest::newRow("materials line 2 x 1234.5")
        << S("a") << S("Caro") << 1.0 << Json::object() << S("Caro|2|Und|1234.50|2,469.00");
}

void TestCostRefresh::refreshPricesLines()
{
    QFETCH(QString, section);
    QFETCH(QString, text);
    QFETCH(double, days);
    QFETCH(Json, rename);
    QFETCH(QString, row);
    // "Texto" is stored with a word instead of a number, which makes it a known name without a
    // usable price.
    store(g_fx->engine.price_manager,
          R"({"Armado": 50, "Flete": 60, "Flete Lima": 70, "Texto": "nueve", "Caro": 1234.5})");
    Tab t;
    t.tab.load_data(&g_fx->engine, {});
    GridTableSection *s = section == QLatin1String("a") ? t.tab.section_a
        : section == QLatin1String("b")                 ? t.tab.section_b
                                                        : t.tab.section_c;
    // The starting price 9 matches no stored price, so the row afterwards tells whether the store
    // or the line supplied it.
    s->add_row(text, 2, s->is_labor() ? QString::number(days) : S("Und"), 9, &g_fx->engine, true);
    t.clear_spies();
    t.tab.refresh_prices_from_catalog(rename);
    QCOMPARE(row_text(*s->rows_data.back()), row);
    // Holds for the lines that keep their price too: the refresh reports a change even when the
    // row reads the same.
    QVERIFY(t.changed.size() >= 2);
}
