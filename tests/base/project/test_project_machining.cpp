/*
 * Checks that machining beyond the limits is taken out of a stored project and the rest is kept.
 * One test opens a fixture by the whole path, ProjectFile::read and parse_project, then saves and
 * parses again; the other gives single datos_plano texts to cix::check_machining_limits, which
 * edits the value in place and returns the message. Machining is compared as dumped text, so
 * number form counts too.
 */
#include "test_project_file.h"

#include "base/cutlist/cix_limits.h"
#include "base/cutlist/despiece_engine.h"
#include "base/project/project_file.h"
#include "support/test_env.h"

#include <QTest>

namespace {

// As text, 37 and 37.0 differ, where comparing the Json values would take them as equal.
QByteArray dump(const Json &j)
{
    return QByteArray::fromStdString(j.dump());
}

// The stored list under `key` without the entries at `dropped`.
Json without(const Json &list, std::initializer_list<size_t> dropped)
{
    // Positions refer to the list as stored: {2, 3} drops its third and fourth entries, with no
    // shift after the first.
    Json out = Json::array();
    for (size_t i = 0; i < list.size(); ++i)
        if (std::find(dropped.begin(), dropped.end(), i) == dropped.end())
            out.push_back(list[i]);
    return out;
}

} // namespace

// A project a script edited by hand (plain JSON, 2-space indent, escaped
// accents): values no CIX reading would give are taken out of its machining
// with a line naming each piece; nothing else of any piece is lost.
void TestProjectMachining::handMadeProjectOpens()
{
    TestEnv env;
    const Result<ProjectFile> file = ProjectFile::read(fixture_path(QStringLiteral("project/hecho_a_mano.dpro")));
    QVERIFY2(file.ok(), qPrintable(file.ok() ? QString() : file.error()));
    const Json &stored = file.value().data_package;
    Result<ParsedProject> parsed = DespieceEngine::parse_project(stored);
    QVERIFY2(parsed.ok(), qPrintable(parsed.ok() ? QString() : parsed.error()));
    const ParsedProject &project = parsed.value();

    // Two of the four pieces get a line. The 76 bores of the first share one reason; the second
    // adds up bores and routes and joins its three reasons with semicolons.
    QCOMPARE(project.machining_notes,
             (QStringList{QStringLiteral("MEC-01 (Cocina - Lateral): se quitaron 76 taladros (el diámetro "
                                         "DIA=1e+200 es mayor que el tablero)"),
                          QStringLiteral("MEC-02 (Cocina - Puerta): se quitaron 2 taladros y 1 ruta (el taladro "
                                         "X=99999, Y=100 está fuera del tablero; el valor DIA=nan no es un número; la "
                                         "coordenada X=1e+200 pasa de 100 m)")}));
    QCOMPARE(project.pieces.size(), size_t(4));

    // The side keeps its shelf pins and its groove, in their order.
    Json lateral = stored["pieces"][0]["datos_plano"];
    QCOMPARE(dump(project.pieces[0]->datos_plano["taladros"]),
             QByteArray(R"([{"x":37.0,"y":96.0,"dp":12.0,"dia":5.0},{"x":37.0,"y":128.0,"dp":12.0,"dia":5.0}])"));
    // Only the bores may differ from the stored panel, so they are swapped in and everything else
    // is compared whole.
    lateral["taladros"] = project.pieces[0]->datos_plano["taladros"];
    QCOMPARE(dump(project.pieces[0]->datos_plano), dump(lateral));

    // The door keeps its cups, its screw and its profile route.
    Json puerta = stored["pieces"][1]["datos_plano"];
    // The stored panel less what the note counts, two bores and one route, is what must be left.
    puerta["taladros"] = without(puerta["taladros"], {2, 3});
    puerta["rutas"] = without(puerta["rutas"], {1});
    QCOMPARE(dump(project.pieces[1]->datos_plano), dump(puerta));

    // A piece without machining, and one whose panel no page can draw (it
    // says so itself), as stored.
    QCOMPARE(project.pieces[2]->l_num, 800.0);
    QVERIFY(!project.pieces[2]->datos_plano.contains("taladros") || project.pieces[2]->datos_plano["taladros"].empty());
    QCOMPARE(dump(project.pieces[3]->datos_plano), dump(stored["pieces"][3]["datos_plano"]));
    for (size_t i = 0; i < 4; ++i) {
        QCOMPARE(project.pieces[i]->etiq, QString::fromStdString(stored["pieces"][i]["etiq"].get<std::string>()));
        QCOMPARE(project.pieces[i]->id_mecanizado,
                 QString::fromStdString(stored["pieces"][i]["id_mecanizado"].get<std::string>()));
    }
    QCOMPARE(project.client_data["cliente"].get<std::string>(), std::string("Sra. Núñez"));
    QCOMPARE(dump(project.enchapes_config), dump(stored["enchapes_config"]));

    // Saved again and opened, nothing more is taken out.
    DespieceEngine engine;
    // `project` refers into `parsed`, which is given up here, so every check made through it has
    // to come before this line.
    ParsedProject applied = std::move(parsed).value();
    engine.apply_project(std::move(applied));
    const Result<Json> again = engine.save_project(Json::object(), Json::object(), Json::object());
    QVERIFY(again.ok());
    // Goes through text and back, as a file would hold it, so the second parse meets what was
    // saved and not the engine's own values.
    const Result<ParsedProject> reopened = DespieceEngine::parse_project(Json::parse(again.value().dump()));
    QVERIFY(reopened.ok());
    QVERIFY(reopened.value().machining_notes.isEmpty());
}

// One stored datos_plano against the limits: what stays, and what the message says.
void TestProjectMachining::limitsOfStoredMachining_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("kept"); // empty: as stored
    QTest::addColumn<QString>("message");
    QTest::newRow("Polyboard hinge door untouched")
        << QByteArray(R"({"lpx":720.0,"lpy":560.0,"lpz":18.0,"cortes":[],"taladros":[{"x":22.5,"y":100.0,"dp":13.0,)"
                      R"("dia":35.0},{"x":22.5,"y":460.0,"dp":13.0,"dia":35.0}],"corte":"","rutas":[]})")
        << QByteArray() << QString();
    // x = 0 and y = 560 = lpy lie on the edges, and an edge counts as inside.
    QTest::newRow("bore on the panel's corner kept")
        << QByteArray(R"({"lpx":720,"lpy":560,"taladros":[{"x":0,"y":560,"dia":8}]})") << QByteArray() << QString();
    QTest::newRow("depth as deep as the panel is long kept")
        << QByteArray(R"({"lpx":720,"lpy":560,"taladros":[{"x":10,"y":10,"dp":720,"dia":720}]})") << QByteArray()
        << QString();
    // With both sides 0 there is no panel to measure against, so the 100 m of the message applies:
    // 100000 stays, 100000.5 goes.
    QTest::newRow("no panel size: the machine's reach")
        << QByteArray(R"({"lpx":0,"lpy":0,"taladros":[{"x":100000,"y":5},{"x":100000.5,"y":5}]})")
        << QByteArray(R"({"lpx":0,"lpy":0,"taladros":[{"x":100000,"y":5}]})")
        << QStringLiteral("se quitó 1 taladro (la coordenada X=100000.5 pasa de 100 m)");
    // Numbers stored as text, even with a decimal comma, are weighed as numbers; the bore that
    // stays keeps its text unconverted.
    QTest::newRow("texts read as the page reads them")
        << QByteArray(R"({"lpx":"720","lpy":560,"taladros":[{"x":"37,5","y":50,"dia":"1e200"},{"x":"37,5","y":82}]})")
        << QByteArray(R"({"lpx":"720","lpy":560,"taladros":[{"x":"37,5","y":82}]})")
        << QStringLiteral("se quitó 1 taladro (el diámetro DIA=1e+200 es mayor que el tablero)");
    // The two cuts differ only in dp: 8 stays, 5000 is more than the panel's 720. One message
    // covers both lists, cuts before routes.
    QTest::newRow("saw cut tilted beyond reach, groove too deep")
        << QByteArray(R"({"lpx":720,"lpy":560,"cortes":[{"x":98,"y":48,"w":4,"h":454,"dp":8},)"
                      R"({"x":98,"y":48,"w":4,"h":454,"dp":5000}],"rutas":[{"dp":18,"az":1e7,"paths":[]}]})")
        << QByteArray(R"({"lpx":720,"lpy":560,"cortes":[{"x":98,"y":48,"w":4,"h":454,"dp":8}],"rutas":[]})")
        << QStringLiteral("se quitaron 1 ranura o corte y 1 ruta (la profundidad DP=5000 es mayor que el tablero; el "
                          "ángulo AZ=10000000 no es válido)");
    // Entries that are not objects have no coordinates to judge, so 5, "x" and null stay and no
    // message is given.
    QTest::newRow("entries the page cannot read left to it")
        << QByteArray(R"({"lpx":720,"lpy":560,"taladros":[5,"x",null],"rutas":[{"paths":"no"}]})") << QByteArray()
        << QString();
}

void TestProjectMachining::limitsOfStoredMachining()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, kept);
    QFETCH(QString, message);
    Json plano = Json::parse(stored.toStdString());
    // The call trims `plano` itself, so the comparison of what is kept has to follow it.
    QCOMPARE(cix::check_machining_limits(plano), message);
    QCOMPARE(dump(plano), dump(Json::parse((kept.isEmpty() ? stored : kept).toStdString())));
}
