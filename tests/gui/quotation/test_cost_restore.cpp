// The estimate a project keeps: restored line for line, and the proposal's
// amount held over the estimate's loading until the estimate changes.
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

void TestCostRestore::init()
{
    begin_test();
}

void TestCostRestore::cleanup()
{
    end_test();
}

// The estimate as the project file keeps it comes back line for line, with the
// same totals, publishing nothing and marking nothing modified; entering the
// page with the same pieces afterwards keeps it.
void TestCostRestore::estimateRestoredExactly()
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
    for (QLabel *GridTableSection::*label :
         {&GridTableSection::lbl_subtotal, &GridTableSection::lbl_imprev_cost, &GridTableSection::lbl_total_seccion})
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

void TestCostRestore::restoredAmountHeld_data()
{
    QTest::addColumn<Json>("areas"); // the project's areas
    QTest::addColumn<QString>("shown"); // the first area's investment after entering, as stored
    auto area = [](Json investment) {
        return Json::array(
            {Json{{"id", 1.0}, {"name", "Cocina"}, {"investment", std::move(investment)}, {"specs", Json::array()}}});
    };
    QTest::newRow("amount") << area(2696.77) << S("2696.77");
    QTest::newRow("amount as text") << area("2696.77") << S("\"2696.77\"");
    QTest::newRow("zero: the estimate's") << area(0) << S("80.5");
    QTest::newRow("unreadable: the estimate's") << area("abc") << S("80.5");
    QTest::newRow("no areas: one with the estimate's") << Json::array() << S("80.5");
}

// An amount restored from a project outlives the totals of the estimate's
// loading, on the first entry and on a return; a change of the estimate ends it.
void TestCostRestore::restoredAmountHeld()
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

// The user removes the area the held amount stood in: the next load gives the
// estimate an area again.
void TestCostRestore::heldAmountEndsWithItsArea()
{
    QuotationPhase page;
    page.set_prompts(&g_fx->prompts);
    store(g_fx->engine.price_manager, R"({"Movilidad o Transporte": 80.5})");
    ProposalModel *proposal = page.tab_externa->model;
    proposal->import_data(Json{
        {"areas",
         Json::array({Json{{"id", 1.0}, {"name", "Cocina"}, {"investment", 2696.77}, {"specs", Json::array()}}})}});
    page.tab_externa->hold_restored_amount();
    const Json client = Json{{"cliente", "Ana"}};
    page.load_data(&g_fx->engine, small_job(), &client);
    proposal->area_model()->removeArea(1.0);
    QCOMPARE(proposal->area_model()->rowCount(), 0);
    page.load_data(&g_fx->engine, small_job(), &client);
    QCOMPARE(proposal->area_model()->rowCount(), 1);
    QCOMPARE(QString::fromStdString(proposal->area_model()->rows()[0]["investment"].dump()), S("80.5"));
}
