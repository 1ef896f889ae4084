/*
 * Pins down how numbers are read from JSON and written on the drawing. _safe_float reads leniently
 * and falls back to a given default, while plain_float returns no value for what it refuses. The
 * dimension, one-decimal and scale texts round by the exact value of the stored double, and exact
 * ties go to the even digit. A last pair of methods covers cutting text by code points. Each _data
 * method supplies the rows that the method of the same name fetches by column name.
 */
#include "test_drawing.h"

#include "base/drawing/cotas.h"
#include "base/drawing/plano_secciones.h"
#include "base/drawing/canvas/recording_canvas.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace drawing;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// NaN is unequal even to itself, so it needs its own branch. A failed QVERIFY2 or QCOMPARE returns
// from this helper only, not from the test that called it, so callers keep it as their last step.
void compare_double(double actual, double expected)
{
    if (std::isnan(expected))
        QVERIFY2(std::isnan(actual), qPrintable(QString::number(actual)));
    else
        QCOMPARE(actual, expected);
}

} // namespace

void TestDrawingNumbers::safeFloat_data()
{
    QTest::addColumn<Json>("val");
    QTest::addColumn<double>("fallback");
    QTest::addColumn<double>("expected");
    // A single comma stands for the decimal point, and blanks around the number are ignored.
    QTest::newRow("decimal comma") << Json("12,5") << 0.0 << 12.5;
    QTest::newRow("comma with blanks") << Json(" 12,5\t") << 0.0 << 12.5;
    QTest::newRow("thousands point and comma") << Json("1.234,5") << 0.0 << 0.0;
    // The fallback of 7 shows that the text is refused as a whole: reading just the leading "1,5"
    // would give 1.5.
    QTest::newRow("two commas") << Json("1,5,5") << 7.0 << 7.0;
    QTest::newRow("blank text") << Json("   ") << 0.0 << 0.0;
    QTest::newRow("null takes the given default") << Json() << 18.0 << 18.0;
    QTest::newRow("letters") << Json("abc") << 0.0 << 0.0;
    QTest::newRow("number") << Json(2.5) << 0.0 << 2.5;
    QTest::newRow("integer") << Json(7) << 0.0 << 7.0;
    QTest::newRow("signed and bare point") << Json("+.5") << 0.0 << 0.5;
    QTest::newRow("exponent") << Json("1e300") << 0.0 << 1e300;
    // Overflow is not treated as unreadable: the infinity is passed on instead of the fallback, so
    // code using the result has to deal with values that are not finite.
    QTest::newRow("overflow reads as infinity") << Json("1e999") << 0.0 << kInf;
    QTest::newRow("nan text") << Json("nan") << 0.0 << kNaN;
    QTest::newRow("infinity text") << Json("-Infinity") << 0.0 << -kInf;
    QTest::newRow("inf text") << Json(" INF ") << 0.0 << kInf;
    QTest::newRow("no hex") << Json("0x10") << 0.0 << 0.0;
    QTest::newRow("no digit groups") << Json("1_000") << 0.0 << 0.0;
    // With a fallback of 3, a boolean read as the number 1 would be noticed.
    QTest::newRow("boolean") << Json(true) << 3.0 << 3.0;
    QTest::newRow("list") << Json::array({1}) << 0.0 << 0.0;
}

void TestDrawingNumbers::safeFloat()
{
    QFETCH(Json, val);
    QFETCH(double, fallback);
    QFETCH(double, expected);
    compare_double(_safe_float(val, fallback), expected);
}

void TestDrawingNumbers::plainFloat_data()
{
    QTest::addColumn<Json>("val");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<double>("expected");
    // Where reads is false, expected is only a filler that the test does not compare.
    QTest::newRow("point text") << Json(" 12.5 ") << true << 12.5;
    QTest::newRow("number") << Json(12) << true << 12.0;
    QTest::newRow("decimal comma refused") << Json("12,5") << false << 0.0;
    QTest::newRow("empty refused") << Json("") << false << 0.0;
    QTest::newRow("null refused") << Json() << false << 0.0;
    QTest::newRow("boolean refused") << Json(false) << false << 0.0;
    // NaN and infinity count as read, so a value being present does not mean that it is finite.
    QTest::newRow("nan text") << Json("nan") << true << kNaN;
    QTest::newRow("inf text") << Json("-inf") << true << -kInf;
}

void TestDrawingNumbers::plainFloat()
{
    QFETCH(Json, val);
    QFETCH(bool, reads);
    QFETCH(double, expected);
    const auto v = plain_float(val);
    QCOMPARE(v.has_value(), reads);
    if (reads)
        compare_double(*v, expected);
}

void TestDrawingNumbers::dimensionText_data()
{
    QTest::addColumn<Json>("val");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << Json(22) << QStringLiteral("22");
    QTest::newRow("whole double") << Json(600.0) << QStringLiteral("600");
    QTest::newRow("hinge cup half") << Json(22.5) << QStringLiteral("22.5");
    QTest::newRow("bore half") << Json(8.5) << QStringLiteral("8.5");
    QTest::newRow("3.5") << Json(3.5) << QStringLiteral("3.5");
    QTest::newRow("-2.5") << Json(-2.5) << QStringLiteral("-2.5");
    QTest::newRow("comma text") << Json("12,51") << QStringLiteral("12.5");
    QTest::newRow("comma half text") << Json("22,5") << QStringLiteral("22.5");
    // 22.25 and 22.75 are exact in binary and therefore true ties: the even tenth is below for the
    // first, 22.2, and above for the second, 22.8.
    QTest::newRow("tenth tie to even down") << Json(22.25) << QStringLiteral("22.2");
    QTest::newRow("tenth tie to even up") << Json(22.75) << QStringLiteral("22.8");
    // Ten times these is a tie as a double; the values themselves are not ties.
    QTest::newRow("0.15 just below a tie") << Json(0.15) << QStringLiteral("0.1");
    // Multiplying by ten first would give 4.5, which goes to the even 4 and so to 0.4. The stored
    // double lies slightly above 0.45, so 0.5 is the right text.
    QTest::newRow("0.45 just above a tie") << Json(0.45) << QStringLiteral("0.5");
    QTest::newRow("1.45 just below a tie") << Json(1.45) << QStringLiteral("1.4");
    QTest::newRow("-0.15 just below a tie") << Json(-0.15) << QStringLiteral("-0.1");
    QTest::newRow("0.25 an exact tie") << Json(0.25) << QStringLiteral("0.2");
    // The nearest double ends in .453125, so the tenth rounds up to .5. Ten times it is rounded to
    // 1125899906842624.5, a false tie that would go to the even 4.
    QTest::newRow("tenths beyond 2^50") << Json(112589990684262.45) << QStringLiteral("112589990684262.5");
    // The decimal is dropped after rounding, not before: 600.04 becomes 600.0 and then 600, just
    // as 12.96 becomes 13.0 and then 13.
    QTest::newRow("whole at one decimal") << Json(600.04) << QStringLiteral("600");
    QTest::newRow("rounds up to whole") << Json(12.96) << QStringLiteral("13");
    QTest::newRow("-0.4") << Json(-0.4) << QStringLiteral("-0.4");
    // Rounding gives a negative zero here, whose minus must not reach the drawing. The row for
    // -0.96 keeps its minus because it rounds to -1.
    QTest::newRow("-0.04 has no minus") << Json(-0.04) << QStringLiteral("0");
    QTest::newRow("-0.96") << Json(-0.96) << QStringLiteral("-1");
    QTest::newRow("null") << Json() << QStringLiteral("0");
    QTest::newRow("letters") << Json("abc") << QStringLiteral("0");
    // Text that reads as NaN comes back unchanged, with its leading blank and capitals. A NaN held
    // as a number has no text to keep and gives "nan".
    QTest::newRow("nan keeps its text") << Json(" NaN") << QStringLiteral(" NaN");
    QTest::newRow("nan number") << Json(kNaN) << QStringLiteral("nan");
    // 1e20 is above the largest unsigned 64-bit value, about 1.8e19, so a whole number cannot be
    // written by way of such an integer.
    QTest::newRow("beyond 64 bits") << Json(1e20) << QStringLiteral("100000000000000000000");
    QTest::newRow("1e300 in full")
        << Json("1e300")
        << QStringLiteral("1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371"
                          "375080447864043704443832883878176942523235360430575644792184786706982848387200926575803"
                          "737830233794788090059368953234970799945081119038967640880074652742780142494579258788820"
                          "056842838115669472196386865459400540160");
}

void TestDrawingNumbers::dimensionText()
{
    QFETCH(Json, val);
    QFETCH(QString, expected);
    const Result<QString> text = limpiar_cota_str(val);
    QVERIFY2(text.ok(), qPrintable(text.error()));
    QCOMPARE(text.value(), expected);
}

void TestDrawingNumbers::infiniteDimensionFails()
{
    // Unlike NaN, an infinity has no dimension text: the result is a failure, both for a number
    // and for text that reads as one.
    QVERIFY(!limpiar_cota_str(Json(kInf)).ok());
    QVERIFY(!limpiar_cota_str(Json("-infinity")).ok());
    // Inside a primitive the failure leaves the primitive before it saves any state.
    RecordingCanvas c;
    // The primitive reports the failure by throwing. With no state saved and nothing recorded, the
    // canvas is as it was before the call.
    QVERIFY_THROWS_EXCEPTION(DrawingError, dibujar_cota_horizontal(c, 0, 0, 100, 10, kInf));
    QCOMPARE(c.saved_levels(), 0);
    QVERIFY(c.records().empty());
}

void TestDrawingNumbers::oneDecimal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // The ties follow the same rule as in the dimension text, but a whole number keeps its
    // decimal, so 4 gives "4.0".
    QTest::newRow("exact half to even") << 6.25 << QStringLiteral("6.2");
    QTest::newRow("0.25") << 0.25 << QStringLiteral("0.2");
    QTest::newRow("0.75") << 0.75 << QStringLiteral("0.8");
    // The double nearest to 0.35 is slightly smaller and the one nearest to 1.05 slightly larger,
    // so neither is a tie and each goes to its closer tenth.
    QTest::newRow("0.35 lies below the half") << 0.35 << QStringLiteral("0.3");
    QTest::newRow("1.05 lies above the half") << 1.05 << QStringLiteral("1.1");
    QTest::newRow("whole") << 4.0 << QStringLiteral("4.0");
    QTest::newRow("no grouping") << 12345.67 << QStringLiteral("12345.7");
}

void TestDrawingNumbers::oneDecimal()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(one_decimal(value), expected);
}

void TestDrawingNumbers::scaleText_data()
{
    QTest::addColumn<double>("escala");
    QTest::addColumn<QString>("expected");
    // A reduction is written as the inverse of the scale: 1 / 0.25 gives "1:4.0", and 1 / 0.3
    // gives 3.33 and so "1:3.3".
    QTest::newRow("0.25") << 0.25 << QStringLiteral("1:4.0");
    QTest::newRow("0.5") << 0.5 << QStringLiteral("1:2.0");
    QTest::newRow("0.3") << 0.3 << QStringLiteral("1:3.3");
    QTest::newRow("1.0") << 1.0 << QStringLiteral("1:1");
    // Just below 1 the text snaps to "1:1". At 0.95 it no longer does, and 1 / 0.95, about 1.053,
    // rounds to 1.1.
    QTest::newRow("0.96 within 0.05") << 0.96 << QStringLiteral("1:1");
    QTest::newRow("0.95") << 0.95 << QStringLiteral("1:1.1");
    QTest::newRow("0.16 exact half") << 0.16 << QStringLiteral("1:6.2");
    QTest::newRow("2.0") << 2.0 << QStringLiteral("2.0:1");
    QTest::newRow("3.25") << 3.25 << QStringLiteral("3.2:1");
    // Scales above 1 are handled before the closeness to 1 is considered, so 1.02 gives "1.0:1"
    // and not "1:1".
    QTest::newRow("1.02 above 1 wins") << 1.02 << QStringLiteral("1.0:1");
    QTest::newRow("1.36") << 1.36 << QStringLiteral("1.4:1");
    // Zero and negative scales have no meaningful ratio and give "1:1", so the inverse of zero
    // never shows up in the text.
    QTest::newRow("zero") << 0.0 << QStringLiteral("1:1");
    QTest::newRow("negative") << -2.0 << QStringLiteral("1:1");
}

void TestDrawingNumbers::scaleText()
{
    QFETCH(double, escala);
    QFETCH(QString, expected);
    QCOMPARE(detail::texto_escala(escala), expected);
}

void TestDrawingNumbers::codePointCuts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one code point, two UTF-16 units
    QTest::newRow("ascii") << QStringLiteral("MEC-0123456789") << 5 << QStringLiteral("MEC-0");
    QTest::newRow("shorter than the cut") << QStringLiteral("ab") << 25 << QStringLiteral("ab");
    // This letter takes one UTF-16 unit but two bytes in UTF-8, so a cut that counted bytes would
    // keep too few.
    QTest::newRow("accents") << QString(41, QChar(0x00D3)) << 40 << QString(40, QChar(0x00D3));
    QTest::newRow("astral") << face.repeated(41) << 40 << face.repeated(40);
    // Two code points are three UTF-16 units here. A cut after two units would leave half of the
    // first face's surrogate pair at the end.
    QTest::newRow("astral not split") << (QStringLiteral("a") + face + face) << 2 << (QStringLiteral("a") + face);
}

void TestDrawingNumbers::codePointCuts()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(left_code_points(text, n), expected);
}
