#include "test_core.h"

#include "base/core/json_big_integer.h"

#include <QTest>

namespace {

QByteArray text_of(const std::string &s)
{
    return QByteArray::fromStdString(s);
}

} // namespace

// Integers beyond 64 bits, the way Python's json module writes them back.
void TestJsonBigInteger::keepsDigits_data()
{
    QTest::addColumn<QByteArray>("digits");
    QTest::newRow("2^64") << QByteArray("18446744073709551616");
    QTest::newRow("-2^63-1") << QByteArray("-9223372036854775809");
    QTest::newRow("30 digits") << QByteArray("123456789012345678901234567890");
    QTest::newRow("-30 digits") << QByteArray("-123456789012345678901234567890");
}

void TestJsonBigInteger::keepsDigits()
{
    QFETCH(QByteArray, digits);
    const QByteArray text = R"({"Tablero": 10.0, "_global_folio": )" + digits + "}";
    const Json v = parse_json_keeping_integers(std::string_view(text.constData(), size_t(text.size())));
    QCOMPARE(QByteArray::fromStdString(std::string(big_integer_digits(v["_global_folio"]).value())), digits);
    QVERIFY(v["Tablero"].is_number_float());
    QCOMPARE(text_of(dump_json_keeping_integers(v, 4)),
             "{\n    \"Tablero\": 10.0,\n    \"_global_folio\": " + digits + "\n}");
    QCOMPARE(text_of(dump_json_keeping_integers(v, -1)), R"({"Tablero":10.0,"_global_folio":)" + digits + "}");
    QCOMPARE(big_integer_as_double(v["_global_folio"]).value(), digits.toDouble());
}

void TestJsonBigInteger::integersWithin64BitsStayNumbers()
{
    const Json v = parse_json_keeping_integers("[18446744073709551615, -9223372036854775808, 1.5, 1e30]");
    QVERIFY(v[0].is_number_unsigned());
    QVERIFY(v[1].is_number_integer());
    QVERIFY(v[2].is_number_float());
    QVERIFY(v[3].is_number_float()); // an exponent makes a float, as in Python
    QVERIFY(!big_integer_digits(v[0]));
    QVERIFY(!big_integer_digits(Json::binary({1, 2, 3}))); // an untagged binary is no integer
}

// Beside a big integer, the text is nlohmann's own dump(): escapes, floats,
// empty containers and layout alike.
void TestJsonBigInteger::restWrittenAsDumpWrites()
{
    const std::string sample =
        R"({"a":[],"b":{},"c":[1,{"d":"Perú \u0001 \"x\"","e":null,"f":[true,false,-0.0,1e-7,0.1]}],"g":7})";
    Json with_big = Json::parse(sample);
    with_big["c"][1]["h"] = big_integer("99999999999999999999");
    Json with_small = Json::parse(sample);
    with_small["c"][1]["h"] = 424242;
    for (int indent : {4, -1}) {
        QByteArray expected = text_of(with_small.dump(indent, ' ', false));
        expected.replace("424242", "99999999999999999999");
        QCOMPARE(text_of(dump_json_keeping_integers(with_big, indent)), expected);
    }
    QCOMPARE(dump_json_keeping_integers(with_small, 4), with_small.dump(4, ' ', false));
}

void TestJsonBigInteger::errorsAsParseGivesThem()
{
    for (const char *bad : {"[1,]", "{\"a\" 1}", "01", ""}) {
        std::size_t expected = 0, got = 1;
        try {
            const Json parsed = Json::parse(bad);
            QVERIFY(parsed.is_null()); // not reached
        } catch (const Json::parse_error &e) {
            expected = e.byte;
        }
        try {
            const Json parsed = parse_json_keeping_integers(bad);
            QVERIFY(parsed.is_null()); // not reached
        } catch (const Json::parse_error &e) {
            got = e.byte;
        }
        QCOMPARE(got, expected);
    }
}

// An integer no double reaches is read too, with its digits: the reader never
// refuses it ("number overflow") before the program sees it.
void TestJsonBigInteger::integersBeyondADoubleKeepDigits_data()
{
    const QByteArray nines(400, '9');
    const QByteArray stand_in("1000000000000000000000000");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("digits"); // of the list's integers, in order
    QTest::newRow("400 digits") << "[" + nines + "]" << QList<QByteArray>{nines};
    QTest::newRow("negative") << "[-" + nines + "]" << QList<QByteArray>{"-" + nines};
    QTest::newRow("two, and a 30-digit one between") << "[" + nines + ", 123456789012345678901234567890, 8" + nines
            + "]" << QList<QByteArray>{nines, "123456789012345678901234567890", "8" + nines};
    QTest::newRow("beside digits that look like the reader's own")
        << "[" + stand_in + ", " + nines + ", -" + stand_in + "]" << QList<QByteArray>{stand_in, nines, "-" + stand_in};
    QTest::newRow("texts with digits and quotes left alone")
        << "[\"" + nines + "\\\"" + nines + "\", " + nines + "]" << QList<QByteArray>{nines};
}

void TestJsonBigInteger::integersBeyondADoubleKeepDigits()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, digits);
    const Json v = parse_json_keeping_integers(std::string_view(text.constData(), size_t(text.size())));
    QList<QByteArray> got;
    for (const Json &element : v)
        if (const auto d = big_integer_digits(element))
            got << QByteArray::fromStdString(std::string(*d));
    QCOMPARE(got, digits);
    if (v[0].is_string()) // the text is read as it is
        QCOMPARE(QByteArray::fromStdString(v[0].get<std::string>()), QByteArray(400, '9') + '"' + QByteArray(400, '9'));
    // Written back as the digits they were.
    QVERIFY(QByteArray::fromStdString(dump_json_keeping_integers(v, -1)).contains(digits.last()));
}

// An error after such an integer is reported where it is, as for any text.
void TestJsonBigInteger::errorAfterAHugeIntegerKeepsItsPlace()
{
    const QByteArray nines(400, '9');
    const QByteArray bad = "{\"a\": [" + nines + ",\n ]}";
    QByteArray same_length = bad;
    const QByteArray one_padded = QByteArray("1") + QByteArray(399, ' ');
    same_length.replace(nines, one_padded);
    std::size_t expected = 0, got = 1;
    try {
        const Json parsed = Json::parse(same_length.toStdString());
        QVERIFY(parsed.is_null()); // not reached
    } catch (const Json::parse_error &e) {
        expected = e.byte;
    }
    try {
        const Json parsed = parse_json_keeping_integers(bad.toStdString());
        QVERIFY(parsed.is_null()); // not reached
    } catch (const Json::parse_error &e) {
        got = e.byte;
    }
    QVERIFY(expected > size_t(nines.size()));
    QCOMPARE(got, expected);
}

// A fraction or an exponent no double holds is refused in our words, by its place.
void TestJsonBigInteger::floatBeyondADoubleNamesItsPlace_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("byte");
    QTest::newRow("exponent") << QByteArray("[1, 1e400]") << 5;
    QTest::newRow("beside a huge integer") << "{\"a\": " + QByteArray(400, '9') + ", \"b\": -2.5E999}" << 414;
}

void TestJsonBigInteger::floatBeyondADoubleNamesItsPlace()
{
    QFETCH(QByteArray, text);
    QFETCH(int, byte);
    try {
        const Json parsed = parse_json_keeping_integers(text.toStdString());
        QVERIFY2(false, parsed.dump().c_str());
    } catch (const JsonNumberTooLarge &e) {
        QCOMPARE(e.byte, size_t(byte));
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("número demasiado grande"));
    }
}
