// Project data package: form, kinds, round trip and the checks of a load.
#include "conformance_util.h"
#include "conformance_tests.h"

#include "base/cutlist/despiece_engine.h"
#include "base/settings/logger.h"
#include "support/test_env.h"

using namespace conf;

namespace {

// Returns null when the file can't be opened, which is why a caller must check is_object() before
// comparing anything.
Json read_fixture(const QString &name)
{
    QFile f(fixture_path("cutlist_conformance/" + name));
    if (!f.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(f.readAll().toStdString());
}

// %1 takes the piece id. Kinds count as much as values here, because the comparison is made on
// dumped text: the four thicknesses are 0.0 while both cut sizes are a plain 0.
const char *kDefaultFlat = R"({"id":%1,"mueble":"","mat":"","cant":1,"l":"","a":"","v":"","l1":"","l2":"",
    "a1":"","a2":"","l1_esp":0.0,"l2_esp":0.0,"a1_esp":0.0,"a2_esp":0.0,"l_corte":0,"a_corte":0,"bl":"",
    "bc":"","rl":"","rd":"","rp":"","re":"","corte":"","etiq":"","id_mecanizado":"","requiere_plano":false,
    "enriquecida_con_cix":false,"datos_plano":{"lpx":0,"lpy":0,"lpz":0,"cortes":[],"taladros":[]}})";

} // namespace

void ConfProject::emptyEnginePackage()
{
    // With no piece in the engine, the package still carries all five keys in a fixed order, with
    // "pieces" as an empty list. The three sections come out just as they were handed in.
    DespieceEngine engine;
    const Json client = J(R"({"cliente":"Ana","fecha":"2026-12-15","celular":"","direccion":"","correo":""})");
    auto pkg = engine.save_project(client, J(R"({"dist":"18"})"), Json::object());
    QVERIFY(pkg.ok());
    QCOMPARE(dump(pkg.value()),
             QString(R"({"version":"1.0","client_data":{"cliente":"Ana","fecha":"2026-12-15","celular":"",)"
                     R"("direccion":"","correo":""},"ranura_config":{"dist":"18"},"enchapes_config":{},"pieces":[]})"));
}

// A stored project with every kind of value: loaded, then saved again.
void ConfProject::roundTripKeepsKindsAndOrder()
{
    const Json in = read_fixture("project_in.json");
    const Json expected = read_fixture("project_out.json");
    // A fixture that failed to open is null and stops the test here, not in a confusing mismatch
    // further down.
    QVERIFY(in.is_object() && expected.is_object());
    DespieceEngine engine;
    auto r = engine.load_project(in);
    QVERIFY(r.success);
    QCOMPARE(dump(r.client_data), dump(in["client_data"]));
    QCOMPARE(dump(r.ranura_config), dump(in["ranura_config"]));
    QCOMPARE(dump(r.enchapes_config), dump(in["enchapes_config"]));
    auto out = engine.save_project(r.client_data, r.ranura_config, r.enchapes_config);
    QVERIFY(out.ok());
    QCOMPARE(dump(out.value()), dump(expected));
    // A second round gives the same package.
    DespieceEngine again;
    // A fresh engine takes the saved package, so nothing left in the first one can help the second
    // result.
    auto r2 = again.load_project(out.value());
    QVERIFY(r2.success);
    QCOMPARE(dump(again.save_project(r2.client_data, r2.ranura_config, r2.enchapes_config).value()), dump(expected));
}

void ConfProject::loadEmptyPackage()
{
    DespieceEngine engine;
    // This piece is there to be lost: the empty list below then proves that the load replaced the
    // old content.
    QVERIFY(engine.add_pieza(J(R"({"l":"1"})")).ok());
    auto r = engine.load_project(Json::object());
    QVERIFY(r.success);
    QVERIFY(engine.processed_data.empty());
    QCOMPARE(dump(r.client_data) + dump(r.ranura_config) + dump(r.enchapes_config), QString("{}{}{}"));
}

// An explicit null section stays null, while an absent one becomes {}. Both null and {} in
// "pieces" give a full default piece, numbered 1 and 2 by position.
void ConfProject::nullAndEmptyEntriesAreDefaultPieces()
{
    DespieceEngine engine;
    auto r = engine.load_project(J(R"({"version":"2.0","client_data":null,"pieces":[null,{}]})"));
    QVERIFY(r.success);
    QVERIFY(r.client_data.is_null());
    QCOMPARE(dump(r.ranura_config), QString("{}"));
    QCOMPARE(int(engine.processed_data.size()), 2);
    QCOMPARE(dump(engine.processed_data[0]->to_dict()), dump(J(QString(kDefaultFlat).arg(1))));
    QCOMPARE(dump(engine.processed_data[1]->to_dict()), dump(J(QString(kDefaultFlat).arg(2))));
}

// The stored requiere_plano of true comes back false for a piece without cut or drawing, but the
// stored "MEC-03" is kept and not cleared along with the flag.
void ConfProject::storedMachiningIdKeptWithoutDrawing()
{
    DespieceEngine engine;
    auto r =
        engine.load_project(J(R"({"pieces":[{"l":"5","corte":"","requiere_plano":true,"id_mecanizado":"MEC-03"}]})"));
    QVERIFY(r.success);
    const Json d = engine.processed_data[0]->to_dict();
    QCOMPARE(dump(Json::array({d["id"], d["requiere_plano"], d["id_mecanizado"]})), QString(R"([1,false,"MEC-03"])"));
}

// A missing quantity defaults to 1, yet an explicit null is not turned into that default.
void ConfProject::nullQuantityIsKept()
{
    DespieceEngine engine;
    auto r = engine.load_project(J(R"({"pieces":[{"cant":null,"l":"5"}]})"));
    QVERIFY(r.success);
    QVERIFY(engine.processed_data[0]->to_dict()["cant"].is_null());
}

void ConfProject::refusedPackages_data()
{
    QTest::addColumn<QString>("package");
    QTest::newRow("not a map") << R"("abc")";
    QTest::newRow("pieces null") << R"({"pieces":null})";
    QTest::newRow("pieces number") << R"({"pieces":5})";
    QTest::newRow("pieces map") << R"({"pieces":{"a":1}})";
    // The first entry is good and the second is not, so this row shows that one bad entry refuses
    // the whole package.
    QTest::newRow("text entry") << R"({"pieces":[{"l":"1"},"x"]})";
    QTest::newRow("number entry") << R"({"pieces":[5]})";
    QTest::newRow("null length") << R"({"pieces":[{"l":null}]})";
    QTest::newRow("list width") << R"({"pieces":[{"a":[1]}]})";
    QTest::newRow("text thickness") << R"({"pieces":[{"l1_esp":"abc"}]})";
    QTest::newRow("number corte") << R"({"pieces":[{"corte":5}]})";
    QTest::newRow("text geometry") << R"({"pieces":[{"datos_plano":"x"}]})";
    QTest::newRow("null thickness") << R"({"pieces":[{"a2_esp":null}]})";
    // The piece list is valid and empty here, so the refusal can only come from the catalogue.
    QTest::newRow("text catalogue entry") << R"({"enchapes_config":{"PVC":"abc"},"pieces":[]})";
}
void ConfProject::refusedPackages()
{
    QFETCH(QString, package);
    DespieceEngine engine;
    // The load must be all or nothing: this piece has to survive a refused package untouched.
    QVERIFY(engine.add_pieza(J(R"({"etiq":"before","l":"1"})")).ok());
    // The capture has to exist before the load, since the message is logged during that call.
    vdlog::Capture log;
    auto r = engine.load_project(J(package));
    QVERIFY(!r.success);
    QCOMPARE(dump(r.client_data) + dump(r.ranura_config) + dump(r.enchapes_config), QString("{}{}{}"));
    QCOMPARE(int(engine.processed_data.size()), 1);
    QCOMPARE(engine.processed_data[0]->etiq, QString("before"));
    QVERIFY(log.contains("Error cargando proyecto: "));
}

// An entry may be an object or a bare number. Neither is normalised: the integer 1 does not become
// 1.0, and 0.45 is not expanded into an object.
void ConfProject::acceptedCatalogueForms()
{
    DespieceEngine engine;
    auto r = engine.load_project(
        J(R"({"enchapes_config":{"A":{"espesor_real":1,"color":"#EF4444"},"B":0.45},"pieces":[]})"));
    QVERIFY(r.success);
    QCOMPARE(dump(r.enchapes_config), QString(R"({"A":{"espesor_real":1,"color":"#EF4444"},"B":0.45})"));
}
