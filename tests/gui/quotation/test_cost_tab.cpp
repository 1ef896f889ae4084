#include "test_quotation.h"

#include "base/settings/saved_modules_store.h"
#include "base/settings/settings_store.h"
#include "cost_test_support.h"
#include "base/proposal/proposal_model.h"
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

namespace {

std::unique_ptr<CostFixture> g_fx;

// A tab on the fixture's engine and prompts, with its spies.
struct Tab
{
    Tab() { tab.set_prompts(&g_fx->prompts); }
    InternalCostsTab tab;
    QSignalSpy budget{&tab, &InternalCostsTab::sig_budget_updated};
    QSignalSpy changed{&tab, &InternalCostsTab::sig_data_changed};
    void clear_spies()
    {
        budget.clear();
        changed.clear();
    }
};

// Two carcass pieces and a door of one board with a band, the door with 7 hinges.
PiezaList small_job()
{
    auto side = piece(S("Melamina 18mm"), 1000, 500, 2);
    side->l1 = S("blanco");
    auto door = piece(S("Melamina 18mm"), 700, 400, 1);
    door->bisagra = Json{{"lado", "L1"}, {"cant", "7"}};
    return {side, door};
}

QStringList store_keys(const PriceManager &pm)
{
    QStringList keys;
    for (const auto &[k, v] : pm.prices().items())
        keys << QString::fromStdString(k);
    return keys;
}

void store(PriceManager &pm, const char *json)
{
    const Json parsed = Json::parse(json);
    for (const auto &[k, v] : parsed.items())
        pm.set(k, v);
}

// The section whose add button runs a flow: "material", "servicio" or "mano".
GridTableSection *flow_section(InternalCostsTab &tab, const QString &flow)
{
    return flow == QLatin1String("material") ? tab.section_a
         : flow == QLatin1String("servicio") ? tab.section_b
                                              : tab.section_c;
}

QString box_text(const MessageSpec &box)
{
    return box.title + QLatin1Char('|') + box.text;
}

// The scripted answer of the supply form.
InsumoFormRunner answer(std::function<void(InsumoFormDialog &)> fill, int result = QDialog::Accepted)
{
    return [fill = std::move(fill), result](InsumoFormDialog &f) {
        fill(f);
        return result;
    };
}

} // namespace

void TestCostTab::init()
{
    g_fx = std::make_unique<CostFixture>();
    saved_modules_testing::set_writer({});
}

void TestCostTab::cleanup()
{
    saved_modules_testing::set_writer({});
    g_fx.reset();
}

void TestCostTab::newTabShowsRegionCurrency()
{
    Tab t;
    QCOMPARE(t.tab.currency_sym, S("S/"));
    QCOMPARE(QStringList({t.tab.lbl_master_subtotal->text(), t.tab.lbl_master_total->text(),
                          t.tab.section_b->lbl_total_seccion->text()}),
             (QStringList{S("Subtotal Neto Total: S/ 0.00"), S("COSTO FINAL (Con Utilidad): S/ 0.00"),
                          S("Total Sección: S/ 0.00")}));
    QCOMPARE(qobject_cast<QLabel *>(t.tab.section_c->grid_layout->itemAtPosition(0, 4)->widget())->text(),
             S("P. UNITARIO (S/)"));
    QVERIFY(!t.tab._current_base_cost);
    QCOMPARE(t.tab.spin_utilidad->text(), S("0.00%"));
    t.tab.spin_utilidad->setValue(2000);
    QCOMPARE(t.tab.spin_utilidad->value(), 1000.0);

    // A save before any recalculation asks nothing and writes nothing.
    Tab fresh;
    QTest::mouseClick(fresh.tab.btn_save_budget, Qt::LeftButton);
    QVERIFY(g_fx->prompts.text_questions.isEmpty());
    QVERIFY(g_fx->prompts.messages.isEmpty());
    QVERIFY(!QFileInfo::exists(g_fx->env.user_folder() + S("/saved_modules.json")));
}

void TestCostTab::regionChange()
{
    Tab t;
    t.tab.section_a->add_row(S("Item"), 2, S("Und"), 10, nullptr, true);
    t.clear_spies();
    AppCountryManager::set_country(S("ES"));
    QCOMPARE(t.tab.lbl_master_total->text(), S("COSTO FINAL (Con Utilidad): € 20.00"));
    QCOMPARE(t.tab.section_a->lbl_subtotal->text(), S("Subtotal Neto: € 20.00"));
    QCOMPARE(qobject_cast<QLabel *>(t.tab.section_a->grid_layout->itemAtPosition(0, 4)->widget())->text(),
             S("P. UNITARIO (€)"));
    QCOMPARE(t.tab.section_a->rows_data[0]->sub->text(), S("20.00"));
    QCOMPARE(t.budget.size(), 1);
    QCOMPARE(t.budget[0][0].toDouble(), 20.0);
    QCOMPARE(t.changed.size(), 1);
    t.tab.update_currency(S("$"));
    QCOMPARE(t.tab.lbl_master_mermas->text(), S("Total Mermas/Imprevistos: $ 0.00"));
}

void TestCostTab::smallFill()
{
    PriceManager &pm = g_fx->engine.price_manager;
    int writes = 0;
    const bool fail = false;
    failing_writes(pm, writes, fail);
    Tab t;
    t.tab.section_a->spin_imprev->setValue(10);
    t.tab.spin_utilidad->setValue(20);
    t.clear_spies();
    t.tab.load_data(&g_fx->engine, small_job());
    QCOMPARE(t.tab.q_engine, &g_fx->engine);
    QCOMPARE(rows_text(*t.tab.section_a), (QStringList{S("Melamina 18mm|0.5|Plancha|0.00|0.00"),
                                                      S("Enchape blanco|2.2|Mts|0.00|0.00"),
                                                      S("Bisagra Estándar|3.5|Par|0.00|0.00")}));
    QCOMPARE(rows_text(*t.tab.section_b), QStringList{S("Movilidad o Transporte|1|Viaje|0.00|0.00")});
    QCOMPARE(rows_text(*t.tab.section_c), (QStringList{S("Ensamblaje / Armado|1|1|0.00|0.00"),
                                                      S("Instalación en Obra|1|1|0.00|0.00")}));
    QCOMPARE_JSON(*t.tab.section_a->rows_data[0]->metadata, (Json{{"type", "Tablero"}, {"m2_teorico", 1.41}}));
    QVERIFY(t.tab.section_a->rows_data[1]->metadata->empty());
    QCOMPARE(store_keys(pm), (QStringList{S("Melamina 18mm"), S("_type_Melamina 18mm"), S("Enchape blanco"),
                                          S("_type_Enchape blanco"), S("Bisagra Estándar"), S("_type_Bisagra Estándar"),
                                          S("Movilidad o Transporte"), S("_type_Movilidad o Transporte"),
                                          S("Ensamblaje / Armado"), S("_type_Ensamblaje / Armado"),
                                          S("Instalación en Obra"), S("_type_Instalación en Obra")}));
    QCOMPARE(writes, 1);
    QCOMPARE(t.budget.size(), 1); // one publication per load, not one per line
    QCOMPARE(t.changed.size(), 0);
    QVERIFY(!t.tab._is_loading);
    // Contingencies and profit stay through a load.
    QCOMPARE(t.tab.section_a->spin_imprev->value(), 10.0);
    QCOMPARE(t.tab.spin_utilidad->value(), 20.0);
    // The first edit afterwards emits both.
    t.clear_spies();
    t.tab.section_a->rows_data[0]->p_unit->setValue(100);
    QCOMPARE(t.budget.size(), 1);
    QCOMPARE(t.budget[0][0].toDouble(), 66.0); // 0.5 × 100, +10 %, +20 %
    QCOMPARE(t.changed.size(), 1);
}

void TestCostTab::reEntryKeepsLines()
{
    PriceManager &pm = g_fx->engine.price_manager;
    int writes = 0;
    const bool fail = false;
    failing_writes(pm, writes, fail);
    Tab t;
    const PiezaList job = small_job();
    t.tab.load_data(&g_fx->engine, job);
    RowPtr board = t.tab.section_a->rows_data[0];
    board->cant->setValue(3);        // typed by the user
    board->p_unit->setValue(150);
    emit board->p_unit->editingFinished();
    t.tab.section_b->add_row(S("Flete"), 1, S("Und"), 40, &g_fx->engine, true);
    const std::vector<RowPtr> before = t.tab.section_a->rows_data;
    writes = 0;
    t.clear_spies();

    // Back in the phase with equal pieces (other objects, same values): nothing is rebuilt.
    t.tab.load_data(&g_fx->engine, small_job());
    QVERIFY(t.tab.section_a->rows_data == before);
    QCOMPARE(board->cant->value(), 3.0);
    QCOMPARE(t.tab.section_b->rows_data.size(), size_t(2));
    QCOMPARE(writes, 0);
    QCOMPARE(t.budget.size(), 1);
    QCOMPARE(t.budget[0][0].toDouble(), 490.0);
    QCOMPARE(t.changed.size(), 0);
    QVERIFY(!t.tab._is_loading);

    // Other purchase quantities give new lines of the pieces; the user's own stay.
    PiezaList changed = small_job();
    changed[0]->cant = "3";
    t.tab.load_data(&g_fx->engine, changed);
    QVERIFY(t.tab.section_a->rows_data[0] != board);
    QCOMPARE(t.tab.section_b->rows_data.size(), size_t(2));
    QCOMPARE(t.tab.section_a->rows_data[0]->p_unit->value(), 150.0); // the price written back stays
    QCOMPARE(t.changed.size(), 0);
    QCOMPARE(writes, 0); // every supply was known: the store is not written

    // Another engine fills anew too.
    QuotationEngine other;
    const RowPtr first = t.tab.section_a->rows_data[0];
    t.tab.load_data(&other, changed);
    QVERIFY(t.tab.section_a->rows_data[0] != first);
    QCOMPARE(t.tab.q_engine, &other);

    // No engine: nothing changes.
    const RowPtr kept = t.tab.section_a->rows_data[0];
    t.clear_spies();
    t.tab.load_data(nullptr, {});
    QCOMPARE(t.tab.q_engine, &other);
    QVERIFY(t.tab.section_a->rows_data[0] == kept);
    QCOMPARE(t.budget.size(), 0);
}

void TestCostTab::emptyJobRegistersFixedLines()
{
    Tab t;
    t.tab.load_data(&g_fx->engine, {});
    QVERIFY(t.tab.section_a->rows_data.empty());
    QCOMPARE(t.tab.section_c->rows_data.size(), size_t(2));
    PriceManager reread;
    QCOMPARE(store_keys(reread), (QStringList{S("Movilidad o Transporte"), S("_type_Movilidad o Transporte"),
                                              S("Ensamblaje / Armado"), S("_type_Ensamblaje / Armado"),
                                              S("Instalación en Obra"), S("_type_Instalación en Obra")}));
    QCOMPARE(t.budget.size(), 1);
}

void TestCostTab::failedStoreSaveShowsOneBox()
{
    PriceManager &pm = g_fx->engine.price_manager;
    int writes = 0;
    bool fail = true;
    failing_writes(pm, writes, fail);
    Tab t;
    t.tab.load_data(&g_fx->engine, small_job());
    QCOMPARE(writes, 1);
    QVERIFY(g_fx->prompts.messages.isEmpty()); // queued, not inside the load
    QTest::qWait(10);
    QCOMPARE(g_fx->prompts.messages.size(), 1);
    QCOMPARE(g_fx->prompts.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(g_fx->prompts.messages[0].title + S("|") + g_fx->prompts.messages[0].text,
             S("Error al Guardar|No se pudo guardar el catálogo de precios:\ndisco lleno"));
    QVERIFY(pm.contains("Movilidad o Transporte")); // memory keeps the entries

    // A price written back fails again: no second box.
    const RowPtr line = t.tab.section_b->rows_data[0];
    type_number(line->p_unit, S("45"));
    QTest::qWait(10);
    QCOMPARE(writes, 2);
    QCOMPARE(g_fx->prompts.messages.size(), 1);
    QCOMPARE(pm.get_price("Movilidad o Transporte"), 45.0);

    // After a save that works, the next failure is shown again.
    fail = false;
    type_number(line->p_unit, S("46"));
    fail = true;
    type_number(line->p_unit, S("47"));
    QTest::qWait(10);
    QCOMPARE(writes, 4);
    QCOMPARE(g_fx->prompts.messages.size(), 2);
}

void TestCostTab::failedSupplySaveShowsBox_data()
{
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("category");
    QTest::newRow("material") << S("material") << S("Tablero");
    QTest::newRow("service") << S("servicio") << S("Servicio/Otro");
    QTest::newRow("labour") << S("mano") << S("Servicio/Otro");
}

void TestCostTab::failedSupplySaveShowsBox()
{
    QFETCH(QString, flow);
    QFETCH(QString, category);
    PriceManager &pm = g_fx->engine.price_manager;
    int writes = 0;
    bool fail = false;
    failing_writes(pm, writes, fail);
    Tab t;
    t.tab.load_data(&g_fx->engine, small_job());
    QCOMPARE(writes, 1);
    fail = true;
    t.tab.run_form = answer([&category](InsumoFormDialog &f) {
        f.combo_categoria->setCurrentText(category);
        f.txt_desc->setText(S("Nuevo"));
        f.spin_precio->setValue(12);
    });
    GridTableSection *s = flow_section(t.tab, flow);
    const size_t before = s->rows_data.size();
    QTest::mouseClick(s->add_button(), Qt::LeftButton);
    QCOMPARE(writes, 2);
    QVERIFY(g_fx->prompts.messages.isEmpty()); // queued, not inside the flow
    QTest::qWait(10);
    QCOMPARE(g_fx->prompts.messages.size(), 1);
    QCOMPARE(g_fx->prompts.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(box_text(g_fx->prompts.messages[0]), S("Error al Guardar|No se pudo guardar el catálogo de precios:\ndisco lleno"));
    // The supply stays in memory and its line is added.
    QCOMPARE(pm.get_price("Nuevo"), 12.0);
    QCOMPARE(s->rows_data.size(), before + 1);
}

void TestCostTab::reservedNamesNeverWritten_data()
{
    QTest::addColumn<bool>("from_report");   // a board of the report, else a free services line
    QTest::addColumn<QString>("name");
    QTest::newRow("report board _type_") << true << S("_type_Canto");
    QTest::newRow("report board _format_") << true << S("_format_l_Roble");
    QTest::newRow("report board _global_") << true << S("_global_iva");
    QTest::newRow("free line _type_, blanks around") << false << S(" _type_Canto ");
    QTest::newRow("free line _format_") << false << S("_format_l_Roble");
}

void TestCostTab::reservedNamesNeverWritten()
{
    QFETCH(bool, from_report);
    QFETCH(QString, name);
    PriceManager &pm = g_fx->engine.price_manager;
    const Json seed = Json::parse(R"({"Canto": 1.35, "_type_Canto": "Enchape", "Roble": 200, "_type_Roble": "Tablero",
        "_format_l_Roble": 2.75, "_format_a_Roble": 1.83, "_global_iva": 18})");
    store(pm, seed.dump().c_str());
    const std::string key = name.trimmed().toStdString();
    auto seed_kept = [&] {
        for (const auto &[k, v] : seed.items())
            if (const Json *now = pm.find(k); !now || *now != v)
                return false;
        return !pm.contains("_type_" + key);
    };
    Tab t;
    RowPtr row;
    if (from_report) {
        t.tab.load_data(&g_fx->engine, {piece(name, 1000, 500, 2)});
        row = t.tab.section_a->rows_data[0];
        QCOMPARE(row_text(*row), name + S("|0.5|Plancha|0.00|0.00")); // priced 0, its own entry
    } else {
        t.tab.load_data(&g_fx->engine, {});
        t.tab.section_b->add_row(name, 1, S("Und"), 0, &g_fx->engine, true);
        row = t.tab.section_b->rows_data.back();
    }
    QVERIFY(seed_kept());
    type_number(row->p_unit, S("9")); // leaving the box writes nothing back
    QVERIFY(seed_kept());
    t.tab.refresh_prices_from_catalog();
    QCOMPARE(row->p_unit->value(), 9.0); // no reserved entry prices a line
    if (from_report) {
        // Picked again after another item: priced 0, not by the entry.
        row->picker()->setCurrentIndex(0);
        row->picker()->setCurrentIndex(row->picker()->count() - 1);
        QCOMPARE(picked(*row), name);
        QCOMPARE(row->p_unit->value(), 0.0);
    }
    QVERIFY(seed_kept());
    PriceManager reread;
    QVERIFY(reread.find("_type_Canto"));
    QCOMPARE_JSON(*reread.find("_type_Canto"), Json("Enchape"));
}

void TestCostTab::reservedSupplyNameRefused_data()
{
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("name");
    QTest::newRow("material _type_") << S("material") << S("_type_Canto");
    QTest::newRow("service _format_, blanks before") << S("servicio") << S("  _format_l_Roble");
    QTest::newRow("labour _global_") << S("mano") << S("_global_iva");
}

void TestCostTab::reservedSupplyNameRefused()
{
    QFETCH(QString, flow);
    QFETCH(QString, name);
    PriceManager &pm = g_fx->engine.price_manager;
    store(pm, R"({"Canto": 1.35, "_type_Canto": "Enchape", "Roble": 200, "_type_Roble": "Tablero",
        "_format_l_Roble": 2.75, "_global_iva": 18})");
    Tab t;
    t.tab.load_data(&g_fx->engine, {});
    const Json before = pm.prices();
    int writes = 0;
    const bool fail = false;
    failing_writes(pm, writes, fail);
    t.tab.run_form = answer([&name](InsumoFormDialog &f) {
        f.txt_desc->setText(name);
        f.spin_precio->setValue(5);
    });
    GridTableSection *s = flow_section(t.tab, flow);
    const size_t rows = s->rows_data.size();
    QTest::mouseClick(s->add_button(), Qt::LeftButton);
    QCOMPARE(g_fx->prompts.messages.size(), 1);
    QCOMPARE(box_text(g_fx->prompts.messages[0]),
             S("Atención|El nombre no puede empezar con _type_, _format_ ni _global_."));
    QCOMPARE(s->rows_data.size(), rows);
    QCOMPARE_JSON(pm.prices(), before);
    QCOMPARE(writes, 0);
}

void TestCostTab::refreshWithoutEngine()
{
    Tab t;
    t.tab.section_a->add_row(S("Item"), 1, S("Und"), 5, nullptr, true);
    t.clear_spies();
    t.tab.refresh_prices_from_catalog(Json{{"Item", "Otro"}});
    QCOMPARE(t.tab.currency_sym, S("S/"));
    QCOMPARE(row_text(*t.tab.section_a->rows_data[0]), S("Item|1|Und|5.00|5.00"));
    QCOMPARE(t.budget.size(), 0);
}

// The refresh keeps the region's symbol, whatever the settings spell.
void TestCostTab::refreshCurrency_data()
{
    QTest::addColumn<Json>("settings");
    QTest::addColumn<QString>("country");   // chosen for this run; empty: the default region
    QTest::addColumn<QString>("symbol");
    QTest::newRow("default region, none stored") << Json::object() << QString() << S("S/");
    QTest::newRow("default region, S/. stored") << Json{{"currencySymbol", "S/."}} << QString() << S("S/");
    QTest::newRow("dollar region, none stored") << Json::object() << S("US") << S("$");
    QTest::newRow("dollar region, euro stored") << Json{{"currencySymbol", "€"}} << S("US") << S("$");
}

void TestCostTab::refreshCurrency()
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
    t.clear_spies();
    t.tab.refresh_prices_from_catalog();
    QCOMPARE(t.tab.currency_sym, symbol);
    QCOMPARE(t.tab.lbl_master_total->text(), S("COSTO FINAL (Con Utilidad): ") + symbol + S(" 0.00"));
    QCOMPARE(t.tab.section_c->lbl_total_seccion->text(), S("Total Sección: ") + symbol + S(" 0.00"));
    QCOMPARE(qobject_cast<QLabel *>(t.tab.section_b->grid_layout->itemAtPosition(0, 4)->widget())->text(),
             S("P. UNITARIO (") + symbol + S(")"));
    QCOMPARE(t.budget.size(), 2);  // the currency's recalculation and the closing one
    QCOMPARE(t.changed.size(), 2); // a refresh marks the project modified
}

void TestCostTab::refreshFollowsRenames()
{
    PriceManager &pm = g_fx->engine.price_manager;
    store(pm, R"({"A": 10, "_type_A": "Tablero", "B": 20, "_type_B": "Tablero", "Canto": 1, "_type_Canto": "Enchape"})");
    Tab t;
    t.tab.load_data(&g_fx->engine, {});
    t.tab.section_a->add_row(S("A"), 1, S("Plancha"), 10, &g_fx->engine, false, S("Tablero"));
    t.tab.section_a->add_row(S("B"), 1, S("Plancha"), 20, &g_fx->engine, false, S("Tablero"));
    // The catalogue saved A as B and B as C; C is a board, B now an edge band.
    QVERIFY(pm.replace_prices(Json::parse(R"({"B": 21, "_type_B": "Enchape", "C": 30, "_type_C": "Tablero",
        "D": 5, "_type_D": "Tablero", "Canto": 1, "_type_Canto": "Enchape"})")).ok());
    t.tab.refresh_prices_from_catalog(Json{{"A", "B"}, {"B", "C"}});
    const RowWidgets &was_a = *t.tab.section_a->rows_data[0];
    const RowWidgets &was_b = *t.tab.section_a->rows_data[1];
    QCOMPARE(picked(was_a), S("B"));
    QCOMPARE(was_a.p_unit->value(), 21.0);
    // Narrowed by the category of the item the line moved to.
    QCOMPARE(entries(was_a.picker()), (QStringList{S("B"), S("Canto")}));
    QCOMPARE(picked(was_b), S("C"));
    QCOMPARE(was_b.p_unit->value(), 30.0);
    QCOMPARE(entries(was_b.picker()), (QStringList{S("C"), S("D")}));
    QCOMPARE(was_b.sub->text(), S("30.00"));
}

void TestCostTab::refreshKeepsDeletedItem()
{
    PriceManager &pm = g_fx->engine.price_manager;
    store(pm, R"({"Roble": 200, "_type_Roble": "Tablero", "_format_l_Roble": 2.75, "_format_a_Roble": 1.83,
                  "Canto": 1, "_type_Canto": "Enchape"})");
    Tab t;
    t.tab.load_data(&g_fx->engine, {});
    auto meta = std::make_shared<Json>(Json{{"type", "Tablero"}, {"m2_teorico", 7.5}});
    t.tab.section_a->add_row(S("Roble"), 2, S("Plancha"), 200, &g_fx->engine, false, S("Tablero"), meta);
    pm.erase("Roble");
    pm.erase("_type_Roble");
    pm.erase("_format_l_Roble");
    pm.erase("_format_a_Roble");
    t.tab.refresh_prices_from_catalog({});
    const RowWidgets &r = *t.tab.section_a->rows_data[0];
    // Every item of every category, then its own entry, current.
    QCOMPARE(entries(r.picker()), (QStringList{S("Canto"), S("Ensamblaje / Armado"), S("Instalación en Obra"),
                                               S("Movilidad o Transporte"), S("Roble")}));
    QCOMPARE(r.picker()->currentIndex(), 4);
    QCOMPARE(r.p_unit->value(), 200.0);
    QCOMPARE(r.cant->value(), 1.5); // the default sheet now
    // Its label shows the new sheets, as the section adds them.
    QCOMPARE(r.sub->text(), S("300.00"));
    QCOMPARE(t.tab.section_a->lbl_subtotal->text(), S("Subtotal Neto: S/ 300.00"));
    // Leaving its price box writes nothing back.
    emit r.p_unit->editingFinished();
    QVERIFY(!pm.contains("Roble"));
}

void TestCostTab::refreshSheetsOnlyWhenMovedOrReformatted()
{
    PriceManager &pm = g_fx->engine.price_manager;
    Tab t;
    t.tab.load_data(&g_fx->engine, small_job());   // Melamina 18mm: 1.41 m², half a sheet
    const RowPtr board = t.tab.section_a->rows_data[0];
    QCOMPARE(board->cant->value(), 0.5);
    board->cant->setValue(2);   // typed
    t.tab.refresh_prices_from_catalog({});
    QCOMPARE(board->cant->value(), 2.0);
    // Adding a material refreshes every line: the typed quantity stays.
    t.tab.run_form = answer([](InsumoFormDialog &f) {
        f.combo_categoria->setCurrentText(S("Tablero"));
        f.txt_desc->setText(S("Nogal"));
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
    QCOMPARE(board->cant->value(), 1.5);
    board->cant->setValue(4);
    t.tab.refresh_prices_from_catalog({});
    QCOMPARE(board->cant->value(), 4.0);
    // So does a move to another board.
    t.tab.refresh_prices_from_catalog(Json{{"Melamina 18mm", "Nogal"}});
    QCOMPARE(picked(*board), S("Nogal"));
    QCOMPARE(board->cant->value(), 0.5);
    QCOMPARE(board->p_unit->value(), 80.0);
}

void TestCostTab::refreshPricesLines_data()
{
    QTest::addColumn<QString>("section");     // a, b, c
    QTest::addColumn<QString>("text");        // a free line's text
    QTest::addColumn<double>("days");
    QTest::addColumn<Json>("rename");
    QTest::addColumn<QString>("row");         // the row afterwards
    QTest::newRow("labour line priced from the store") << S("c") << S("Armado") << 3.0 << Json::object()
                                                       << S("Armado|2|3|50.00|300.00");
    QTest::newRow("blanks around a known name") << S("c") << S("  Armado  ") << 1.0 << Json::object()
                                                << S("  Armado  |2|1|50.00|100.00");
    QTest::newRow("renamed free line") << S("b") << S(" Flete ") << 1.0 << Json{{"Flete", "Flete Lima"}}
                                       << S("Flete Lima|2|Und|70.00|140.00");
    QTest::newRow("unknown name keeps its price") << S("b") << S("Propina") << 1.0 << Json::object()
                                                  << S("Propina|2|Und|9.00|18.00");
    QTest::newRow("unreadable stored price keeps the line's") << S("b") << S("Texto") << 1.0 << Json::object()
                                                              << S("Texto|2|Und|9.00|18.00");
    QTest::newRow("materials line 2 x 1234.5") << S("a") << S("Caro") << 1.0 << Json::object()
                                               << S("Caro|2|Und|1234.50|2,469.00");
}

void TestCostTab::refreshPricesLines()
{
    QFETCH(QString, section);
    QFETCH(QString, text);
    QFETCH(double, days);
    QFETCH(Json, rename);
    QFETCH(QString, row);
    store(g_fx->engine.price_manager, R"({"Armado": 50, "Flete": 60, "Flete Lima": 70, "Texto": "nueve", "Caro": 1234.5})");
    Tab t;
    t.tab.load_data(&g_fx->engine, {});
    GridTableSection *s = section == QLatin1String("a") ? t.tab.section_a
                        : section == QLatin1String("b") ? t.tab.section_b
                                                         : t.tab.section_c;
    s->add_row(text, 2, s->is_labor() ? QString::number(days) : S("Und"), 9, &g_fx->engine, true);
    t.clear_spies();
    t.tab.refresh_prices_from_catalog(rename);
    QCOMPARE(row_text(*s->rows_data.back()), row);
    QVERIFY(t.changed.size() >= 2);
}

void TestCostTab::manualSupplies_data()
{
    QTest::addColumn<QString>("flow");       // material, servicio, mano
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("meta");
    QTest::newRow("board") << S("material") << S("Tablero") << S("Cerezo") << S("Cerezo 2.44 x 2.15 m|1|Plancha|245.00|245.00")
                           << S(R"({"type":"Tablero"})");
    QTest::newRow("band") << S("material") << S("Enchape") << S("PVC") << S("PVC 22.0 mm x 0.45 mm|1|Mts|245.00|245.00") << S("{}");
    QTest::newRow("accessory by length") << S("material") << S("Accesorio") << S("Tirador")
                                         << S("Tirador (Largo: 600.0 mm)|1|Par|245.00|245.00") << S("{}");
    QTest::newRow("service") << S("servicio") << S("Servicio/Otro") << S("Flete") << S("Flete|1|Und|245.00|245.00") << S("{}");
    QTest::newRow("labour") << S("mano") << S("Servicio/Otro") << S("Oficial") << S("Oficial|1|1|245.00|245.00") << S("{}");
}

void TestCostTab::manualSupplies()
{
    QFETCH(QString, flow);
    QFETCH(QString, category);
    QFETCH(QString, name);
    QFETCH(QString, row);
    QFETCH(QString, meta);
    Tab t;
    t.tab.load_data(&g_fx->engine, {});
    QStringList offered;
    t.tab.run_form = answer([&](InsumoFormDialog &f) {
        for (int i = 0; i < f.combo_categoria->count(); ++i)
            offered << f.combo_categoria->itemText(i);
        QCOMPARE(f.catalog_db, &g_fx->engine.price_manager);
        f.combo_categoria->setCurrentText(category);
        f.txt_desc->setText(S("  ") + name + S(" "));
        f.spin_precio->setValue(245);
        f.spin_largo_t->setValue(2.44);
        f.spin_ancho_t->setValue(2.15);
        f.spin_ancho_e->setValue(22);
        f.spin_espesor_e->setValue(0.45);
        f.radio_largo->setChecked(true);
        f.spin_largo_acc->setValue(600);
    });
    GridTableSection *s = flow == QLatin1String("material") ? t.tab.section_a
                        : flow == QLatin1String("servicio") ? t.tab.section_b
                                                             : t.tab.section_c;
    const size_t before = s->rows_data.size();
    QTest::mouseClick(s->add_button(), Qt::LeftButton);
    QCOMPARE(offered, flow == QLatin1String("material") ? (QStringList{S("Tablero"), S("Enchape"), S("Accesorio")})
                                                        : QStringList{S("Servicio/Otro")});
    QCOMPARE(s->rows_data.size(), before + 1);
    QCOMPARE(row_text(*s->rows_data.back()), row);
    QCOMPARE(QString::fromStdString(s->rows_data.back()->metadata->dump()), meta);
    QCOMPARE(bool(s->rows_data.back()->name_edit()), flow != QLatin1String("material"));
    PriceManager reread;
    QCOMPARE(reread.get_price(name.toStdString()), 245.0);
    QCOMPARE(QString::fromStdString(reread.prices()["_type_" + name.toStdString()].get<std::string>()), category);
}

void TestCostTab::manualSupplyRefusals()
{
    Tab t;
    int runs = 0;
    t.tab.run_form = [&runs](InsumoFormDialog &) { return ++runs, int(QDialog::Accepted); };
    QTest::mouseClick(t.tab.section_a->add_button(), Qt::LeftButton); // no engine yet: no form
    QCOMPARE(runs, 0);
    t.tab.load_data(&g_fx->engine, {});
    const QStringList before = store_keys(g_fx->engine.price_manager);
    t.tab.run_form = answer([](InsumoFormDialog &f) { f.txt_desc->setText(S("Nuevo")); }, QDialog::Rejected);
    QTest::mouseClick(t.tab.section_b->add_button(), Qt::LeftButton);
    t.tab.run_form = answer([](InsumoFormDialog &f) { f.txt_desc->setText(S("   ")); });
    QTest::mouseClick(t.tab.section_c->add_button(), Qt::LeftButton);
    QCOMPARE(t.tab.section_b->rows_data.size(), size_t(1));
    QCOMPARE(t.tab.section_c->rows_data.size(), size_t(2));
    QCOMPARE(store_keys(g_fx->engine.price_manager), before);
}

void TestCostTab::saveModule()
{
    Tab t;
    t.tab.section_a->add_row(S("Item"), 1, S("Und"), 0, nullptr, true);
    g_fx->prompts.text_answers.enqueue(S("  Cocina A  "));
    QTest::mouseClick(t.tab.btn_save_budget, Qt::LeftButton); // over empty prices: 0.0
    t.tab._current_base_cost = 530.456;
    g_fx->prompts.text_answers.enqueue(S("Cocina A"));
    QTest::mouseClick(t.tab.btn_save_budget, Qt::LeftButton);
    const Json modules = load_saved_modules();
    QCOMPARE(int(modules.size()), 2);
    const QRegularExpression uuid(S("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const Json &m : modules) {
        QCOMPARE(QString::fromStdString(m.begin().key()), S("id"));
        QVERIFY(uuid.match(QString::fromStdString(m["id"].get<std::string>())).hasMatch());
        QCOMPARE(QString::fromStdString(m["name"].get<std::string>()), S("Cocina A"));
        QCOMPARE(QString::fromStdString(m["date"].get<std::string>()), QDate::currentDate().toString(Qt::ISODate));
    }
    QVERIFY(modules[0]["id"] != modules[1]["id"]);
    QCOMPARE(modules[0]["cost"].get<double>(), 0.0);
    QCOMPARE(modules[1]["cost"].get<double>(), 530.46);
    QCOMPARE(g_fx->prompts.text_questions,
             (QStringList{S("Guardar Cotización|Nombre de la cotización/módulo:"), S("Guardar Cotización|Nombre de la cotización/módulo:")}));
    QCOMPARE(g_fx->prompts.messages.size(), 2);
    QCOMPARE(g_fx->prompts.messages[1].title + S("|") + g_fx->prompts.messages[1].text,
             S("Éxito|Cotización guardada correctamente."));

    // Cancel or blanks: nothing stored, no box.
    g_fx->prompts.text_answers.enqueue(std::nullopt);
    g_fx->prompts.text_answers.enqueue(S("   "));
    QTest::mouseClick(t.tab.btn_save_budget, Qt::LeftButton);
    QTest::mouseClick(t.tab.btn_save_budget, Qt::LeftButton);
    QCOMPARE(int(load_saved_modules().size()), 2);
    QCOMPARE(g_fx->prompts.messages.size(), 2);

    // A failed write is reported, not shown as a success.
    saved_modules_testing::set_writer([](const QString &, const QByteArray &) { return VoidResult::failure(S("sin espacio")); });
    g_fx->prompts.text_answers.enqueue(S("Otra"));
    QTest::mouseClick(t.tab.btn_save_budget, Qt::LeftButton);
    QCOMPARE(g_fx->prompts.messages.size(), 3);
    QCOMPARE(g_fx->prompts.messages[2].icon, QMessageBox::Critical);
    QCOMPARE(g_fx->prompts.messages[2].title + S("|") + g_fx->prompts.messages[2].text,
             S("Error|No se pudo guardar la cotización. Revise el registro vadovada_app.log."));
}

void TestCostTab::pageHostsTheTab()
{
    QuotationPhase page;
    page.set_prompts(&g_fx->prompts);
    QCOMPARE(page.tabs->count(), 2);
    QCOMPARE(page.tabs->widget(0), page.tab_interna);
    QCOMPARE(page.tabs->tabText(0), S("Costos Internos (Producción)"));
    QCOMPARE(page.tabs->widget(1), page.tab_externa);
    QCOMPARE(page.tabs->tabText(1), S("Propuesta Comercial (Cliente)"));
    QCOMPARE(page.btn_del_sel->text(), S("Eliminar Seleccionados"));

    QSignalSpy page_changed(&page, &QuotationPhase::sig_data_changed);
    store(g_fx->engine.price_manager, R"({"Movilidad o Transporte": 80.5})");
    Json client = Json{{"cliente", "Ana"}};
    page.load_data(&g_fx->engine, small_job(), &client);
    QCOMPARE(page_changed.size(), 0);
    QCOMPARE(page.tab_externa->model->baseInvestment(), 80.5); // the proposal's first area took the cost
    page.tab_interna->section_b->rows_data[0]->cant->setValue(2);
    QCOMPARE(page.tab_externa->model->baseInvestment(), 161.0);
    QVERIFY(page_changed.size() >= 1);

    // The catalogue's rename reaches the cost lines.
    page.run_catalog = [](CatalogDialog &d) {
        d.price_manager->erase("Movilidad o Transporte");
        d.price_manager->set("Movilidad", 90.0);
        d.rename_map = Json{{"Movilidad o Transporte", "Movilidad"}};
        return int(QDialog::Accepted);
    };
    page.open_catalog();
    QCOMPARE(page.tab_interna->section_b->rows_data[0]->name_edit()->text(), S("Movilidad"));
    QCOMPARE(page.tab_externa->model->baseInvestment(), 180.0);
}

void TestCostTab::restoredAmountHeld_data()
{
    QTest::addColumn<Json>("areas");    // the project's areas
    QTest::addColumn<QString>("shown"); // the first area's investment after entering, as stored
    auto area = [](Json investment) {
        return Json::array({Json{{"id", 1.0}, {"name", "Cocina"}, {"investment", std::move(investment)},
                                 {"specs", Json::array()}}});
    };
    QTest::newRow("amount") << area(2696.77) << S("2696.77");
    QTest::newRow("amount as text") << area("2696.77") << S("\"2696.77\"");
    QTest::newRow("zero: the estimate's") << area(0) << S("80.5");
    QTest::newRow("unreadable: the estimate's") << area("abc") << S("80.5");
    QTest::newRow("no areas: one with the estimate's") << Json::array() << S("80.5");
}

// The user removes the area the held amount stood in: the next load gives the
// estimate an area again.
void TestCostTab::heldAmountEndsWithItsArea()
{
    QuotationPhase page;
    page.set_prompts(&g_fx->prompts);
    store(g_fx->engine.price_manager, R"({"Movilidad o Transporte": 80.5})");
    ProposalModel *proposal = page.tab_externa->model;
    proposal->import_data(Json{{"areas", Json::array({Json{{"id", 1.0}, {"name", "Cocina"}, {"investment", 2696.77},
                                                           {"specs", Json::array()}}})}});
    page.tab_externa->hold_restored_amount();
    const Json client = Json{{"cliente", "Ana"}};
    page.load_data(&g_fx->engine, small_job(), &client);
    proposal->area_model()->removeArea(1.0);
    QCOMPARE(proposal->area_model()->rowCount(), 0);
    page.load_data(&g_fx->engine, small_job(), &client);
    QCOMPARE(proposal->area_model()->rowCount(), 1);
    QCOMPARE(QString::fromStdString(proposal->area_model()->rows()[0]["investment"].dump()), S("80.5"));
}

// An amount restored from a project outlives the totals of the estimate's
// loading, on the first entry and on a return; a change of the estimate ends it.
void TestCostTab::restoredAmountHeld()
{
    QFETCH(Json, areas);
    QFETCH(QString, shown);
    QuotationPhase page;
    page.set_prompts(&g_fx->prompts);
    store(g_fx->engine.price_manager, R"({"Movilidad o Transporte": 80.5})");
    ProposalModel *proposal = page.tab_externa->model;
    proposal->import_data(Json{{"areas", areas}});
    page.tab_externa->hold_restored_amount();
    auto first = [proposal] { return QString::fromStdString(proposal->area_model()->rows()[0]["investment"].dump()); };
    QSignalSpy page_changed(&page, &QuotationPhase::sig_data_changed);

    const Json client = Json{{"cliente", "Ana"}};
    page.load_data(&g_fx->engine, small_job(), &client);
    QCOMPARE(first(), shown);
    page.load_data(&g_fx->engine, small_job(), &client); // back in the phase
    QCOMPARE(first(), shown);
    QCOMPARE(proposal->area_model()->rowCount(), 1);
    QCOMPARE(page_changed.size(), 0);
    // A catalogue closed without saving changed nothing.
    page.run_catalog = [](CatalogDialog &d) {
        d.reject();
        return int(QDialog::Rejected);
    };
    page.open_catalog();
    QCOMPARE(first(), shown);

    // The user changes the estimate: the proposal takes it, and every load's total from then on.
    page.tab_interna->section_b->rows_data[0]->cant->setValue(2);
    QCOMPARE(first(), S("161.0"));
    QVERIFY(page_changed.size() >= 1);
    proposal->area_model()->updateArea(proposal->area_model()->rows()[0]["id"].get<double>(),
                                       QStringLiteral("investment"), 5.0);
    page.load_data(&g_fx->engine, small_job(), &client);
    QCOMPARE(first(), S("161.0"));
}

namespace {

QStringList all_rows(const InternalCostsTab &tab)
{
    return rows_text(*tab.section_a) + QStringList{S("--")} + rows_text(*tab.section_b) + QStringList{S("--")}
           + rows_text(*tab.section_c);
}

// An estimate of the small job as a user leaves it: prices, a service and a
// labour line of their own, days, a hand-added material, contingencies 10/5 %
// and a margin of 30 %.
void work_on(Tab &t)
{
    store(g_fx->engine.price_manager, R"({"Melamina 18mm": 185.0, "Enchape blanco": 1.2, "Bisagra Estándar": 3.5,
                                          "Tirador": 4.0, "_type_Tirador": "Accesorio"})");
    t.tab.load_data(&g_fx->engine, small_job());
    t.tab.section_a->rows_data[0]->cant->setValue(2);                   // a typed quantity
    t.tab.section_a->add_row(S("Tirador"), 6, S("Und"), 4.0, &g_fx->engine, false, S("Accesorio"));
    t.tab.section_b->rows_data[0]->p_unit->setValue(80);                // typed, not written back
    t.tab.section_b->add_row(S("Flete de reparto"), 1, S("Und"), 120, &g_fx->engine, true);
    t.tab.section_c->rows_data[0]->days()->setValue(3);
    t.tab.section_c->rows_data[0]->p_unit->setValue(150);
    t.tab.section_c->add_row(S("Oficial Armador"), 2, S("2.5"), 90, &g_fx->engine, true);
    t.tab.section_a->spin_imprev->setValue(10);
    t.tab.section_b->spin_imprev->setValue(5);
    t.tab.spin_utilidad->setValue(30);
}

} // namespace

// The estimate as the project file keeps it comes back line for line, with the
// same totals, publishing nothing and marking nothing modified; entering the
// page with the same pieces afterwards keeps it.
void TestCostTab::estimateRestoredExactly()
{
    Tab t;
    QVERIFY(!t.tab.estimate_record()); // never filled: nothing to keep
    work_on(t);
    const std::optional<CostRecord> record = t.tab.estimate_record();
    QVERIFY(record);
    const std::optional<CostRecord> stored = read_cost_record(Json::parse(cost_record_json(*record).dump(4)));
    QVERIFY(stored);

    Tab restored;
    restored.tab.restore_estimate(&g_fx->engine, *stored);
    QCOMPARE(all_rows(restored.tab), all_rows(t.tab));
    for (QLabel *GridTableSection::*label : {&GridTableSection::lbl_subtotal, &GridTableSection::lbl_imprev_cost,
                                             &GridTableSection::lbl_total_seccion})
        for (auto section : {&InternalCostsTab::section_a, &InternalCostsTab::section_b, &InternalCostsTab::section_c})
            QCOMPARE(((restored.tab.*section)->*label)->text(), ((t.tab.*section)->*label)->text());
    QCOMPARE(restored.tab.lbl_master_total->text(), t.tab.lbl_master_total->text());
    QCOMPARE(restored.tab.lbl_master_total->text(), S("COSTO FINAL (Con Utilidad): S/ 2,027.71"));
    QCOMPARE(restored.tab.spin_utilidad->value(), 30.0);
    QCOMPARE(restored.tab.section_b->spin_imprev->value(), 5.0);
    QCOMPARE(*restored.tab._current_base_cost, *t.tab._current_base_cost);
    QCOMPARE(restored.budget.size(), 0);
    QCOMPARE(restored.changed.size(), 0);
    QVERIFY(*restored.tab.estimate_record() == *record);

    // Entering the page with the same pieces keeps every line and publishes its cost once.
    const std::vector<RowPtr> lines = restored.tab.section_c->rows_data;
    restored.tab.load_data(&g_fx->engine, small_job());
    QVERIFY(restored.tab.section_c->rows_data == lines);
    QCOMPARE(all_rows(restored.tab), all_rows(t.tab));
    QCOMPARE(restored.budget.size(), 1);
    QCOMPARE(restored.budget[0][0].toDouble(), 2027.71);
    QCOMPARE(restored.changed.size(), 0);

    // Forgotten (a new project): the next entry fills afresh.
    restored.tab.forget_fill();
    QVERIFY(!restored.tab.estimate_record());
    restored.tab.load_data(&g_fx->engine, small_job());
    QCOMPARE(restored.tab.section_b->rows_data.size(), size_t(1));
}

void TestCostTab::reEntryAfterPieceChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("same_results");
    QTest::newRow("label edited") << S("label") << true;
    QTest::newRow("module renamed") << S("module") << true;
    QTest::newRow("quantity changed") << S("quantity") << false;
    QTest::newRow("band removed") << S("band") << false;
    QTest::newRow("piece added") << S("piece") << false;
}

// A piece change that leaves the engine's results as they were keeps every
// line; other results replace only the lines of the pieces.
void TestCostTab::reEntryAfterPieceChange()
{
    QFETCH(QString, change);
    QFETCH(bool, same_results);
    Tab t;
    work_on(t);
    t.tab.section_a->rows_data[0]->p_unit->setValue(190); // typed, the store keeps 185
    const QStringList before = all_rows(t.tab);
    const std::vector<RowPtr> materials = t.tab.section_a->rows_data;
    const std::vector<RowPtr> services = t.tab.section_b->rows_data;
    const std::vector<RowPtr> labour = t.tab.section_c->rows_data;

    PiezaList job = small_job();
    if (change == QLatin1String("label"))
        job[0]->etiq = S("Lateral izquierdo");
    else if (change == QLatin1String("module"))
        job[1]->mueble = S("Alacena");
    else if (change == QLatin1String("quantity"))
        job[0]->cant = "6";
    else if (change == QLatin1String("band"))
        job[0]->l1.clear();
    else
        job.push_back(piece(S("Melamina 18mm"), 2000, 600, 1));
    t.clear_spies();
    t.tab.load_data(&g_fx->engine, job);
    QCOMPARE(t.changed.size(), 0);
    QCOMPARE(t.budget.size(), 1);
    QVERIFY(t.tab.section_b->rows_data == services);
    QVERIFY(t.tab.section_c->rows_data == labour);
    QCOMPARE(t.tab.section_a->spin_imprev->value(), 10.0);
    QCOMPARE(t.tab.section_b->spin_imprev->value(), 5.0);
    QCOMPARE(t.tab.spin_utilidad->value(), 30.0);
    if (same_results) {
        QVERIFY(t.tab.section_a->rows_data == materials);
        QCOMPARE(all_rows(t.tab), before);
        return;
    }
    const QStringList now = rows_text(*t.tab.section_a);
    // The hand-added material stays, after the lines of the pieces.
    QCOMPARE(now.last(), S("Tirador|6|Und|4.00|24.00"));
    // The board's line is new, with the price the user typed.
    QVERIFY(t.tab.section_a->rows_data[0] != materials[0]);
    QCOMPARE(picked(*t.tab.section_a->rows_data[0]), S("Melamina 18mm"));
    QCOMPARE(t.tab.section_a->rows_data[0]->p_unit->value(), 190.0);
    QCOMPARE(t.tab.section_a->rows_data[0]->cant->value() == 2.0, false); // the engine's sheets again
    QCOMPARE(now.contains(S("Enchape blanco|2.2|Mts|1.20|2.64")), change != QLatin1String("band")
                                                                       && change != QLatin1String("quantity"));
}

// After a fill over an empty store, a board typed into the form under the
// fill's name and the default sheet completes the fill's item: no second
// item, and the job's line takes the price.
void TestCostTab::manualBoardCompletesFillItem()
{
    Tab t;
    t.tab.load_data(&g_fx->engine, small_job());
    QCOMPARE(picked(*t.tab.section_a->rows_data[0]), S("Melamina 18mm"));
    QCOMPARE(t.tab.section_a->rows_data[0]->p_unit->value(), 0.0);
    t.tab.run_form = answer([](InsumoFormDialog &f) {
        f.combo_categoria->setCurrentText(S("Tablero"));
        f.txt_desc->setText(S("Melamina 18mm"));
        f.spin_largo_t->setValue(2.44);
        f.spin_ancho_t->setValue(2.14);
        f.spin_precio->setValue(185);
    });
    QTest::mouseClick(t.tab.section_a->add_button(), Qt::LeftButton);
    const PriceManager &pm = g_fx->engine.price_manager;
    QVERIFY(!pm.contains("Melamina 18mm (2.44 x 2.14 m)"));
    QCOMPARE(pm.get_price("Melamina 18mm"), 185.0);
    QCOMPARE(row_text(*t.tab.section_a->rows_data[0]), S("Melamina 18mm 2.44 x 2.14 m|0.5|Plancha|185.00|92.50"));
    QCOMPARE(row_text(*t.tab.section_a->rows_data.back()), S("Melamina 18mm 2.44 x 2.14 m|1|Plancha|185.00|185.00"));
}

void TestCostTab::tabGoesAlongTheLines_data()
{
    QTest::addColumn<QString>("from");   // "section:row:cell" (row -1: the contingency box)
    QTest::addColumn<QString>("to");
    QTest::newRow("materials quantity to item") << S("a:0:cant") << S("a:0:desc");
    QTest::newRow("materials price to next line") << S("a:0:p_unit") << S("a:1:chk");
    QTest::newRow("last materials price to contingency") << S("a:2:p_unit") << S("a:-1:");
    QTest::newRow("services price to next line") << S("b:0:p_unit") << S("b:1:chk");
    QTest::newRow("services name to unit") << S("b:1:desc") << S("b:1:und");
    QTest::newRow("last services price to contingency") << S("b:1:p_unit") << S("b:-1:");
    QTest::newRow("labour days to name") << S("c:0:und") << S("c:0:desc");
    QTest::newRow("labour price to next line") << S("c:0:p_unit") << S("c:1:chk");
}

// Tab follows the grid: along a line, on to the next line, then the
// section's contingency; never back to the top of the page.
void TestCostTab::tabGoesAlongTheLines()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    Tab t;
    t.tab.load_data(&g_fx->engine, small_job());
    t.tab.section_b->add_row(S("Flete"), 1, S("Und"), 40, &g_fx->engine, true);
    t.tab.resize(1200, 900);
    t.tab.show();
    QVERIFY(QTest::qWaitForWindowActive(&t.tab));
    auto widget = [&t](const QString &spec) -> QWidget * {
        const QStringList parts = spec.split(QLatin1Char(':'));
        GridTableSection *s = parts[0] == QLatin1String("a")   ? t.tab.section_a
                              : parts[0] == QLatin1String("b") ? t.tab.section_b
                                                               : t.tab.section_c;
        const int row = parts[1].toInt();
        if (row < 0)
            return s->spin_imprev;
        const RowWidgets &r = *s->rows_data[size_t(row)];
        const QString cell = parts[2];
        return cell == QLatin1String("chk")    ? static_cast<QWidget *>(r.chk)
               : cell == QLatin1String("desc") ? r.desc.data()
               : cell == QLatin1String("cant") ? static_cast<QWidget *>(r.cant)
               : cell == QLatin1String("und")  ? r.und.data()
                                               : static_cast<QWidget *>(r.p_unit);
    };
    QWidget *start = widget(from);
    QWidget *expected = widget(to);
    start->setFocus(Qt::TabFocusReason);
    QVERIFY(start->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *now = QApplication::focusWidget();
    QVERIFY2(now == expected || expected->isAncestorOf(now),
             qPrintable(QStringLiteral("focus on ") + (now ? QString::fromLatin1(now->metaObject()->className())
                                                                 + QLatin1Char(' ') + now->objectName()
                                                           : QStringLiteral("nothing"))));
}
