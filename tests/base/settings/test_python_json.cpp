/*
 * Checks the JSON reader and the two writers, canonical and indented, against the text that
 * Python's json module gives. Several tests parse an input, write it again and compare the bytes,
 * so a mistake in either half shows; others look at the parsed value or at refusals. Reader and
 * writers return a result that holds either a value or an error, and the two helpers at the top
 * unwrap it for tests that expect success.
 */
#include "test_settings.h"

#include "base/settings/python_json.h"
#include "support/deep_json.h"

#include <QTest>

#include <cmath>

namespace {

// For input that has to parse: a failure ends the whole run through qFatal, since the caller would
// have no value to go on with. Tests that expect a refusal call pyjson::parse themselves.
Json parsed(const char *text)
{
    auto r = pyjson::parse(text);
    if (!r)
        qFatal("parse failed: %s", qPrintable(r.error()));
    return r.value();
}

// A refused value becomes "<error>", which is not JSON and so cannot equal an expected text; the
// failed comparison then shows it.
QByteArray canonical_text(const Json &v)
{
    auto r = pyjson::dump_canonical(v);
    return r ? QByteArray::fromStdString(r.value()) : QByteArray("<error>");
}

} // namespace

// Expected texts are what Python's json.dumps(sort_keys=True,
// separators=(",", ":"), ensure_ascii=True) gives for the same input.
void TestPythonJson::canonical_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("keys sorted at every level")
        << QByteArray(R"({"x":{"b":[1,{"d":1,"c":2}],"a":null},"t":true,"f":false})")
        << QByteArray(R"({"f":false,"t":true,"x":{"a":null,"b":[1,{"c":2,"d":1}]}})");
    // By code point U+FFFF comes before the emoji U+1F600. In UTF-16 the emoji starts with the
    // unit D83D, which is below FFFF, and would come first.
    QTest::newRow("keys by code point, not UTF-16 unit")
        << QByteArray(R"({"\ud83d\ude00":1,"\uffff":2,"\u00e9":3,"z":4,"Z":5})")
        << QByteArray(R"({"Z":5,"z":4,"\u00e9":3,"\uffff":2,"\ud83d\ude00":1})");
    QTest::newRow("string escapes") << QByteArray(R"(["a\"b\\c\/d\n\r\t\b\f\u0001\u007f~ Perú 😀"])")
                                    << QByteArray(R"(["a\"b\\c/d\n\r\t\b\f\u0001\u007f~ Per\u00fa \ud83d\ude00"])");
    // Floats take the shortest text that reads back as the same value. Exponents start at 1e16 and
    // below 0.0001, so 1e15 is written out with .0 and 0.00001 becomes 1e-05. Values out of range
    // do not fail: 1E400 becomes Infinity and 1e-400 becomes 0.0.
    QTest::newRow("float forms")
        << QByteArray("[18.0,0.1,1e15,1e16,1.5e-05,0.0001,0.00001,NaN,Infinity,-Infinity,-0.0,1E400,1e-400,"
                      "123456789.125,5e-324,1.7976931348623157e308]")
        << QByteArray("[18.0,0.1,1000000000000000.0,1e+16,1.5e-05,0.0001,1e-05,NaN,Infinity,-Infinity,-0.0,"
                      "Infinity,0.0,123456789.125,5e-324,1.7976931348623157e+308]");
    // Without a point, -0 is the integer zero and loses its sign, unlike -0.0 above. The last
    // number is 2^64-1, the largest that fits an unsigned 64-bit integer.
    QTest::newRow("integers stay integers") << QByteArray("[18,-5,0,-0,9223372036854775807,18446744073709551615]")
                                            << QByteArray("[18,-5,0,0,9223372036854775807,18446744073709551615]");
    QTest::newRow("settings example") << QByteArray(R"({"taxRate":18.0,"country":"PE","name":"Perú"})")
                                      << QByteArray(R"({"country":"PE","name":"Per\u00fa","taxRate":18.0})");
}

void TestPythonJson::canonical()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(canonical_text(parsed(input.constData())), expected);
}

void TestPythonJson::numberKinds()
{
    // A point or an exponent makes a float even if the value is whole. The kind decides the
    // output: 18.0 keeps its .0 and 18 has none.
    const Json v = parsed("[18.0, 18, 1e2, -0.0, 1E+2]");
    QVERIFY(v[0].is_number_float());
    QVERIFY(v[1].is_number_integer());
    QVERIFY(v[2].is_number_float());
    // -0.0 equals 0.0 in a comparison, so only the sign bit shows that the sign was kept.
    QVERIFY(std::signbit(v[3].get<double>()));
    QVERIFY(v[4].is_number_float());
    // Built in code: an unsigned and a signed integer write the same way.
    Json built = Json::object();
    built["u"] = 7u;
    built["f"] = 7.0;
    QCOMPARE(canonical_text(built), QByteArray(R"({"f":7.0,"u":7})"));
}

void TestPythonJson::duplicateKeysKeepLastValueFirstPlace()
{
    // The second "a" overwrites the value in the place of the first: two entries remain, and "a"
    // still comes before "b", now with 3.
    const Json v = parsed(R"({"a":1,"b":2,"a":3})");
    QCOMPARE(v.size(), size_t(2));
    QCOMPARE(v.begin().key(), std::string("a"));
    QCOMPARE(v["a"].get<int>(), 3);

    // The same in an object large enough to be read through an index: keys
    // repeated early, late and across the switch keep their first place.
    std::string text = "{";
    for (int i = 0; i < 40; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // Four of the forty keys come again, out of order. Each takes its new value without moving, so
    // the walk below still meets k0 to k39 in turn, and k38, which is not repeated, keeps 38.
    text += R"("k3":"tres","k39":"fin","k20":"veinte","k0":"cero"})";
    const Json big = parsed(text.c_str());
    QCOMPARE(big.size(), size_t(40));
    int i = 0;
    for (const auto &[k, value] : big.items())
        QCOMPARE(k, "k" + std::to_string(i++));
    QCOMPARE(big["k0"].get<std::string>(), std::string("cero"));
    QCOMPARE(big["k3"].get<std::string>(), std::string("tres"));
    QCOMPARE(big["k20"].get<std::string>(), std::string("veinte"));
    QCOMPARE(big["k39"].get<std::string>(), std::string("fin"));
    QCOMPARE(big["k38"].get<int>(), 38);
}

// Python's int has no bound: the digits come back unchanged, in the bytes
// json.dumps(indent=4, ensure_ascii=False) and the canonical form give.
void TestPythonJson::bigIntegersAsPythonWritesThem_data()
{
    QTest::addColumn<QByteArray>("digits");
    // The nearest integers outside 64 bits: this one is just above the unsigned range, the next
    // just below the signed range.
    QTest::newRow("2^64") << QByteArray("18446744073709551616");
    QTest::newRow("-2^63-1") << QByteArray("-9223372036854775809");
    QTest::newRow("30 digits") << QByteArray("123456789012345678901234567890");
}

void TestPythonJson::bigIntegersAsPythonWritesThem()
{
    QFETCH(QByteArray, digits);
    // Laid out exactly as the indented writer has to give it, so it serves both as input and as
    // expected output.
    const QByteArray indented =
        "{\n    \"Tablero\": 10.0,\n    \"_global_folio\": " + digits + ",\n    \"Caj\xc3\xb3n\": 1.5\n}";
    const Json v = parsed(indented.constData());
    // Such an integer is held as something other than a JSON number, so code that asks is_number()
    // will not recognise it.
    QVERIFY(!v["_global_folio"].is_number());
    QCOMPARE(QByteArray::fromStdString(pyjson::dump_indented(v, 4, false).value()), indented);
    // Sorted by code point: C, then T, then the underscore, which comes after the capital letters.
    QCOMPARE(canonical_text(v), R"({"Caj\u00f3n":1.5,"Tablero":10.0,"_global_folio":)" + digits + "}");
    // Compact input reads the same.
    const QByteArray compact = R"({"Tablero":10.0,"_global_folio":)" + digits + R"(,"Caj\u00f3n":1.5})";
    QCOMPARE(QByteArray::fromStdString(pyjson::dump_indented(parsed(compact.constData()), 4, false).value()), indented);
}

void TestPythonJson::parseErrors_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{}");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("trailing data") << QByteArray("{} x");
    QTest::newRow("leading zero") << QByteArray("01");
    QTest::newRow("trailing comma") << QByteArray("[1,]");
    QTest::newRow("single quotes") << QByteArray("{'a':1}");
    // A surrogate escape is valid only as a high and low pair. Python's own reader lets a single
    // one through, but it has no valid UTF-8 form.
    QTest::newRow("lone high surrogate") << QByteArray(R"(["\ud83d"])");
    QTest::newRow("lone low surrogate") << QByteArray(R"(["\ude00x"])");
    QTest::newRow("raw control char") << QByteArray("[\"a\tb\"]");
    // C3 opens a two-byte sequence, and the bracket after it is no continuation byte.
    QTest::newRow("invalid utf-8") << QByteArray("[\"\xC3(\"]");
    // C0 AF spells the slash in two bytes, which UTF-8 forbids.
    QTest::newRow("overlong utf-8") << QByteArray("[\"\xC0\xAF\"]");
    QTest::newRow("lower-case nan") << QByteArray("nan");
    QTest::newRow("point without digits") << QByteArray("1.");
    // Depth has to be refused by counting levels. A recursive reader without a limit could exhaust
    // the stack on the 70,000 levels below.
    QTest::newRow("deep nesting, unclosed") << QByteArray(2000, '[');
    QTest::newRow("65 levels of arrays") << nested_arrays_text(65);
    QTest::newRow("65 levels of objects") << nested_objects_text(65);
    QTest::newRow("70,000 levels") << nested_arrays_text(70000);
}

void TestPythonJson::parseErrors()
{
    QFETCH(QByteArray, input);
    const auto r = pyjson::parse(std::string_view(input.constData(), size_t(input.size())));
    QVERIFY(!r.ok());
    QVERIFY(r.error().startsWith(QStringLiteral("JSON no válido: ")));
}

// The reader and both writers share one limit: whatever a writer gives, the
// reader takes back, and a value too deep for the reader is never written.
void TestPythonJson::nestingLimitSharedByReaderAndWriters_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("64") << 64 << true;
    QTest::newRow("65") << 65 << false;
    QTest::newRow("511") << 511 << false;
    QTest::newRow("70,000") << 70000 << false;
}

void TestPythonJson::nestingLimitSharedByReaderAndWriters()
{
    QFETCH(int, levels);
    QFETCH(bool, accepted);
    // Built in memory and not parsed, so the writers can be given values that the reader would
    // refuse.
    const Json value = nested_value(levels);
    const auto canonical = pyjson::dump_canonical(value);
    const auto indented = pyjson::dump_indented(value, 4, true);
    const auto utf8 = pyjson::dump_indented(value, 2, false);
    QCOMPARE(canonical.ok(), accepted);
    QCOMPARE(indented.ok(), accepted);
    QCOMPARE(utf8.ok(), accepted);
    if (!accepted) {
        QCOMPARE(canonical.error(), QStringLiteral("anidamiento de más de 64 niveles"));
        return;
    }
    for (const std::string &text : {canonical.value(), indented.value(), utf8.value()}) {
        const auto back = pyjson::parse(text);
        QVERIFY2(back.ok(), qPrintable(back.error()));
        // The three texts differ in blanks and escapes, so the values read back are compared
        // through their canonical form.
        QCOMPARE(pyjson::dump_canonical(back.value()).value(), canonical.value());
    }
    // One level more inside the text is refused by the reader.
    const auto deeper = pyjson::parse("[" + canonical.value() + "]");
    // The accepted row has 64 levels, and the added brackets make 65.
    QVERIFY(!deeper.ok());
    QVERIFY(deeper.error().contains(QStringLiteral("anidamiento de más de 64 niveles")));
}

void TestPythonJson::indentedAscii()
{
    const Json v = parsed(R"({"country":"PE","name":"Perú","n":{},"l":[],"x":[1,{"a":2.5,"e":"é😀"}],"t":"a\u007fb"})");
    const auto out = pyjson::dump_indented(v, 4, true);
    QVERIFY(out.ok());
    // Unlike the canonical form, the indented one keeps the keys in input order. Empty containers
    // stay on one line, and with the last argument true 0x7F is escaped along with the non-ASCII
    // letters.
    QCOMPARE(QByteArray::fromStdString(out.value()),
             QByteArray("{\n    \"country\": \"PE\",\n    \"name\": \"Per\\u00fa\",\n    \"n\": {},\n    \"l\": [],\n"
                        "    \"x\": [\n        1,\n        {\n            \"a\": 2.5,\n"
                        "            \"e\": \"\\u00e9\\ud83d\\ude00\"\n        }\n    ],\n"
                        "    \"t\": \"a\\u007fb\"\n}"));
}

void TestPythonJson::indentedUtf8()
{
    const Json v = parsed(R"({"name":"Módulo Cocina","e":[],"t":"a\u007fb\n"})");
    const auto out = pyjson::dump_indented(v, 2, false);
    QVERIFY(out.ok());
    // With the last argument false, ó and 0x7F are written as raw bytes, while the new line must
    // still be escaped. The literals are split because a hex escape takes in the hex digits after
    // it: the d of "dulo" and the b would become part of it.
    QCOMPARE(QByteArray::fromStdString(out.value()),
             QByteArray("{\n  \"name\": \"M\xC3\xB3"
                        "dulo Cocina\",\n  \"e\": [],\n  \"t\": \"a\x7f"
                        "b\\n\"\n}"));
    QCOMPARE(QByteArray::fromStdString(pyjson::dump_indented(Json::array(), 2, false).value()), QByteArray("[]"));
}

void TestPythonJson::refusesInvalidUtf8AndBinary()
{
    Json bad = Json::object();
    // FF occurs nowhere in valid UTF-8. The value is built in code because the reader refuses such
    // bytes, so here the writers have to notice them.
    bad["k"] = std::string("\xFF");
    QVERIFY(!pyjson::dump_canonical(bad).ok());
    QVERIFY(!pyjson::dump_indented(bad, 4, false).ok());
    Json bin = Json::object();
    // Binary values have no JSON form, and the writer reports that as an error result.
    bin["b"] = Json::binary({1, 2, 3});
    QVERIFY(!pyjson::dump_canonical(bin).ok());
}
