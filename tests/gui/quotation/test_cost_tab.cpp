// The internal cost tab: its fill from the pieces, a return to it, its page and
// the keyboard along its lines.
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

// Qt Test calls init() before every test function and, for a data-driven one, before every row;
// cleanup() follows in the same rhythm.
void TestCostTab::init()
{
    begin_test();
}

void TestCostTab::cleanup()
{
    end_test();
}

// Checks a tab that has had no load: zero totals and column headings already carry the region's
// symbol, and there is no base cost yet.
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
    // 2000 is past the box's upper limit; a Qt spin box holds such a value at its maximum, so it
    // reads back as 1000.
    t.tab.spin_utilidad->setValue(2000);
    QCOMPARE(t.tab.spin_utilidad->value(), 1000.0);

    // A save before any recalculation asks nothing and writes nothing.
    Tab fresh;
    QTest::mouseClick(fresh.tab.btn_save_budget, Qt::LeftButton);
    QVERIFY(g_fx->prompts.text_questions.isEmpty());
    QVERIFY(g_fx->prompts.messages.isEmpty());
    QVERIFY(!QFileInfo::exists(g_fx->env.user_folder() + S("/saved_modules.json")));
}

// The tab hears of the new region without a direct call from the test: headings, row totals and
// the final cost all switch symbol, while the amounts stay as numbers (2 × 10 = 20, with no
// conversion).
void TestCostTab::regionChange()
{
    Tab t;
    t.tab.section_a->add_row(S("Item"), 2, S("Und"), 10, nullptr, true);
    // Adding the row may publish too, so the spies are emptied here; the counts below then belong
    // to the region change alone, one budget and one change signal.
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
    // Setting a symbol directly must reach the contingency total as well, which the region checks
    // above don't look at.
    t.tab.update_currency(S("$"));
    QCOMPARE(t.tab.lbl_master_mermas->text(), S("Total Mermas/Imprevistos: $ 0.00"));
}

// Loads the small job over a store without these supplies: each supply gets a line at price 0 and
// an entry in the store.
void TestCostTab::smallFill()
{
    PriceManager &pm = g_fx->engine.price_manager;
    int writes = 0;
    const bool fail = false;
    failing_writes(pm, writes, fail);
    Tab t;
    // Both percentages are set before the load, so the checks after it can tell "kept" from "reset
    // to a default".
    t.tab.section_a->spin_imprev->setValue(10);
    t.tab.spin_utilidad->setValue(20);
    t.clear_spies();
    t.tab.load_data(&g_fx->engine, small_job());
    QCOMPARE(t.tab.q_engine, &g_fx->engine);
    // A row reads as name, quantity, unit, unit price and line total, so 0.5 sheets at 0.00 give
    // 0.00 until a price is typed.
    QCOMPARE(rows_text(*t.tab.section_a),
             (QStringList{S("Melamina 18mm|0.5|Plancha|0.00|0.00"), S("Enchape blanco|2.2|Mts|0.00|0.00"),
                          S("Bisagra Estándar|3.5|Par|0.00|0.00")}));
    QCOMPARE(rows_text(*t.tab.section_b), QStringList{S("Movilidad o Transporte|1|Viaje|0.00|0.00")});
    // In the labour section the unit cell holds the days, hence a number where the other sections
    // show a word.
    QCOMPARE(rows_text(*t.tab.section_c),
             (QStringList{S("Ensamblaje / Armado|1|1|0.00|0.00"), S("Instalación en Obra|1|1|0.00|0.00")}));
    // The board line carries its theoretical area as metadata; the band line has an empty object,
    // not a missing one, so metadata can be dereferenced on both.
    QCOMPARE_JSON(*t.tab.section_a->rows_data[0]->metadata, (Json{{"type", "Tablero"}, {"m2_teorico", 1.41}}));
    QVERIFY(t.tab.section_a->rows_data[1]->metadata->empty());
    // Every supply registers its name and a "_type_" companion key, in section order: materials,
    // then services, then labour.
    QCOMPARE(store_keys(pm),
             (QStringList{S("Melamina 18mm"), S("_type_Melamina 18mm"), S("Enchape blanco"), S("_type_Enchape blanco"),
                          S("Bisagra Estándar"), S("_type_Bisagra Estándar"), S("Movilidad o Transporte"),
                          S("_type_Movilidad o Transporte"), S("Ensamblaje / Armado"), S("_type_Ensamblaje / Armado"),
                          S("Instalación en Obra"), S("_type_Instalación en Obra")}));
    // Six supplies make twelve keys but a single write: the load gathers its registrations and
    // saves them together.
    QCOMPARE(writes, 1);
    QCOMPARE(t.budget.size(), 1); // one publication per load, not one per line
    // A load publishes the budget without reporting a change; otherwise merely entering the phase
    // would count as an edit by the user.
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

// Covers when load_data may keep the lines it has: same engine and equal pieces keep everything,
// different pieces or a different engine rebuild the lines of the pieces, and a null engine is
// ignored.
void TestCostTab::reEntryKeepsLines()
{
    PriceManager &pm = g_fx->engine.price_manager;
    int writes = 0;
    const bool fail = false;
    failing_writes(pm, writes, fail);
    Tab t;
    const PiezaList job = small_job();
    t.tab.load_data(&g_fx->engine, job);
    // The row pointer is kept as an identity mark: a rebuilt line could show the same texts, but
    // it would be another object.
    RowPtr board = t.tab.section_a->rows_data[0];
    board->cant->setValue(3); // typed by the user
    board->p_unit->setValue(150);
    // setValue() doesn't emit editingFinished, so the test emits it by hand. This is the step that
    // writes 150 back to the store, which the rebuilt line relies on further down.
    emit board->p_unit->editingFinished();
    t.tab.section_b->add_row(S("Flete"), 1, S("Und"), 40, &g_fx->engine, true);
    const std::vector<RowPtr> before = t.tab.section_a->rows_data;
    // The first load and the price edit wrote to the store; from here the counter shows only what
    // a return to the tab writes.
    writes = 0;
    t.clear_spies();

    // Back in the phase with equal pieces (other objects, same values): nothing is rebuilt.
    t.tab.load_data(&g_fx->engine, small_job());
    QVERIFY(t.tab.section_a->rows_data == before);
    QCOMPARE(board->cant->value(), 3.0);
    QCOMPARE(t.tab.section_b->rows_data.size(), size_t(2));
    QCOMPARE(writes, 0);
    QCOMPARE(t.budget.size(), 1);
    // 3 × 150 for the board plus 1 × 40 for the added service gives 490; the other lines still
    // have price 0.
    QCOMPARE(t.budget[0][0].toDouble(), 490.0);
    QCOMPARE(t.changed.size(), 0);
    QVERIFY(!t.tab._is_loading);

    // Other purchase quantities give new lines of the pieces; the user's own stay.
    PiezaList changed = small_job();
    changed[0]->cant = "3";
    t.tab.load_data(&g_fx->engine, changed);
    // A different pointer proves the board's line was really rebuilt, not updated in place.
    QVERIFY(t.tab.section_a->rows_data[0] != board);
    QCOMPARE(t.tab.section_b->rows_data.size(), size_t(2));
    QCOMPARE(t.tab.section_a->rows_data[0]->p_unit->value(), 150.0); // the price written back stays
    QCOMPARE(t.changed.size(), 0);
    QCOMPARE(writes, 0); // every supply was known: the store is not written

    // Another engine fills anew too.
    QuotationEngine other;
    const RowPtr first = t.tab.section_a->rows_data[0];
    // The pieces are the same as in the previous load, so only the engine differs and it alone
    // must cause the new fill.
    t.tab.load_data(&other, changed);
    QVERIFY(t.tab.section_a->rows_data[0] != first);
    QCOMPARE(t.tab.q_engine, &other);

    // No engine: nothing changes.
    const RowPtr kept = t.tab.section_a->rows_data[0];
    t.clear_spies();
    // With a null engine the call must leave early: the previous engine pointer and lines remain,
    // and not even a budget is published.
    t.tab.load_data(nullptr, {});
    QCOMPARE(t.tab.q_engine, &other);
    QVERIFY(t.tab.section_a->rows_data[0] == kept);
    QCOMPARE(t.budget.size(), 0);
}

// Without pieces there are no material lines, yet the transport and the two labour lines are still
// created and registered.
void TestCostTab::emptyJobRegistersFixedLines()
{
    Tab t;
    t.tab.load_data(&g_fx->engine, {});
    QVERIFY(t.tab.section_a->rows_data.empty());
    QCOMPARE(t.tab.section_c->rows_data.size(), size_t(2));
    // A second manager reads the saved store itself, so this shows that the keys reached the disk
    // and not just the engine's memory.
    PriceManager reread;
    QCOMPARE(store_keys(reread),
             (QStringList{S("Movilidad o Transporte"), S("_type_Movilidad o Transporte"), S("Ensamblaje / Armado"),
                          S("_type_Ensamblaje / Armado"), S("Instalación en Obra"), S("_type_Instalación en Obra")}));
    QCOMPARE(t.budget.size(), 1);
}

// same_results says whether the change leaves the engine's output alone: a label or module name
// doesn't affect quantities, while a count, a band or an extra piece does.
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
    // No editingFinished follows here, unlike in reEntryKeepsLines, so line and store disagree
    // (190 against 185). That lets the price check below show where a rebuilt line takes its price
    // from.
    t.tab.section_a->rows_data[0]->p_unit->setValue(190); // typed, the store keeps 185
    // Texts and pointers are both recorded: the pointers show that a line is the same object, the
    // texts that its contents weren't touched.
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
    // Services and labour must keep their very rows in every case, since a piece change may
    // replace only material lines.
    QVERIFY(t.tab.section_b->rows_data == services);
    QVERIFY(t.tab.section_c->rows_data == labour);
    QCOMPARE(t.tab.section_a->spin_imprev->value(), 10.0);
    QCOMPARE(t.tab.section_b->spin_imprev->value(), 5.0);
    QCOMPARE(t.tab.spin_utilidad->value(), 30.0);
    if (same_results) {
        // With unchanged results even the material rows are the same objects, so typed quantities
        // and prices survive.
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
    // 190 is carried over from the old line; a price taken from the store would be 185.
    QCOMPARE(t.tab.section_a->rows_data[0]->p_unit->value(), 190.0);
    // Unlike the price, the quantity isn't carried over: a rebuilt line must not still read 2.
    QCOMPARE(t.tab.section_a->rows_data[0]->cant->value() == 2.0, false); // the engine's sheets again
    // The cases with the same results have returned by now, so the band line is expected only for
    // the added piece. There the band's length stays 2.2, and 2.2 × 1.20 = 2.64; the other two
    // changes alter that length or remove it.
    QCOMPARE(now.contains(S("Enchape blanco|2.2|Mts|1.20|2.64")),
             change != QLatin1String("band") && change != QLatin1String("quantity"));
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
    // Takes the place of the form's modal run, which would otherwise wait for a user; the lambda
    // types into the form, then the click below goes through the tab's usual path.
    t.tab.run_form = answer([](InsumoFormDialog &f) {
        f.combo_categoria->setCurrentText(S("Tablero"));
        f.txt_desc->setText(S("Melamina 18mm"));
        f.spin_largo_t->setValue(2.44);
        f.spin_ancho_t->setValue(2.14);
        f.spin_precio->setValue(185);
    });
    QTest::mouseClick(t.tab.section_a->add_button(), Qt::LeftButton);
    const PriceManager &pm = g_fx->engine.price_manager;
    // The name with the size appended would be the key of a separate item, so its absence shows
    // that the price landed on the fill's own entry.
    QVERIFY(!pm.contains("Melamina 18mm (2.44 x 2.14 m)"));
    QCOMPARE(pm.get_price("Melamina 18mm"), 185.0);
    // The job's line takes the new price at once, 0.5 × 185 = 92.50, and the form also appends a
    // line of its own with quantity 1.
    QCOMPARE(row_text(*t.tab.section_a->rows_data[0]), S("Melamina 18mm 2.44 x 2.14 m|0.5|Plancha|185.00|92.50"));
    QCOMPARE(row_text(*t.tab.section_a->rows_data.back()), S("Melamina 18mm 2.44 x 2.14 m|1|Plancha|185.00|185.00"));
}

// Checks the page around the tab: the cost computed internally must flow into the proposal on
// load, on an edit and after a rename in the catalogue.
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
    // Only transport has a price, so the whole cost of the job is 1 × 80.5 and the proposal's
    // figure can be traced to one line.
    store(g_fx->engine.price_manager, R"({"Movilidad o Transporte": 80.5})");
    Json client = Json{{"cliente", "Ana"}};
    page.load_data(&g_fx->engine, small_job(), &client);
    QCOMPARE(page_changed.size(), 0);
    QCOMPARE(page.tab_externa->model->baseInvestment(), 80.5); // the proposal's first area took the cost
    page.tab_interna->section_b->rows_data[0]->cant->setValue(2);
    // The quantity edit gives 2 × 80.5 = 161 and passes to the proposal without another load.
    QCOMPARE(page.tab_externa->model->baseInvestment(), 161.0);
    QVERIFY(page_changed.size() >= 1);

    // The catalogue's rename reaches the cost lines.
    page.run_catalog = [](CatalogDialog &d) {
        d.price_manager->erase("Movilidad o Transporte");
        d.price_manager->set("Movilidad", 90.0);
        // The map runs from old name to new. The old key is already gone from the store, so the
        // line can find the price of 90 only through this map.
        d.rename_map = Json{{"Movilidad o Transporte", "Movilidad"}};
        return int(QDialog::Accepted);
    };
    page.open_catalog();
    QCOMPARE(page.tab_interna->section_b->rows_data[0]->name_edit()->text(), S("Movilidad"));
    // The quantity of 2 survives the rename: 2 × 90 = 180.
    QCOMPARE(page.tab_externa->model->baseInvestment(), 180.0);
}

void TestCostTab::tabGoesAlongTheLines_data()
{
    QTest::addColumn<QString>("from"); // "section:row:cell" (row -1: the contingency box)
    QTest::addColumn<QString>("to");
    QTest::newRow("materials quantity to item") << S("a:0:cant") << S("a:0:desc");
    QTest::newRow("materials price to next line") << S("a:0:p_unit") << S("a:1:chk");
    // Row 2 is the last material because the small job yields three; in services, row 1 is the
    // last because the test adds one line to the fixed transport.
    QTest::newRow("last materials price to contingency") << S("a:2:p_unit") << S("a:-1:");
    QTest::newRow("services price to next line") << S("b:0:p_unit") << S("b:1:chk");
    QTest::newRow("services name to unit") << S("b:1:desc") << S("b:1:und");
    QTest::newRow("last services price to contingency") << S("b:1:p_unit") << S("b:-1:");
    // The order of the cells differs by section: days come before the name in labour, whereas in
    // services the name comes before the unit.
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
    // Keyboard focus needs an active window; without this wait hasFocus() could fail for reasons
    // unrelated to the tab order.
    QVERIFY(QTest::qWaitForWindowActive(&t.tab));
    auto widget = [&t](const QString &spec) -> QWidget * {
        const QStringList parts = spec.split(QLatin1Char(':'));
        GridTableSection *s = parts[0] == QLatin1String("a") ? t.tab.section_a
            : parts[0] == QLatin1String("b")                 ? t.tab.section_b
                                                             : t.tab.section_c;
        const int row = parts[1].toInt();
        // The contingency spec "a:-1:" has an empty cell part, so it is answered here, before the
        // row is used as an index.
        if (row < 0)
            return s->spin_imprev;
        const RowWidgets &r = *s->rows_data[size_t(row)];
        const QString cell = parts[2];
        // The casts give the branches of the conditional a common QWidget pointer type; an unknown
        // cell name falls through to the unit price.
        return cell == QLatin1String("chk") ? static_cast<QWidget *>(r.chk)
            : cell == QLatin1String("desc") ? r.desc.data()
            : cell == QLatin1String("cant") ? static_cast<QWidget *>(r.cant)
            : cell == QLatin1String("und")  ? r.und.data()
                                            : static_cast<QWidget *>(r.p_unit);
    };
    QWidget *start = widget(from);
    QWidget *expected = widget(to);
    start->setFocus(Qt::TabFocusReason);
    QVERIFY(start->hasFocus());
    // The key goes to whichever widget really has the focus, as a user's key press would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *now = QApplication::focusWidget();
    // A cell may be a composite whose inner editor takes the focus, so a descendant of the
    // expected widget counts as a hit.
    QVERIFY2(
        now == expected || expected->isAncestorOf(now),
        qPrintable(QStringLiteral("focus on ")
                   + (now ? QString::fromLatin1(now->metaObject()->className()) + QLatin1Char(' ') + now->objectName()
                          : QStringLiteral("nothing"))));
}
