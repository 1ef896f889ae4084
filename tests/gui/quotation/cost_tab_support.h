#pragma once
// Helpers of the internal cost tab's tests (test_cost_*.cpp): the running
// test's fixture, made by each class's init(), a tab on it with its spies,
// the small job and a worked estimate of it.
#include "cost_test_support.h"

#include "base/settings/saved_modules_store.h"
#include "gui/quotation/insumo_form_dialog.h"

#include <functional>
#include <memory>

namespace cost_tab {

inline std::unique_ptr<CostFixture> g_fx;

// A fresh fixture for the next test function, the saved modules written as usual.
inline void begin_test()
{
    g_fx = std::make_unique<CostFixture>();
    saved_modules_testing::set_writer({});
}

inline void end_test()
{
    saved_modules_testing::set_writer({});
    g_fx.reset();
}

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
inline PiezaList small_job()
{
    auto side = piece(S("Melamina 18mm"), 1000, 500, 2);
    side->l1 = S("blanco");
    auto door = piece(S("Melamina 18mm"), 700, 400, 1);
    door->bisagra = Json{{"lado", "L1"}, {"cant", "7"}};
    return {side, door};
}

inline QStringList store_keys(const PriceManager &pm)
{
    QStringList keys;
    for (const auto &[k, v] : pm.prices().items())
        keys << QString::fromStdString(k);
    return keys;
}

inline void store(PriceManager &pm, const char *json)
{
    const Json parsed = Json::parse(json);
    for (const auto &[k, v] : parsed.items())
        pm.set(k, v);
}

// The section whose add button runs a flow: "material", "servicio" or "mano".
inline GridTableSection *flow_section(InternalCostsTab &tab, const QString &flow)
{
    return flow == QLatin1String("material") ? tab.section_a
        : flow == QLatin1String("servicio")  ? tab.section_b
                                             : tab.section_c;
}

inline QString box_text(const MessageSpec &box)
{
    return box.title + QLatin1Char('|') + box.text;
}

// The scripted answer of the supply form.
inline InsumoFormRunner answer(std::function<void(InsumoFormDialog &)> fill, int result = QDialog::Accepted)
{
    return [fill = std::move(fill), result](InsumoFormDialog &f) {
        fill(f);
        return result;
    };
}

inline QStringList all_rows(const InternalCostsTab &tab)
{
    return rows_text(*tab.section_a) + QStringList{S("--")} + rows_text(*tab.section_b) + QStringList{S("--")}
    + rows_text(*tab.section_c);
}

// An estimate of the small job as a user leaves it: prices, a service and a
// labour line of their own, days, a hand-added material, contingencies 10/5 %
// and a margin of 30 %.
inline void work_on(Tab &t)
{
    store(g_fx->engine.price_manager, R"({"Melamina 18mm": 185.0, "Enchape blanco": 1.2, "Bisagra Estándar": 3.5,
                                          "Tirador": 4.0, "_type_Tirador": "Accesorio"})");
    t.tab.load_data(&g_fx->engine, small_job());
    t.tab.section_a->rows_data[0]->cant->setValue(2); // a typed quantity
    t.tab.section_a->add_row(S("Tirador"), 6, S("Und"), 4.0, &g_fx->engine, false, S("Accesorio"));
    t.tab.section_b->rows_data[0]->p_unit->setValue(80); // typed, not written back
    t.tab.section_b->add_row(S("Flete de reparto"), 1, S("Und"), 120, &g_fx->engine, true);
    t.tab.section_c->rows_data[0]->days()->setValue(3);
    t.tab.section_c->rows_data[0]->p_unit->setValue(150);
    t.tab.section_c->add_row(S("Oficial Armador"), 2, S("2.5"), 90, &g_fx->engine, true);
    t.tab.section_a->spin_imprev->setValue(10);
    t.tab.section_b->spin_imprev->setValue(5);
    t.tab.spin_utilidad->setValue(30);
}

} // namespace cost_tab
