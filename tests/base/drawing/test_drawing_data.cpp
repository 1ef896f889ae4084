#include "test_drawing.h"

#include "base/drawing/datos_plano.h"
#include "drawing_test_support.h"

#include <QTest>

#include <cmath>

using namespace drawing::detail;

namespace {

// A panel 18 mm thick (or `lpz`) with `key` holding `list`.
DatosPlano leer(const char *key, Json list, Json lpz = 18)
{
    Json datos = {{"lpx", 600}, {"lpy", 400}, {"lpz", lpz}};
    datos[key] = std::move(list);
    const Result<DatosPlano> r = leer_datos_plano(datos);
    if (!r)
        qFatal("%s", qPrintable(r.error()));
    return r.value();
}

// -1 stands for "does not read plainly": no real value is negative here.
double or_unread(const std::optional<double> &v)
{
    return v ? *v : -1;
}

} // namespace

void TestDrawingData::drillReadings_data()
{
    QTest::addColumn<Json>("drill");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("plainX"); // -1: the counts per half leave the drill out
    QTest::addColumn<double>("dp");
    QTest::addColumn<double>("labelDepth");
    // A hinge cup of a door and its screw holes, as Polyboard writes them.
    QTest::newRow("hinge cup") << Json{{"x", 22.5}, {"y", 100}, {"dia", 35}, {"dp", 13}} << 22.5 << 22.5 << 13.0
                               << 13.0;
    QTest::newRow("screw hole as text") << Json{{"x", "32"}, {"y", "77.5"}, {"dia", "8"}, {"dp", "10"}} << 32.0 << 32.0
                                        << 10.0 << 10.0;
    QTest::newRow("decimal comma reads forgivingly only")
        << Json{{"x", "12,5"}, {"y", 10}, {"dia", 5}, {"dp", "10,5"}} << 12.5 << -1.0 << 10.5 << 10.5;
    QTest::newRow("no depth: through") << Json{{"x", 50}, {"y", 10}, {"dia", 5}} << 50.0 << 50.0 << 18.0 << 18.0;
    QTest::newRow("depth of letters: 0 deep, labelled through")
        << Json{{"x", 50}, {"y", 10}, {"dia", 5}, {"dp", "?"}} << 50.0 << 50.0 << 0.0 << 18.0;
    QTest::newRow("no x: 0 both ways") << Json{{"y", 10}, {"dia", 5}} << 0.0 << 0.0 << 18.0 << 18.0;
    QTest::newRow("null x") << Json{{"x", nullptr}, {"y", 10}, {"dia", 5}} << 0.0 << -1.0 << 18.0 << 18.0;
}

void TestDrawingData::drillReadings()
{
    QFETCH(Json, drill);
    QFETCH(double, x);
    QFETCH(double, plainX);
    QFETCH(double, dp);
    QFETCH(double, labelDepth);
    const DatosPlano d = leer("taladros", Json::array({drill}));
    QCOMPARE(int(d.taladros.entradas.size()), 1);
    const DatosTaladro &t = d.taladros.entradas[0];
    QCOMPARE(t.x, x);
    QCOMPARE(or_unread(t.x_exacta), plainX);
    QCOMPARE(t.dp, dp);
    QCOMPARE(t.hondo, labelDepth);
    QVERIFY(d.taladros.fallo.isEmpty());
}

void TestDrawingData::cutOutAndRouteReadings()
{
    // A groove for a back panel, its width with a decimal comma: the side view
    // reads it, the plan does not; no depth is 0 to the plan and to the side
    // view, and "no depth" to the side-view decision.
    const DatosPlano k = leer("cortes", Json::array({{{"x", 0}, {"y", 10}, {"w", 600}, {"h", "8,5"}}}));
    const DatosCorte &c = k.cortes.entradas.at(0);
    QCOMPARE(c.h, 8.5);
    QCOMPARE(or_unread(c.h_exacta), -1.0);
    QCOMPARE(or_unread(c.w_exacta), 600.0);
    QVERIFY(!c.dp);
    QCOMPARE(or_unread(c.dp_exacta), 0.0);
    QVERIFY(!c.con_paths);

    const Json arc = {{"type", "arc"}, {"x", "10,5"}, {"y", 5}, {"xc", 0}, {"yc", "abc"}, {"dir", "dirCW"}};
    const Json start = {{"type", "start"}, {"x", 0}, {"y", 5}};
    const DatosPlano r = leer("rutas", Json::array({{{"dp", "9,5"}, {"az", 45}, {"paths", {start, arc}}}}));
    const DatosRuta &ruta = r.rutas.entradas.at(0);
    QCOMPARE(ruta.dp.value_or(-1), 9.5);
    QCOMPARE(ruta.az, 45.0);
    QVERIFY(ruta.paths_legibles && ruta.fallo.isEmpty());
    QCOMPARE(int(ruta.comandos.size()), 2);
    const DatosComando &a = ruta.comandos[1];
    QVERIFY(a.tipo == TipoComando::Arc && a.has_x && a.has_y && !a.ccw);
    QCOMPARE(a.x, 10.5);
    QCOMPARE(a.yc, 0.0);
    QVERIFY(ruta.comandos[0].tipo == TipoComando::Start && ruta.comandos[0].ccw);
}

void TestDrawingData::failuresKeptForTheirStep_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<Json>("entries");
    QTest::addColumn<int>("read"); // entries read before the failure
    QTest::addColumn<QString>("listFailure");
    QTest::addColumn<QString>("routeFailure"); // of the first route, when one is read
    const Json drill = {{"x", 10}, {"y", 10}, {"dia", 5}};
    const Json line = {{"type", "line"}, {"x", 1}, {"y", 1}};
    QTest::newRow("drills not a list") << QStringLiteral("taladros") << Json("x") << 0
                                       << QStringLiteral("\"taladros\" no es una lista") << QString();
    QTest::newRow("second drill not a map")
        << QStringLiteral("taladros") << Json::array({drill, 5, drill}) << 1
        << QStringLiteral("la entrada 2 de \"taladros\" no es un mapa") << QString();
    QTest::newRow("a cut-out null") << QStringLiteral("cortes") << Json::array({Json()}) << 0
                                    << QStringLiteral("la entrada 1 de \"cortes\" no es un mapa") << QString();
    QTest::newRow("commands a text") << QStringLiteral("rutas") << Json::array({{{"paths", "abc"}}}) << 1 << QString()
                                     << QStringLiteral("los comandos \"paths\" de una ruta no son una lista");
    QTest::newRow("second command not a map")
        << QStringLiteral("rutas") << Json::array({{{"paths", {line, "arc"}}}}) << 1 << QString()
        << QStringLiteral("el comando 2 de la ruta 1 no es un mapa");
    for (const Json &nothing : {Json(), Json(false), Json(0), Json(""), Json::object(), Json::array()})
        QTest::newRow(("commands " + nothing.dump() + ": none").c_str())
            << QStringLiteral("rutas") << Json::array({{{"paths", nothing}}}) << 1 << QString() << QString();
}

void TestDrawingData::failuresKeptForTheirStep()
{
    QFETCH(QString, list);
    QFETCH(Json, entries);
    QFETCH(int, read);
    QFETCH(QString, listFailure);
    QFETCH(QString, routeFailure);
    const DatosPlano d = leer(qPrintable(list), entries);
    const auto check = [&](const auto &lista) {
        QCOMPARE(int(lista.entradas.size()), read);
        QCOMPARE(lista.fallo, listFailure);
    };
    if (list == QLatin1String("taladros"))
        check(d.taladros);
    else if (list == QLatin1String("cortes"))
        check(d.cortes);
    else
        check(d.rutas);
    if (list == QLatin1String("rutas")) {
        QCOMPARE(d.rutas.entradas.at(0).fallo, routeFailure);
        QVERIFY(d.rutas.entradas[0].comandos.empty()); // nothing for the page to draw
    }
}

void TestDrawingData::sizesAndNotes()
{
    QVERIFY(!leer_datos_plano(Json::array({1, 2})).ok());
    QCOMPARE(leer_datos_plano(Json("x")).error(), QStringLiteral("los datos del plano no son un mapa"));
    for (const Json &lpz : {Json("abc"), Json("inf"), Json(nullptr)})
        QCOMPARE(leer("taladros", Json::array(), lpz).lpz, 18.0);
    QCOMPARE(leer("taladros", Json::array(), "19,5").lpz, 19.5);
    const Result<DatosPlano> empty = leer_datos_plano(Json::object());
    QVERIFY(empty.ok());
    QCOMPARE(empty->lpx, 0.0);
    QCOMPARE(empty->lpz, 18.0);
    QVERIFY(empty->taladros.entradas.empty() && empty->taladros.fallo.isEmpty());

    // The CIX reader's counts of the blocks it did not take, in its order.
    const DatosPlano d = leer("mecanizados_no_leidos", {{"GEO", 2}, {"BH", "4"}, {"XN", "a"}});
    QCOMPARE(int(d.no_leidos.size()), 3);
    QCOMPARE(d.no_leidos[0].tipo, QStringLiteral("GEO"));
    QCOMPARE(d.no_leidos[1].cantidad, 4.0);
    QCOMPARE(d.no_leidos[2].cantidad, 0.0);
    QVERIFY(leer("mecanizados_no_leidos", Json::array({1})).no_leidos.empty());
}

void TestDrawingData::failureStopsThePageWhereItsStepIs_data()
{
    QTest::addColumn<Json>("rutas");
    QTest::addColumn<int>("recordsKept");
    const Json saw = {
        {"dp", 8}, {"paths", {{{"type", "start"}, {"x", 100}, {"y", 50}}, {{"type", "line"}, {"x", 300}, {"y", 50}}}}};
    Json through = saw;
    through["dp"] = 18;
    // A through route first: the side-view decision walks on and meets the
    // bad entry before the plan is drawn, the frame alone stays.
    QTest::newRow("after a through route") << Json::array({through, 7}) << 1;
    // A blind route first decides the side view at once: the bad entry is
    // met where the routes are drawn, after the panel outline.
    QTest::newRow("after a blind route") << Json::array({saw, 7}) << 2;
}

void TestDrawingData::failureStopsThePageWhereItsStepIs()
{
    QFETCH(Json, rutas);
    QFETCH(int, recordsKept);
    const drawing_test::Drawn d = drawing_test::draw(drawing_test::panel(600, 400, {}, rutas));
    QCOMPARE(d.result.error(),
             QStringLiteral("No se pudo dibujar el plano de MEC-01: la entrada 2 de \"rutas\" no es un mapa"));
    QCOMPARE(int(d.records().size()), recordsKept);
}
