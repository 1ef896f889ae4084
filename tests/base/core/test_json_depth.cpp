/*
 * Checks the limit of 64 nested levels for JSON in its three places: the raw text before parsing,
 * a value already built, and parse_json_text, which gives an error message in place of a value.
 * Rows stand on both sides of the limit, and far deeper inputs show that the depth costs no stack.
 * The last test fixes the exact wording of parse errors, so a change of message or of the quoted
 * length fails here.
 */
#include "test_core.h"

#include "base/core/json_depth.h"
#include "support/deep_json.h"

#include <QTest>

namespace {

// The view points into the array's own buffer and copies nothing, so the array must outlive it. A
// temporary passed within a call, as in parseRefusesDeepTextWithoutCrashing, lasts until that full
// expression ends.
std::string_view view(const QByteArray &text)
{
    return std::string_view(text.constData(), size_t(text.size()));
}

} // namespace

void TestJsonDepth::textDepth_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("within");
    QTest::newRow("scalar") << QByteArray("1") << true;
    QTest::newRow("64 arrays") << nested_arrays_text(64) << true;
    QTest::newRow("65 arrays") << nested_arrays_text(65) << false;
    QTest::newRow("64 objects") << nested_objects_text(64) << true;
    QTest::newRow("65 objects") << nested_objects_text(65) << false;
    QTest::newRow("70,000 arrays") << nested_arrays_text(70000) << false;
    // The outer list adds one level to 63, giving exactly 64, although the text opens 127 brackets
    // in all.
    QTest::newRow("siblings do not add up")
        << (QByteArray("[") + nested_arrays_text(63) + ',' + nested_arrays_text(63) + ']') << true;
    QTest::newRow("brackets inside texts do not count")
        << (QByteArray("[\"") + QByteArray(100, '[') + "\\\"" + QByteArray(100, '{') + "\"]") << true;
    QTest::newRow("an escaped quote does not end a text")
        << (QByteArray("[\"\\\"") + QByteArray(100, '[') + "\"]") << true;
    QTest::newRow("closing brackets first do not earn credit")
        << (QByteArray(10, ']') + nested_arrays_text(60)) << true;
    // A counter that went down to -10 on the closing brackets would reach only 60 here and accept
    // the text. The count must not fall below zero.
    QTest::newRow("closing brackets first, then too deep") << (QByteArray(10, ']') + nested_arrays_text(70)) << false;
}

void TestJsonDepth::textDepth()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, within);
    QCOMPARE(json_text_depth_within(view(text)), within);
}

void TestJsonDepth::valueDepth()
{
    QVERIFY(json_depth_within(Json(1)));
    QVERIFY(json_depth_within(Json::array()));
    QVERIFY(json_depth_within(nested_value(64)));
    QVERIFY(!json_depth_within(nested_value(65)));
    QVERIFY(!json_depth_within(nested_value(200000))); // no recursion, no crash
    // The deepest branch decides, wherever it stands.
    Json wide = Json::object();
    wide["shallow"] = Json::array({1, 2, 3});
    // The object itself is one level, so the value is 65 deep: refused at the default limit,
    // accepted when 65 is passed.
    wide["deep"] = nested_value(64);
    QVERIFY(!json_depth_within(wide));
    QVERIFY(json_depth_within(wide, 65));
}

void TestJsonDepth::parseRefusesDeepTextWithoutCrashing()
{
    const auto ok = parse_json_text(view(nested_objects_text(64)));
    QVERIFY2(ok.ok(), qPrintable(ok.error()));
    QVERIFY(json_depth_within(ok.value()));
    QVERIFY(!json_depth_within(ok.value(), 63));

    for (const QByteArray &deep : {nested_arrays_text(65), nested_arrays_text(100000)}) {
        const auto r = parse_json_text(view(deep));
        QVERIFY(!r.ok());
        QCOMPARE(r.error(), QStringLiteral("anidamiento de más de 64 niveles"));
    }
    // Shallow but broken text passes the depth limit and gets the parser's own error instead.
    const auto bad = parse_json_text("[1,");
    QVERIFY(!bad.ok());
    QVERIFY(bad.error().contains(QStringLiteral("parse_error")));
}

// A service's reply or a script that does not read: the message says where,
// quoting at most a few dozen bytes of the text before the error, never the
// hundreds of digits of a long number.
void TestJsonDepth::parseErrorsQuoteAFewBytesOfTheText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    const QByteArray digits(300, '5');
    // The opening {"total": and its blank take 10 columns, the digits 300 and the next blank one,
    // so the x is at column 312. Of all that, the message keeps 30 digits, the blank and the x.
    QTest::newRow("a letter after 300 digits")
        << QByteArray("{\"total\": " + digits + " x}")
        << QStringLiteral("[json.exception.parse_error.101] parse error at line 1, column 312: syntax error while "
                          "parsing object - invalid literal; last read: '...")
            + QString(30, u'5') + QStringLiteral(" x'; expected '}'");
    QTest::newRow("a list cut short")
        << QByteArray("[1,")
        << QStringLiteral("[json.exception.parse_error.101] parse error at line 1, column 4: syntax error while "
                          "parsing value - unexpected end of input; expected '[', '{', or a literal");
    // 400 nines exceed the largest double, about 1.8e308, so the message is a plain sentence
    // without the number.
    QTest::newRow("no double holds it") << QByteArray("{\"total\": " + QByteArray(400, '9') + "}")
                                        << QStringLiteral("un número es demasiado grande");
}

void TestJsonDepth::parseErrorsQuoteAFewBytesOfTheText()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    const auto parsed = parse_json_text(view(text));
    QVERIFY(!parsed.ok());
    QCOMPARE(parsed.error(), message);
}
