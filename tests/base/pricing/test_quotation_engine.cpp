/*
 * Checks how the quotation engine turns a list of pieces into three maps: sheets per material,
 * metres of edge band per code, and hinges and slide pairs per item name. The small builders make
 * pieces with only the fields a calculation needs, and describe() turns a map into one line of
 * text so that a failure shows all of it. Sheet formats reach the engine through its own
 * price_manager, so they must be set before the calculation is called. Worked examples cover whole
 * lists, and the data-driven tests cover the limits of each rule.
 */
#include "test_pricing.h"

#include "base/core/numbers.h"
#include "base/pricing/quotation_engine.h"
#include "support/test_env.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

// Needed so that the data rows can hold Json values.
Q_DECLARE_METATYPE(Json)

namespace {

// The engine holds a price store, so the environment must exist before any engine is built.
std::unique_ptr<TestEnv> g_env;
const double kInf = std::numeric_limits<double>::infinity();

// Sizes are in millimetres. The quantity is a text by default, and Json lets a test pass a number
// instead.
PiezaPtr piece(const QString &mat, double l, double a, const Json &cant = "1")
{
    auto p = std::make_shared<Pieza>();
    p->mat = mat;
    p->l_num = l;
    p->a_num = a;
    p->cant = cant;
    return p;
}

// The codes l1 and l2 are bands along the length, a1 and a2 along the width; an empty code means
// no band on that side.
PiezaPtr banded(double l, double a, const Json &cant, const QString &l1, const QString &l2, const QString &a1,
                const QString &a2)
{
    auto p = piece(QString(), l, a, cant);
    p->l1 = l1;
    p->l2 = l2;
    p->a1 = a1;
    p->a2 = a2;
    return p;
}

// Passing kNone as the hinge count leaves the piece without a hinge block. The sheet material and
// the width are fixed, as the hardware tests do not vary them.
PiezaPtr hardware(const QString &mueble, const QString &etiq, double l, const Json &cant, const Json &hinges)
{
    auto p = piece(QStringLiteral("Melamina 18mm"), l, 400, cant);
    p->mueble = mueble;
    p->etiq = etiq;
    if (!hinges.is_discarded()) {
        p->bisagra = Json::object();
        p->bisagra["lado"] = "L1";
        p->bisagra["cant"] = hinges;
    }
    return p;
}

// Marks an absent value. Null would not do, because a stored null is a case of its own in the
// tests.
const Json kNone = Json(Json::value_t::discarded);

QString describe(const BoardMap &m)
{
    // Each entry reads material=whole sheets/half sheets/square metres, in the order of the map,
    // so the order is compared as well.
    QStringList parts;
    for (const auto &[k, r] : m)
        parts << QStringLiteral("%1=%2/%3/%4").arg(k).arg(r.planchas_enteras).arg(r.medias_planchas).arg(r.m2_teorico);
    return parts.join(QStringLiteral("; "));
}

template <typename V>
QString describe(const std::vector<std::pair<QString, V>> &m)
{
    // QString::number shows a double with six significant digits, so tiny floating-point noise
    // does not appear in the text.
    QStringList parts;
    for (const auto &[k, v] : m)
        parts << k + QLatin1Char('=') + QString::number(v);
    return parts.join(QStringLiteral("; "));
}

} // namespace

void TestQuotationEngine::init()
{
    g_env = std::make_unique<TestEnv>();
}

void TestQuotationEngine::cleanup()
{
    g_env.reset();
}

void TestQuotationEngine::emptyListGivesEmptyMaps()
{
    // With no pieces each calculation returns an empty map, with no zero entries.
    QuotationEngine engine;
    QVERIFY(engine.calcular_tableros({}).empty());
    QVERIFY(engine.calcular_enchapes({}).empty());
    QVERIFY(engine.calcular_herrajes({}).empty());
}

void TestQuotationEngine::boardsWorkedExample()
{
    QuotationEngine engine;
    // A stored format of zero is not usable, so this material is counted on the 5.22 m² sheet and
    // not on 2.44 x 2.14.
    engine.price_manager.set("_format_l_MDF 5.5mm", 0);
    engine.price_manager.set("_format_a_MDF 5.5mm", 0);
    // White board: 2.4 + 1.05 + 1.98 = 5.43 m², times 1.1 for waste is 5.973. On a sheet of 5.2216
    // m² that is 1.14 sheets, so one whole and one half. Grey board: 4 m² becomes 4.4, or 0.84 of
    // a sheet, which is over half and takes a whole one. The oak piece has no length, so its
    // material gets no entry.
    const PiezaList pieces = {
        piece(QStringLiteral("Melamina Blanca 18mm"), 2000, 600, "2"),
        piece(QStringLiteral("Melamina Blanca 18mm"), 700, 500, "3"),
        piece(QStringLiteral("Melamina Blanca 18mm"), 1800, 550, "2"),
        piece(QStringLiteral("MDF 5.5mm"), 1000, 500, "1"),
        piece(QStringLiteral("Melamina Roble 18mm"), 0, 400, "4"),
        piece(QStringLiteral("Melamina Gris 18mm"), 2000, 1000, "2"),
    };
    const BoardMap expected = {
        {QStringLiteral("Melamina Blanca 18mm"), {1, 1, 5.97}},
        {QStringLiteral("MDF 5.5mm"), {0, 1, 0.55}},
        {QStringLiteral("Melamina Gris 18mm"), {1, 0, 4.4}},
    };
    const BoardMap got = engine.calcular_tableros(pieces);
    QCOMPARE(describe(got), describe(expected));
    // The text comparison gives a readable failure; this one compares the values themselves.
    QVERIFY(got == expected);
}

void TestQuotationEngine::sheetRule_data()
{
    // One piece 1000 mm long of the given width and quantity 1, on a sheet format
    // stored for its material.
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("sheet_l");
    QTest::addColumn<double>("sheet_a");
    QTest::addColumn<int>("whole");
    QTest::addColumn<int>("half");
    // 2 m² with waste is 2.2 m², exactly two sheets of 1.1 m².
    QTest::newRow("exact multiple") << 2000.0 << 1.0 << 1.1 << 2 << 0;
    // In doubles 1.1 times 1.1 gives 1.2100000000000002, a hair over the sheet of 1.21. Without a
    // tolerance that would add half a sheet.
    QTest::newRow("multiple up to float noise") << 1100.0 << 1.0 << 1.21 << 1 << 0;
    QTest::newRow("exact half") << 1000.0 << 1.0 << 2.2 << 0 << 1;
    // 1.1011 m² on a sheet of 2.2 is 0.5005, so half a sheet no longer covers it.
    QTest::newRow("just above half") << 1001.0 << 1.0 << 2.2 << 1 << 0;
    QTest::newRow("whole and a half") << 3000.0 << 1.0 << 2.2 << 1 << 1;
    QTest::newRow("whole and just above half") << 3001.0 << 1.0 << 2.2 << 2 << 0;
}

void TestQuotationEngine::sheetRule()
{
    QFETCH(double, width);
    QFETCH(double, sheet_l);
    QFETCH(double, sheet_a);
    QFETCH(int, whole);
    QFETCH(int, half);
    QuotationEngine engine;
    // Both sides are stored in metres, while the pieces are in millimetres.
    engine.price_manager.set("_format_l_Tablero", sheet_l);
    engine.price_manager.set("_format_a_Tablero", sheet_a);
    const BoardMap got = engine.calcular_tableros({piece(QStringLiteral("Tablero"), 1000, width)});
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got[0].second.planchas_enteras, whole);
    QCOMPARE(got[0].second.medias_planchas, half);
    // The reported area includes the waste and is rounded to two decimals, but the sheet count
    // does not use the rounded figure: 1001 mm reports 1.1 m², yet needs more than half of 2.2.
    QCOMPARE(got[0].second.m2_teorico, numbers::round_half_even(width / 1000.0 * 1.1, 2));

    // The tolerance itself, on the shared rule.
    QCOMPARE(sheet_requirement(0.5 + 5e-10, 1.0, 1.0), (BoardRequirement{0, 1, 0.5}));
    // An excess of 5e-10 of a sheet is ignored and one of 3e-9 is not, so the tolerance lies
    // between the two.
    QCOMPARE(sheet_requirement(0.5 + 3e-9, 1.0, 1.0), (BoardRequirement{1, 0, 0.5}));
    QCOMPARE(sheet_requirement(2.0 + 5e-10, 1.0, 1.0), (BoardRequirement{2, 0, 2.0}));
    QCOMPARE(sheet_requirement(2.0 - 5e-10, 1.0, 1.0), (BoardRequirement{2, 0, 2.0}));
    QCOMPARE(sheet_requirement(0.0, 1.0, 1.0), (BoardRequirement{0, 0, 0.0}));
    // A negative area needs no sheets, though the area itself is passed through.
    QCOMPARE(sheet_requirement(-3.0, 1.0, 1.0), (BoardRequirement{0, 0, -3.0}));
}

void TestQuotationEngine::sheetFormats_data()
{
    // A piece 1000 mm long; its width sets the area with waste. 4746.4 mm gives
    // 5.22104 m²: one whole and a half sheet of 5.22, one whole of 5.2216.
    // 7272.7 mm gives 7.99997 m²: one and a half sheets of 5.5, two of 5.2216.
    QTest::addColumn<Json>("stored_l");
    QTest::addColumn<Json>("stored_a");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("whole");
    QTest::addColumn<int>("half");
    // Without stored sides the sheet is 5.2216 m², just enough for 5.22104.
    QTest::newRow("no format: 2.44 x 2.14") << kNone << kNone << 4746.4 << 1 << 0;
    // Zero is a readable number, so the 2.44 and 2.14 defaults do not step in; the sheet becomes
    // 5.22 m², just too small, and a half sheet is added.
    QTest::newRow("both zero: 5.22") << Json(0) << Json(0) << 4746.4 << 1 << 1;
    QTest::newRow("length zero: 5.22") << Json(0.0) << Json(2.14) << 4746.4 << 1 << 1;
    QTest::newRow("one negative: 5.22") << Json(-2.44) << Json(2.14) << 4746.4 << 1 << 1;
    // Two negative sides would multiply to a positive area, so the product alone cannot tell that
    // the format is unusable.
    QTest::newRow("two negative: 5.22") << Json(-2.44) << Json(-2.14) << 4746.4 << 1 << 1;
    QTest::newRow("comma text 2,75 x 2") << Json("2,75") << Json(2.0) << 7272.7 << 1 << 1;
    // Each side falls back on its own: 2.75 x 2.14 is 5.885 m², and 7.99997 m² takes 1.36 of it,
    // so one whole and one half.
    QTest::newRow("default kept for the other") << Json("2,75") << kNone << 7272.7 << 1 << 1;
    // Unreadable text acts like a missing side, unlike zero, and gives the 2.44 x 2.14 sheet.
    QTest::newRow("unreadable text: default") << Json("abc") << Json("") << 4746.4 << 1 << 0;
    QTest::newRow("default sheet, larger area") << kNone << kNone << 7272.7 << 2 << 0;
}

void TestQuotationEngine::sheetFormats()
{
    QFETCH(Json, stored_l);
    QFETCH(Json, stored_a);
    QFETCH(double, width);
    QFETCH(int, whole);
    QFETCH(int, half);
    QuotationEngine engine;
    // A discarded value means the format key is never set.
    if (!stored_l.is_discarded())
        engine.price_manager.set("_format_l_Tablero", stored_l);
    if (!stored_a.is_discarded())
        engine.price_manager.set("_format_a_Tablero", stored_a);
    const BoardMap got = engine.calcular_tableros({piece(QStringLiteral("Tablero"), 1000, width)});
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got[0].second.planchas_enteras, whole);
    QCOMPARE(got[0].second.medias_planchas, half);

    // The sheet area itself.
    QCOMPARE(sheet_area(2.44, 2.14), 2.44 * 2.14);
    // The last two pairs have valid sides, but their product overflows to infinity or underflows
    // to zero, so the result has to be checked as well as the sides.
    for (const auto &[l, a] : std::vector<std::pair<double, double>>{
             {0, 0}, {-1, -1}, {kInf, 1}, {1, std::nan("")}, {1e200, 1e200}, {1e-200, 1e-200}})
        QCOMPARE(sheet_area(l, a), 5.22);
}

void TestQuotationEngine::boardsSkipBlankAndAbsurdAreas()
{
    QuotationEngine engine;
    // Blank material names are skipped, and " Melamina " joins "Melamina" after trimming: 2 m²
    // with waste is 2.2. The others have areas that are not finite: infinity times 0 is NaN, and
    // 1e300 squared overflows.
    const PiezaList pieces = {
        piece(QStringLiteral("   "), 2000, 1000),      piece(QStringLiteral(" Melamina "), 1000, 1000),
        piece(QStringLiteral("Melamina"), 1000, 1000), piece(QStringLiteral("Infinita"), kInf, 100),
        piece(QStringLiteral("Indefinida"), kInf, 0),  piece(QStringLiteral("Enorme"), 1e300, 1e300),
    };
    const BoardMap got = engine.calcular_tableros(pieces);
    QCOMPARE(describe(got), QStringLiteral("Melamina=0/1/2.2"));
}

void TestQuotationEngine::bandsWorkedExample()
{
    QuotationEngine engine;
    // White band: 2 x 2.0 + 2 x 0.6 + 0.5 = 5.7 m, times 1.1 is 6.27. The unreadable quantity "x"
    // counts as one piece. Oak band: 2 x 0.6 + 3 x 2 x 0.72 = 5.52 m, times 1.1 is 6.072, shown as
    // 6.07. The blank code on the last side adds nothing.
    const PiezaList pieces = {
        banded(2000, 600, "2", QStringLiteral("0.45 Blanco"), QString(), QStringLiteral("0.45 Blanco"),
               QStringLiteral("2 Roble")),
        banded(720, 560, "3", QStringLiteral("2 Roble"), QStringLiteral("2 Roble"), QString(), QStringLiteral(" ")),
        banded(500, 300, "x", QStringLiteral("0.45 Blanco"), QString(), QString(), QString()),
    };
    QCOMPARE(describe(engine.calcular_enchapes(pieces)), QStringLiteral("0.45 Blanco=6.27; 2 Roble=6.07"));
}

void TestQuotationEngine::bandCodesTrimmedAndZeroTotalsKept()
{
    QuotationEngine engine;
    // A code that is used keeps its entry even when its metres come to zero, be it from a zero
    // length or a zero quantity. Codes that differ only in outer blanks are added together.
    const PiezaList pieces = {
        banded(0, 0, "4", QStringLiteral("Cero"), QString(), QString(), QString()),
        banded(1000, 500, "1", QStringLiteral("Canto "), QStringLiteral(" Canto"), QStringLiteral("Canto"),
               QStringLiteral("\t")),
        banded(1000, 500, "0", QStringLiteral("Sin piezas"), QString(), QString(), QString()),
    };
    // 1.0 + 1.0 + 0.5 metres, times 1.1.
    QCOMPARE(describe(engine.calcular_enchapes(pieces)), QStringLiteral("Cero=0; Canto=2.75; Sin piezas=0"));
}

void TestQuotationEngine::hardwareWorkedExample()
{
    QuotationEngine engine;
    // Hinges: 2 x 2 + 1 x 3 = 7. Slides of 450 mm: two sides of 480 and one of 499 make three,
    // rounded up to two pairs. The single 500 mm side gives one pair. The accented "Cajón" in a
    // module without "cajon" in its name matches nothing, and 240 mm is too short for a slide.
    const PiezaList pieces = {
        hardware(QStringLiteral("Cocina Alta"), QStringLiteral("Puerta"), 700, "2", "2"),
        hardware(QStringLiteral("Cajonera 3"), QStringLiteral("Lateral"), 480, "2", kNone),
        hardware(QStringLiteral("Mueble Bajo"), QStringLiteral("Lateral cajon"), 499, "1", kNone),
        hardware(QStringLiteral("Mueble Bajo"), QStringLiteral("Lateral Cajón"), 500, "2", kNone),
        hardware(QStringLiteral("Mueble Bajo"), QStringLiteral("Lateral cajon"), 240, "2", kNone),
        hardware(QStringLiteral("Cajonera 3"), QStringLiteral("Lateral izquierdo"), 500, "1", kNone),
        hardware(QStringLiteral("Cocina Alta"), QStringLiteral("Puerta alta"), 900, "1", "3"),
    };
    QCOMPARE(describe(engine.calcular_herrajes(pieces)),
             QStringLiteral("Bisagra Estándar=7; Corredera Telescópica 450mm (Par)=2; "
                            "Corredera Telescópica 500mm (Par)=1"));
}

void TestQuotationEngine::slideLengths_data()
{
    QTest::addColumn<QString>("mueble");
    QTest::addColumn<QString>("etiq");
    QTest::addColumn<double>("largo");
    QTest::addColumn<QString>("expected"); // empty: no slide
    const QString bajo = QStringLiteral("Mueble Bajo");
    const QString lateral = QStringLiteral("Lateral cajon");
    // A slide never exceeds the side it is fitted to, so lengths round down, and below 250 mm
    // there is none.
    QTest::newRow("249.9 mm: none") << bajo << lateral << 249.9 << QString();
    QTest::newRow("250 mm") << bajo << lateral << 250.0 << QStringLiteral("Corredera Telescópica 250mm (Par)=1");
    QTest::newRow("299.9 mm: 250") << bajo << lateral << 299.9 << QStringLiteral("Corredera Telescópica 250mm (Par)=1");
    QTest::newRow("300 mm") << bajo << lateral << 300.0 << QStringLiteral("Corredera Telescópica 300mm (Par)=1");
    QTest::newRow("upper case") << QStringLiteral("BAJO") << QStringLiteral("LATERAL CAJON") << 455.0
                                << QStringLiteral("Corredera Telescópica 450mm (Par)=1");
    // Upper and lower case are treated alike, but accents are not removed, so "cajón" is not
    // "cajon".
    QTest::newRow("accented Cajón: none") << bajo << QStringLiteral("Lateral Cajón") << 500.0 << QString();
    // The two words may come from different fields: "cajon" from the module name and "lateral"
    // from the label.
    QTest::newRow("Cajonera module") << QStringLiteral("Cajonera") << QStringLiteral("Lateral") << 500.0
                                     << QStringLiteral("Corredera Telescópica 500mm (Par)=1");
    // Only gluing the two fields together without a blank would give "lateral", so the match must
    // not run across the gap.
    QTest::newRow("words split by the blank: none")
        << QStringLiteral("Later") << QStringLiteral("al cajon") << 500.0 << QString();
    QTest::newRow("no lateral: none") << QStringLiteral("Cajonera") << QStringLiteral("Frente") << 500.0 << QString();
    // Infinity has no slide length to round down to and must not reach a whole-number conversion.
    QTest::newRow("infinite length: none") << bajo << lateral << kInf << QString();
}

void TestQuotationEngine::slideLengths()
{
    QFETCH(QString, mueble);
    QFETCH(QString, etiq);
    QFETCH(double, largo);
    QFETCH(QString, expected);
    QuotationEngine engine;
    QCOMPARE(describe(engine.calcular_herrajes({hardware(mueble, etiq, largo, "1", kNone)})), expected);
}

void TestQuotationEngine::slidePairsRoundUp()
{
    QuotationEngine engine;
    const QString lateral = QStringLiteral("Lateral cajon");
    // All three lengths round down to 500, and rounding up happens on their sum: 3 sides make 2
    // pairs. Rounding each piece by itself would give 3.
    const PiezaList three = {hardware(QString(), lateral, 500, "1", kNone),
                             hardware(QString(), lateral, 510, "1", kNone),
                             hardware(QString(), lateral, 540, "1", kNone)};
    QCOMPARE(describe(engine.calcular_herrajes(three)), QStringLiteral("Corredera Telescópica 500mm (Par)=2"));
    // A quantity of zero still leaves an entry with zero pairs, unlike hinges, which have no entry
    // at zero.
    QCOMPARE(describe(engine.calcular_herrajes({hardware(QString(), lateral, 500, "0", kNone)})),
             QStringLiteral("Corredera Telescópica 500mm (Par)=0"));
}

void TestQuotationEngine::hingeCounts_data()
{
    QTest::addColumn<Json>("count"); // discarded: the block has no "cant"
    QTest::addColumn<Json>("quantity");
    QTest::addColumn<int>("expected"); // 0: no hinge entry
    QTest::newRow("text times quantity") << Json("2") << Json("2") << 4;
    QTest::newRow("project integer") << Json(3) << Json(2) << 6;
    // Text with a decimal point is read as a number, but a decimal comma is not, as the "comma"
    // row shows. Prices do accept the comma.
    QTest::newRow("2.0 counts 2") << Json("2.0") << Json("1") << 2;
    QTest::newRow("unreadable") << Json("dos") << Json("1") << 0;
    QTest::newRow("comma") << Json("2,0") << Json("1") << 0;
    QTest::newRow("missing") << kNone << Json("3") << 0;
    QTest::newRow("zero") << Json("0") << Json("3") << 0;
    QTest::newRow("negative") << Json("-2") << Json("3") << 0;
    // The product of -2 and -3 would be 6, so the signs have to be judged before multiplying.
    QTest::newRow("negative count and quantity") << Json("-2") << Json("-3") << 0;
    // A hinge count out of range counts as none, whereas a piece quantity out of range counts as
    // one.
    QTest::newRow("beyond a million") << Json("1000001") << Json("1") << 0;
}

void TestQuotationEngine::hingeCounts()
{
    QFETCH(Json, count);
    QFETCH(Json, quantity);
    QFETCH(int, expected);
    QuotationEngine engine;
    auto p = hardware(QStringLiteral("Alto"), QStringLiteral("Puerta"), 700, quantity, "1");
    // Replaces the block made by the builder, so that the "missing" row has a side but no count.
    p->bisagra = Json::object();
    p->bisagra["lado"] = "L1";
    if (!count.is_discarded())
        p->bisagra["cant"] = count;
    const HardwareMap got = engine.calcular_herrajes({p});
    QCOMPARE(describe(got), expected ? QStringLiteral("Bisagra Estándar=%1").arg(expected) : QString());

    p->bisagra = Json::object(); // an empty block counts as none
    QVERIFY(engine.calcular_herrajes({p}).empty());
}

void TestQuotationEngine::quantityRule_data()
{
    QTest::addColumn<Json>("cant");
    QTest::addColumn<int>("expected");
    QTest::newRow("text 3") << Json("3") << 3;
    QTest::newRow("text 3.0") << Json("3.0") << 3;
    QTest::newRow("blanks around") << Json(" 3 ") << 3;
    QTest::newRow("project integer") << Json(3) << 3;
    QTest::newRow("project float") << Json(3.0) << 3;
    QTest::newRow("plus sign") << Json("+4") << 4;
    // Ties go to the even number, so 2.5 gives 2 and not 3.
    QTest::newRow("half to even") << Json("2.5") << 2;
    // An empty or unreadable quantity counts as one piece, so a piece with a badly typed quantity
    // is still quoted.
    QTest::newRow("empty") << Json("") << 1;
    QTest::newRow("letters") << Json("abc") << 1;
    QTest::newRow("comma") << Json("2,0") << 1;
    QTest::newRow("null") << Json(nullptr) << 1;
    // A million is the last accepted value; anything further out, on either side of zero, counts
    // as unreadable and gives 1.
    QTest::newRow("a million") << Json("1000000") << 1000000;
    QTest::newRow("beyond a million") << Json("1000001") << 1;
    QTest::newRow("below minus a million") << Json(-1000001) << 1;
    // Too large for a signed 64-bit integer, so it must not wrap round to a negative number, which
    // would give 0.
    QTest::newRow("project integer beyond 63 bits") << Json(std::numeric_limits<uint64_t>::max()) << 1;
    // A readable negative is not replaced by 1 but raised to 0.
    QTest::newRow("negative") << Json("-2") << 0;
    QTest::newRow("zero") << Json("0") << 0;
}

void TestQuotationEngine::quantityRule()
{
    QFETCH(Json, cant);
    QFETCH(int, expected);
    QCOMPARE(piece_quantity(cant), expected);
    // The same count reaches the calculations: 1 m of band per piece.
    QuotationEngine engine;
    // Only the length carries a band, so the metres equal the quantity before waste; a quantity of
    // zero still gives one entry.
    const BandMap bands = engine.calcular_enchapes({banded(1000, 100, cant, QStringLiteral("C"), {}, {}, {})});
    QCOMPARE(bands.size(), size_t(1));
    QCOMPARE(bands[0].second, numbers::round_half_even(1.1 * expected, 2));
}

void TestQuotationEngine::negativeQuantityCountsZero()
{
    QuotationEngine engine;
    // One piece goes through all three calculations with a quantity of zero: the board and the
    // hinge get no entry, while the band and the slide keep theirs at 0.
    auto p = hardware(QStringLiteral("Cajonera"), QStringLiteral("Lateral"), 500, "-3", "2");
    p->l1 = QStringLiteral("Canto");
    QVERIFY(engine.calcular_tableros({p}).empty());
    QCOMPARE(describe(engine.calcular_enchapes({p})), QStringLiteral("Canto=0"));
    QCOMPARE(describe(engine.calcular_herrajes({p})), QStringLiteral("Corredera Telescópica 500mm (Par)=0"));
}

void TestQuotationEngine::piecesLeftUnchanged()
{
    QuotationEngine engine;
    // The blanks around the module, the quantity and the band code must still be there afterwards:
    // trimming works on copies, as the pieces are shared with the caller.
    auto p = hardware(QStringLiteral(" Cajonera "), QStringLiteral("Lateral"), 500, " 2 ", "2");
    p->l1 = QStringLiteral(" Canto ");
    const Json before = p->to_dict();
    // The null entry must be skipped by all three calculations.
    const PiezaList pieces = {p, nullptr};
    (void)engine.calcular_tableros(pieces);
    (void)engine.calcular_enchapes(pieces);
    (void)engine.calcular_herrajes(pieces);
    QCOMPARE_JSON(p->to_dict(), before);
    // The quantity is also checked directly: it must stay the text " 2 " and not become the number
    // 2.
    QCOMPARE_JSON(p->cant, Json(" 2 "));
}
