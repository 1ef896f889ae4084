/*
 * Checks how numbers are written as text, read from text and rounded, mostly with tables: a _data
 * slot names the columns and adds rows, and the slot of the same name runs once per row and
 * fetches the columns by name and type. The readers return an optional, so refusal is checked
 * first and the value only where one is expected. Many rows come in pairs on either side of a
 * rule, such as a change of notation or a tie in rounding, and should be kept together.
 */
#include "test_core.h"

#include "base/core/numbers.h"

#include <QTest>

#include <cmath>
#include <limits>

void TestNumbers::pythonRepr_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole keeps .0") << 18.0 << "18.0";
    QTest::newRow("shortest digits") << 0.1 << "0.1";
    // The sum is not the double nearest to 0.3, and 17 digits are needed to tell the two apart.
    QTest::newRow("sum not shortened") << 0.1 + 0.2 << "0.30000000000000004";
    // This row and the next mark the upper change of notation: 1e15 is still written out with .0,
    // 1e16 takes an exponent. At the lower end 0.0001 is written out and 1.5e-05 is not.
    QTest::newRow("1e15 positional") << 1e15 << "1000000000000000.0";
    QTest::newRow("1e16 exponent") << 1e16 << "1e+16";
    QTest::newRow("small exponent") << 1.5e-05 << "1.5e-05";
    QTest::newRow("1e-4 positional") << 1e-4 << "0.0001";
    QTest::newRow("negative") << -600.5 << "-600.5";
    QTest::newRow("zero") << 0.0 << "0.0";
    // Comparing texts catches a lost sign, which comparing doubles would not, since 0.0 == -0.0.
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("large with digits") << 123456789012.25 << "123456789012.25";
    QTest::newRow("big exponent") << 1.7976931348623157e308 << "1.7976931348623157e+308";
}

void TestNumbers::pythonRepr()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numbers::python_float_str(value), text);
}

void TestNumbers::parseFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "600" << true << 600.0;
    QTest::newRow("decimal") << "600.5" << true << 600.5;
    QTest::newRow("spaces") << "  18 " << true << 18.0;
    QTest::newRow("plus") << "+3" << true << 3.0;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    // A decimal comma is refused here and accepted by parse_float_comma.
    QTest::newRow("comma refused") << "600,5" << false << 0.0;
    QTest::newRow("inf refused") << "inf" << false << 0.0;
    QTest::newRow("nan refused") << "nan" << false << 0.0;
    QTest::newRow("hex refused") << "0x10" << false << 0.0;
    QTest::newRow("underscore refused") << "1_000" << false << 0.0;
    QTest::newRow("empty refused") << "" << false << 0.0;
    QTest::newRow("sign only refused") << "-" << false << 0.0;
    QTest::newRow("text refused") << "abc" << false << 0.0;
    QTest::newRow("bad exponent") << "1e" << false << 0.0;
    // A number too large still reads as valid and gives infinity, while the word inf is refused.
    QTest::newRow("overflow is infinity") << "1.5e400" << true << std::numeric_limits<double>::infinity();
    QTest::newRow("underflow is zero") << "1e-400" << true << 0.0;
    // This is 1e-401, smaller than any double above zero, with no exponent in the text to hint at
    // it.
    QTest::newRow("underflow without exponent is zero")
        << (QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1")) << true << 0.0;
    // The value is 1e390, still beyond a double, so the sign of the exponent alone cannot tell
    // overflow from underflow.
    QTest::newRow("overflow despite a negative exponent")
        << (QStringLiteral("1") + QString(400, QLatin1Char('0')) + QStringLiteral("e-10")) << true
        << std::numeric_limits<double>::infinity();
    QTest::newRow("negative underflow is zero") << "-0.5e-400" << true << 0.0;
}

void TestNumbers::parseFloat()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const auto parsed = numbers::parse_float(text);
    // QCOMPARE leaves the function on a mismatch, so when valid is true the optional is known to
    // hold a value before it is read below.
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

void TestNumbers::parseFloatComma()
{
    // A refused text becomes -1 through value_or, which fails the comparison without reading an
    // empty optional.
    QCOMPARE(numbers::parse_float_comma(QStringLiteral("600,5")).value_or(-1), 600.5);
    QCOMPARE(numbers::parse_float_comma(QStringLiteral("600.5")).value_or(-1), 600.5);
    // The comma stands for the one decimal point, so a second comma, or a point beside it, leaves
    // no number. Commas do not group thousands here, as they do in parse_amount.
    QVERIFY(!numbers::parse_float_comma(QStringLiteral("1,000,5")).has_value());
    QVERIFY(!numbers::parse_float_comma(QStringLiteral("1.0,5")).has_value());
    QCOMPARE(numbers::parse_int(QStringLiteral(" 12 ")).value_or(-1), 12LL);
    QVERIFY(!numbers::parse_int(QStringLiteral("1.5")).has_value());
}

// What a user types into an amount field. `reads` false: no amount (the
// field keeps its previous value and is marked).
void TestNumbers::parseAmount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<double>("amount");
    QTest::newRow("as the field shows it") << QStringLiteral("3200.00") << true << 3200.0;
    QTest::newRow("as the totals print it") << QStringLiteral("3,200.00") << true << 3200.0;
    // Three digits after a lone comma make it a thousands mark, so this is 1500 and not 1.5. One
    // or two digits make it a decimal comma, as in 1500,50 and 2,5 below.
    QTest::newRow("thousands without decimals") << QStringLiteral("1,500") << true << 1500.0;
    QTest::newRow("millions") << QStringLiteral("8,450,000.5") << true << 8450000.5;
    QTest::newRow("decimal comma, two digits") << QStringLiteral("1500,50") << true << 1500.5;
    QTest::newRow("decimal comma, one digit") << QStringLiteral("2,5") << true << 2.5;
    // With both marks present, the last one is the decimal mark and the other groups the
    // thousands.
    QTest::newRow("points group, comma last") << QStringLiteral("1.234,56") << true << 1234.56;
    QTest::newRow("commas group, point last") << QStringLiteral("1,234,567.89") << true << 1234567.89;
    QTest::newRow("blanks and sign") << QStringLiteral("  -1,500.25 ") << true << -1500.25;
    QTest::newRow("plain whole") << QStringLiteral("7") << true << 7.0;
    QTest::newRow("the largest amount") << QStringLiteral("999,999,999.99") << true << 999999999.99;
    // One cent above the row before, and already refused: the value is not cut down to the largest
    // amount.
    QTest::newRow("above the largest") << QStringLiteral("1,000,000,000.00") << false << 0.0;
    QTest::newRow("far above, exponent") << QStringLiteral("1e12") << false << 0.0;
    QTest::newRow("letters") << QStringLiteral("abc") << false << 0.0;
    QTest::newRow("empty") << QString() << false << 0.0;
    // Four digits fit neither a group of three nor a decimal part of one or two.
    QTest::newRow("comma and four digits") << QStringLiteral("1,5000") << false << 0.0;
    QTest::newRow("groups of two") << QStringLiteral("12,34,567") << false << 0.0;
    // The first comma groups thousands, so the last one cannot be a decimal comma, and two digits
    // are no full group.
    QTest::newRow("grouped, two-digit tail") << QStringLiteral("1,234,56") << false << 0.0;
    QTest::newRow("two decimal commas") << QStringLiteral("1.234,5,6") << false << 0.0;
    // Points group thousands only when a decimal comma follows, as in 1.234,56.
    QTest::newRow("points only, grouped") << QStringLiteral("1.234.567") << false << 0.0;
    QTest::newRow("comma ends the text") << QStringLiteral("15,") << false << 0.0;
    QTest::newRow("currency sign") << QStringLiteral("S/ 1,500") << false << 0.0;
    QTest::newRow("nan") << QStringLiteral("nan") << false << 0.0;
}

void TestNumbers::parseAmount()
{
    QFETCH(QString, typed);
    QFETCH(bool, reads);
    QFETCH(double, amount);
    const std::optional<double> got = numbers::parse_amount(typed);
    QCOMPARE(got.has_value(), reads);
    if (reads)
        QCOMPARE(*got, amount);
}

void TestNumbers::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("expected");
    // A tie goes to the even neighbour: 0.5 gives 0 and 1.5 gives 2, where rounding halves away
    // from zero would give 1 and 2.
    QTest::newRow("half down to even") << 0.5 << 0 << 0.0;
    QTest::newRow("half up to even") << 1.5 << 0 << 2.0;
    QTest::newRow("2.5 to 2") << 2.5 << 0 << 2.0;
    QTest::newRow("600.5 to 600") << 600.5 << 0 << 600.0;
    QTest::newRow("601.5 to 602") << 601.5 << 0 << 602.0;
    QTest::newRow("negative half") << -2.5 << 0 << -2.0;
    // The double nearest to 2.675 lies slightly below it, so this is no tie and goes down. 0.125
    // in the next row is held exactly, so it is a true tie and goes to the even 0.12.
    QTest::newRow("binary below half") << 2.675 << 2 << 2.67;
    QTest::newRow("exact tie two digits") << 0.125 << 2 << 0.12;
    QTest::newRow("two digits") << 10.456 << 2 << 10.46;
    // Ten (a hundred) times these is a tie as a double; the values are not ties.
    QTest::newRow("0.15 just below a tie") << 0.15 << 1 << 0.1;
    QTest::newRow("0.45 just above a tie") << 0.45 << 1 << 0.5;
    QTest::newRow("-1.45 just below a tie") << -1.45 << 1 << -1.4;
    // The double is slightly below 0.015, but a hundred times it comes out as exactly 1.5, which
    // would round to 2 and give 0.02. The result must follow the value itself, not the product.
    QTest::newRow("0.015 just below a tie") << 0.015 << 2 << 0.01;
    QTest::newRow("exact tie one digit") << 0.25 << 1 << 0.2;
    QTest::newRow("beyond 2^50 at one digit") << 112589990684262.45 << 1 << 112589990684262.5;
}

void TestNumbers::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(double, expected);
    QCOMPARE(numbers::round_half_even(value, digits), expected);
}

void TestNumbers::fixedDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << 12.5 << 2 << QStringLiteral("12.50");
    QTest::newRow("exact tie to even") << 0.125 << 2 << QStringLiteral("0.12");
    // 0.375 is held exactly, halfway between 0.37 and 0.38, and the even last digit is the 8. With
    // the row before, it shows ties going both ways.
    QTest::newRow("exact tie up to even") << 0.375 << 2 << QStringLiteral("0.38");
    QTest::newRow("binary below half") << 2.675 << 2 << QStringLiteral("2.67");
    QTest::newRow("no grouping") << 1234567.891 << 2 << QStringLiteral("1234567.89");
    QTest::newRow("zero") << 0.0 << 2 << QStringLiteral("0.00");
    QTest::newRow("negative") << -3.456 << 2 << QStringLiteral("-3.46");
    // With no digits asked for, the text has no decimal point either.
    QTest::newRow("whole tie") << 2.5 << 0 << QStringLiteral("2");
    QTest::newRow("billion") << 1e9 << 2 << QStringLiteral("1000000000.00");
}

void TestNumbers::fixedDecimals()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    // The function returns a std::string, turned into a QString to match the column's type.
    QCOMPARE(QString::fromStdString(numbers::fixed_decimals(value, digits)), expected);
}
