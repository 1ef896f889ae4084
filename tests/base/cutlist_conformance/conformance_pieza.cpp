// Piece record: the flat form, its rounding and the refill rules.
#include "conformance_util.h"
#include "conformance_tests.h"

#include "base/cutlist/despiece_engine.h"
#include "base/cutlist/pieza.h"

using namespace conf;

namespace {

// The flat form of a piece made from a non-empty map holding none of the keys.
Json loaded_template()
{
    // Two entries differ from a default piece: "cant" is empty instead of 1, and datos_plano
    // carries a "corte" key even when the text is empty.
    return J(R"({"id":0,"mueble":"","mat":"","cant":"","l":"","a":"","v":"","l1":"","l2":"","a1":"",
        "a2":"","l1_esp":0.0,"l2_esp":0.0,"a1_esp":0.0,"a2_esp":0.0,"l_corte":0,"a_corte":0,"bl":"",
        "bc":"","rl":"","rd":"","rp":"","re":"","corte":"","etiq":"","id_mecanizado":"",
        "requiere_plano":false,"enriquecida_con_cix":false,
        "datos_plano":{"lpx":0,"lpy":0,"lpz":0,"cortes":[],"taladros":[],"corte":""}})");
}

// Replaces whole top-level values and does not merge nested maps, so a row that changes anything
// in datos_plano must spell out the complete object.
Json with(Json base, const Json &overrides)
{
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        base[it.key()] = it.value();
    return base;
}

} // namespace

void ConfPieza::defaultPiece()
{
    const Json expected = J(R"({"id":0,"mueble":"","mat":"","cant":1,"l":"","a":"","v":"","l1":"",
        "l2":"","a1":"","a2":"","l1_esp":0.0,"l2_esp":0.0,"a1_esp":0.0,"a2_esp":0.0,"l_corte":0,
        "a_corte":0,"bl":"","bc":"","rl":"","rd":"","rp":"","re":"","corte":"","etiq":"",
        "id_mecanizado":"","requiere_plano":false,"enriquecida_con_cix":false,
        "datos_plano":{"lpx":0,"lpy":0,"lpz":0,"cortes":[],"taladros":[]}})");
    QCOMPARE(dump(Pieza().to_dict()), dump(expected));
    // An empty map and a null value both count as no data and give the defaults, with a quantity
    // of 1. A map with at least one key follows the other rule, where a missing "cant" stays
    // empty.
    QCOMPARE(dump(Pieza(Json::object()).to_dict()), dump(expected));
    QCOMPARE(dump(Pieza(Json()).to_dict()), dump(expected));
}

void ConfPieza::toDict_data()
{
    QTest::addColumn<QString>("input");
    // Holds only the keys that differ from loaded_template(). A row with an empty override
    // therefore says that the input leaves no trace in the flat form.
    QTest::addColumn<QString>("overrides");
    // A map without "cant" leaves the quantity empty; the cut length follows l_num.
    QTest::newRow("length only") << R"({"l":"600"})"
                                 << R"({"l":600,"l_corte":600})";
    QTest::newRow("blanks around") << R"({"l":" 600.0 "})"
                                   << R"({"l":600,"l_corte":600})";
    // Decimal comma: the text stays in the flat form, the number reads 12.5 / 600.5.
    QTest::newRow("comma 12,5") << R"({"l":"12,5"})"
                                << R"({"l":"12,5","l_corte":12})";
    // The cut sizes are rounded from the parsed numbers: 600.5 is a tie and goes to the even 600,
    // 400.7 goes to 401.
    QTest::newRow("comma 600,5") << R"({"l":"600,5","a":"400,7"})"
                                 << R"({"l":"600,5","a":"400,7","l_corte":600,"a_corte":401})";
    // Ties go to the even neighbour, down as well as up: 2.5 becomes 2, 3.5 becomes 4 and 599.5
    // becomes 600.
    QTest::newRow("ties to even") << R"({"cant":"2.5","l":"3.5","a":"599.5"})"
                                  << R"({"cant":2,"l":4,"a":600,"l_corte":4,"a_corte":600})";
    // -0.5 ties to zero and must print as a plain 0, without a minus sign.
    QTest::newRow("exponent, -0.5") << R"({"cant":"1e3","l":"-0.5"})"
                                    << R"({"cant":1000,"l":0,"l_corte":0})";
    // Text that is no number passes through unchanged. The cut length stays 0, as in the template,
    // because l_num is 0 for "abc".
    QTest::newRow("not numbers") << R"({"cant":"*","l":"abc","a":""})"
                                 << R"({"cant":"*","l":"abc"})";
    // Infinity and nan have no integer form, so such text is kept instead of rounded. The same
    // goes for 1e400, which is beyond the range of a double.
    QTest::newRow("inf and nan stay") << R"({"cant":"inf","etiq":"x"})"
                                      << R"({"cant":"inf","etiq":"x"})";
    QTest::newRow("nan stays") << R"({"cant":"nan"})"
                               << R"({"cant":"nan"})";
    QTest::newRow("huge stays") << R"({"cant":"1e400"})"
                                << R"({"cant":"1e400"})";
    QTest::newRow("cant comma stays") << R"({"cant":"2,5"})"
                                      << R"({"cant":"2,5"})";
    // Stored cut sizes win over the piece size: l_corte is 599, rounded from 599.1, and not 600
    // taken from the length.
    QTest::newRow("stored numbers") << R"({"cant":3,"l":600,"a":400.0,"l_corte":599.1,"a_corte":399.5})"
                                    << R"({"cant":3,"l":600,"a":400,"l_corte":599,"a_corte":400})";
    // A length stored as a number is rounded in the flat form, unlike the text "600,5", which
    // stays. Ties again go to even: 600.5 to 600, 401.5 to 402.
    QTest::newRow("stored float length") << R"({"l":600.5,"a":401.5})"
                                         << R"({"l":600,"a":402,"l_corte":600,"a_corte":402})";
    QTest::newRow("stored float cant") << R"({"cant":2.0})"
                                       << R"({"cant":2})";
    // A stored cut size that is not a number is passed on as it is; the length 600 does not
    // replace it.
    QTest::newRow("cut size text") << R"({"l":"600","l_corte":"abc"})"
                                   << R"({"l":600,"l_corte":"abc"})";
    // Thicknesses are passed on unchanged: kind included.
    QTest::newRow("thickness kinds") << R"({"l1_esp":1,"l2_esp":0.45,"a1_esp":2.0,"a2_esp":0})"
                                     << R"({"l1_esp":1,"l2_esp":0.45,"a1_esp":2.0,"a2_esp":0})";
    QTest::newRow("hinge") << R"({"bl":"L2","bc":"2"})"
                           << R"({"bl":"L2","bc":2})";
    QTest::newRow("hinge without count") << R"({"bl":"A2"})"
                                         << R"({"bl":"A2"})";
    // The count has a meaning only together with a side, so without one it is dropped. The groove
    // fields rd, rp and re depend on rl in the same way.
    QTest::newRow("empty hinge side") << R"({"bl":"","bc":"2"})"
                                      << R"({})";
    // The groove values round like the other sizes, so a depth text of 8.5 becomes the even 8.
    QTest::newRow("groove") << R"({"rl":"L2","rd":"18","rp":"8.5","re":"4"})"
                            << R"({"rl":"L2","rd":18,"rp":8,"re":4})";
    QTest::newRow("groove multi") << R"({"rl":"MULTI","rd":"*","rp":"*","re":"*"})"
                                  << R"({"rl":"MULTI","rd":"*","rp":"*","re":"*"})";
    QTest::newRow("groove without side") << R"({"rd":"18","rp":"8"})"
                                         << R"({})";
    // The flag does not hold without a machining text: a stored true comes out as false.
    QTest::newRow("plano needs corte") << R"({"requiere_plano":true,"corte":""})"
                                       << R"({})";
    // The hinge word inside a longer word is enough and overrides the explicit false. The
    // machining text is also copied into datos_plano.
    QTest::newRow("bisagra word") << R"({"corte":"Bisagrado","requiere_plano":false})"
                                  << R"({"corte":"Bisagrado","requiere_plano":true,
                                        "datos_plano":{"lpx":0,"lpy":0,"lpz":0,"cortes":[],
                                        "taladros":[],"corte":"Bisagrado"}})";
    QTest::newRow("BISAGRA upper") << R"({"corte":"CON BISAGRA"})"
                                   << R"({"corte":"CON BISAGRA","requiere_plano":true,
                                         "datos_plano":{"lpx":0,"lpy":0,"lpz":0,"cortes":[],
                                         "taladros":[],"corte":"CON BISAGRA"}})";
    QTest::newRow("plano kept with corte") << R"({"corte":"Perfilar","requiere_plano":true})"
                                           << R"({"corte":"Perfilar","requiere_plano":true,
                                                 "datos_plano":{"lpx":0,"lpy":0,"lpz":0,"cortes":[],
                                                 "taladros":[],"corte":"Perfilar"}})";
    QTest::newRow("texts untrimmed")
        << R"({"mat":" MDF 18mm ","etiq":" x ","v":"LARGO","l1":"PVC ","a2":"X","mueble":"Cocina","id":7})"
        << R"({"id":7,"mueble":"Cocina","mat":" MDF 18mm ","v":"LARGO","l1":"PVC ","a2":"X","etiq":" x "})";
    // Supplied geometry replaces the default map as a whole: cortes and taladros are not filled
    // in, and 600.0 stays a float. Only "corte" is added. "Perfilar" alone does not set
    // requiere_plano.
    QTest::newRow("geometry kept, corte added")
        << R"({"datos_plano":{"rutas":[],"lpx":600.0},"corte":"Perfilar"})"
        << R"({"corte":"Perfilar","datos_plano":{"rutas":[],"lpx":600.0,"corte":"Perfilar"}})";
    QTest::newRow("flags") << R"({"enriquecida_con_cix":true,"id_mecanizado":"MEC-07"})"
                           << R"({"enriquecida_con_cix":true,"id_mecanizado":"MEC-07"})";
    QTest::newRow("unknown key") << R"({"foo":1})"
                                 << R"({})";
}
void ConfPieza::toDict()
{
    QFETCH(QString, input);
    QFETCH(QString, overrides);
    const Pieza p(J(input));
    // The printed forms are compared so that a change of kind, such as 2 turning into 2.0, fails
    // the row.
    QCOMPARE(dump(p.to_dict()), dump(with(loaded_template(), J(overrides))));
}

void ConfPieza::numbers_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<double>("l_num");
    QTest::addColumn<double>("a_num");
    QTest::newRow("text") << R"({"l":"600","a":" 400.5 "})" << 600.0 << 400.5;
    // The decimal comma is read here as a number, although format_dim leaves the same text alone.
    QTest::newRow("comma") << R"({"l":"600,5","a":"12,5"})" << 600.5 << 12.5;
    // Unreadable and empty text both give 0, so a zero cannot tell a missing size from a bad one.
    QTest::newRow("letters") << R"({"l":"abc","a":""})" << 0.0 << 0.0;
    QTest::newRow("stored numbers") << R"({"l":601,"a":399.5})" << 601.0 << 399.5;
    QTest::newRow("sign and exponent") << R"({"l":"+1e3","a":"-2.5"})" << 1000.0 << -2.5;
}
void ConfPieza::numbers()
{
    QFETCH(QString, input);
    QFETCH(double, l_num);
    QFETCH(double, a_num);
    const Pieza p(J(input));
    QCOMPARE(p.l_num, l_num);
    QCOMPARE(p.a_num, a_num);
}

void ConfPieza::formatDim_data()
{
    // Both columns hold JSON text, so the inner quotes matter: "2.5" in quotes is a string going
    // in, and a bare 2 is a number coming out. An expected value still in quotes means that the
    // text was refused as a number and returned unchanged.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("2.5") << R"("2.5")"
                         << "2";
    QTest::newRow("3.5") << R"("3.5")"
                         << "4";
    QTest::newRow("599.5") << R"("599.5")"
                           << "600";
    QTest::newRow("1e3") << R"("1e3")"
                         << "1000";
    QTest::newRow("-0.5") << R"("-0.5")"
                          << "0";
    // Ties go to even below zero too: -1.5 lies between -2 and -1 and becomes -2.
    QTest::newRow("-1.5") << R"("-1.5")"
                          << "-2";
    // A digit on one side of the point is enough, as "5." shows as well. The value 0.5 then ties
    // to the even 0.
    QTest::newRow(".5") << R"(".5")"
                        << "0";
    QTest::newRow("5.") << R"("5.")"
                        << "5";
    QTest::newRow("blanks") << R"(" 7 ")"
                            << "7";
    QTest::newRow("+5") << R"(" +5 ")"
                        << "5";
    // An exponent mark needs digits before and after it; otherwise the whole text stays instead of
    // being read as 5.
    QTest::newRow("5e") << R"("5e")"
                        << R"("5e")";
    QTest::newRow("e5") << R"("e5")"
                        << R"("e5")";
    QTest::newRow("point") << R"(".")"
                           << R"(".")";
    QTest::newRow("minus") << R"("-")"
                           << R"("-")";
    // Digit separators are not accepted. A blank inside the number is refused as well, while
    // blanks around it are ignored.
    QTest::newRow("underscore") << R"("1_000")"
                                << R"("1_000")";
    QTest::newRow("inner blank") << R"("1 000")"
                                 << R"("1 000")";
    QTest::newRow("2.5e-1") << R"("2.5e-1")"
                            << "0";
    QTest::newRow("1.5E1") << R"("1.5E1")"
                           << "15";
    QTest::newRow("star") << R"("*")"
                          << R"("*")";
    QTest::newRow("empty") << R"("")"
                           << R"("")";
    // Only a point counts as the decimal mark here, which is why a comma length stays text in the
    // flat form while l_num still reads it.
    QTest::newRow("comma") << R"("12,5")"
                           << R"("12,5")";
    QTest::newRow("letters") << R"("12a")"
                             << R"("12a")";
    // Values that are neither text nor number, such as null or a list, come back unchanged instead
    // of raising an error.
    QTest::newRow("null") << "null"
                          << "null";
    QTest::newRow("int") << "7"
                         << "7";
    QTest::newRow("float") << "2.5"
                           << "2";
    QTest::newRow("float 599.1") << "599.1"
                                 << "599";
    QTest::newRow("inf text") << R"("inf")"
                              << R"("inf")";
    QTest::newRow("list") << "[1]"
                          << "[1]";
}
void ConfPieza::formatDim()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(dump(Pieza::format_dim(J(value))), dump(J(expected)));
}

void ConfPieza::refusedValues_data()
{
    // These rows give a key a value of the wrong kind. That differs from a missing key, which
    // takes its default, and from unreadable text, which is accepted and kept.
    QTest::addColumn<QString>("input");
    QTest::newRow("null length") << R"({"l":null})";
    QTest::newRow("list width") << R"({"a":[1]})";
    QTest::newRow("number corte") << R"({"corte":5})";
    QTest::newRow("text geometry") << R"({"datos_plano":"x"})";
}
void ConfPieza::refusedValues()
{
    QFETCH(QString, input);
    // from_dict reports the refusal through its result, so a caller has to check ok() before using
    // the piece.
    QVERIFY(!Pieza::from_dict(J(input)).ok());
}

void ConfPieza::roundTrip()
{
    // The length carries a fraction on purpose, to show where precision is lost on the way through
    // the flat form.
    const Pieza first(J(R"({"cant":"2","l":"600.7","a":"400","l_corte":599.1,"a_corte":400.0,
                           "l1":"PVC","l1_esp":0.45})"));
    const Json flat = first.to_dict();
    const Pieza second(flat);
    // The flat form stored 601, so the second piece knows nothing of 600.7. The rounding happens
    // once; writing the second piece out again gives the same map.
    QCOMPARE(second.l_num, 601.0);
    QCOMPARE(dump(second.l), QString("601"));
    QCOMPARE(dump(second.l_corte), QString("599"));
    QCOMPARE(dump(second.to_dict()), dump(flat));
}

void ConfPieza::refillFromEditorMap()
{
    DespieceEngine engine;
    auto loaded = engine.load_project(J(R"({"pieces":[{"id":1,"mueble":"Cocina","mat":"MDF 18mm",
        "cant":1,"l":600,"a":400,"l1":"PVC","l1_esp":1.0,"a1":"PVC","a1_esp":1.0,"l_corte":599,
        "a_corte":399,"corte":"Perfilar","requiere_plano":true,"enriquecida_con_cix":true,
        "datos_plano":{"lpx":600.0,"lpy":400.0,"lpz":18.0,"cortes":[],"taladros":[],"corte":"Perfilar","rutas":[]}}]})"));
    QVERIFY(loaded.success);
    // The edit brings only the editor's fields. It has no id, mueble, thicknesses, cut sizes,
    // flags or datos_plano, so the expected result shows what happens to each key that is absent.
    const Json edit = J(R"({"mat":"MDF 18mm","cant":"2","l":"700","a":"400","v":"","l1":"PVC","l2":"",
        "a1":"PVC","a2":"","bl":"","bc":"","rl":"","rd":"","rp":"","re":"","corte":"Perfilar 2","etiq":"E"})");
    QVERIFY(engine.update_pieza(1, edit).ok());
    QCOMPARE(int(engine.processed_data.size()), 1);
    // The id, mueble, both flags and the geometry survive, with the new machining text written
    // into datos_plano. Thicknesses are reset to 0.0 although the bands are the same, so the cut
    // sizes equal the full 700 by 400 until update_edgeband_thicknesses runs again. MEC-01 comes
    // from the renumbering after the edit.
    const Json expected = J(R"({"id":1,"mueble":"Cocina","mat":"MDF 18mm","cant":2,"l":700,"a":400,"v":"",
        "l1":"PVC","l2":"","a1":"PVC","a2":"","l1_esp":0.0,"l2_esp":0.0,"a1_esp":0.0,"a2_esp":0.0,
        "l_corte":700,"a_corte":400,"bl":"","bc":"","rl":"","rd":"","rp":"","re":"","corte":"Perfilar 2",
        "etiq":"E","id_mecanizado":"MEC-01","requiere_plano":true,"enriquecida_con_cix":true,
        "datos_plano":{"lpx":600.0,"lpy":400.0,"lpz":18.0,"cortes":[],"taladros":[],"corte":"Perfilar 2","rutas":[]}})");
    QCOMPARE(dump(engine.processed_data[0]->to_dict()), dump(expected));
    // An edit that brings a "mueble" key sets it.
    QVERIFY(engine.update_pieza(1, J(R"({"mueble":"Baño","l":"700"})")).ok());
    QCOMPARE(engine.processed_data[0]->mueble, QString("Baño"));
}
