// What the internal cost tab writes: supplies added by hand, prices into the
// supplies catalogue, the names it never writes, failed writes, saved modules.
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

// Drives the cost tab through its widgets and checks both the rows on screen and the price store
// behind them. Qt Test runs this hook before every test function and again for each data row.
// Tests share state through g_fx: its engine holds the price manager, and its prompts record
// message boxes and hand out queued text answers. A typical test builds a Tab, sets run_form to
// stand in for the supply dialog, loads a job, clicks an add button, then compares rows, write
// counts and boxes. Loading comes first because it hands the tab its engine and can itself write
// to the catalogue.
void TestCostSupplies::init()
{
    begin_test();
}

// Qt Test calls this after each data row too, even when a check in the test failed and returned
// early.
void TestCostSupplies::cleanup()
{
    end_test();
}

// Follows one run of failures: the first failed save shows a box, further failures stay silent,
// and a successful save makes the next failure visible again. The counter tracks attempts, failed
// ones included.
void TestCostSupplies::failedStoreSaveShowsOneBox()
{
    PriceManager &pm = g_fx->engine.price_manager;
    int writes = 0;
    bool fail = true;
    // The helper keeps using both variables after this call, so flipping fail later changes the
    // outcome of the next write and writes goes on counting.
    failing_writes(pm, writes, fail);
    Tab t;
    t.tab.load_data(&g_fx->engine, small_job());
    QCOMPARE(writes, 1);
    QVERIFY(g_fx->prompts.messages.isEmpty()); // queued, not inside the load
    // Runs the event loop so that the queued box can appear.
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
    // The attempt is still made and counted; only the box is held back.
    QCOMPARE(writes, 2);
    QCOMPARE(g_fx->prompts.messages.size(), 1);
    // The typed price stays in memory although the save failed.
    QCOMPARE(pm.get_price("Movilidad o Transporte"), 45.0);

    // After a save that works, the next failure is shown again.
    fail = false;
    type_number(line->p_unit, S("46"));
    fail = true;
    type_number(line->p_unit, S("47"));
    QTest::qWait(10);
    // Four attempts: the load (failed), 45 (failed), 46 (saved), 47 (failed). Only the first and
    // the last give a box, hence two messages below.
    QCOMPARE(writes, 4);
    QCOMPARE(g_fx->prompts.messages.size(), 2);
}

// One case per add button. Labour uses the same category as services, so flow is what tells the
// two sections apart.
void TestCostSupplies::failedSupplySaveShowsBox_data()
{
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("category");
    QTest::newRow("material") << S("material") << S("Tablero");
    QTest::newRow("service") << S("servicio") << S("Servicio/Otro");
    QTest::newRow("labour") << S("mano") << S("Servicio/Otro");
}

// Checks that a failed save does not undo an addition made through the form: the user is told, but
// the supply and its line remain.
void TestCostSupplies::failedSupplySaveShowsBox()
{
    QFETCH(QString, flow);
    QFETCH(QString, category);
    PriceManager &pm = g_fx->engine.price_manager;
    int writes = 0;
    // Starts as false so that the load's own write succeeds. A failure there would already queue a
    // box and blur the count made after the click.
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
    // Taken after the load, which already fills the sections with rows.
    const size_t before = s->rows_data.size();
    QTest::mouseClick(s->add_button(), Qt::LeftButton);
    QCOMPARE(writes, 2);
    QVERIFY(g_fx->prompts.messages.isEmpty()); // queued, not inside the flow
    QTest::qWait(10);
    QCOMPARE(g_fx->prompts.messages.size(), 1);
    QCOMPARE(g_fx->prompts.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(box_text(g_fx->prompts.messages[0]),
             S("Error al Guardar|No se pudo guardar el catálogo de precios:\ndisco lleno"));
    // The supply stays in memory and its line is added.
    QCOMPARE(pm.get_price("Nuevo"), 12.0);
    QCOMPARE(s->rows_data.size(), before + 1);
}

// Each name collides with a key the catalogue uses for something other than a price, either text
// (_type_Canto) or a number that could pass for one (_global_iva is 18).
void TestCostSupplies::reservedNamesNeverWritten_data()
{
    QTest::addColumn<bool>("from_report"); // a board of the report, else a free services line
    QTest::addColumn<QString>("name");
    QTest::newRow("report board _type_") << true << S("_type_Canto");
    QTest::newRow("report board _format_") << true << S("_format_l_Roble");
    QTest::newRow("report board _global_") << true << S("_global_iva");
    QTest::newRow("free line _type_, blanks around") << false << S(" _type_Canto ");
    QTest::newRow("free line _format_") << false << S("_format_l_Roble");
}

// Takes a line with a reserved name through load, typing, refresh and, for boards, picking again.
// After the steps that could write, it checks that the seeded entries are unchanged.
void TestCostSupplies::reservedNamesNeverWritten()
{
    QFETCH(bool, from_report);
    QFETCH(QString, name);
    PriceManager &pm = g_fx->engine.price_manager;
    const Json seed = Json::parse(R"({"Canto": 1.35, "_type_Canto": "Enchape", "Roble": 200, "_type_Roble": "Tablero",
        "_format_l_Roble": 2.75, "_format_a_Roble": 1.83, "_global_iva": 18})");
    store(pm, seed.dump().c_str());
    // Trimmed because a name with blanks around it must be treated like the bare one: "
    // _type_Canto " gives the key "_type_Canto".
    const std::string key = name.trimmed().toStdString();
    // Looks for two kinds of damage: a seeded entry lost or changed, and a category recorded for
    // the reserved name, such as "_type__type_Canto". Other new entries are allowed.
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
    // With _global_iva, a plain lookup would find 18 and replace the typed 9.
    QCOMPARE(row->p_unit->value(), 9.0); // no reserved entry prices a line
    if (from_report) {
        // Picked again after another item: priced 0, not by the entry.
        row->picker()->setCurrentIndex(0);
        // Relies on the report's board being the last item of the picker, which the next check
        // confirms. Going through item 0 first makes this a real change of selection.
        row->picker()->setCurrentIndex(row->picker()->count() - 1);
        QCOMPARE(picked(*row), name);
        QCOMPARE(row->p_unit->value(), 0.0);
    }
    QVERIFY(seed_kept());
    // A second manager shows what was stored, not just what pm holds in memory.
    PriceManager reread;
    // QVERIFY leaves the test on failure, so the next line never dereferences a null pointer.
    QVERIFY(reread.find("_type_Canto"));
    QCOMPARE_JSON(*reread.find("_type_Canto"), Json("Enchape"));
}

void TestCostSupplies::reservedSupplyNameRefused_data()
{
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("name");
    QTest::newRow("material _type_") << S("material") << S("_type_Canto");
    QTest::newRow("service _format_, blanks before") << S("servicio") << S("  _format_l_Roble");
    QTest::newRow("labour _global_") << S("mano") << S("_global_iva");
}

// In the form a reserved name is refused outright: one warning, no new row, no change in memory
// and no write attempt. The box is expected right after the click, without running the event loop
// as a failed save needs.
void TestCostSupplies::reservedSupplyNameRefused()
{
    QFETCH(QString, flow);
    QFETCH(QString, name);
    PriceManager &pm = g_fx->engine.price_manager;
    store(pm, R"({"Canto": 1.35, "_type_Canto": "Enchape", "Roble": 200, "_type_Roble": "Tablero",
        "_format_l_Roble": 2.75, "_global_iva": 18})");
    Tab t;
    t.tab.load_data(&g_fx->engine, {});
    // Snapshot and write counter are set up after the load, so that only the click is measured.
    const Json before = pm.prices();
    int writes = 0;
    // Writes would succeed here; the helper is used only to count them.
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

// The row column is the line's text joined with "|": name, quantity, unit, price and total, except
// that labour shows a second number instead of a unit. In these cases only the board carries
// metadata.
void TestCostSupplies::manualSupplies_data()
{
    QTest::addColumn<QString>("flow"); // material, servicio, mano
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("meta");
    QTest::newRow("board") << S("material") << S("Tablero") << S("Cerezo")
                           << S("Cerezo 2.44 x 2.15 m|1|Plancha|245.00|245.00") << S(R"({"type":"Tablero"})");
    QTest::newRow("band") << S("material") << S("Enchape") << S("PVC") << S("PVC 22.0 mm x 0.45 mm|1|Mts|245.00|245.00")
                          << S("{}");
    QTest::newRow("accessory by length") << S("material") << S("Accesorio") << S("Tirador")
                                         << S("Tirador (Largo: 600.0 mm)|1|Par|245.00|245.00") << S("{}");
    QTest::newRow("service") << S("servicio") << S("Servicio/Otro") << S("Flete") << S("Flete|1|Und|245.00|245.00")
                             << S("{}");
    QTest::newRow("labour") << S("mano") << S("Servicio/Otro") << S("Oficial") << S("Oficial|1|1|245.00|245.00")
                            << S("{}");
}

// Adds one supply per case and checks the line, then the stored entry. The line's name may include
// measurements, while the catalogue key is the trimmed name alone: "Cerezo 2.44 x 2.15 m" is
// stored as "Cerezo".
void TestCostSupplies::manualSupplies()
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
        // Inside a lambda, a failing QCOMPARE returns from the lambda only. The test is marked as
        // failed but goes on with the fields below left unset.
        QCOMPARE(f.catalog_db, &g_fx->engine.price_manager);
        f.combo_categoria->setCurrentText(category);
        f.txt_desc->setText(S("  ") + name + S(" "));
        f.spin_precio->setValue(245);
        // Every measurement is filled in whatever the category, so the expected row also proves
        // that the others are ignored: a board uses 2.44 and 2.15, a band 22 and 0.45, an
        // accessory 600.
        f.spin_largo_t->setValue(2.44);
        f.spin_ancho_t->setValue(2.15);
        f.spin_ancho_e->setValue(22);
        f.spin_espesor_e->setValue(0.45);
        f.radio_largo->setChecked(true);
        f.spin_largo_acc->setValue(600);
    });
    GridTableSection *s = flow == QLatin1String("material") ? t.tab.section_a
        : flow == QLatin1String("servicio")                 ? t.tab.section_b
                                                            : t.tab.section_c;
    const size_t before = s->rows_data.size();
    QTest::mouseClick(s->add_button(), Qt::LeftButton);
    QCOMPARE(offered,
             flow == QLatin1String("material") ? (QStringList{S("Tablero"), S("Enchape"), S("Accesorio")})
                                               : QStringList{S("Servicio/Otro")});
    QCOMPARE(s->rows_data.size(), before + 1);
    QCOMPARE(row_text(*s->rows_data.back()), row);
    QCOMPARE(QString::fromStdString(s->rows_data.back()->metadata->dump()), meta);
    // Material lines have no editable name, unlike service and labour lines.
    QCOMPARE(bool(s->rows_data.back()->name_edit()), flow != QLatin1String("material"));
    PriceManager reread;
    QCOMPARE(reread.get_price(name.toStdString()), 245.0);
    // The category is stored beside the price under a prefixed key, for example "_type_Cerezo"
    // holding "Tablero".
    QCOMPARE(QString::fromStdString(reread.prices()["_type_" + name.toStdString()].get<std::string>()), category);
}

// Covers the ways an addition ends with nothing added: no engine loaded, form cancelled, and form
// accepted with a blank name.
void TestCostSupplies::manualSupplyRefusals()
{
    Tab t;
    int runs = 0;
    // Would accept the form if it were opened, so a count of zero proves that the click stopped
    // earlier.
    t.tab.run_form = [&runs](InsumoFormDialog &) { return ++runs, int(QDialog::Accepted); };
    QTest::mouseClick(t.tab.section_a->add_button(), Qt::LeftButton); // no engine yet: no form
    QCOMPARE(runs, 0);
    t.tab.load_data(&g_fx->engine, {});
    const QStringList before = store_keys(g_fx->engine.price_manager);
    t.tab.run_form = answer([](InsumoFormDialog &f) { f.txt_desc->setText(S("Nuevo")); }, QDialog::Rejected);
    QTest::mouseClick(t.tab.section_b->add_button(), Qt::LeftButton);
    t.tab.run_form = answer([](InsumoFormDialog &f) { f.txt_desc->setText(S("   ")); });
    QTest::mouseClick(t.tab.section_c->add_button(), Qt::LeftButton);
    // One service row and two labour rows are what loading an empty job leaves, so neither click
    // added a line.
    QCOMPARE(t.tab.section_b->rows_data.size(), size_t(1));
    QCOMPARE(t.tab.section_c->rows_data.size(), size_t(2));
    QCOMPARE(store_keys(g_fx->engine.price_manager), before);
}

// Saves the same name twice, then tries cancelled, blank and failing saves. Equal names do not
// overwrite each other; each save gets its own id.
void TestCostSupplies::saveModule()
{
    Tab t;
    t.tab.section_a->add_row(S("Item"), 1, S("Und"), 0, nullptr, true);
    g_fx->prompts.text_answers.enqueue(S("  Cocina A  "));
    QTest::mouseClick(t.tab.btn_save_budget, Qt::LeftButton); // over empty prices: 0.0
    // Set directly to test rounding on save: 530.456 is stored as 530.46.
    t.tab._current_base_cost = 530.456;
    g_fx->prompts.text_answers.enqueue(S("Cocina A"));
    QTest::mouseClick(t.tab.btn_save_budget, Qt::LeftButton);
    const Json modules = load_saved_modules();
    QCOMPARE(int(modules.size()), 2);
    // Lower-case version 4 UUID without braces: the third group starts with 4 and the fourth with
    // 8, 9, a or b.
    const QRegularExpression uuid(S("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const Json &m : modules) {
        // The id must come first, so key order matters: sorted keys would put "cost" at the front.
        QCOMPARE(QString::fromStdString(m.begin().key()), S("id"));
        QVERIFY(uuid.match(QString::fromStdString(m["id"].get<std::string>())).hasMatch());
        QCOMPARE(QString::fromStdString(m["name"].get<std::string>()), S("Cocina A"));
        QCOMPARE(QString::fromStdString(m["date"].get<std::string>()), QDate::currentDate().toString(Qt::ISODate));
    }
    QVERIFY(modules[0]["id"] != modules[1]["id"]);
    QCOMPARE(modules[0]["cost"].get<double>(), 0.0);
    QCOMPARE(modules[1]["cost"].get<double>(), 530.46);
    QCOMPARE(g_fx->prompts.text_questions,
             (QStringList{S("Guardar Cotización|Nombre de la cotización/módulo:"),
                          S("Guardar Cotización|Nombre de la cotización/módulo:")}));
    QCOMPARE(g_fx->prompts.messages.size(), 2);
    QCOMPARE(g_fx->prompts.messages[1].title + S("|") + g_fx->prompts.messages[1].text,
             S("Éxito|Cotización guardada correctamente."));

    // Cancel or blanks: nothing stored, no box.
    g_fx->prompts.text_answers.enqueue(std::nullopt);
    g_fx->prompts.text_answers.enqueue(S("   "));
    // Each click takes one queued answer in order: first the cancel, then the blanks.
    QTest::mouseClick(t.tab.btn_save_budget, Qt::LeftButton);
    QTest::mouseClick(t.tab.btn_save_budget, Qt::LeftButton);
    QCOMPARE(int(load_saved_modules().size()), 2);
    QCOMPARE(g_fx->prompts.messages.size(), 2);

    // A failed write is reported, not shown as a success.
    saved_modules_testing::set_writer(
        [](const QString &, const QByteArray &) { return VoidResult::failure(S("sin espacio")); });
    g_fx->prompts.text_answers.enqueue(S("Otra"));
    QTest::mouseClick(t.tab.btn_save_budget, Qt::LeftButton);
    // One more box than before, so the error replaces the success message instead of joining it.
    QCOMPARE(g_fx->prompts.messages.size(), 3);
    QCOMPARE(g_fx->prompts.messages[2].icon, QMessageBox::Critical);
    // The text is fixed and points to the log; the writer's reason, "sin espacio", is not shown in
    // the box.
    QCOMPARE(g_fx->prompts.messages[2].title + S("|") + g_fx->prompts.messages[2].text,
             S("Error|No se pudo guardar la cotización. Revise el registro vadovada_app.log."));
}
