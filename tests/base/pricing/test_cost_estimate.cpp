/*
 * Checks the pricing code from single numbers up to whole saved records: text of amounts, section
 * and estimate totals, sheet counts, the sorted catalog listing, the lines made from material
 * results, the names new supplies end up with, and the JSON form of a cost record. Table-driven
 * tests take their rows from the function of the same name ending in _data. Tests that need prices
 * build their own PriceManager, so no price passes from one to another. Several called functions
 * also write to the store or to the JSON they are given, so those checks look at the returned
 * value first and at the changed store afterwards.
 */
#include "test_pricing.h"

#include "base/pricing/catalog_listing.h"
#include "base/pricing/cost_estimate.h"
#include "base/pricing/cost_fill.h"
#include "base/pricing/cost_record.h"
#include "base/pricing/supply_registration.h"
#include "support/test_env.h"

#include <QTest>

#include <memory>

// Test tables carry cells as QVariant, so Json needs this before addColumn<Json> and QFETCH(Json,
// ...) can use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Json)

namespace {

// Lives for one test run: init() fills it and cleanup() empties it.
std::unique_ptr<TestEnv> g_env;

// Decodes as UTF-8, which names such as "Álamo" or "𝔸ncho" need to compare equal to the keys
// parsed from JSON.
QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// The store's keys in order, "key=value" each.
QStringList store_lines(const PriceManager &pm)
{
    // dump() keeps the stored type visible: a registered price shows as 0.0, a loaded integer as
    // 35 and a text in quotes, so a comparison also notices a change of type.
    QStringList lines;
    for (const auto &[k, v] : pm.prices().items())
        lines << QString::fromStdString(k + "=" + v.dump());
    return lines;
}

// Loads a store from a JSON object text.
void fill(PriceManager &pm, const char *json)
{
    QVERIFY(pm.replace_prices(Json::parse(json)).ok());
}

// The display texts in listing order. They may differ from the keys, since a size can be appended,
// as in "Abeto 2.44 x 2.14 m" for the key "Abeto".
QStringList texts(const CatalogListing &listing)
{
    QStringList out;
    for (const CatalogEntry &e : listing.entries())
        out << e.text;
    return out;
}

// Puts one fill line into a single string, so that a whole plan compares as a list and a failure
// shows the differing line.
QString describe(const FillLine &l)
{
    // Materials give "A", services "B", and whatever remains, in these tests labour, gives "C".
    const char *section = l.section == CostSection::Materials ? "A" : l.section == CostSection::Services ? "B" : "C";
    // This call fills %1 to %6 in one go and leaves %7 for the next one. A line whose name can be
    // edited shows "free" in place of its category filter.
    QString s = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                    .arg(QString::fromLatin1(section), l.item_name, QString::number(l.cant), l.und,
                         QString::number(l.p_unit), l.is_editable_name ? QStringLiteral("free") : l.filter_type);
    // Only lines made from boards carry a theoretical area; the rest show "-".
    s = s.arg(l.m2_teorico ? QString::number(*l.m2_teorico) : QStringLiteral("-"));
    return s;
}

} // namespace

// Qt Test calls this before a test function and, for a table, again before each row, so a row
// starts with a fresh environment. The _data functions have already run by then and cannot rely on
// it.
void TestCostEstimate::init()
{
    g_env = std::make_unique<TestEnv>();
}

// Runs after a row even when it failed, so the environment is gone before init() builds the next
// one.
void TestCostEstimate::cleanup()
{
    g_env.reset();
}

// Pins two decimals, a comma between groups of three digits and a point before the decimals,
// whatever the size or sign of the value.
void TestCostEstimate::amountText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("millions") << 1234567.891 << S("1,234,567.89");
    QTest::newRow("thousands") << 1234.5 << S("1,234.50");
    QTest::newRow("zero") << 0.0 << S("0.00");
    QTest::newRow("below a thousand") << 999.0 << S("999.00");
    QTest::newRow("exactly a thousand") << 1000.0 << S("1,000.00");
    // 0.125 is exact in binary and so a true tie between 0.12 and 0.13; it must not go up. An
    // implementation that adds half a cent and cuts off would give 0.13 and fail here.
    QTest::newRow("binary below the tie") << 0.125 << S("0.12");
    QTest::newRow("2.675 is 2.67499...") << 2.675 << S("2.67");
    // Grouping has to follow rounding: the value has six integer digits before it and seven after,
    // so a separator is gained.
    QTest::newRow("rounding carries into a group") << 999999.999 << S("1,000,000.00");
    QTest::newRow("a billion") << 1e9 << S("1,000,000,000.00");
    QTest::newRow("negative") << -1234.5 << S("-1,234.50");
}

void TestCostEstimate::amountText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(amount_text(value), text);
}

// One estimate followed by hand. Materials are 2 x 100 + 1.5 x 50 = 275, services 80 and labour 1
// x 3 x 120 = 360; the percentages come on top per section, and the profit is taken last on the
// sum.
void TestCostEstimate::workedExample()
{
    // Contingencies 10 %, 0 %, 5 %; profit 30 %.
    SectionSum materials(false);
    materials.add(2, 7.0, 100.0); // the days do not count outside labour
    materials.add(1.5, 1.0, 50.0);
    SectionSum services(false);
    services.add(1, 1, 80.0);
    // The flag makes the days count as a factor. With false, the 7 days given to the first
    // material above leave its amount at 200.
    SectionSum labour(true);
    labour.add(1, 3, 120.0);
    // 275 plus 10 % is 302.50, and contingency() is the difference between the two, 27.50.
    const SectionTotals a = section_totals(materials.subtotal(), 10.0);
    const SectionTotals b = section_totals(services.subtotal(), 0.0);
    const SectionTotals c = section_totals(labour.subtotal(), 5.0);
    QCOMPARE(amount_text(a.subtotal) + QLatin1Char('/') + amount_text(a.total) + QLatin1Char('/')
                 + amount_text(a.contingency()),
             S("275.00/302.50/27.50"));
    QCOMPARE(amount_text(c.total), S("378.00"));
    // The same flag on a single line: 1 x 3 x 120 = 360 with days, but 2 x 50 = 100 without,
    // although 3 days are passed.
    QCOMPARE(amount_text(line_subtotal(1, 3, 120.0, true)), S("360.00"));
    QCOMPARE(amount_text(line_subtotal(2, 3, 50.0, false)), S("100.00"));
    // Net sum 275 + 80 + 360 = 715; contingencies 27.50 + 0 + 18 = 45.50; production 760.50; 30 %
    // of that is 228.15, which makes 988.65. The profit therefore also covers the contingencies.
    const EstimateTotals t = estimate_totals(a, b, c, 30.0);
    QCOMPARE(amount_text(t.subtotal_neto_total), S("715.00"));
    QCOMPARE(amount_text(t.total_mermas), S("45.50"));
    QCOMPARE(amount_text(t.subtotal_produccion), S("760.50"));
    QCOMPARE(amount_text(t.utilidad), S("228.15"));
    QCOMPARE(published_cost(t.costo_final), 988.65);
    QCOMPARE(published_cost(530.456), 530.46);
    // A published cost is a number and not a text, but it follows the same tie rule as
    // amount_text: 0.125 gives 0.12.
    QCOMPARE(published_cost(0.125), 0.12);
}

void TestCostEstimate::sheetQuantity_data()
{
    QTest::addColumn<Json>("format"); // the store's _format_l_ / _format_a_ entries of "B" (absent keys left out)
    QTest::addColumn<double>("m2");
    QTest::addColumn<double>("largo");
    QTest::addColumn<double>("ancho");
    QTest::addColumn<double>("sheets");
    const Json none = Json::object();
    QTest::newRow("7.5: one and a half") << none << 7.5 << 2.44 << 2.14 << 1.5;
    QTest::newRow("10.0: remainder above half") << none << 10.0 << 2.44 << 2.14 << 2.0;
    // This row and the next enclose the limit: two sheets take 10.4432, so 13.05 leaves 2.6068,
    // just under 2.6108, while 13.06 leaves 2.6168, just over it.
    QTest::newRow("13.05: two and a half") << none << 13.05 << 2.44 << 2.14 << 2.5;
    QTest::newRow("13.06: three") << none << 13.06 << 2.44 << 2.14 << 3.0;
    QTest::newRow("5.0: a whole sheet") << none << 5.0 << 2.44 << 2.14 << 1.0;
    QTest::newRow("0.0: none") << none << 0.0 << 2.44 << 2.14 << 0.0;
    QTest::newRow("decimal comma texts") << Json{{"_format_l_B", "2,75"}, {"_format_a_B", "1,83"}} << 7.5 << 2.75
                                         << 1.83 << 1.5;
    // A side that is stored but blank or null discards the other side too: the stored 3.0 is not
    // used, and both sides fall back to 2.44 and 2.14.
    QTest::newRow("blank width: both default")
        << Json{{"_format_l_B", 3.0}, {"_format_a_B", ""}} << 7.5 << 2.44 << 2.14 << 1.5;
    QTest::newRow("null length: both default")
        << Json{{"_format_l_B", nullptr}, {"_format_a_B", 3.0}} << 7.5 << 2.44 << 2.14 << 1.5;
    // A missing key differs from a blank one: only the missing side gets its default, and the
    // stored length stays. The sheet is 3.0 x 2.14 = 6.42 m2, so 7.5 leaves 1.08 and gives 1.5.
    QTest::newRow("only a length: width default") << Json{{"_format_l_B", 3.0}} << 7.5 << 3.0 << 2.14 << 1.5;
    // The stored 0 is read back as it is, but a sheet without area cannot divide the demand, so
    // the count uses 5.22 m2 instead and gives 1.5 as for the default sheet.
    QTest::newRow("length 0: 5.22 m2") << Json{{"_format_l_B", 0}, {"_format_a_B", 2.14}} << 7.5 << 0.0 << 2.14 << 1.5;
    QTest::newRow("integer texts") << Json{{"_format_l_B", "3"}, {"_format_a_B", 2}} << 13.0 << 3.0 << 2.0 << 2.5;
}

// Only the keys present in the row are set, because board_sheet_format treats an absent key
// differently from an empty one. The format is checked before the count, so a failure tells which
// of the two steps went wrong.
void TestCostEstimate::sheetQuantity()
{
    QFETCH(Json, format);
    QFETCH(double, m2);
    QFETCH(double, largo);
    QFETCH(double, ancho);
    QFETCH(double, sheets);
    PriceManager pm;
    for (const auto &[k, v] : format.items())
        pm.set(k, v);
    const SheetFormat read = board_sheet_format(pm, "B");
    QCOMPARE(read.largo, largo);
    QCOMPARE(read.ancho, ancho);
    QCOMPARE(board_sheet_quantity(m2, read), sheets);
}

// Two questions about one stored value: how it reads as text, and whether it counts as a given
// dimension. A zero still has a text but is not a dimension when it is stored as a number.
void TestCostEstimate::storedValueTexts_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("present");
    QTest::newRow("text as it is") << Json("2,75") << S("2,75") << true;
    QTest::newRow("whole double keeps .0") << Json(2.0) << S("2.0") << true;
    // The shortest digits that read back to the same double, so the sum is not tidied to 0.3.
    QTest::newRow("double shortest") << Json(0.1 + 0.2) << S("0.30000000000000004") << true;
    QTest::newRow("integer in digits") << Json(18) << S("18") << true;
    // Presence goes by the type: a non-empty text counts even if it says zero, while the number 0
    // in the next rows does not. The listing shows "Álamo 0 x 2.0 m" for this reason.
    QTest::newRow("text zero counts") << Json("0") << S("0") << true;
    QTest::newRow("integer zero") << Json(0) << S("0") << false;
    QTest::newRow("double zero") << Json(0.0) << S("0.0") << false;
    QTest::newRow("empty text") << Json("") << QString() << false;
    QTest::newRow("null") << Json(nullptr) << QString() << false;
}

void TestCostEstimate::storedValueTexts()
{
    QFETCH(Json, value);
    QFETCH(QString, text);
    QFETCH(bool, present);
    QCOMPARE(stored_value_text(&value), text);
    QCOMPARE(dimension_present(&value), present);
    // A null pointer stands for a key the store does not have and must act like a stored null:
    // empty text, not present.
    QCOMPARE(stored_value_text(nullptr), QString());
    QVERIFY(!dimension_present(nullptr));
}

// Expected texts per category filter. Boards and bands show a size only when both sides are
// present, so "abeto" with a length alone stays bare. Accessories show a length, and services show
// no size even when one is stored.
void TestCostEstimate::listing_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // Code-point order: upper case, lower case, accented; a letter beyond the
    // 16-bit range after U+FB01, which UTF-16 order would put first.
    QTest::newRow("no filter") << QString()
                               << QStringList{S("Abeto 2.44 x 2.14 m"),
                                              S("Canto 22 mm x 0.45 mm"),
                                              S("Flete"),
                                              S("Tirador (Largo: 450.0 mm)"),
                                              S("Tornillo"),
                                              S("Zeta 2,75 x 1,83 m"),
                                              S("abeto"),
                                              S("sin tipo"),
                                              S("zz_first_in_file"),
                                              S("Álamo 0 x 2.0 m"),
                                              S("álamo"),
                                              S("ﬁno"),
                                              S("𝔸ncho")};
    QTest::newRow("boards") << S("Tablero")
                            << QStringList{S("Abeto 2.44 x 2.14 m"), S("Zeta 2,75 x 1,83 m"), S("abeto"),
                                           S("Álamo 0 x 2.0 m"), S("álamo")};
    QTest::newRow("bands") << S("Enchape") << QStringList{S("Canto 22 mm x 0.45 mm")};
    QTest::newRow("accessories") << S("Accesorio") << QStringList{S("Tirador (Largo: 450.0 mm)"), S("Tornillo")};
    // An item without a category entry is listed here. "zz_first_in_file" has one, but it is the
    // number 5, so it appears only without a filter.
    QTest::newRow("services take untyped items")
        << S("Servicio/Otro") << QStringList{S("Flete"), S("sin tipo"), S("ﬁno"), S("𝔸ncho")};
    QTest::newRow("unknown category") << S("Otro") << QStringList{};
}

void TestCostEstimate::listing()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    PriceManager pm;
    // The keys are deliberately out of order and mix numbers, texts, empty and zero sizes. The
    // last two entries name no item: a global setting and a format whose item does not exist must
    // not show up in the listing.
    fill(pm, R"({
        "zz_first_in_file": 1, "_type_zz_first_in_file": 5,
        "abeto": 1, "_type_abeto": "Tablero", "_format_l_abeto": 2.44,
        "Zeta": 1, "_type_Zeta": "Tablero", "_format_l_Zeta": "2,75", "_format_a_Zeta": "1,83",
        "Abeto": 1, "_type_Abeto": "Tablero", "_format_l_Abeto": 2.44, "_format_a_Abeto": 2.14,
        "álamo": 1, "_type_álamo": "Tablero", "_format_l_álamo": "", "_format_a_álamo": 2.0,
        "Álamo": 1, "_type_Álamo": "Tablero", "_format_l_Álamo": "0", "_format_a_Álamo": 2.0,
        "Canto": 1, "_type_Canto": "Enchape", "_format_l_Canto": 22, "_format_a_Canto": 0.45,
        "Tirador": 1, "_type_Tirador": "Accesorio", "_format_l_Tirador": 450.0,
        "Tornillo": 1, "_type_Tornillo": "Accesorio", "_format_l_Tornillo": 0,
        "Flete": 1, "_type_Flete": "Servicio/Otro", "_format_l_Flete": 3, "_format_a_Flete": 3,
        "sin tipo": 2,
        "𝔸ncho": 1, "ﬁno": 1,
        "_global_margen": 30, "_format_l_huérfano": 2
    })");
    const CatalogListing got(pm, filter);
    QCOMPARE(texts(got), expected);
    // Looks up by key, not by display text, and expects the entry's own position, worked out from
    // its address within the contiguous entries.
    for (const CatalogEntry &e : got.entries())
        QCOMPARE(got.index_of(e.key), int(&e - got.entries().data()));
    // Unknown keys and reserved keys both give -1, the latter even though the store holds them.
    QCOMPARE(got.index_of(S("no está")), -1);
    QCOMPARE(got.index_of(S("_global_margen")), -1);
    // The listing remembers the store's revision it was built from, which lets a holder see later
    // whether it is out of date.
    QCOMPARE(got.revision(), pm.revision());
}

// A listing is a snapshot that does not follow the store. Comparing revisions is how a stale one
// is noticed, so set and erase must both change the number.
void TestCostEstimate::listingGoesStaleWithTheStore()
{
    PriceManager pm;
    const CatalogListing before(pm, QString());
    pm.set("Nuevo", 1.0);
    QVERIFY(before.revision() != pm.revision());
    // Taken after the set, so the checks below measure the save and the erase on their own.
    const quint64 after_set = pm.revision();
    QVERIFY(pm.save_prices(Json::object()).ok());
    QCOMPARE(pm.revision(), after_set); // a bare save changes nothing
    pm.erase("Nuevo");
    QVERIFY(pm.revision() != after_set);
}

// A band's item name gets "Enchape " in front unless it already begins with that word in any
// letter case. For hardware, a null Json means that no length was found in the name.
void TestCostEstimate::bandAndHardwareNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("band_item");
    QTest::addColumn<Json>("format");
    QTest::newRow("plain code") << S("blanco") << S("Enchape blanco") << Json();
    QTest::newRow("begins with enchape") << S("Enchape 22mm") << S("Enchape 22mm") << Json();
    QTest::newRow("upper case prefix") << S("ENCHAPE-N") << S("ENCHAPE-N") << Json();
    QTest::newRow("other word") << S("enchapado") << S("Enchape enchapado") << Json();
    QTest::newRow("slide") << S("Corredera Telescópica 450mm (Par)") << S("Enchape Corredera Telescópica 450mm (Par)")
                           << Json{{"l", 450.0}};
    // The name says "corredera" and "35mm", but the hinge word takes precedence, so 35 is not
    // taken as a slide length.
    QTest::newRow("hinge wins over slide")
        << S("Bisagra corredera 35mm") << S("Enchape Bisagra corredera 35mm") << Json();
    QTest::newRow("slide without length") << S("CORREDERA simple") << S("Enchape CORREDERA simple") << Json();
    // Only the first number followed by mm counts: 300 is used and 45 ignored.
    QTest::newRow("first match") << S("corredera 300mm x 45mm") << S("Enchape corredera 300mm x 45mm")
                                 << Json{{"l", 300.0}};
}

void TestCostEstimate::bandAndHardwareNames()
{
    QFETCH(QString, name);
    QFETCH(QString, band_item);
    QFETCH(Json, format);
    QCOMPARE(band_item_name(name), band_item);
    QCOMPARE_JSON(hardware_format_data(name), format);
}

// Follows one set of results through the plan and into the store. The cases cover stored and new
// items, a price that is no number, counts of zero, and a price stored without a category.
void TestCostEstimate::fillPlan()
{
    PriceManager pm;
    fill(pm, R"({"Melamina Blanca": 35, "_type_Melamina Blanca": "Tablero",
                 "Bisagra Estándar": 4.5,
                 "Enchape blanco": "doce", "_type_Enchape blanco": "Enchape",
                 "Ensamblaje / Armado": 150, "_type_Ensamblaje / Armado": "Servicio/Otro"})");
    // The values are whole sheets, half sheets and theoretical area, so {2, 1, 11.5} gives the
    // quantity 2 + 1 x 0.5 = 2.5. "Vacío" needs no sheets: it gets no line but is still
    // registered.
    const BoardMap tableros = {
        {S("Melamina Blanca"), {2, 1, 11.5}}, {S("MDF"), {3, 0, 14.0}}, {S("Vacío"), {0, 0, 0.0}}};
    // "blanco" is looked up as "Enchape blanco", while "Enchape negro" already has the prefix. Its
    // length of 0 gives no line, yet the item is registered like the empty board.
    const BandMap enchapes = {{S("blanco"), 12.5}, {S("Enchape negro"), 0.0}};
    // Hinges are counted singly and sold in pairs, so 7 become 3.5. Slides are already counted in
    // pairs and keep their 3. Unlike boards and bands, hardware with a count of 0 is not
    // registered.
    const HardwareMap herrajes = {{S("Bisagra Estándar"), 7},
                                  {S("Corredera Telescópica 450mm (Par)"), 3},
                                  {S("Corredera Telescópica 500mm (Par)"), 0},
                                  {S("Tirador"), 4}};
    // Planning also registers missing items in pm, so the store is compared only after this call.
    const FillPlan plan = plan_fill(pm, tableros, enchapes, herrajes);
    QVERIFY(plan.new_items_added);
    QStringList lines;
    for (const FillLine &l : plan.lines)
        lines << describe(l);
    // Lines keep the order in which the results list their materials, followed by the fixed
    // service and labour lines of quantity 1. Those take a stored price if there is one, here 150
    // for the assembly. The parentheses keep the commas of the list from splitting the macro's
    // arguments.
    QCOMPARE(lines,
             (QStringList{
                 S("A|Melamina Blanca|2.5|Plancha|35|Tablero|11.5"),
                 S("A|MDF|3|Plancha|0|Tablero|14"),
                 S("A|Enchape blanco|12.5|Mts|0|Enchape|-"), // "doce" does not read: 0.0
                 S("A|Bisagra Estándar|3.5|Par|4.5|Accesorio|-"),
                 S("A|Corredera Telescópica 450mm (Par)|3|Par|0|Accesorio|-"),
                 S("A|Tirador|4|Und|0|Accesorio|-"),
                 S("B|Movilidad o Transporte|1|Viaje|0|free|-"),
                 S("C|Ensamblaje / Armado|1|Día|150|free|-"),
                 S("C|Instalación en Obra|1|Día|0|free|-"),
             }));
    // Registrations in order, after the stored keys; a stored price without a
    // category keeps its price and gains "Accesorio"; a count of 0 registers nothing.
    QCOMPARE(store_lines(pm),
             (QStringList{
                 S("Melamina Blanca=35"),
                 S("_type_Melamina Blanca=\"Tablero\""),
                 S("Bisagra Estándar=4.5"),
                 S("Enchape blanco=\"doce\""),
                 S("_type_Enchape blanco=\"Enchape\""),
                 S("Ensamblaje / Armado=150"),
                 S("_type_Ensamblaje / Armado=\"Servicio/Otro\""),
                 S("MDF=0.0"),
                 S("_type_MDF=\"Tablero\""),
                 S("Vacío=0.0"),
                 S("_type_Vacío=\"Tablero\""),
                 S("Enchape negro=0.0"),
                 S("_type_Enchape negro=\"Enchape\""),
                 S("_type_Bisagra Estándar=\"Accesorio\""),
                 S("Corredera Telescópica 450mm (Par)=0.0"),
                 S("_type_Corredera Telescópica 450mm (Par)=\"Accesorio\""),
                 S("_format_l_Corredera Telescópica 450mm (Par)=450.0"),
                 S("Tirador=0.0"),
                 S("_type_Tirador=\"Accesorio\""),
                 S("Movilidad o Transporte=0.0"),
                 S("_type_Movilidad o Transporte=\"Servicio/Otro\""),
                 S("Instalación en Obra=0.0"),
                 S("_type_Instalación en Obra=\"Servicio/Otro\""),
             }));
    // A second plan over the same results registers nothing and keeps the category a namesake has.
    pm.set("_type_MDF", "Servicio/Otro");
    // Taken after the category of MDF was changed, so the comparison shows that the second plan
    // leaves that category alone.
    const QStringList before = store_lines(pm);
    QVERIFY(!plan_fill(pm, tableros, enchapes, herrajes).new_items_added);
    QCOMPARE(store_lines(pm), before);
}

// A material named like a reserved key is no item: priced 0 and not
// registered, so the entries of the item it names stay as they are.
void TestCostEstimate::reservedNamesPricedZero()
{
    PriceManager pm;
    // Each of the first three boards below is named exactly like one of these entries. Registering
    // them as items would overwrite the category, the length and the global setting.
    fill(pm, R"({"Roble": 200, "_type_Roble": "Tablero", "_format_l_Roble": 2.75, "_global_iva": 18})");
    const BoardMap tableros = {{S("_type_Roble"), {1, 0, 5.0}},
                               {S("_format_l_Roble"), {1, 0, 5.0}},
                               {S("_global_iva"), {1, 0, 5.0}},
                               {S("Roble"), {1, 0, 5.0}}};
    const FillPlan plan = plan_fill(pm, tableros, {}, {});
    QStringList lines;
    // Only the four board lines matter here; the fixed lines that follow them are covered by
    // fillPlan().
    for (size_t i = 0; i < 4; ++i)
        lines << describe(plan.lines[i]);
    QCOMPARE(lines,
             (QStringList{S("A|_type_Roble|1|Plancha|0|Tablero|5"), S("A|_format_l_Roble|1|Plancha|0|Tablero|5"),
                          S("A|_global_iva|1|Plancha|0|Tablero|5"), S("A|Roble|1|Plancha|200|Tablero|5")}));
    // The four loaded entries are unchanged, and the first new key is already the transport line,
    // which shows that nothing was registered for the boards.
    QCOMPARE(store_lines(pm).mid(0, 5),
             (QStringList{S("Roble=200"), S("_type_Roble=\"Tablero\""), S("_format_l_Roble=2.75"), S("_global_iva=18"),
                          S("Movilidad o Transporte=0.0")}));
    // "_global_iva" holds the number 18 and still prices at 0, so the refusal comes from the key's
    // name and not from an unreadable value.
    for (const char *key : {"_type_Roble", "_format_l_Roble", "_global_iva"})
        QCOMPARE(item_price(pm, key), 0.0);
    QCOMPARE(item_price(pm, "Roble"), 200.0);
}

// The common text form that lets sizes from different sources be compared: a comma becomes a
// point, blanks go, and a whole number gains ".0". What does not read as a number keeps its own
// text.
void TestCostEstimate::normalisedNumbers_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("decimal comma") << Json("2,5") << S("2.5");
    QTest::newRow("whole number") << Json(18) << S("18.0");
    QTest::newRow("double") << Json(2.44) << S("2.44");
    QTest::newRow("blanks around") << Json(" 3 ") << S("3.0");
    QTest::newRow("no number keeps its text") << Json("1,2,3") << S("1,2,3");
    QTest::newRow("null") << Json(nullptr) << QString();
}

void TestCostEstimate::normalisedNumbers()
{
    QFETCH(Json, value);
    QFETCH(QString, text);
    QCOMPARE(normalised_number_text(value), text);
}

// Decides when a new supply may take over an item of the same name and when it needs an extended
// name. The column for the written entries lists what must exist under the final name, including
// leftovers of the item taken over.
void TestCostEstimate::finalNames_data()
{
    QTest::addColumn<Json>("stored"); // the store before
    QTest::addColumn<Json>("data"); // the form's map
    QTest::addColumn<QString>("name"); // the final name
    QTest::addColumn<QString>("unit");
    QTest::addColumn<Json>("written"); // the store's entries of the final name after

    const Json board = {{"N", 200.0}, {"_type_N", "Tablero"}, {"_format_l_N", 2.44}, {"_format_a_N", 2.14}};
    QTest::newRow("new board keeps its name")
        << Json::object()
        << Json{{"tipo", "Tablero"}, {"nombre", "N"}, {"precio", 50.0}, {"largo", 2.44}, {"ancho", 2.14}} << S("N")
        << S("Plancha") << Json{{"N", 50.0}, {"_type_N", "Tablero"}, {"_format_l_N", "2.44"}, {"_format_a_N", "2.14"}};
    // The stored doubles match the form's size, so the price is replaced in place, and the two
    // sides are rewritten as texts.
    QTest::newRow("same format takes the namesake over")
        << board << Json{{"tipo", "Tablero"}, {"nombre", "N"}, {"precio", 210.0}, {"largo", 2.44}, {"ancho", 2.14}}
        << S("N") << S("Plancha")
        << Json{{"N", 210.0}, {"_type_N", "Tablero"}, {"_format_l_N", "2.44"}, {"_format_a_N", "2.14"}};
    QTest::newRow("other size gets an extended name")
        << board << Json{{"tipo", "Tablero"}, {"nombre", "N"}, {"precio", 99.0}, {"largo", 2.75}, {"ancho", 1.83}}
        << S("N (2.75 x 1.83 m)") << S("Plancha")
        << Json{{"N (2.75 x 1.83 m)", 99.0},
                {"_type_N (2.75 x 1.83 m)", "Tablero"},
                {"_format_l_N (2.75 x 1.83 m)", "2.75"},
                {"_format_a_N (2.75 x 1.83 m)", "1.83"}};
    // The board's two sides stay in the store as they were, because an accessory sold per unit
    // writes only its price, category and subtype.
    QTest::newRow("accessory per unit takes a board over")
        << board << Json{{"tipo", "Accesorio"}, {"nombre", "N"}, {"precio", 3.0}, {"subtipo", "unidad"}} << S("N")
        << S("Und")
        << Json{{"N", 3.0},
                {"_type_N", "Accesorio"},
                {"_format_l_N", 2.44},
                {"_format_a_N", 2.14},
                {"_format_sub_N", "unidad"}};
    QTest::newRow("service takes an accessory over")
        << Json{{"N", 5.0}, {"_type_N", "Accesorio"}, {"_format_sub_N", "metro"}}
        << Json{{"tipo", "Servicio/Otro"}, {"nombre", "N"}, {"precio", 40.0}} << S("N") << S("Und")
        << Json{{"N", 40.0}, {"_type_N", "Servicio/Otro"}, {"_format_sub_N", "metro"}};
    // Two accessories with different subtypes are different items, so the name gains the subtype's
    // label. The row's unit remains "Und" even when selling per metre.
    QTest::newRow("per metre over per unit")
        << Json{{"N", 5.0}, {"_type_N", "Accesorio"}, {"_format_sub_N", "unidad"}}
        << Json{{"tipo", "Accesorio"}, {"nombre", "N"}, {"precio", 8.0}, {"subtipo", "metro"}}
        << S("N (Por Metro Lineal (m))") << S("Und")
        << Json{{"N (Por Metro Lineal (m))", 8.0},
                {"_type_N (Por Metro Lineal (m))", "Accesorio"},
                {"_format_sub_N (Por Metro Lineal (m))", "metro"}};
    // The stored item has neither category nor size, so the band cannot be matched to it and gets
    // its size in the name. A service, two rows below, does take such an item over.
    QTest::newRow("band over an untyped item")
        << Json{{"N", 1.0}}
        << Json{{"tipo", "Enchape"}, {"nombre", "N"}, {"precio", 1.5}, {"ancho_e", 22.0}, {"espesor", 0.45}}
        << S("N (22.0 mm x 0.45 mm)") << S("Mts")
        << Json{{"N (22.0 mm x 0.45 mm)", 1.5},
                {"_type_N (22.0 mm x 0.45 mm)", "Enchape"},
                {"_format_l_N (22.0 mm x 0.45 mm)", "22.0"},
                {"_format_a_N (22.0 mm x 0.45 mm)", "0.45"}};
    QTest::newRow("service takes an untyped item over")
        << Json{{"N", 1.0}} << Json{{"tipo", "Servicio/Otro"}, {"nombre", "N"}, {"precio", 2.0}} << S("N") << S("Und")
        << Json{{"N", 2.0}, {"_type_N", "Servicio/Otro"}};
    // The length is written twice, as _format_largo_ and as _format_l_, and stays a number, unlike
    // the sides of boards and bands. Sold by length, the unit is "Par".
    QTest::newRow("accessory by length")
        << Json::object()
        << Json{{"tipo", "Accesorio"}, {"nombre", "N"}, {"precio", 12.0}, {"subtipo", "largo"}, {"largo_acc", 600.0}}
        << S("N") << S("Par")
        << Json{{"N", 12.0},
                {"_type_N", "Accesorio"},
                {"_format_sub_N", "largo"},
                {"_format_largo_N", 600.0},
                {"_format_l_N", 600.0}};
    QTest::newRow("same length by length keeps the name")
        << Json{{"N", 1.0}, {"_type_N", "Accesorio"}, {"_format_sub_N", "largo"}, {"_format_largo_N", 600.0}}
        << Json{{"tipo", "Accesorio"}, {"nombre", "N"}, {"precio", 12.0}, {"subtipo", "largo"}, {"largo_acc", 600.0}}
        << S("N") << S("Par")
        << Json{{"N", 12.0},
                {"_type_N", "Accesorio"},
                {"_format_sub_N", "largo"},
                {"_format_largo_N", 600.0},
                {"_format_l_N", 600.0}};
    // An item registered by plan_fill has a category but no size yet. The first supply of that
    // category completes it instead of creating a second item beside it.
    QTest::newRow("board the fill registered takes its format")
        << Json{{"N", 0.0}, {"_type_N", "Tablero"}}
        << Json{{"tipo", "Tablero"}, {"nombre", "N"}, {"precio", 120.0}, {"largo", 2.44}, {"ancho", 2.14}} << S("N")
        << S("Plancha") << Json{{"N", 120.0}, {"_type_N", "Tablero"}, {"_format_l_N", "2.44"}, {"_format_a_N", "2.14"}};
    QTest::newRow("band the fill registered takes its format")
        << Json{{"N", 0.0}, {"_type_N", "Enchape"}}
        << Json{{"tipo", "Enchape"}, {"nombre", "N"}, {"precio", 1.5}, {"ancho_e", 22.0}, {"espesor", 0.45}} << S("N")
        << S("Mts") << Json{{"N", 1.5}, {"_type_N", "Enchape"}, {"_format_l_N", "22.0"}, {"_format_a_N", "0.45"}};
    QTest::newRow("formatless item of another category stays apart")
        << Json{{"N", 0.0}, {"_type_N", "Enchape"}}
        << Json{{"tipo", "Tablero"}, {"nombre", "N"}, {"precio", 120.0}, {"largo", 2.44}, {"ancho", 2.14}}
        << S("N (2.44 x 2.14 m)") << S("Plancha")
        << Json{{"N (2.44 x 2.14 m)", 120.0},
                {"_type_N (2.44 x 2.14 m)", "Tablero"},
                {"_format_l_N (2.44 x 2.14 m)", "2.44"},
                {"_format_a_N (2.44 x 2.14 m)", "2.14"}};
    // A single stored side is already a format, and it differs from 2.44 x 2.14, so the item is
    // not completed in place.
    QTest::newRow("board with one side stored stays apart")
        << Json{{"N", 0.0}, {"_type_N", "Tablero"}, {"_format_l_N", 2.75}}
        << Json{{"tipo", "Tablero"}, {"nombre", "N"}, {"precio", 120.0}, {"largo", 2.44}, {"ancho", 2.14}}
        << S("N (2.44 x 2.14 m)") << S("Plancha")
        << Json{{"N (2.44 x 2.14 m)", 120.0},
                {"_type_N (2.44 x 2.14 m)", "Tablero"},
                {"_format_l_N (2.44 x 2.14 m)", "2.44"},
                {"_format_a_N (2.44 x 2.14 m)", "2.14"}};
    // The form's 0 x 0 is a size never typed: no key, format text or entry is made of it.
    QTest::newRow("board without a size makes no format entries")
        << Json::object()
        << Json{{"tipo", "Tablero"}, {"nombre", "N"}, {"precio", 120.0}, {"largo", 0.0}, {"ancho", 0.0}} << S("N")
        << S("Plancha") << Json{{"N", 120.0}, {"_type_N", "Tablero"}};
    QTest::newRow("board without a size keeps its namesake's size")
        << Json{{"N", 100.0}, {"_type_N", "Tablero"}, {"_format_l_N", 2.44}, {"_format_a_N", 2.14}}
        << Json{{"tipo", "Tablero"}, {"nombre", "N"}, {"precio", 120.0}, {"largo", 0.0}, {"ancho", 0.0}} << S("N")
        << S("Plancha") << Json{{"N", 120.0}, {"_type_N", "Tablero"}, {"_format_l_N", 2.44}, {"_format_a_N", 2.14}};
    // One side of 0 voids the whole size: the typed 22.0 is dropped as well, and the stored 22.0 x
    // 0.45 stays.
    QTest::newRow("band with a thickness of 0 is no size")
        << Json{{"N", 1.0}, {"_type_N", "Enchape"}, {"_format_l_N", 22.0}, {"_format_a_N", 0.45}}
        << Json{{"tipo", "Enchape"}, {"nombre", "N"}, {"precio", 1.5}, {"ancho_e", 22.0}, {"espesor", 0.0}} << S("N")
        << S("Mts") << Json{{"N", 1.5}, {"_type_N", "Enchape"}, {"_format_l_N", 22.0}, {"_format_a_N", 0.45}};
    // Sizes are compared as texts. The stored integers read "22" and "2", the form's values "22.0"
    // and "2.0", so they count as different and the name is extended.
    QTest::newRow("stored integer format is written in digits")
        << Json{{"N", 1.0}, {"_type_N", "Enchape"}, {"_format_l_N", 22}, {"_format_a_N", 2}}
        << Json{{"tipo", "Enchape"}, {"nombre", "N"}, {"precio", 1.0}, {"ancho_e", 22.0}, {"espesor", 2.0}}
        << S("N (22.0 mm x 2.0 mm)") << S("Mts")
        << Json{{"N (22.0 mm x 2.0 mm)", 1.0},
                {"_type_N (22.0 mm x 2.0 mm)", "Enchape"},
                {"_format_l_N (22.0 mm x 2.0 mm)", "22.0"},
                {"_format_a_N (22.0 mm x 2.0 mm)", "2.0"}};
}

void TestCostEstimate::finalNames()
{
    QFETCH(Json, stored);
    QFETCH(Json, data);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(Json, written);
    PriceManager pm;
    for (const auto &[k, v] : stored.items())
        pm.set(k, v);
    // A copy made before registering, needed at the end to show that the namesake was not touched.
    const Json before = pm.prices();
    // Returns the final name and also writes it into data["nombre"], as the next check shows, so
    // data must not be reused as if it still held what the form gave.
    QCOMPARE(register_supply(pm, data), name);
    QCOMPARE(QString::fromStdString(data["nombre"].get<std::string>()), name);
    QCOMPARE(material_row_unit(data), unit);
    // Gathers the price entry and the entries whose key ends in "_" plus the name, such as
    // "_type_N". Comparing the whole set also catches an entry too many, which separate lookups
    // would miss.
    Json got = Json::object();
    const std::string n = name.toStdString();
    for (const auto &[k, v] : pm.prices().items())
        if (k == n || k.ends_with("_" + n))
            got[k] = v;
    QCOMPARE_JSON(got, written);
    // Under an extended name the namesake stays as it was.
    if (name != QLatin1String("N"))
        for (const auto &[k, v] : before.items())
            QCOMPARE_JSON(pm.prices()[k], v);
}

namespace {

// A record with a catalog line from the fill, a catalog line entered by hand and free lines, so
// that a field lost in writing or reading shows up in the comparison.
CostRecord sample_record()
{
    CostRecord r;
    CostLine board;
    board.item = S("Melamina 18mm");
    board.cant = 2.5;
    board.und = S("Plancha");
    board.p_unit = 185.5;
    board.filter_type = S("Tablero");
    // Only this line has metadata and a fill item. The next one leaves both at their defaults,
    // which must survive the round trip too.
    board.metadata = Json{{"type", "Tablero"}, {"m2_teorico", 11.3}};
    board.fill_item = S("Melamina 18mm");
    CostLine own;
    own.item = S("Tirador Aluminio");
    own.cant = 12;
    own.und = S("Und");
    own.p_unit = 4.2;
    own.filter_type = S("Accesorio");
    r.sections[0] = {10.0, {board, own}};
    CostLine flete;
    flete.free_name = true;
    // The blanks at both ends are intended: the name must come back exactly as typed.
    flete.item = S("  Flete de reparto ");
    flete.cant = 1;
    flete.und = S("Viaje");
    flete.p_unit = 80;
    r.sections[1] = {5.0, {flete}};
    CostLine armado;
    armado.free_name = true;
    // A labour line, the one with days. Its unit is left at the default, and the stored form of
    // the line has no member for it.
    armado.item = S("Ensamblaje / Armado");
    armado.cant = 2;
    armado.days = 3.5;
    armado.p_unit = 120;
    r.sections[2] = {0.0, {armado}};
    r.margin = 30.0;
    BoardMap boards{{S("Melamina 18mm"), BoardRequirement{2, 1, 11.3}}};
    r.results = fill_results_json(boards, {{S("blanco"), 4.4}}, {{S("Bisagra Estándar"), 7}});
    return r;
}

} // namespace

// Writes a record, reads it back and writes it again. Equality of the records shows that nothing
// is lost, and equality of the JSON that saving a loaded record does not alter it.
void TestCostEstimate::costRecordRoundTrip()
{
    const CostRecord r = sample_record();
    const Json stored = cost_record_json(r);
    QCOMPARE_JSON(stored["resultados"],
                  (Json{{"tableros",
                         {{"Melamina 18mm", {{"planchas_enteras", 2}, {"medias_planchas", 1}, {"m2_teorico", 11.3}}}}},
                        {"enchapes", {{"blanco", 4.4}}},
                        {"herrajes", {{"Bisagra Estándar", 7}}}}));
    QCOMPARE_JSON(stored["secciones"][2]["lineas"][0],
                  (Json{{"tipo", "libre"},
                        {"item", "Ensamblaje / Armado"},
                        {"cantidad", 2.0},
                        {"dias", 3.5},
                        {"precio_unitario", 120.0}}));
    // Through the member's text, as a project file carries it.
    const std::optional<CostRecord> back = read_cost_record(Json::parse(stored.dump(4)));
    // The optional must hold a value before the next line dereferences it; a failed QVERIFY leaves
    // the test here.
    QVERIFY(back);
    QVERIFY(*back == r);
    QCOMPARE_JSON(cost_record_json(*back), stored);
}

// A broken outer structure rejects the whole record, namely anything but an object with three
// sections that are objects. Damage inside a section costs only the line or the number concerned.
void TestCostEstimate::costRecordReading_data()
{
    QTest::addColumn<Json>("stored");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("lines"); // "section:item|quantity|days|price" of what was read
    const Json line = {{"tipo", "catalogo"}, {"item", "A"}, {"cantidad", 2.0}, {"precio_unitario", 3.0}};
    // Wraps three line lists into a record with nothing else in it, so these rows also show that a
    // section's other members and the profit may be absent.
    auto three = [](Json a, Json b, Json c) {
        return Json{{"secciones", Json::array({Json{{"lineas", a}}, Json{{"lineas", b}}, Json{{"lineas", c}}})}};
    };
    QTest::newRow("not an object") << Json::array({1}) << false << QString();
    QTest::newRow("no sections") << Json{{"utilidad", 30.0}} << false << QString();
    QTest::newRow("two sections") << Json{{"secciones", Json::array({Json::object(), Json::object()})}} << false
                                  << QString();
    QTest::newRow("section not an object") << Json{{"secciones", Json::array({1, 2, 3})}} << false << QString();
    QTest::newRow("empty sections") << three(Json::array(), Json::array(), Json::array()) << true << QString();
    // The entry without an item and the bare 7 are dropped while the valid line beside them is
    // kept. That line has no "dias" and reads as 1 day.
    QTest::newRow("line without item left out")
        << three(Json::array({Json{{"cantidad", 1.0}}, line}), Json::array({7}), Json::array()) << true
        << S("0:A|2|1|3");
    // A negative quantity becomes 0, the days given as text become 1, and a null price becomes 0.
    // The line itself stays.
    QTest::newRow("bad numbers read as defaults") << three(
        Json::array(), Json::array(),
        Json::array(
            {Json{{"tipo", "libre"}, {"item", "B"}, {"cantidad", -4.0}, {"dias", "3"}, {"precio_unitario", nullptr}}}))
                                                  << true << S("2:B|0|1|0");
}

void TestCostEstimate::costRecordReading()
{
    QFETCH(Json, stored);
    QFETCH(bool, usable);
    QFETCH(QString, lines);
    const std::optional<CostRecord> r = read_cost_record(stored);
    QCOMPARE(bool(r), usable);
    // Rows with an unusable record end here, as there are no sections to look at.
    if (!r)
        return;
    // The section index goes in front of the item, so a line that landed in the wrong section
    // would also fail.
    QStringList got;
    for (size_t i = 0; i < 3; ++i)
        for (const CostLine &l : r->sections[i].lines)
            got << QString::number(i) + QLatin1Char(':') + l.item + QLatin1Char('|') + QString::number(l.cant)
                    + QLatin1Char('|') + QString::number(l.days) + QLatin1Char('|') + QString::number(l.p_unit);
    QCOMPARE(got.join(QLatin1Char(',')), lines);
}
