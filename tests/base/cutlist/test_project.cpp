/*
 * Exercises saving an engine's pieces and settings to a JSON project package and loading such a
 * package back. The tests build engines by hand or from package text, then compare compact JSON
 * dumps, so key order and number kind count as well as values. Loading is treated as all or
 * nothing: a refused package leaves the open pieces as they were, returns empty maps and logs the
 * reason. The later tests feed integers too long for 64 bits through a digit-keeping parser, and
 * check where they become doubles, where they stay digits and where they are refused. Parsing and
 * applying can also run as two steps, and one test takes that route.
 */
#include "base/core/json_big_integer.h"
#include "base/core/numbers.h"
#include "base/cutlist/cix_limits.h"
#include "base/cutlist/despiece_engine.h"
#include "base/settings/logger.h"

#include <QTest>

#include "support/test_main.h"
#include "test_cutlist_util.h"

namespace {

// Gives a null value when the fixture cannot be opened. The caller checks for the map or list it
// expects before using it, so a missing fixture shows up there as a failed check.
Json read_fixture_json(const QString &relative)
{
    QFile f(fixture_path(relative));
    if (!f.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(f.readAll().toStdString());
}

// Adds two pieces that share a material, then sets the band thickness. The engine sorts as it
// adds: the second piece, 700 long, ends up at index 0 with id 1, and the first, 599.5 long, at
// index 1 with id 2. A failed QVERIFY in here returns from this helper only, so the calling test
// carries on after it.
void fill(DespieceEngine &e)
{
    QVERIFY(e.add_pieza(Json{{"mueble", "Cocina"},
                             {"mat", "MDF 18mm"},
                             {"cant", "2"},
                             {"l", "599.5"},
                             {"a", "400"},
                             {"l1", "PVC"},
                             {"a2", "PVC"},
                             {"corte", "Perfilar"},
                             {"requiere_plano", true},
                             {"etiq", "Cocina - Lateral"}})
                .ok());
    QVERIFY(e.add_pieza(Json{{"mat", "MDF 18mm"},
                             {"cant", "1"},
                             {"l", "700"},
                             {"a", "abc"},
                             {"bl", "L2"},
                             {"bc", "2"},
                             {"rl", "A2"},
                             {"rd", "98"},
                             {"rp", "8"},
                             {"re", "4"}})
                .ok());
    // Runs after both pieces exist, because it is this call that gives the PVC sides of the stored
    // pieces their 0.45; the pieces themselves were added without any thickness.
    e.update_edgeband_thicknesses(Json{{"PVC", Json{{"espesor_real", 0.45}, {"color", "#EF4444"}}}});
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test of
// its own: it fills the table for the slot with the same stem, which then runs once per row. Each
// test makes its own engine, so no pieces carry over from one to the next.
class TestProject : public QObject
{
    Q_OBJECT
private slots:
    void emptyEngineSavesEmptyList();
    void packageKeysAndKinds();
    void roundTrip();
    void loadEmptyMap();
    void nullMapsComeBackAsNull();
    void storedOrderAndIds();
    void badPackagesKeepPieces_data();
    void badPackagesKeepPieces();
    void defaultEntries();
    void versionIgnored();
    void referenceSeesLoadedPieces();
    void storedProjectKinds();
    void bigIntegersReadAsNearestNumbers_data();
    void bigIntegersReadAsNearestNumbers();
    void integerBeyondADoubleRefusedByItsPlace_data();
    void integerBeyondADoubleRefusedByItsPlace();
    void catalogueThicknessOfAnySize_data();
    void catalogueThicknessOfAnySize();
};

void TestProject::emptyEngineSavesEmptyList()
{
    DespieceEngine e;
    Result<Json> pkg = e.save_project(Json::object(), Json{{"dist", "18"}}, Json::object());
    QVERIFY(pkg.ok());
    // Comparing the text fixes the order of the five keys as well, and shows that an engine
    // without pieces writes an empty list rather than null or no key.
    QCOMPARE(
        pkg.value().dump(),
        std::string(
            R"({"version":"1.0","client_data":{},"ranura_config":{"dist":"18"},"enchapes_config":{},"pieces":[]})"));
}

void TestProject::packageKeysAndKinds()
{
    DespieceEngine e;
    fill(e);
    const Json client{{"cliente", "Ana"}, {"fecha", "01/02/2026"}, {"celular", ""}, {"direccion", ""}, {"correo", ""}};
    Result<Json> pkg = e.save_project(client, Json{{"dist", "18"}}, Json{{"PVC", Json{{"espesor_real", 0.45}}}});
    QVERIFY(pkg.ok());
    const Json &p = pkg.value();
    QCOMPARE(keys_of(p), sl({"version", "client_data", "ranura_config", "enchapes_config", "pieces"}));
    QCOMPARE(keys_of(p["client_data"]), sl({"cliente", "fecha", "celular", "direccion", "correo"}));
    // The 700 piece leads although it was added last. Its width "abc" is kept as text and counts
    // as 0 in a_corte, while l_corte still gets the full 700.
    const Json &first = p["pieces"][0];
    QCOMPARE(keys_of(first), QStringList(piece_dict_keys().begin(), piece_dict_keys().end()));
    // Exactly what a Python json.dumps of the same package would hold.
    QCOMPARE(
        first.dump(),
        std::string(
            R"({"id":1,"mueble":"","mat":"MDF 18mm","cant":1,"l":700,"a":"abc","v":"","l1":"","l2":"","a1":"","a2":"","l1_esp":0.0,"l2_esp":0.0,"a1_esp":0.0,"a2_esp":0.0,"l_corte":700,"a_corte":0,"bl":"L2","bc":2,"rl":"A2","rd":98,"rp":8,"re":4,"corte":"","etiq":"","id_mecanizado":"","requiere_plano":false,"enriquecida_con_cix":false,"datos_plano":{"lpx":0,"lpy":0,"lpz":0,"cortes":[],"taladros":[],"corte":""}})"));
    // The cut sizes come from the unrounded length: 599.5 less the 0.45 band on A2 is 599.05,
    // written as 599, while "l" itself is rounded to 600. The width loses the band on L1: 400 -
    // 0.45 = 399.55, written as 400.
    const Json &second = p["pieces"][1];
    QCOMPARE(
        second.dump(),
        std::string(
            R"({"id":2,"mueble":"Cocina","mat":"MDF 18mm","cant":2,"l":600,"a":400,"v":"","l1":"PVC","l2":"","a1":"","a2":"PVC","l1_esp":0.45,"l2_esp":0.0,"a1_esp":0.0,"a2_esp":0.45,"l_corte":599,"a_corte":400,"bl":"","bc":"","rl":"","rd":"","rp":"","re":"","corte":"Perfilar","etiq":"Cocina - Lateral","id_mecanizado":"MEC-01","requiere_plano":true,"enriquecida_con_cix":false,"datos_plano":{"lpx":0,"lpy":0,"lpz":0,"cortes":[],"taladros":[],"corte":"Perfilar"}})"));
}

void TestProject::roundTrip()
{
    DespieceEngine e;
    fill(e);
    const Json pkg = e.save_project(Json::object(), Json{{"dist", "18"}}, Json::object()).value();
    // Through text, as the project file stores it.
    const Json stored = Json::parse(pkg.dump());
    DespieceEngine back;
    LoadProjectResult r = back.load_project(stored);
    QVERIFY(r.success);
    JCOMPARE(r.ranura_config, Json({{"dist", "18"}}));
    // The second save must match the first byte for byte. This also shows that the stored l_corte
    // is kept on loading: working it out afresh from the rounded length would give 600 - 0.45 =
    // 599.55, which rounds to 600 and not to the stored 599.
    QCOMPARE(back.save_project(Json::object(), Json{{"dist", "18"}}, Json::object()).value().dump(), pkg.dump());
    const Pieza &p = *back.processed_data[1];
    JCOMPARE(p.l, Json(600)); // 599.5 ties to even
    QCOMPARE(p.l_num, 600.0);
    QCOMPARE(p.id_mecanizado, QStringLiteral("MEC-01"));
    QCOMPARE(double(p.a2_esp), 0.45);
    // The thickness remembers whether it was given as an integer. If that flag were lost, a stored
    // 0.0 could come back as 0 and the saved text would change.
    QVERIFY(!p.a2_esp.integer);
}

// A package without any keys is valid. It counts as a project with no pieces, so the two pieces
// already open are replaced by an empty list, and each missing map is returned as an empty one.
void TestProject::loadEmptyMap()
{
    DespieceEngine e;
    fill(e);
    LoadProjectResult r = e.load_project(Json::object());
    QVERIFY(r.success);
    QVERIFY(e.processed_data.empty());
    JCOMPARE(r.client_data, Json::object());
    JCOMPARE(r.ranura_config, Json::object());
    JCOMPARE(r.enchapes_config, Json::object());
}

void TestProject::nullMapsComeBackAsNull()
{
    DespieceEngine e;
    // A key that is present with null differs from a missing key: client_data comes back as null,
    // enchapes_config, which is absent, as an empty map. The leniency does not extend to "pieces",
    // where null is refused.
    LoadProjectResult r = e.load_project(Json{{"client_data", nullptr}, {"pieces", Json::array()}});
    QVERIFY(r.success);
    QVERIFY(r.client_data.is_null());
    JCOMPARE(r.enchapes_config, Json::object());
}

void TestProject::storedOrderAndIds()
{
    // Stored out of order with stale ids: the order and machining ids stay, ids become 1..n.
    const Json pkg{{"pieces",
                    Json::array({Json{{"id", 7},
                                      {"mat", "B"},
                                      {"l", 100},
                                      {"a", 1},
                                      {"id_mecanizado", "MEC-05"},
                                      {"corte", "X"},
                                      {"requiere_plano", true}},
                                 Json{{"id", 7}, {"mat", "A"}, {"l", 900}, {"a", 1}}})}};
    DespieceEngine e;
    QVERIFY(e.load_project(pkg).success);
    // Whether sorted by material or by length, the second entry ("A", 900) would come before this
    // one ("B", 100). Finding "B" first shows that loading does not sort, unlike adding a piece.
    QCOMPARE(e.processed_data[0]->mat, QStringLiteral("B"));
    QCOMPARE(e.processed_data[0]->id, 1);
    QCOMPARE(e.processed_data[1]->id, 2);
    QCOMPARE(e.processed_data[0]->id_mecanizado, QStringLiteral("MEC-05"));
}

// Each row is well-formed JSON, so the refusal has to come from load_project and not from the
// parser. The faults sit at different depths: the package, the piece list, one entry, one field or
// one of the settings maps.
void TestProject::badPackagesKeepPieces_data()
{
    QTest::addColumn<QString>("package");
    QTest::newRow("not a map") << R"([1, 2])";
    QTest::newRow("null package") << R"(null)";
    QTest::newRow("pieces a number") << R"({"pieces": 3})";
    QTest::newRow("pieces null") << R"({"pieces": null})";
    QTest::newRow("pieces a map") << R"({"pieces": {"a": 1}})";
    // The first entry is acceptable by itself. The text after it must still sink the whole
    // package, so pieces cannot be put into the engine while the list is being read.
    QTest::newRow("entry a text") << R"({"pieces": [{}, "pieza"]})";
    // Zero is refused even though null in the same place is accepted and gives a default piece.
    QTest::newRow("entry a number") << R"({"pieces": [0]})";
    QTest::newRow("null length") << R"({"pieces": [{"l": null}]})";
    QTest::newRow("list width") << R"({"pieces": [{"a": [600]}]})";
    QTest::newRow("thickness text") << R"({"pieces": [{"l1_esp": "0.45"}]})";
    QTest::newRow("thickness null") << R"({"pieces": [{"a2_esp": null}]})";
    QTest::newRow("geometry not a map") << R"({"pieces": [{"datos_plano": "x"}]})";
    QTest::newRow("special cut a list") << R"({"pieces": [{"corte": ["x"]}]})";
    QTest::newRow("catalogue entry a text") << R"({"enchapes_config": {"PVC": "0.45"}})";
    QTest::newRow("catalogue a list") << R"({"enchapes_config": [1]})";
    QTest::newRow("client data a text") << R"({"client_data": "Ana"})";
}

void TestProject::badPackagesKeepPieces()
{
    QFETCH(QString, package);
    DespieceEngine e;
    fill(e);
    // The snapshot is a complete save, so a change in the order, ids or thicknesses of the open
    // pieces would show, not just a change in their number.
    const Json before = e.save_project(Json::object(), Json::object(), Json::object()).value();
    vdlog::Capture log;
    LoadProjectResult r = e.load_project(Json::parse(package.toStdString()));
    QVERIFY(!r.success);
    JCOMPARE(r.client_data, Json::object());
    JCOMPARE(r.ranura_config, Json::object());
    JCOMPARE(r.enchapes_config, Json::object());
    JCOMPARE(e.save_project(Json::object(), Json::object(), Json::object()).value(), before);
    QVERIFY(log.contains(QStringLiteral("ERROR - Error cargando proyecto: ")));
}

void TestProject::defaultEntries()
{
    DespieceEngine e;
    // A null entry and an empty map both give a default piece. They still take their ids from
    // their place in the list, which is why the piece built for comparison needs id 1. A bare
    // number as a catalogue entry is returned as it stands, not wrapped in a map.
    LoadProjectResult r = e.load_project(
        Json{{"pieces", Json::array({nullptr, Json::object()})}, {"enchapes_config", Json{{"PVC", 0.45}}}});
    QVERIFY(r.success);
    QCOMPARE(e.processed_data.size(), size_t(2));
    Pieza fresh;
    fresh.id = 1;
    QVERIFY(*e.processed_data[0] == fresh);
    QCOMPARE(e.processed_data[1]->id, 2);
    JCOMPARE(r.enchapes_config["PVC"], Json(0.45));
}

void TestProject::versionIgnored()
{
    // One package claims version "2.0", though saving writes "1.0", and the other has no version
    // at all. Both must open, so loading cannot depend on that key.
    for (const Json &pkg : {Json{{"version", "2.0"}, {"pieces", Json::array({Json{{"l", "5"}}})}},
                            Json{{"pieces", Json::array({Json{{"l", "5"}}})}}}) {
        DespieceEngine e;
        QVERIFY(e.load_project(pkg).success);
        QCOMPARE(e.processed_data.size(), size_t(1));
    }
}

void TestProject::referenceSeesLoadedPieces()
{
    DespieceEngine e;
    // Code elsewhere may hold this reference across a load, so the engine has to refill the same
    // list object. A reference taken before the load must show the new count.
    const PiezaList &ref = e.processed_data;
    QVERIFY(e.load_project(Json{{"pieces", Json::array({Json{{"l", "5"}}, Json{{"l", "6"}}})}}).success);
    QCOMPARE(ref.size(), size_t(2));
    // The worker path: parse off the engine, apply afterwards.
    Result<ParsedProject> parsed = DespieceEngine::parse_project(Json{{"pieces", Json::array({Json::object()})}});
    QVERIFY(parsed.ok());
    QCOMPARE(ref.size(), size_t(2));
    // Nothing reaches the engine until this call: the count is still 2 after parsing and becomes 1
    // here. The parsed project is moved in, so it must not be used afterwards.
    e.apply_project(std::move(parsed).value());
    QCOMPARE(ref.size(), size_t(1));
}

void TestProject::storedProjectKinds()
{
    // A hand-written project: integer thicknesses, float ids, texts and numbers mixed.
    const Json pkg = read_fixture_json(QStringLiteral("cutlist/project_kinds/project.json"));
    QVERIFY(pkg.is_object());
    const Json expected = read_fixture_json(QStringLiteral("cutlist/project_kinds/expected_pieces.json"));
    QVERIFY(expected.is_array());
    DespieceEngine e;
    LoadProjectResult r = e.load_project(pkg);
    QVERIFY(r.success);
    JCOMPARE(r.client_data, pkg["client_data"]);
    const Json saved = e.save_project(r.client_data, r.ranura_config, r.enchapes_config).value();
    QCOMPARE(saved["enchapes_config"].dump(), pkg["enchapes_config"].dump());
    // Checked before the loop, since the loop indexes both lists by the expected count. A shorter
    // saved list ends the test here instead of being read past its end.
    QCOMPARE(saved["pieces"].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(saved["pieces"][i].dump(), expected[i].dump());
}

// A catalogue entry that is a number is the thickness: an integer of any size
// a double reaches reads as its nearest double, as in a piece, and the
// project opens; the pieces take it as their band's thickness.
void TestProject::catalogueThicknessOfAnySize_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<double>("thickness");
    // This value still fits in an unsigned 64-bit integer, but a double has only 53 bits of
    // precision, so its nearest double is 2^64. The next row is the first integer that no longer
    // fits in 64 bits and must give the same thickness.
    QTest::newRow("2^64 - 1") << "18446744073709551615" << 18446744073709551616.0;
    QTest::newRow("2^64") << "18446744073709551616" << 18446744073709551616.0;
    QTest::newRow("2^64 as a float") << "1.8446744073709552e19" << 18446744073709551616.0;
    // A 1 with 308 zeros is 10^308, below the largest double of about 1.8 x 10^308, so it must be
    // accepted despite its 309 digits.
    QTest::newRow("309 digits") << QStringLiteral("1") + QString(308, u'0') << 1e308;
    QTest::newRow("309 digits, in a map")
        << QStringLiteral("{\"espesor_real\": 1") + QString(308, u'0') + u'}' << 1e308;
}

void TestProject::catalogueThicknessOfAnySize()
{
    QFETCH(QString, number);
    QFETCH(double, thickness);
    const std::string text = R"({"pieces": [{"mat": "MDF", "l": "700", "a": "400", "l1": "C1"}], )"
                             R"("enchapes_config": {"PVC": {"espesor_real": 0.45}, "C1": )"
        + number.toStdString() + "}}";
    DespieceEngine e;
    vdlog::Capture log;
    // The digit-keeping parser is used so that an integer over 64 bits reaches load_project with
    // all its digits, and the turn to a double happens in the code under test.
    const LoadProjectResult r = e.load_project(parse_json_keeping_integers(text));
    QVERIFY2(r.success, qPrintable(log.lines().join(u'\n')));
    QVERIFY(log.lines().isEmpty());
    const Json &entry = r.enchapes_config["C1"];
    // The entry may be a bare number or a map, depending on the row. The thickness is taken from
    // whichever form came back, since the load does not turn one into the other.
    const Json &value = entry.is_object() ? entry["espesor_real"] : entry;
    QVERIFY(value.is_number());
    QCOMPARE(value.get<double>(), thickness);
    QCOMPARE(r.enchapes_config["PVC"].dump(), std::string(R"({"espesor_real":0.45})"));
    e.update_edgeband_thicknesses(r.enchapes_config);
    QCOMPARE(double(e.processed_data.front()->l1_esp), thickness);
}

vd_test::TestClass test_project_class()
{
    return vd_test::test_class<TestProject>();
}

#include "test_project.moc"

// A stored integer beyond 64 bits: the piece reads its nearest number; other
// records keep the digits; no text shows the value's inner form.
void TestProject::bigIntegersReadAsNearestNumbers_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<double>("nearest");
    QTest::newRow("2^64") << "18446744073709551616" << 18446744073709551616.0;
    QTest::newRow("30 digits") << "123456789012345678901234567890" << 1.2345678901234568e29;
}

void TestProject::bigIntegersReadAsNearestNumbers()
{
    QFETCH(QString, digits);
    QFETCH(double, nearest);
    const std::string d = digits.toStdString();
    // The same digits go into one client field and four numeric places of a piece: quantity,
    // length, panel length and a drill's x. One load then shows both treatments, digits kept for
    // the client and a double for the piece.
    const std::string text = R"({"client_data": {"telefono": )" + d + R"(}, "pieces": [{"mat": "MDF 18mm", "cant": )"
        + d + R"(, "l": )" + d + R"(, "a": "400", "datos_plano": {"lpx": )" + d
        + R"(, "lpy": 400, "lpz": 18, "cortes": [], "taladros": [{"x": )" + d + R"(, "y": 1, "dp": 10, "dia": 5}]}}]})";
    DespieceEngine e;
    vdlog::Capture log;
    const LoadProjectResult r = e.load_project(parse_json_keeping_integers(text));
    QVERIFY2(r.success, qPrintable(log.lines().join(u'\n')));
    QCOMPARE(e.processed_data.size(), size_t(1));
    const Pieza &p = *e.processed_data.front();
    QVERIFY(p.cant.is_number_float());
    QCOMPARE(p.cant.get<double>(), nearest);
    QCOMPARE(p.l_num, nearest);
    QVERIFY(p.datos_plano["lpx"].is_number_float());
    QCOMPARE(p.datos_plano["lpx"].get<double>(), nearest);
    // A bore that far lies beyond any machine's reach: the open takes it out,
    // naming its coordinate as the number read.
    QVERIFY(p.datos_plano["taladros"].empty());
    const QStringList dropped = log.lines().filter(QStringLiteral("Mecanizados quitados al abrir el proyecto"));
    QCOMPARE(dropped.size(), 1);
    QVERIFY2(dropped.first().contains(QStringLiteral("X=") + cix::shown_number(nearest)), qPrintable(dropped.first()));
    QCOMPARE(p.to_row()[1], numbers::python_float_str(nearest)); // the table's quantity

    const Json saved = e.save_project(r.client_data, r.ranura_config, r.enchapes_config).value();
    // The indent of 4 matters to the search for "telefono" below: indented output puts a space
    // after the colon, which compact output does not.
    const std::string written = dump_json_keeping_integers(saved, 4);
    // The JSON library writes a binary value as a map with the keys "bytes" and "subtype". Either
    // word in the output would mean that the carrier of a long integer was written instead of its
    // digits.
    QVERIFY(written.find("bytes") == std::string::npos);
    QVERIFY(written.find("subtype") == std::string::npos);
    QVERIFY(written.find("\"telefono\": " + d) != std::string::npos); // written through untouched

    // A value no field accepts is refused with its number, never its inner form.
    const std::string bad = R"({"pieces": [{"corte": )" + d + "}]}";
    QVERIFY(!e.load_project(parse_json_keeping_integers(bad)).success);
    // The same capture still holds the line about the removed drill from the first load, so the
    // errors are filtered out before they are counted.
    const QStringList errors = log.lines().filter(QStringLiteral("Error cargando proyecto"));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first(),
             QStringLiteral("ERROR - Error cargando proyecto: pieza 1: valor no válido para 'corte': ")
                 + QString::fromStdString(numbers::python_float_repr(nearest)));
    QCOMPARE(e.processed_data.size(), size_t(1)); // the open pieces stay
}

// A number no double reaches cannot stand in a piece, the groove settings or
// the catalogue: the project is refused with the place and the size of it,
// never its hundreds of digits; the pieces open until then stay. In the
// client's texts the same number reads as its digits.
void TestProject::integerBeyondADoubleRefusedByItsPlace_data()
{
    // Four hundred nines are close to 10^400, far above the largest double, so there is no nearest
    // number to fall back on.
    const std::string nines(400, '9');
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // Puts the fields into the second entry, so the expected "pieza 2" shows that the message
    // counts pieces from 1 and names the one at fault.
    auto piece = [&nines](const std::string &fields) {
        return QString::fromStdString(R"({"pieces": [{"mat": "MDF"}, {"mat": "MDF", )" + fields + "}]}");
    };
    QTest::newRow("quantity") << piece(R"("cant": )" + nines)
                              << QStringLiteral("pieza 2: valor demasiado grande para 'cant' (400 cifras)");
    QTest::newRow("panel length in the drawing data")
        << piece(R"("datos_plano": {"lpx": )" + nines + R"(, "lpy": 400, "lpz": 18})")
        << QStringLiteral("pieza 2: valor demasiado grande para 'lpx' (400 cifras)");
    // The minus sign is not counted as a digit, so the message still says 400. The faulty x is in
    // the second drill, yet the message names just the piece and the field.
    QTest::newRow("negative, in a drill")
        << piece(R"("datos_plano": {"lpx": 700, "taladros": [{"x": 1}, {"x": -)" + nines + "}]}")
        << QStringLiteral("pieza 2: valor demasiado grande para 'x' (400 cifras)");
    QTest::newRow("groove settings") << QString::fromStdString(
        R"({"pieces": [], "ranura_config": {"dist": )" + nines
        + "}}") << QStringLiteral("ranura_config: valor demasiado grande para 'dist' (400 cifras)");
    QTest::newRow("edge-band catalogue") << QString::fromStdString(
        R"({"pieces": [], "enchapes_config": {"PVC": {"espesor_real": )" + nines
        + "}}}") << QStringLiteral("enchapes_config 'PVC': valor demasiado grande para 'espesor_real' (400 cifras)");
    // The limit is the value, not the digit count: 309 nines are nearly 10^309 and are refused,
    // while the 309 digits of 10^308 open. The entry is itself the number, so the message has no
    // field to name.
    QTest::newRow("edge-band thickness given alone")
        << QString::fromStdString(R"({"pieces": [], "enchapes_config": {"PVC": {"espesor_real": 0.45}, "C1": )"
                                  + std::string(309, '9') + "}}")
        << QStringLiteral("enchapes_config 'C1': valor demasiado grande (309 cifras)");
}

void TestProject::integerBeyondADoubleRefusedByItsPlace()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    DespieceEngine e;
    fill(e);
    const size_t before = e.processed_data.size();
    vdlog::Capture log;
    const LoadProjectResult r = e.load_project(parse_json_keeping_integers(text.toStdString()));
    QVERIFY(!r.success);
    // Comparing the whole list requires exactly one line with exactly this text, which leaves no
    // room for a second message carrying the digits.
    QCOMPARE(log.lines(), QStringList{QStringLiteral("ERROR - Error cargando proyecto: ") + error});
    QCOMPARE(e.processed_data.size(), before);

    const std::string client = R"({"client_data": {"cliente": )" + std::string(400, '9') + "}}";
    // This package has no "pieces" key, so opening it empties the engine. It therefore has to
    // follow the check that the refused package left the count alone.
    const LoadProjectResult opened = e.load_project(parse_json_keeping_integers(client));
    QVERIFY(opened.success);
    QCOMPARE(QString::fromStdString(std::string(big_integer_digits(opened.client_data["cliente"]).value())),
             QString(400, u'9'));
}
