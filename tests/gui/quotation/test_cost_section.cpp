/*
 * Checks the grid sections of the internal cost tab from the typed text up to the published total:
 * number boxes and pickers, row subtotals, section footers and the tab's sums. A run gets its own
 * fixture in g_fx, whose engine holds the catalogue that the picker and write-back tests fill
 * through stock(). Rows go either into a section standing alone, where nothing is recalculated for
 * an owner, or into a section of an InternalCostsTab, where signal spies count the recalculations.
 * Those spies are cleared between setting up and acting, so that the counts cover the tested
 * action alone. A slot ending in _data supplies the rows for the slot of the same name.
 */
#include "test_quotation.h"

#include "cost_test_support.h"
#include "gui/quotation/quotation_phase.h"

#include <QCheckBox>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QWheelEvent>

namespace {

// Filled by init() and emptied by cleanup(), so it is null between runs. The sections and tabs are
// locals of the test functions and are destroyed before cleanup() frees the engine they were
// given.
std::unique_ptr<CostFixture> g_fx;

// A store of a few boards, bands and accessories.
void stock(PriceManager &pm)
{
    // A bare name holds the price, "_type_" its category, and "_format_l_" and "_format_a_" the
    // sheet's sides in metres. "Texto" is a board with a word for a price and no format, which
    // serves the unreadable price and default sheet cases.
    const Json items = Json::parse(R"({
        "Melamina Blanca": 189.9, "_type_Melamina Blanca": "Tablero",
        "_format_l_Melamina Blanca": 2.44, "_format_a_Melamina Blanca": 2.14,
        "Melamina Roble": 245.5, "_type_Melamina Roble": "Tablero",
        "_format_l_Melamina Roble": 2.75, "_format_a_Melamina Roble": 1.83,
        "Canto": 1.35, "_type_Canto": "Enchape",
        "Texto": "caro", "_type_Texto": "Tablero",
        "Bisagra": 4.2, "_type_Bisagra": "Accesorio"
    })");
    for (const auto &[k, v] : items.items())
        pm.set(k, v);
}

// A section owned by a tab, with its spies.
struct TabSection
{
    // Has to stay the first member: the spies connect to it while they are constructed, and
    // members are built in the order of declaration.
    InternalCostsTab tab;
    QSignalSpy budget{&tab, &InternalCostsTab::sig_budget_updated};
    QSignalSpy changed{&tab, &InternalCostsTab::sig_data_changed};
};

// The colour a cell is painted in, a few pixels inside its top left corner.
QString fill_of(QWidget *cell)
{
    // Grabbing renders the widget without a window on screen, so the tests can check colours of
    // sections that were never shown.
    const QImage image = cell->grab().toImage();
    return image.pixelColor(4, 4).name();
}

// Judges the row by its checkbox cell. A colour that is neither of the two stripes comes back as
// its hex name, so a failed comparison prints what was really painted.
QString stripe_of(const RowWidgets &r)
{
    const QString fill = fill_of(r.chk);
    return fill == QLatin1String("#ffffff") ? QStringLiteral("white")
        : fill == QLatin1String("#f9fafb")  ? QStringLiteral("alt")
                                            : fill;
}

} // namespace

void TestCostSection::init()
{
    // Qt Test calls init() before each data row as well, so the rows of one test do not share an
    // engine.
    g_fx = std::make_unique<CostFixture>();
}

void TestCostSection::cleanup()
{
    g_fx.reset();
}

void TestCostSection::cleanZeros_data()
{
    QTest::addColumn<bool>("clean");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("one trailing zero") << true << 2 << 12.5 << S("C") << S("12.5");
    QTest::newRow("both zeros and the point") << true << 2 << 12.0 << S("C") << S("12");
    QTest::newRow("zero") << true << 2 << 0.0 << S("C") << S("0");
    QTest::newRow("inner zero stays") << true << 2 << 10.05 << S("C") << S("10.05");
    // Only zeros behind the decimal separator may go. Stripping the end of the text blindly would
    // turn 100 into 1.
    QTest::newRow("no decimals keeps 100") << true << 0 << 100.0 << S("C") << S("100");
    QTest::newRow("comma locale") << true << 2 << 7.5 << S("de_DE") << S("7,5");
    QTest::newRow("comma locale whole") << true << 2 << 3.0 << S("de_DE") << S("3");
    // German format would group this as 1.234.567,5. The box leaves the grouping out even where
    // the locale has it.
    QTest::newRow("no grouping") << true << 2 << 1234567.5 << S("de_DE") << S("1234567,5");
    // With cleaning off the text keeps its full decimals, and the suffix is part of it.
    QTest::newRow("off keeps the base text") << false << 1 << 5.0 << S("C") << S("5.0%");
    QTest::newRow("off in a comma locale") << false << 2 << 12.5 << S("de_DE") << S("12,50%");
}

void TestCostSection::cleanZeros()
{
    QFETCH(bool, clean);
    QFETCH(int, decimals);
    QFETCH(double, value);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    NoScrollDoubleSpinBox box(clean);
    box.setLocale(QLocale(locale));
    // A spin box clamps to its range, by default up to 99.99 in Qt, so the wide range must be in
    // place before values such as 1234567.5 are set.
    box.setRange(0, 1e9);
    // Decimals also come before the value, since the value is rounded to them when it is set.
    box.setDecimals(decimals);
    if (!clean)
        box.setSuffix(QStringLiteral("%"));
    box.setValue(value);
    QCOMPARE(box.text(), text);
}

void TestCostSection::typedPointOrComma_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::newRow("point locale, comma typed") << S("C") << S("2,5") << 2.5;
    QTest::newRow("point locale, point typed") << S("C") << S("2.5") << 2.5;
    QTest::newRow("comma locale, point typed") << S("de_DE") << S("2.5") << 2.5;
    QTest::newRow("comma locale, comma typed") << S("de_DE") << S("2,5") << 2.5;
    // The point groups thousands in Spanish, yet two digits after it cannot be a group, so it is
    // read as the decimal separator.
    QTest::newRow("thousands typed whole") << S("es_ES") << S("1234.75") << 1234.75;
}

void TestCostSection::typedPointOrComma()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    NoScrollDoubleSpinBox box(true);
    box.setLocale(QLocale(locale));
    box.setRange(0, 999999.99);
    type_number(&box, typed);
    QCOMPARE(box.value(), value);
}

// The grids read a typed amount as the proposal does: thousands and decimal
// commas alike, and what reads as no amount in range keeps the previous
// value (7) with the box marked until the next edit.
void TestCostSection::typedAmountRule_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("marked");
    // Exactly three digits behind a single comma make it a thousands separator, whereas "2,5" is
    // read as a decimal.
    QTest::newRow("thousands comma") << S("C") << S("1,500") << 1500.0 << false;
    QTest::newRow("as the totals print it") << S("C") << S("3,200.00") << 3200.0 << false;
    // When both signs occur, the last one is the decimal separator and the other groups: 1234.56.
    QTest::newRow("points group, comma last") << S("C") << S("1.234,56") << 1234.56 << false;
    // The locale does not decide. Even where the comma is the decimal sign, this is 1500 and not
    // 1.5.
    QTest::newRow("comma locale, thousands") << S("de_DE") << S("1,500") << 1500.0 << false;
    QTest::newRow("comma locale, decimal") << S("de_DE") << S("12,75") << 12.75 << false;
    // Four digits behind the comma are no thousands group, and they are not accepted as decimals
    // either.
    QTest::newRow("comma and four digits") << S("C") << S("1,5000") << 7.0 << true;
    // Reads well as a million but lies above 999999.99. It is refused and not clamped to the
    // maximum.
    QTest::newRow("above the range") << S("C") << S("1,000,000") << 7.0 << true;
    QTest::newRow("two decimal commas") << S("C") << S("1,5,5") << 7.0 << true;
}

void TestCostSection::typedAmountRule()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(bool, marked);
    NoScrollDoubleSpinBox box(true);
    box.setLocale(QLocale(locale));
    box.setRange(0, 999999.99);
    box.setDecimals(2);
    box.setValue(7);
    type_number(&box, typed);
    QCOMPARE(box.value(), value);
    QCOMPARE(box.marked(), marked);
    if (marked) {
        // The refused text is replaced by the previous value, so the mark is the only trace left
        // of the failed entry.
        QCOMPARE(box.text(), S("7"));
        type_number(&box, S("8"));
        QVERIFY(!box.marked());
        QCOMPARE(box.value(), 8.0);
    }
}

void TestCostSection::wheelChangesNothing()
{
    NoScrollDoubleSpinBox box;
    box.setRange(0, 100);
    box.setValue(5);
    NoScrollComboBox picker;
    picker.addItems({S("a"), S("b"), S("c")});
    // The middle entry leaves room in both directions, so a picker that reacted to the wheel would
    // move whichever way it counts.
    picker.setCurrentIndex(1);
    for (QWidget *w : {static_cast<QWidget *>(&box), static_cast<QWidget *>(&picker)}) {
        // An angle delta of 120 is one notch of an ordinary wheel.
        QWheelEvent up(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        // Starting out accepted means that the check below passes only if the widget itself
        // ignored the event.
        up.setAccepted(true);
        QApplication::sendEvent(w, &up);
        QVERIFY(!up.isAccepted()); // left to the page, which scrolls
    }
    QCOMPARE(box.value(), 5.0);
    QCOMPARE(picker.currentIndex(), 1);
}

void TestCostSection::frameColumnsAndFooter_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("headers");
    // Labour puts the days in column 2 and the description in column 3; materials have the
    // description in column 2 and the unit in column 3.
    QTest::newRow("labour") << S("labor") << QStringList{QString(),        S("CANTIDAD"),          S("DÍAS"),
                                                         S("DESCRIPCIÓN"), S("P. UNITARIO (S/.)"), S("SUBTOTAL")};
    QTest::newRow("materials") << S(
        "material") << QStringList{QString(),    S("CANT."), S("ÍTEM / DESCRIPCIÓN"), S("UND."), S("P. UNITARIO (S/.)"),
                                   S("SUBTOTAL")};
    // An empty type falls back to the materials columns, so labour is the only type with a layout
    // of its own.
    QTest::newRow("any other type") << QString() << QStringList{QString(),
                                                                S("CANT."),
                                                                S("ÍTEM / DESCRIPCIÓN"),
                                                                S("UND."),
                                                                S("P. UNITARIO (S/.)"),
                                                                S("SUBTOTAL")};
}

void TestCostSection::frameColumnsAndFooter()
{
    QFETCH(QString, type);
    QFETCH(QStringList, headers);
    int clicks = 0;
    GridTableSection s(
        S("T"), S("D"), S("Añadir"), S("Ej"), [&clicks] { ++clicks; }, S("S/."), nullptr, type);
    QStringList got;
    // The headers fill row 0 of the grid, which is why the row at index i sits in grid row i + 1
    // throughout these tests.
    for (int col = 0; col < 6; ++col)
        got << qobject_cast<QLabel *>(s.grid_layout->itemAtPosition(0, col)->widget())->text();
    QCOMPARE(got, headers);
    QCOMPARE(s.lbl_subtotal->text(), S("Subtotal Neto: S/. 0.00"));
    QCOMPARE(s.lbl_imprev_cost->text(), S("(S/. 0.00)"));
    QCOMPARE(s.lbl_total_seccion->text(), S("Total Sección: S/. 0.00"));
    QCOMPARE(s.spin_imprev->text(), S("0.0%"));
    s.spin_imprev->setValue(12.34);
    // The contingency box has one decimal, so 12.34 is stored as 12.3 and not merely shown that
    // way.
    QCOMPARE(s.spin_imprev->value(), 12.3);
    s.spin_imprev->setValue(150);
    // Percentages above 100 are clamped, unlike a refused typed amount, which keeps the previous
    // value.
    QCOMPARE(s.spin_imprev->value(), 100.0);
    QTest::mouseClick(s.add_button(), Qt::LeftButton);
    QCOMPARE(clicks, 1);

    // A lower-case symbol is upper-cased at construction, kept as it is after a change.
    GridTableSection dollars(S("T"), S("D"), S("B"), S("P"), nullptr, S("us$"));
    auto header = [](GridTableSection &g) {
        return qobject_cast<QLabel *>(g.grid_layout->itemAtPosition(0, 4)->widget())->text();
    };
    QCOMPARE(header(dollars), S("P. UNITARIO (US$)"));
    // A false amount is planted here. The section has no rows, so 0.00 afterwards proves that the
    // currency change computes the label again and does not just swap the symbol.
    dollars.lbl_subtotal->setText(S("Subtotal Neto: us$ 9.00"));
    dollars.update_currency(S("us$"));
    QCOMPARE(header(dollars), S("P. UNITARIO (us$)"));
    QCOMPARE(dollars.lbl_subtotal->text(), S("Subtotal Neto: us$ 0.00"));
}

void TestCostSection::catalogueRows_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("current");
    // Listed by name, with the sheet size added where a format is stored; "Texto" has none and
    // shows its bare name.
    const QStringList boards = {S("Melamina Blanca 2.44 x 2.14 m"), S("Melamina Roble 2.75 x 1.83 m"), S("Texto")};
    QTest::newRow("listed board") << S("Melamina Roble") << S("Tablero") << boards << S("Melamina Roble 2.75 x 1.83 m");
    // The extra entry goes to the end of the list. Without it the picker could only show another
    // item, or none, for this line.
    QTest::newRow("missing item gets its own entry")
        << S("Nogal") << S("Tablero") << (QStringList(boards) << S("Nogal")) << S("Nogal");
    QTest::newRow("another category's item gets its own entry")
        << S("Canto") << S("Tablero") << (QStringList(boards) << S("Canto")) << S("Canto");
    // An empty filter means no narrowing by category, so Canto is found in the list itself and
    // needs no extra entry.
    QTest::newRow("no filter lists every category")
        << S("Canto") << QString()
        << QStringList{S("Bisagra"), S("Canto"), S("Melamina Blanca 2.44 x 2.14 m"), S("Melamina Roble 2.75 x 1.83 m"),
                       S("Texto")}
        << S("Canto");
}

void TestCostSection::catalogueRows()
{
    QFETCH(QString, item);
    QFETCH(QString, filter);
    QFETCH(QStringList, entries);
    QFETCH(QString, current);
    stock(g_fx->engine.price_manager);
    int writes = 0;
    const bool fail = false;
    // Installed after stocking, so that the counter starts with the section's own writes.
    failing_writes(g_fx->engine.price_manager, writes, fail);
    const Json before = g_fx->engine.price_manager.prices();
    GridTableSection s(S("T"), S("D"), S("B"), S("P"), nullptr);
    // The price 7.25 belongs to no stocked item, so a line priced from the store while it is built
    // would be noticed.
    s.add_row(item, 2, S("Plancha"), 7.25, &g_fx->engine, false, filter);
    const RowWidgets &r = *s.rows_data[0];
    // The leading :: is needed because the fetched column named entries hides the helper function.
    QCOMPARE(::entries(r.picker()), entries);
    QCOMPARE(r.picker()->currentText(), current);
    // The line's item is the plain name, although the text shown for a board carries its sheet
    // size.
    QCOMPARE(picked(r), item);
    // Building writes nothing and re-prices nothing.
    QCOMPARE(r.p_unit->value(), 7.25);
    QCOMPARE(writes, 0);
    QCOMPARE_JSON(g_fx->engine.price_manager.prices(), before);
}

void TestCostSection::pickerListBuiltWhenOpened()
{
    stock(g_fx->engine.price_manager);
    InternalCostsTab tab; // styled page: every new picker gets style and font changes
    tab.resize(900, 600);
    tab.show();
    tab.section_a->add_row(S("Canto"), 1, S("Mts"), 1, &g_fx->engine, false, QString());
    // Delivers the style and font changes that follow showing the page. These could make a picker
    // create its list view early, which the next check rules out.
    QApplication::processEvents();
    NoScrollComboBox *picker = tab.section_a->rows_data[0]->picker();
    QVERIFY(!picker->findChild<QListView *>());
    const int width = picker->sizeHint().width();
    // Two hundred wide letters would stretch a picker sized by its contents, and the grid column
    // along with it.
    g_fx->engine.price_manager.set(std::string(200, 'W'), 1.0); // a long entry does not widen it
    tab.section_a->list_catalogue(*tab.section_a->rows_data[0], QString());
    QCOMPARE(picker->sizeHint().width(), width);
    picker->showPopup();
    auto *list = picker->findChild<QListView *>();
    QVERIFY(list);
    QVERIFY(list->uniformItemSizes());
    // The five stocked items and the long one.
    QCOMPARE(list->model()->rowCount(), 6);
    // The view is created after the fonts were applied, so it has to take over the picker's font
    // when it is built.
    QCOMPARE(list->font().pointSizeF(), picker->font().pointSizeF());
    picker->hidePopup();
}

void TestCostSection::rowWithoutEngine()
{
    GridTableSection s(S("T"), S("D"), S("B"), S("P"), nullptr);
    s.add_row(S("Melamina"), 1, S("Plancha"), 10, nullptr, false, S("Tablero"));
    const RowWidgets &r = *s.rows_data[0];
    QCOMPARE(r.picker()->count(), 0);
    // No engine means no catalogue to list, and the picker stays empty with no current entry. The
    // line still counts with the price it was given.
    QCOMPARE(r.picker()->currentIndex(), -1);
    QCOMPARE(r.sub->text(), S("10.00"));
    r.cant->setValue(3); // wired all the same
    QCOMPARE(r.sub->text(), S("30.00"));
}

// Labour lines receive their days as text in the unit argument. Text that is no number counts as
// one day, while a readable zero stays zero and makes the line free of cost.
void TestCostSection::labourDays_data()
{
    QTest::addColumn<QString>("und");
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("subtotal"); // 2 people × days × 10.00
    QTest::newRow("1.0") << S("1.0") << 1.0 << S("1") << S("20.00");
    QTest::newRow("Día is no number") << S("Día") << 1.0 << S("1") << S("20.00");
    QTest::newRow("2.5") << S("2.5") << 2.5 << S("2.5") << S("50.00");
    QTest::newRow("blanks around") << S(" 3 ") << 3.0 << S("3") << S("60.00");
    // This text is read with a decimal point only, unlike what a user types into a box, where
    // "2,5" is accepted.
    QTest::newRow("decimal comma is no number") << S("2,5") << 1.0 << S("1") << S("20.00");
    QTest::newRow("zero") << S("0") << 0.0 << S("0") << S("0.00");
    // Days are held at 9999.99, and the subtotal follows the held value: 2 x 9999.99 x 10 =
    // 199,999.80.
    QTest::newRow("beyond the range") << S("20000") << 9999.99 << S("9999.99") << S("199,999.80");
}

void TestCostSection::labourDays()
{
    QFETCH(QString, und);
    QFETCH(double, days);
    QFETCH(QString, shown);
    QFETCH(QString, subtotal);
    GridTableSection s(S("T"), S("D"), S("B"), S("P"), nullptr, S("S/."), nullptr, S("labor"));
    s.add_row(S("Armado"), 2, und, 10, nullptr, true);
    const RowWidgets &r = *s.rows_data[0];
    QCOMPARE(r.days()->value(), days);
    QCOMPARE(r.days()->text(), shown);
    QCOMPARE(r.sub->text(), subtotal);
    // Grid row 1, directly below the headers, with the days before the description as in the
    // labour header.
    QCOMPARE(place(s, r.und), qMakePair(1, 2));
    QCOMPARE(place(s, r.desc), qMakePair(1, 3));
}

void TestCostSection::firstSubtotalFromBoxes_data()
{
    QTest::addColumn<double>("cant");
    QTest::addColumn<double>("p_unit");
    QTest::addColumn<QString>("subtotal");
    QTest::addColumn<QString>("price_text");
    QTest::newRow("grouped thousands") << 2.0 << 1234.5 << S("2,469.00") << S("1234.50");
    // The quantity box rounds 1.005 to two decimals first. Multiplying the raw argument would give
    // 1,005.00 and disagree with the quantity on screen.
    QTest::newRow("quantity with three decimals") << 1.005 << 1000.0 << S("1,000.00") << S("1000.00");
    QTest::newRow("a price of 1,500,000 stays") << 1.0 << 1500000.0 << S("1,500,000.00") << S("1500000.00");
    // The price is clamped before it is multiplied, so the line counts 2 x 1,000,000,000 and not
    // twice the price passed in.
    QTest::newRow("price held at 1,000,000,000") << 2.0 << 2e9 << S("2,000,000,000.00") << S("1000000000.00");
    QTest::newRow("quantity held at 999,999.99") << 1234567.0 << 1.0 << S("999,999.99") << S("1.00");
}

void TestCostSection::firstSubtotalFromBoxes()
{
    QFETCH(double, cant);
    QFETCH(double, p_unit);
    QFETCH(QString, subtotal);
    QFETCH(QString, price_text);
    TabSection t;
    t.tab.section_a->add_row(S("Item"), cant, S("Und"), p_unit, nullptr, true);
    const RowWidgets &r = *t.tab.section_a->rows_data[0];
    QCOMPARE(r.p_unit->text(), price_text);
    QCOMPARE(r.sub->text(), subtotal);
    // The label shows what the section adds.
    QCOMPARE(t.tab.section_a->lbl_subtotal->text(), S("Subtotal Neto: S/ ") + subtotal);
}

void TestCostSection::bigStoredPriceSurvivesATab()
{
    PriceManager &pm = g_fx->engine.price_manager;
    pm.set("Madera fina", 1500000.0);
    pm.set("_type_Madera fina", "Tablero");
    TabSection t;
    t.tab.section_a->add_row(S("Madera fina"), 1, S("Plancha"), 1500000.0, &g_fx->engine, false, S("Tablero"));
    const RowWidgets &r = *t.tab.section_a->rows_data[0];
    // Nothing was typed, yet leaving the box may write its value back. A box with a lower maximum
    // would overwrite the stored price with the clamped one.
    emit r.p_unit->editingFinished(); // the user tabs through the box
    QCOMPARE(pm.get_price("Madera fina"), 1500000.0);
    QCOMPARE(r.sub->text(), S("1,500,000.00"));
}

void TestCostSection::workedExample()
{
    TabSection t;
    InternalCostsTab &tab = t.tab;
    tab.section_a->add_row(S("Tablero"), 2, S("Plancha"), 100, nullptr, true);
    tab.section_a->add_row(S("Canto"), 1.5, S("Mts"), 50, nullptr, true);
    tab.section_b->add_row(S("Flete"), 1, S("Viaje"), 80, nullptr, true);
    // In a labour line the third argument is the number of days, here three.
    tab.section_c->add_row(S("Armado"), 1, S("3"), 120, nullptr, true);
    tab.section_a->spin_imprev->setValue(10);
    tab.section_c->spin_imprev->setValue(5);
    t.budget.clear();
    t.changed.clear();
    // Set last and after clearing the spies, so this single change has to account for exactly one
    // published total.
    tab.spin_utilidad->setValue(30);
    QStringList footers;
    for (GridTableSection *s : {tab.section_a, tab.section_b, tab.section_c})
        footers << s->lbl_subtotal->text() << s->lbl_imprev_cost->text() << s->lbl_total_seccion->text();
    QCOMPARE(footers,
             (QStringList{S("Subtotal Neto: S/ 275.00"), S("(S/ 27.50)"), S("Total Sección: S/ 302.50"),
                          S("Subtotal Neto: S/ 80.00"), S("(S/ 0.00)"), S("Total Sección: S/ 80.00"),
                          S("Subtotal Neto: S/ 360.00"), S("(S/ 18.00)"), S("Total Sección: S/ 378.00")}));
    QCOMPARE(QStringList({tab.lbl_master_subtotal->text(), tab.lbl_master_mermas->text(), tab.lbl_master_base->text(),
                          tab.lbl_master_utilidad->text(), tab.lbl_master_total->text()}),
             (QStringList{S("Subtotal Neto Total: S/ 715.00"), S("Total Mermas/Imprevistos: S/ 45.50"),
                          S("Subtotal de Producción: S/ 760.50"), S("Utilidad / Ganancia: S/ 228.15"),
                          S("COSTO FINAL (Con Utilidad): S/ 988.65")}));
    QCOMPARE(tab.section_c->rows_data[0]->sub->text(), S("360.00"));
    QCOMPARE(t.budget.size(), 1);
    QCOMPARE(t.budget[0][0].toDouble(), 988.65);
    QCOMPARE(t.changed.size(), 1);
    QCOMPARE(tab.spin_utilidad->text(), S("30.00%"));
}

void TestCostSection::pickReprices_data()
{
    QTest::addColumn<QString>("item"); // the entry picked
    QTest::addColumn<bool>("from_engine"); // the line carries "m2_teorico" 5.1
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("cant");
    // 5.1 m²: more than half of 5.2216 (one sheet), one and a bit of 5.0325 (one and a half).
    QTest::newRow("format 2.44 x 2.14") << S("Melamina Blanca") << true << 189.9 << 1.0;
    QTest::newRow("format 2.75 x 1.83") << S("Melamina Roble") << true << 245.5 << 1.5;
    // A price that cannot be read becomes 0 when the item is picked. A refresh of prices, by
    // contrast, leaves the line's own price in place.
    QTest::newRow("unreadable price, default format") << S("Texto") << true << 0.0 << 1.0;
    // Without a theoretical area there is nothing to derive sheets from, so only the price changes
    // and the 4 stays.
    QTest::newRow("a board added by hand keeps its quantity") << S("Melamina Roble") << false << 245.5 << 4.0;
}

void TestCostSection::pickReprices()
{
    QFETCH(QString, item);
    QFETCH(bool, from_engine);
    QFETCH(double, price);
    QFETCH(double, cant);
    stock(g_fx->engine.price_manager);
    int writes = 0;
    const bool fail = false;
    failing_writes(g_fx->engine.price_manager, writes, fail);
    TabSection t;
    auto meta = std::make_shared<Json>(from_engine ? Json{{"type", "Tablero"}, {"m2_teorico", 5.1}}
                                                   : Json{{"type", "Tablero"}});
    // Nogal is not in the store, so picking any stocked item is a real change of the current
    // entry.
    t.tab.section_a->add_row(S("Nogal"), 4, S("Plancha"), 1, &g_fx->engine, false, S("Tablero"), meta);
    RowWidgets &r = *t.tab.section_a->rows_data[0];
    QVERIFY(r.metadata.get() == meta.get()); // the caller's map, shared
    t.budget.clear();
    // Entries are found by their data, the plain item name, because the visible text of a board
    // also contains the sheet size.
    r.picker()->setCurrentIndex(r.picker()->findData(item));
    QCOMPARE(r.p_unit->value(), price);
    QCOMPARE(r.cant->value(), cant);
    QCOMPARE(r.sub->text(), amount_text(cant * price));
    // Price and quantity both change here. Updating the line for each of them separately would
    // publish an intermediate total.
    QCOMPARE(t.budget.size(), 1); // one subtotal update, one recalculation
    QCOMPARE(writes, 0);
}

void TestCostSection::priceWriteBack_data()
{
    QTest::addColumn<bool>("free");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    // A null value stands for no entry at all and is compared as an empty object further down.
    QTest::addColumn<Json>("stored"); // the store's entries of the trimmed name afterwards (none: absent)
    QTest::newRow("catalogue line, 12.5")
        << false << S("Canto") << S("12.5") << Json{{"Canto", 12.5}, {"_type_Canto", "Enchape"}};
    // Zero is not written back, so clearing a price box cannot wipe out a catalogue price.
    QTest::newRow("catalogue line, 0 keeps the old price")
        << false << S("Canto") << S("0") << Json{{"Canto", 1.35}, {"_type_Canto", "Enchape"}};
    // The key is the trimmed name, and no "_type_" entry is created with it.
    QTest::newRow("free line gains an item without category")
        << true << S("  Flete  ") << S("30") << Json{{"Flete", 30.0}};
    QTest::newRow("free line without name writes nothing") << true << S("   ") << S("30") << Json();
    QTest::newRow("a deleted item does not come back") << false << S("Borrado") << S("9") << Json();
}

void TestCostSection::priceWriteBack()
{
    QFETCH(bool, free);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(Json, stored);
    PriceManager &pm = g_fx->engine.price_manager;
    stock(pm);
    // The item has to exist while the line is built and disappear before the price is typed, as
    // when it is deleted in the catalogue with the line still open.
    pm.set("Borrado", 3.0);
    GridTableSection s(S("T"), S("D"), S("B"), S("P"), nullptr);
    s.add_row(name, 1, S("Und"), 5, &g_fx->engine, free, free ? QString() : S("Enchape"));
    pm.erase("Borrado");
    const RowWidgets &r = *s.rows_data[0];
    type_number(r.p_unit, typed);
    const std::string key = name.trimmed().toStdString();
    Json got = Json::object();
    // Collects the category next to the price, so that a write which lost or invented a category
    // fails the comparison too.
    for (const auto &[k, v] : pm.prices().items())
        if (k == key || k == "_type_" + key)
            got[k] = v;
    QCOMPARE_JSON(got, stored.is_null() ? Json::object() : stored);
}

void TestCostSection::removeFirstOfThree()
{
    TabSection t;
    GridTableSection &s = *t.tab.section_a;
    for (const char *n : {"uno", "dos", "tres"})
        s.add_row(S(n), 1, S("Und"), 1, nullptr, true);
    // A shared handle to the row. It keeps the row's record reachable after the section has
    // dropped it, but not the widgets in it.
    const RowPtr first = s.rows_data[0];
    // Turns null once the widget is destroyed, which lets the test tell hidden from deleted.
    const QPointer<QWidget> gone = first->desc;
    first->chk->setChecked(true);
    t.budget.clear();
    s.remove_selected_rows();
    QCOMPARE(rows_text(s), (QStringList{S("dos|1|Und|1.00|1.00"), S("tres|1|Und|1.00|1.00")}));
    // The remaining rows move up and keep their columns, so no gap is left in the grid.
    QCOMPARE(place(s, s.rows_data[0]->desc), qMakePair(1, 2));
    QCOMPARE(place(s, s.rows_data[0]->und), qMakePair(1, 3));
    QCOMPARE(place(s, s.rows_data[1]->p_unit), qMakePair(2, 4));
    // Stripes follow the new position: "dos" was the second row and striped, and is now the first
    // and white.
    QCOMPARE(stripe_of(*s.rows_data[0]), S("white"));
    QCOMPARE(stripe_of(*s.rows_data[1]), S("alt"));
    QCOMPARE(place(s, gone), qMakePair(-1, -1));
    // Right after the removal the widget is out of the layout and hidden but still alive, since
    // its deletion is deferred.
    QVERIFY(gone && gone->isHidden());
    QCOMPARE(t.budget.size(), 1);
    QCOMPARE(s.lbl_subtotal->text(), S("Subtotal Neto: S/ 2.00"));
    QTest::qWait(0);
    // Deferred deletions are sent explicitly, because ordinary event processing may leave them
    // waiting for an outer event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!gone); // destroyed by the event loop
    // Checks that painting is enabled after the removal; a section left with updates off would no
    // longer redraw.
    QVERIFY(s.updatesEnabled());
}

void TestCostSection::removeInLabourKeepsColumns()
{
    TabSection t;
    GridTableSection &s = *t.tab.section_c;
    for (const char *n : {"a", "b", "c", "d"})
        s.add_row(S(n), 1, S("2"), 10, nullptr, true);
    s.rows_data[1]->chk->setChecked(true);
    // The ticked rows are not neighbours and include the last one, so a removal that went on with
    // outdated indexes would take a wrong row or run past the end.
    s.rows_data[3]->chk->setChecked(true);
    s.remove_selected_rows();
    QCOMPARE(rows_text(s), (QStringList{S("a|1|2|10.00|20.00"), S("c|1|2|10.00|20.00")}));
    QCOMPARE(place(s, s.rows_data[1]->und), qMakePair(2, 2));
    QCOMPARE(place(s, s.rows_data[1]->desc), qMakePair(2, 3));
    // The ticks went with the removed rows and were not handed on to the rows that moved up.
    QVERIFY(!s.rows_data[0]->chk->isChecked() && !s.rows_data[1]->chk->isChecked());
    QCOMPARE(s.grid_layout->count(), 6 + 2 * 6); // headers and two rows, nothing left behind
}

void TestCostSection::removeAcrossSections()
{
    QuotationPhase page;
    InternalCostsTab &tab = *page.tab_interna;
    QSignalSpy budget(&tab, &InternalCostsTab::sig_budget_updated);
    QSignalSpy tab_changed(&tab, &InternalCostsTab::sig_data_changed);
    QSignalSpy page_changed(&page, &QuotationPhase::sig_data_changed);
    tab.section_a->add_row(S("a"), 1, S("Und"), 1, nullptr, true);
    tab.section_c->add_row(S("c"), 1, S("1"), 1, nullptr, true);
    tab.section_b->add_row(S("b"), 1, S("Und"), 1, nullptr, true);
    budget.clear();
    tab_changed.clear();
    page_changed.clear();
    // With nothing ticked the button must not recalculate, or a stray click would mark the project
    // modified.
    QTest::mouseClick(page.btn_del_sel, Qt::LeftButton); // nothing ticked
    QCOMPARE(budget.size(), 0);
    QCOMPARE(page_changed.size(), 0);
    tab.section_a->rows_data[0]->chk->setChecked(true);
    tab.section_c->rows_data[0]->chk->setChecked(true);
    QTest::mouseClick(page.btn_del_sel, Qt::LeftButton);
    // One recalculation for each section that lost rows. Section b had no tick and adds none.
    QCOMPARE(budget.size(), 2);
    QCOMPARE(tab_changed.size(), 2);
    QVERIFY(page_changed.size() >= 2); // passed on (the proposal reports its own change too)
    QVERIFY(tab.section_a->rows_data.empty());
    QCOMPARE(tab.section_b->rows_data.size(), size_t(1));
    QVERIFY(tab.section_c->rows_data.empty());
    QCOMPARE(tab.section_a->lbl_subtotal->text(), S("Subtotal Neto: S/ 0.00"));
}

void TestCostSection::removeRowAt()
{
    TabSection t;
    GridTableSection &s = *t.tab.section_a;
    s.add_row(S("uno"), 1, S("Und"), 1, nullptr, true);
    s.add_row(S("dos"), 1, S("Und"), 2, nullptr, true);
    t.tab.section_b->add_row(S("otro"), 1, S("Und"), 3, nullptr, true);
    const RowPtr foreign = t.tab.section_b->rows_data[0];
    t.budget.clear();
    s.remove_row_at(foreign); // not this section's: ignored
    QCOMPARE(s.rows_data.size(), size_t(2));
    QCOMPARE(t.tab.section_b->rows_data.size(), size_t(1));
    // The tab is never shown, so the widget's visibility is compared with its section's and not
    // with true.
    QVERIFY(foreign->desc && foreign->desc->isVisible() == t.tab.section_b->isVisible());
    QCOMPARE(t.budget.size(), 0);
    s.remove_row_at(s.rows_data[1]);
    QCOMPARE(rows_text(s), QStringList{S("uno|1|Und|1.00|1.00")});
    QCOMPARE(stripe_of(*s.rows_data[0]), S("white"));
    QCOMPARE(t.budget.size(), 1);

    // Without an owning tab rows go, nothing is recalculated.
    GridTableSection alone(S("T"), S("D"), S("B"), S("P"), nullptr);
    alone.add_row(S("x"), 1, S("Und"), 1, nullptr, true);
    // The section's own footer is still brought up to date, although there is no tab to notify.
    alone.remove_row_at(alone.rows_data[0]);
    QVERIFY(alone.rows_data.empty());
    QCOMPARE(alone.lbl_subtotal->text(), S("Subtotal Neto: S/. 0.00"));
}

void TestCostSection::stripesAfterAdds()
{
    GridTableSection s(S("T"), S("D"), S("B"), S("P"), nullptr);
    // Free and catalogue lines alternate, so the stripes are checked across both kinds and the
    // striped rows are the catalogue ones.
    for (int i = 0; i < 4; ++i)
        s.add_row(QString::number(i), 1, S("Und"), 1, nullptr, i % 2 == 0, QString());
    QStringList stripes;
    for (int i = 0; i < 4; ++i) {
        stripes << stripe_of(*s.rows_data[size_t(i)]);
        QCOMPARE(place(s, s.rows_data[size_t(i)]->chk), qMakePair(i + 1, 0));
    }
    QCOMPARE(stripes, (QStringList{S("white"), S("alt"), S("white"), S("alt")}));
    // On a striped row a catalogue unit label and the subtotal take the row
    // colour; inputs and the picker stay white.
    const RowWidgets &catalogue = *s.rows_data[1];
    QCOMPARE(fill_of(catalogue.und), S("#f9fafb"));
    QCOMPARE(fill_of(catalogue.sub), S("#f9fafb"));
    QCOMPARE(fill_of(s.rows_data[0]->sub), S("#ffffff"));
    // Resized so that the sampled pixel surely lies inside the widget, well away from its left
    // edge.
    catalogue.picker()->resize(200, 40);
    QCOMPARE(catalogue.picker()->grab().toImage().pixelColor(100, 5).name(), S("#ffffff"));
    catalogue.cant->resize(100, 40);
    QCOMPARE(catalogue.cant->grab().toImage().pixelColor(50, 4).name(), S("#ffffff"));
    // No arrows: the box's text field spans it.
    QCOMPARE(catalogue.cant->findChild<QLineEdit *>()->geometry().right() > 80, true);
}

void TestCostSection::clearAllRows()
{
    TabSection t;
    GridTableSection &s = *t.tab.section_a;
    // Clearing an empty section must be harmless, as it may happen before any line was added.
    s.clear_all_rows(); // empty: nothing to do
    s.add_row(S("a"), 1, S("Und"), 4, nullptr, true);
    s.add_row(S("b"), 1, S("Und"), 4, nullptr, true);
    t.budget.clear();
    s.clear_all_rows();
    QVERIFY(s.rows_data.empty());
    // Only the six headers stay in the layout.
    QCOMPARE(s.grid_layout->count(), 6);
    // Still the sum of the two removed lines, 4 + 4. Clearing leaves the footer and the tab's
    // total to the caller, so filling a section again does not publish a passing zero.
    QCOMPARE(s.lbl_subtotal->text(), S("Subtotal Neto: S/ 8.00")); // until the caller recalculates
    QCOMPARE(t.budget.size(), 0);
    QVERIFY(s.updatesEnabled());
}
