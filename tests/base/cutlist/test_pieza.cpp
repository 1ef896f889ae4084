/*
 * Pins down the record of one piece: how it is filled from a JSON map, which numbers it derives,
 * and how it is written back as a flat map or a table row. Filling keeps the size texts as given
 * and reads numbers from them beside the text, while the flat form and the row round those numbers
 * to whole values. Many checks compare dumped JSON, so the kind of a value counts as well as its
 * amount. Maps with wrong kinds must be refused without touching the record.
 */
#include "base/cutlist/pieza.h"

#include <QTest>

#include "support/test_main.h"
#include "test_cutlist_util.h"

class TestPieza : public QObject
{
    Q_OBJECT
private slots:
    void defaultsAndEmptyMapAreEqual();
    void mapWithLengthOnly();
    void dimensionNumbers_data();
    void dimensionNumbers();
    void formatDim_data();
    void formatDim();
    void drawingFlagRule_data();
    void drawingFlagRule();
    void hingeAndGrooveBlocks();
    void dictKeysInOrder();
    void roundTripRoundsNumericValues();
    void refillFromEditorKeepsGeometryAndFlags();
    void wrongTypesAreRefusedAndLeaveRecord_data();
    void wrongTypesAreRefusedAndLeaveRecord();
    void rowWithoutGeometry();
    void tableRow();
    void specialCutText_data();
    void specialCutText();
};

// A piece built from an empty map must equal a default one, quantity of 1 included. A map with
// content behaves differently: there, a missing quantity becomes blank.
void TestPieza::defaultsAndEmptyMapAreEqual()
{
    Pieza a;
    Pieza b(Json::object());
    QVERIFY(a == b);
    JCOMPARE(a.cant, Json("1"));
    QCOMPARE(a.l_num, 0.0);
    QVERIFY(!a.requiere_plano && !a.enriquecida_con_cix);
    QVERIFY(a.bisagra.is_null() && a.ranura.is_null());
    QCOMPARE(a.datos_plano.dump(), std::string(R"({"lpx":0,"lpy":0,"lpz":0,"cortes":[],"taladros":[]})"));
    const Json d = a.to_dict();
    JCOMPARE(d["mueble"], Json(""));
    // The quantity is stored as the text "1" but leaves the flat form as an integer.
    QVERIFY(d["cant"].is_number_integer());
    QCOMPARE(d["cant"].get<int>(), 1);
    JCOMPARE(d["l"], Json(""));
    JCOMPARE(d["a"], Json(""));
    // Thicknesses keep their float kind in the flat form because they are not rounded, while cut
    // sizes come out as whole numbers.
    QVERIFY(d["l1_esp"].is_number_float());
    QVERIFY(d["l_corte"].is_number_integer());
}

// Once the map holds at least one key, the absent ones count as blank, so the default quantity of
// "1" is lost. The cut length follows from the length, here 600 with no bands to subtract.
void TestPieza::mapWithLengthOnly()
{
    Pieza p(Json{{"l", "600"}});
    JCOMPARE(p.cant, Json(""));
    QCOMPARE(p.l_num, 600.0);
    JCOMPARE(p.l_corte, Json(600.0));
    QVERIFY(p.l_corte.is_number_float());
    QCOMPARE(p.a_num, 0.0);
    // Filling from this map also adds corte to the geometry, which a default piece does not have.
    QCOMPARE(p.datos_plano.dump(), std::string(R"({"lpx":0,"lpy":0,"lpz":0,"cortes":[],"taladros":[],"corte":""})"));
}

void TestPieza::dimensionNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("flat"); // dump of the flat form's "l"
    QTest::newRow("blanks around") << " 600.0 " << 600.0 << "600";
    // A decimal comma reads as a number, but the flat form keeps the text.
    QTest::newRow("decimal comma") << "600,5" << 600.5 << "\"600,5\"";
    QTest::newRow("comma 12,5") << "12,5" << 12.5 << "\"12,5\"";
    // Text that is no number counts as 0 for arithmetic, yet the flat form returns the text
    // itself, so nothing the user typed is lost.
    QTest::newRow("letters") << "abc" << 0.0 << "\"abc\"";
    QTest::newRow("empty") << "" << 0.0 << "\"\"";
    QTest::newRow("exponent") << "1e3" << 1000.0 << "1000";
    QTest::newRow("star") << "*" << 0.0 << "\"*\"";
    // Too large for a double: a text that does not read, kept as written (never an infinity).
    QTest::newRow("1e400") << "1e400" << 0.0 << "\"1e400\"";
    // 400 nines overflow a double just as 1e400 does; the quotes around the expected dump show
    // that the value stays a text.
    QTest::newRow("400 digits") << QString(400, u'9') << 0.0 << ('"' + QString(400, u'9') + '"');
    // Beyond 64 bits but finite: a float of the same whole value.
    QTest::newRow("1e20") << "1e20" << 1e20 << "1e+20";
}

void TestPieza::dimensionNumbers()
{
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(QString, flat);
    Pieza p(Json{{"l", text.toStdString()}, {"a", "400"}});
    QCOMPARE(p.l_num, number);
    // The piece has no bands, so its cut length must equal the number read from the text.
    QCOMPARE(p.l_corte_num(), number);
    QCOMPARE(QString::fromStdString(p.to_dict()["l"].dump()), flat);
    JCOMPARE(p.l, Json(text.toStdString())); // stored unchanged
}

// Both columns hold JSON source, so the inner quotes tell a text from a number: "\"*\"" is the
// string *, while "600" is a number.
void TestPieza::formatDim_data()
{
    QTest::addColumn<QString>("in"); // JSON
    QTest::addColumn<QString>("out"); // JSON
    // A half goes to the even neighbor: 2.5 gives 2, 3.5 gives 4 and 599.5 gives 600.
    QTest::newRow("2.5") << "\"2.5\""
                         << "2";
    QTest::newRow("3.5") << "\"3.5\""
                         << "4";
    QTest::newRow("599.5") << "\"599.5\""
                           << "600";
    // -0.5 rounds to zero and must print as 0, without a minus sign.
    QTest::newRow("-0.5") << "\"-0.5\""
                          << "0";
    QTest::newRow("1e3") << "\"1e3\""
                         << "1000";
    QTest::newRow("star") << "\"*\""
                          << "\"*\"";
    QTest::newRow("empty") << "\"\""
                           << "\"\"";
    QTest::newRow("comma") << "\"600,5\""
                           << "\"600,5\"";
    QTest::newRow("null") << "null"
                          << "null";
    QTest::newRow("float 599.1") << "599.1"
                                 << "599";
    QTest::newRow("int") << "601"
                         << "601";
    // Some number readers accept inf as a value, but here it has to remain a text, since JSON has
    // no way to write an infinity.
    QTest::newRow("inf text") << "\"inf\""
                              << "\"inf\"";
    QTest::newRow("huge") << "\"1e400\""
                          << "\"1e400\"";
    // Whole numbers beyond the 64-bit integers stay numbers: a float of the same value.
    QTest::newRow("1e20 text") << "\"1e20\""
                               << "1e+20";
    // -1e19 lies below the smallest signed 64-bit integer, and an unsigned one cannot be negative,
    // so a float is the only form left.
    QTest::newRow("-1e19 float") << "-1e19"
                                 << "-1e+19";
    // 2^63 is one more than the largest signed 64-bit integer but still fits an unsigned one, so
    // it stays an integer.
    QTest::newRow("2^63 fits unsigned") << "\"9223372036854775808\""
                                        << "9223372036854775808";
    // A double has 53 bits of precision and cannot hold 2^63 - 1. The nearest value is 2^63, so
    // the result is one higher than the input.
    QTest::newRow("largest signed, read as a float first") << "9223372036854775807"
                                                           << "9223372036854775808";
    // 2^64 is one past the largest unsigned 64-bit integer, so it has to stay a float.
    QTest::newRow("2^64") << "18446744073709551616.0"
                          << "1.8446744073709552e+19";
}

void TestPieza::formatDim()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    const Json r = Pieza::format_dim(Json::parse(in.toStdString()));
    QCOMPARE(QString::fromStdString(r.dump()), out);
}

// The special cut text weighs more than the flag in the map: an empty text clears the flag, and
// Bisagrado sets it even against an explicit false. With another text, a true in the map sets it,
// and a map without the key leaves the current value alone.
void TestPieza::drawingFlagRule_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<QString>("map");
    QTest::addColumn<bool>("after");
    QTest::newRow("flag true, no special cut") << false << R"({"requiere_plano": true, "corte": ""})" << false;
    QTest::newRow("hinge word wins over false")
        << false << R"({"requiere_plano": false, "corte": "Bisagrado"})" << true;
    QTest::newRow("other text keeps current true") << true << R"({"corte": "Perfilar"})" << true;
    QTest::newRow("other text keeps current false") << false << R"({"corte": "Perfilar"})" << false;
    QTest::newRow("map flag with text") << false << R"({"requiere_plano": true, "corte": "Vaciado"})" << true;
}

void TestPieza::drawingFlagRule()
{
    QFETCH(bool, before);
    QFETCH(QString, map);
    QFETCH(bool, after);
    Pieza p;
    // The flag is set before loading because some rows depend on what the record already held.
    p.requiere_plano = before;
    QVERIFY(p.load_from_dict(Json::parse(map.toStdString())).ok());
    QCOMPARE(p.requiere_plano, after);
    // The cut text is copied into the geometry on each load, so the two places must agree.
    JCOMPARE(p.datos_plano["corte"], Json(p.corte.toStdString()));
}

void TestPieza::hingeAndGrooveBlocks()
{
    // A hinge block exists only when its side is given. The count of 2 without a side is dropped,
    // and the flat form shows both cells blank.
    Pieza noHinge(Json{{"bl", ""}, {"bc", "2"}});
    QVERIFY(noHinge.bisagra.is_null());
    JCOMPARE(noHinge.to_dict()["bl"], Json(""));
    JCOMPARE(noHinge.to_dict()["bc"], Json(""));

    // Stars and MULTI are kept as text throughout, since they cannot be read as numbers.
    Pieza multi(Json{{"rl", "MULTI"}, {"rd", "*"}, {"rp", "*"}, {"re", "*"}});
    QCOMPARE(multi.ranura.dump(), std::string(R"({"lado":"MULTI","dist":"*","prof":"*","esp":"*"})"));
    const Json d = multi.to_dict();
    JCOMPARE(d["rl"], Json("MULTI"));
    JCOMPARE(d["rd"], Json("*"));
    JCOMPARE(d["rp"], Json("*"));
    JCOMPARE(d["re"], Json("*"));

    Pieza groove(Json{{"rl", "L2"}, {"rd", "98.5"}});
    // A groove needs only its side; the missing depth and width are stored as blanks. The distance
    // keeps its text 98.5 here and is rounded only in the flat form.
    QCOMPARE(groove.ranura.dump(), std::string(R"({"lado":"L2","dist":"98.5","prof":"","esp":""})"));
    JCOMPARE(groove.to_dict()["rd"], Json(98)); // 98.5 ties to even

    Pieza hinge(Json{{"bl", "L2"}, {"bc", "2"}});
    JCOMPARE(hinge.to_dict()["bl"], Json("L2"));
    QVERIFY(hinge.to_dict()["bc"].is_number_integer());
}

void TestPieza::dictKeysInOrder()
{
    Pieza p;
    QCOMPARE(keys_of(p.to_dict()), QStringList(piece_dict_keys().begin(), piece_dict_keys().end()));
    QStringList without = keys_of(p.to_dict(false));
    // One less than the 29 keys of the full form, since only the geometry is left out.
    QCOMPARE(without.size(), 28);
    QVERIFY(!without.contains(QStringLiteral("datos_plano")));
}

// Going through the flat form loses fractions in sizes: 600.7 comes back as 601 and the cut length
// 599.1 as 599. The thickness 0.45 survives, and abc stays a text.
void TestPieza::roundTripRoundsNumericValues()
{
    Pieza p(Json{{"mat", "MDF 18mm"},
                 {"cant", "2"},
                 {"l", "600.7"},
                 {"a", "abc"},
                 {"l1", "PVC"},
                 {"l1_esp", 0.45},
                 {"l_corte", 599.1},
                 {"bl", "L2"},
                 {"bc", "2"},
                 {"corte", "Perfilar"},
                 {"requiere_plano", true}});
    // The map above carries neither id, so both are set by hand to show that the flat form
    // preserves them.
    p.id = 3;
    p.id_mecanizado = QStringLiteral("MEC-01");
    Pieza back(p.to_dict());
    JCOMPARE(back.l, Json(601));
    QCOMPARE(back.l_num, 601.0);
    // The cut length is taken from the map and not worked out again from 601 and the 0.45 band.
    JCOMPARE(back.l_corte, Json(599));
    JCOMPARE(back.a, Json("abc"));
    JCOMPARE(back.cant, Json(2));
    QCOMPARE(back.id, 3);
    QCOMPARE(back.id_mecanizado, QStringLiteral("MEC-01"));
    QCOMPARE(double(back.l1_esp), 0.45);
    QVERIFY(back.requiere_plano);
    // Values already rounded do not change when flattened again, so repeated saving causes no
    // further drift.
    JCOMPARE(back.to_dict(), p.to_dict());
}

// Refilling does not treat all absent keys alike. The editor sends no thicknesses and they fall to
// 0, to be restored by a later thickness pass, whereas the geometry and the two flags stay as they
// were.
void TestPieza::refillFromEditorKeepsGeometryAndFlags()
{
    Pieza p(Json{{"l", "600"},
                 {"a", "400"},
                 {"l1_esp", 0.45},
                 {"a2_esp", 1.0},
                 {"corte", "Perfilar"},
                 {"requiere_plano", true},
                 {"enriquecida_con_cix", true},
                 {"datos_plano", Json{{"lpx", 600.0}, {"lpy", 400.0}, {"rutas", Json::array()}}}});
    const Json editor = Json{{"mat", "MDF 18mm"}, {"cant", "1"}, {"l", "700"}, {"a", "300"},
                             {"v", ""},           {"l1", ""},    {"l2", ""},   {"a1", ""},
                             {"a2", ""},          {"bl", ""},    {"bc", ""},   {"rl", ""},
                             {"rd", ""},          {"rp", ""},    {"re", ""},   {"corte", "Perfilar"},
                             {"etiq", "x"}};
    QCOMPARE(editor.size(), size_t(17));
    QVERIFY(p.load_from_dict(editor).ok());
    QCOMPARE(double(p.l1_esp), 0.0);
    QCOMPARE(double(p.a2_esp), 0.0);
    // The cut sizes follow the new 700 x 300 and, with the thicknesses at 0, nothing is
    // subtracted.
    JCOMPARE(p.l_corte, Json(700.0));
    JCOMPARE(p.a_corte, Json(300.0));
    QVERIFY(p.enriquecida_con_cix);
    QVERIFY(p.requiere_plano);
    // The geometry still has its old length of 600 although the piece is now 700 long; refilling
    // updates only the cut text inside it.
    JCOMPARE(p.datos_plano["lpx"], Json(600.0));
    JCOMPARE(p.datos_plano["corte"], Json("Perfilar"));
}

// Each row holds a single key whose value has the wrong JSON kind. A thickness has to be a number,
// so even the readable text "0.45" is refused.
void TestPieza::wrongTypesAreRefusedAndLeaveRecord_data()
{
    QTest::addColumn<QString>("map");
    QTest::newRow("null length") << R"({"l": null})";
    QTest::newRow("list width") << R"({"a": [1]})";
    QTest::newRow("special cut number") << R"({"corte": 5})";
    QTest::newRow("geometry list") << R"({"datos_plano": []})";
    QTest::newRow("thickness text") << R"({"l1_esp": "0.45"})";
    QTest::newRow("quantity map") << R"({"cant": {"x": 1}})";
}

void TestPieza::wrongTypesAreRefusedAndLeaveRecord()
{
    QFETCH(QString, map);
    Pieza p(Json{{"mat", "MDF"}, {"l", "600"}});
    // The flat form taken before the refused load serves as a snapshot. An equal one afterwards
    // shows that the load did not stop halfway with some fields changed.
    const Json before = p.to_dict();
    QVERIFY(!p.load_from_dict(Json::parse(map.toStdString())).ok());
    JCOMPARE(p.to_dict(), before);
    QVERIFY(!Pieza::from_dict(Json::parse(map.toStdString())).ok());
}

// Leaving out the geometry must change nothing else, in value or in key order.
void TestPieza::rowWithoutGeometry()
{
    Pieza p(Json{{"mat", "MDF"}, {"l", "600"}});
    Json full = p.to_dict();
    full.erase("datos_plano");
    JCOMPARE(p.to_dict(false), full);
}

void TestPieza::tableRow()
{
    Pieza p(Json{{"mat", "MDF 18mm"},
                 {"cant", "2"},
                 {"l", "599.5"},
                 {"a", "600,5"},
                 {"v", "LARGO"},
                 {"l1", "PVC"},
                 {"l_corte", 12345.6},
                 {"bl", "L2"},
                 {"bc", "2"},
                 {"rl", "MULTI"},
                 {"rd", "*"},
                 {"rp", "8.5"},
                 {"re", "4"},
                 {"corte", "Perfilar"},
                 {"etiq", "Cocina - Puerta"}});
    p.id_mecanizado = QStringLiteral("MEC-03");
    const PieceRow row = p.to_row();
    const QStringList got(row.begin(), row.end());
    // Cells are rounded like the flat form: 599.5 gives 600, 12345.6 gives 12346 and 8.5 gives 8.
    // The width 600,5 keeps its comma text, while the cut width derived from it, 600.5, is a
    // number and rounds to 600.
    QCOMPARE(got,
             sl({"MDF 18mm", "2", "600", "600,5", "12346", "600", "LARGO", "PVC", "", "", "", "L2", "2", "MULTI", "*",
                 "8", "4", "[MEC-03] Perfilar", "Cocina - Puerta"}));
    // The row holds exactly the flat form's values.
    const Json d = p.to_dict(false);
    // The keys stand in the order of the row's columns, with the cut sizes right after length and
    // width. The last two columns are left out because the cut text there carries the machining
    // id.
    const char *keys[] = {"mat", "cant", "l",  "a",  "l_corte", "a_corte", "v",  "l1", "l2",
                          "a1",  "a2",   "bl", "bc", "rl",      "rd",      "rp", "re"};
    for (int i = 0; i < 17; ++i) {
        const Json &v = d[keys[i]];
        // Texts are compared without the quotes that dump would add; numbers are compared in their
        // dumped form.
        QCOMPARE(got[i],
                 v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump()));
    }
}

// Without a machining id the text passes through untouched, blanks included. With one, the id goes
// in front in brackets and trailing blanks are cut. If nothing remains, Ver Plano takes the place
// of the text.
void TestPieza::specialCutText_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("corte");
    QTest::addColumn<QString>("text");
    QTest::newRow("no id") << ""
                           << " Perfilar "
                           << " Perfilar ";
    QTest::newRow("id and text") << "MEC-01"
                                 << "Perfilar + Chaflán"
                                 << "[MEC-01] Perfilar + Chaflán";
    QTest::newRow("id, trailing blank") << "MEC-02"
                                        << "Vaciado "
                                        << "[MEC-02] Vaciado";
    QTest::newRow("id only") << "MEC-10"
                             << ""
                             << "[MEC-10] Ver Plano";
    QTest::newRow("id and blanks") << "MEC-100"
                                   << "   "
                                   << "[MEC-100] Ver Plano";
}

void TestPieza::specialCutText()
{
    QFETCH(QString, id);
    QFETCH(QString, corte);
    QFETCH(QString, text);
    Pieza p;
    p.id_mecanizado = id;
    p.corte = corte;
    QCOMPARE(p.special_cut_text(), text);
}

// Hands the class to the test program, which declares this function itself; a changed name or
// return type has to be changed there too.
vd_test::TestClass test_pieza_class()
{
    return vd_test::test_class<TestPieza>();
}

#include "test_pieza.moc"
