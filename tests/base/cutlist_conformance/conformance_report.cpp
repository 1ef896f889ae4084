// Cut-list report reader: row rules, edge cells, catalogue, CIX lookup and a whole job.
#include "conformance_util.h"
#include "conformance_tests.h"

#include "base/cutlist/despiece_engine.h"
#include "base/cutlist/report_reader.h"
#include "base/settings/logger.h"
#include "support/test_env.h"

using namespace conf;

namespace {

// Gives null if the file can't be opened; wholeJob turns that into a failure with its is_object()
// check.
Json read_json(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(f.readAll().toStdString());
}

// The keys of `expected` taken from the piece: "lc" / "ac" are the raw cut sizes,
// the others come from the flat form.
Json project(const Pieza &p, const Json &expected)
{
    const Json d = p.to_dict();
    Json out = Json::object();
    // Walking the expected keys gives the result the same keys in the same order, so the two dumps
    // can be compared as text. Keys a row does not mention are not tested.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (it.key() == "lc")
            out["lc"] = p.l_corte;
        else if (it.key() == "ac")
            out["ac"] = p.a_corte;
        else
            out[it.key()] = d.contains(it.key()) ? d[it.key()] : Json("<missing>");
    }
    return out;
}

// Writes a computed double the way the JSON dump does. Expected values such as 400.0 - 0.45 then
// match digit for digit, including any floating-point tail that a hand-written literal would miss.
QString num(double v)
{
    return QString::fromStdString(Json(v).dump());
}

} // namespace

// Runs one job through report, save, thickness rebuild and reopen. The first save is checked
// against a fixture, and the later saves are checked against that first one.
void ConfReport::wholeJob()
{
    const QString report = fixture_path("cutlist_conformance/job1/reporte general zq.txt");
    Json expected = read_json(fixture_path("cutlist_conformance/expected_job1.json"));
    QVERIFY(expected.is_object());
    DespieceEngine engine;
    Json catalogue = J(R"({"PVC Blanco":{"espesor_real":1.0,"color":"#000000"}})");
    // The catalogue is passed by pointer because the load adds the codes it meets in the report;
    // the saves below must use this extended catalogue.
    QVERIFY(engine.load_zq_report(report, Json(), &catalogue, false));
    const Json client = J(R"({"cliente":"Ana"})");
    const Json groove = J(R"({"dist":"18"})");
    auto saved = engine.save_project(client, groove, catalogue);
    QVERIFY(saved.ok());
    // Works on a copy: the colours of new codes are masked only for the fixture comparison, while
    // saved keeps the real ones for the exact comparisons that follow. "PVC Blanco" was there
    // before the load, so its colour is compared as it stands.
    Json masked = saved.value();
    QString why;
    QVERIFY2(mask_new_colours(masked["enchapes_config"], {"PVC Blanco"}, &why), qPrintable(why));
    QCOMPARE(dump(masked), dump(expected));

    // The table rebuild with the same catalogue changes no figure.
    engine.update_edgeband_thicknesses(catalogue);
    QCOMPARE(dump(engine.save_project(client, groove, catalogue).value()), dump(saved.value()));
    // And the package survives a project open.
    DespieceEngine reopened;
    auto r = reopened.load_project(saved.value());
    QVERIFY(r.success);
    QCOMPARE(dump(reopened.save_project(r.client_data, r.ranura_config, r.enchapes_config).value()),
             dump(saved.value()));
    // Asked of the first engine after the rebuild, so it also shows that the rebuild left the
    // three enriched pieces enriched.
    QCOMPARE(dump(engine.get_summary()), QString(R"({"total_piezas":4,"enriquecidas":3})"));
}

// A cell splits into code and thickness only when it has exactly one comma. The thickness keeps
// just its digits and points, and whatever still isn't a number counts as 0.0.
void ConfReport::parseCanto_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("thickness");
    QTest::newRow("plain") << "PVC Blanco,0.45"
                           << "PVC Blanco" << 0.45;
    QTest::newRow("blank and unit") << "PVC Blanco, 0.45 mm"
                                    << "PVC Blanco" << 0.45;
    QTest::newRow("no comma") << "PVC Blanco"
                              << "PVC Blanco" << 0.0;
    // A decimal comma makes three parts, so the whole cell becomes the code and no thickness is
    // read.
    QTest::newRow("three parts") << "PVC Blanco,0,45"
                                 << "PVC Blanco,0,45" << 0.0;
    QTest::newRow("no code") << ",0.45"
                             << "" << 0.45;
    // The sign is filtered out before the conversion: "-1" becomes "1", hence 1.0 and not a
    // negative thickness.
    QTest::newRow("minus dropped") << "PVC,-1"
                                   << "PVC" << 1.0;
    // The filter lets both points through, and "1.2.3" then fails to convert, which gives 0.0 and
    // not 1.2.
    QTest::newRow("two points") << "PVC,1.2.3"
                                << "PVC" << 0.0;
    QTest::newRow("empty") << ""
                           << "" << 0.0;
    QTest::newRow("nothing after comma") << "PVC,"
                                         << "PVC" << 0.0;
    QTest::newRow("code trimmed") << "PVC ,1"
                                  << "PVC" << 1.0;
    // Only the letter is removed, so "1e3" is read as "13" and not as 1000.
    QTest::newRow("exponent letter dropped") << "PVC,1e3"
                                             << "PVC" << 13.0;
    QTest::newRow("leading point") << "PVC,.5"
                                   << "PVC" << 0.5;
    QTest::newRow("lone point") << "PVC,."
                                << "PVC" << 0.0;
}
void ConfReport::parseCanto()
{
    QFETCH(QString, cell);
    QFETCH(QString, code);
    QFETCH(double, thickness);
    const auto [c, t] = _parse_canto(cell);
    QCOMPARE(c, code);
    QCOMPARE(t, thickness);
}

// Each row feeds a single report line through the whole reader and names only the keys it is
// about. An empty catalogue_after means the catalogue is not checked.
void ConfReport::rows_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("catalogue"); // "null": no catalogue
    QTest::addColumn<QString>("expected"); // keys of the flat form; "lc"/"ac" raw cut sizes
    QTest::addColumn<QString>("catalogue_after");
    // Fills the cells that vary and fixes the rest: module M, reference R, material MDF. The first
    // cell, which names the CIX file, and the last one, the project, stay empty.
    auto row = [](const char *thick, const char *cant, const char *l, const char *a, const char *grain, const char *l1,
                  const char *l2, const char *a1, const char *a2) {
        return line14({"", "M", "R", "MDF", thick, cant, l, a, grain, l1, l2, a1, a2, ""});
    };
    // The material text is the name, a blank, the thickness and "mm". Numeric thicknesses lose
    // their trailing zeros, so 18.0 gives 18 and 15.50 gives 15.5 in the next rows.
    QTest::newRow("mat 18") << row("18", "1", "600", "400", "", "", "", "", "") << "null"
                            << R"({"mat":"MDF 18mm","cant":1,"l":600,"a":400,"mueble":"M","etiq":"M - R"})"
                            << "";
    QTest::newRow("mat 18.0") << row("18.0", "1", "600", "400", "", "", "", "", "") << "null"
                              << R"({"mat":"MDF 18mm"})"
                              << "";
    QTest::newRow("mat 15.50") << row("15.50", "1", "600", "400", "", "", "", "", "") << "null"
                               << R"({"mat":"MDF 15.5mm"})"
                               << "";
    // A thickness that isn't a number is kept as written and still gets the unit, hence the
    // doubled "mm".
    QTest::newRow("mat 18mm") << row("18mm", "1", "600", "400", "", "", "", "", "") << "null"
                              << R"({"mat":"MDF 18mmmm"})"
                              << "";
    QTest::newRow("mat empty") << row("", "1", "600", "400", "", "", "", "", "") << "null"
                               << R"({"mat":"MDF"})"
                               << "";
    // The comma is not taken as a decimal sign for the material text, unlike in the length cell of
    // the "comma length" row.
    QTest::newRow("mat comma") << row("18,5", "1", "600", "400", "", "", "", "", "") << "null"
                               << R"({"mat":"MDF 18,5mm"})"
                               << "";
    QTest::newRow("mat blanks") << row(" 18 ", "1", "600", "400", "", "", "", "", "") << "null"
                                << R"({"mat":"MDF 18mm"})"
                                << "";
    QTest::newRow("mat 0.1") << row("0.1", "1", "600", "400", "", "", "", "", "") << "null"
                             << R"({"mat":"MDF 0.1mm"})"
                             << "";
    QTest::newRow("mat 2.50000") << row("2.50000", "1", "600", "400", "", "", "", "", "") << "null"
                                 << R"({"mat":"MDF 2.5mm"})"
                                 << "";
    QTest::newRow("grain 1 with blanks") << row("18", "1", "600", "400", " 1 ", "", "", "", "") << "null"
                                         << R"({"v":"LARGO"})"
                                         << "";
    // The grain cell is compared as text after trimming, not as a number: only "1" gives LARGO, so
    // "01" and "1.0" do not.
    QTest::newRow("grain 01") << row("18", "1", "600", "400", "01", "", "", "", "") << "null"
                              << R"({"v":""})"
                              << "";
    QTest::newRow("grain 1.0") << row("18", "1", "600", "400", "1.0", "", "", "", "") << "null"
                               << R"({"v":""})"
                               << "";
    QTest::newRow("grain 0") << row("18", "1", "600", "400", "0", "", "", "", "") << "null"
                             << R"({"v":""})"
                             << "";
    // A band found only on the second side is moved to the first. L bands reduce the other
    // dimension: ac is 400 - 1 = 399, while lc stays 600.
    QTest::newRow("lone L2 moves") << row("18", "1", "600", "400", "", "", "PVC,1", "", "") << "null"
                                   << R"({"l1":"PVC","l2":"","l1_esp":1.0,"l2_esp":0.0,"lc":600.0,"ac":399.0})"
                                   << "";
    // With codes on both sides nothing moves, and both thicknesses are taken off: 400 - 1 - 2 =
    // 397.
    QTest::newRow("both L stay") << row("18", "1", "600", "400", "", "A,1", "B,2", "", "") << "null"
                                 << R"({"l1":"A","l2":"B","l1_esp":1.0,"l2_esp":2.0,"ac":397.0})"
                                 << "";
    QTest::newRow("L1 only stays") << row("18", "1", "600", "400", "", "A,1", "", "", "") << "null"
                                   << R"({"l1":"A","l2":"","l1_esp":1.0,"l2_esp":0.0,"ac":399.0})"
                                   << "";
    // The A pair follows the same rule and reduces lc instead: 600 - 1.5 = 598.5.
    QTest::newRow("lone A2 moves") << row("18", "1", "600", "400", "", "", "", "", "X,1.5") << "null"
                                   << R"({"a1":"X","a2":"","a1_esp":1.5,"a2_esp":0.0,"lc":598.5,"ac":400.0})"
                                   << "";
    // L1 registers PVC at 1.0, and A1 then takes that figure in place of its own 2. Both sizes
    // therefore lose 1, giving 599 and 399.
    QTest::newRow("registration, first thickness wins")
        << row("18", "1", "600", "400", "", "PVC,1", "", "PVC,2", "") << "{}"
        << R"({"l1_esp":1.0,"a1_esp":1.0,"lc":599.0,"ac":399.0,"l_corte":599,"a_corte":399})"
        << R"({"PVC":{"espesor_real":1.0,"color":"*"}})";
    // "-", "0" and "None" never enter the catalogue, though their cell thickness still counts for
    // the piece. The test is case-sensitive, so "none" is registered like an ordinary code.
    QTest::newRow("codes never added")
        << row("18", "1", "600", "400", "", "-,0.5", "0,0.7", "None,1.5", "none,2") << "{}"
        << R"({"l1":"-","l2":"0","a1":"None","a2":"none","l1_esp":0.5,"l2_esp":0.7,"a1_esp":1.5,"a2_esp":2.0})"
        << R"({"none":{"espesor_real":2.0,"color":"*"}})";
    // The entry's 2 replaces the cell's 0.45, so ac is 400 - 2 = 398. The entry itself is left as
    // it was, with its integer 2.
    QTest::newRow("catalogue thickness wins")
        << row("18", "1", "600", "400", "", "PVC,0.45", "", "", "") << R"({"PVC":{"espesor_real":2,"color":"#123456"}})"
        << R"({"l1_esp":2.0,"ac":398.0})"
        << R"({"PVC":{"espesor_real":2,"color":"#123456"}})";
    // A bare number is a catalogue entry's thickness wherever the catalogue is read.
    QTest::newRow("bare number entry") << row("18", "1", "600", "400", "", "PVC,1", "", "", "") << R"({"PVC":0.5})"
                                       << R"({"l1_esp":0.5,"ac":399.5})"
                                       << R"({"PVC":0.5})";
    // An entry that has no thickness falls back to the cell's 0.6, and that figure is not written
    // into the entry.
    QTest::newRow("entry without espesor_real")
        << row("18", "1", "600", "400", "", "PVC,0.6", "", "", "") << R"({"PVC":{"color":"#111111"}})"
        << R"({"l1_esp":0.6})"
        << R"({"PVC":{"color":"#111111"}})";
    // With a catalogue present, a thickness without a code is dropped to 0.0. The next row has the
    // same cell without a catalogue, and there the 0.45 is kept and taken off the size.
    QTest::newRow("no code, catalogue") << row("18", "1", "600", "400", "", ",0.45", "", "", "") << "{}"
                                        << R"({"l1":"","l1_esp":0.0,"ac":400.0})"
                                        << "{}";
    QTest::newRow("no code, no catalogue") << row("18", "1", "600", "400", "", ",0.45", "", "", "") << "null"
                                           << R"({"l1":"","l1_esp":0.45,"ac":)" + num(400.0 - 0.45) + "}"
                                           << "";
    // One unreadable dimension makes both count as 0 in the cut sizes, even though 600 is fine.
    // The X band then gives 0 - 1 = -1 for lc, while ac stays 0.
    QTest::newRow("width letters") << row("18", "1", "600", "abc", "", "", "", "X,1", "") << "null"
                                   << R"({"l":600,"a":"abc","lc":-1.0,"ac":0.0})"
                                   << "";
    // The cell is stored as text because of the comma, but the cut size reads it as a decimal:
    // 600.5 raw, and 600 in the flat form.
    QTest::newRow("comma length") << row("18", "1", "600,5", "400", "", "", "", "", "") << "null"
                                  << R"({"l":"600,5","lc":600.5,"ac":400.0,"l_corte":600})"
                                  << "";
    // A quantity that isn't a whole number stays as text; it is neither rounded nor replaced by 1.
    QTest::newRow("quantity comma") << row("18", "2,5", "600", "400", "", "", "", "", "") << "null"
                                    << R"({"cant":"2,5"})"
                                    << "";
    QTest::newRow("exponent in cell") << row("18", "1", "600", "400", "", "PVC,1e3", "", "", "") << "null"
                                      << R"({"l1_esp":13.0})"
                                      << "";
    QTest::newRow("malformed cells")
        << row("18", "1", "600", "400", "", "PVC,1.2.3", "PVC Blanco,0,45", "PVC Blanco", "") << "null"
        << R"({"l1":"PVC","l2":"PVC Blanco,0,45","a1":"PVC Blanco","l1_esp":0.0,"l2_esp":0.0,"a1_esp":0.0})"
        << "";
    // The move is a swap of both code and thickness, so the 0.45 of the side without a code ends
    // up on L2 and still counts. The expected sum is grouped as 1.0 + 0.45 because another order
    // could change the last digits.
    QTest::newRow("lone band moves with the blank side's thickness")
        << row("18", "1", "600", "400", "", ",0.45", "PVC,1", "", "") << "null"
        << R"({"l1":"PVC","l2":"","l1_esp":1.0,"l2_esp":0.45,"ac":)" + num(400.0 - (1.0 + 0.45)) + "}"
        << "";
    // Same cells with a catalogue: the thickness without a code is already 0.0 when the sides are
    // swapped, so only 1.0 is taken off, and just PVC is registered.
    QTest::newRow("lone band moves, catalogue") << row("18", "1", "600", "400", "", ",0.45", "PVC,1", "", "") << "{}"
                                                << R"({"l1":"PVC","l2":"","l1_esp":1.0,"l2_esp":0.0,"ac":399.0})"
                                                << R"({"PVC":{"espesor_real":1.0,"color":"*"}})";
    // The separating blank stays even when there is no name, so the text begins with it.
    QTest::newRow("no material name") << line14({"", "M", "R", "", "18", "1", "600", "400", "", "", "", "", "", ""})
                                      << "null"
                                      << R"({"mat":" 18mm"})"
                                      << "";
    // A label with a module always gets its separator, even with nothing after it. Without a
    // module, as in the "no module" row, the label is the reference alone.
    QTest::newRow("no reference") << line14({"", "M", "", "MDF", "18", "1", "600", "400", "", "", "", "", "", ""})
                                  << "null"
                                  << R"({"mueble":"M","etiq":"M - "})"
                                  << "";
    // The project cell stands in for an empty module, in the label too. In the "module wins" row
    // both are filled and the project is not used.
    QTest::newRow("project as module") << line14(
        {"", "", "R", "MDF", "18", "1", "600", "400", "", "", "", "", "", "Cocina"})
                                       << "null"
                                       << R"({"mueble":"Cocina","etiq":"Cocina - R"})"
                                       << "";
    QTest::newRow("no module") << line14({"", "", "R", "MDF", "18", "1", "600", "400", "", "", "", "", "", ""})
                               << "null"
                               << R"({"mueble":"","etiq":"R"})"
                               << "";
    QTest::newRow("module wins") << line14({"", "M1", "R", "MDF", "18", "1", "600", "400", "", "", "", "", "", "P"})
                                 << "null"
                                 << R"({"mueble":"M1","etiq":"M1 - R"})"
                                 << "";
    // Blanks go around each cell and also around the code and thickness inside a band cell, so "
    // PVC , 1 " still gives PVC and 1.0. Quantity 2 comes out as a number.
    QTest::newRow("fields trimmed")
        << QByteArray("  ~ M ~ R ~ MDF ~ 18 ~ 2 ~ 600 ~ 400 ~ 1 ~ PVC , 1 ~~~~  ") << "null"
        << R"({"mueble":"M","etiq":"M - R","mat":"MDF 18mm","cant":2,"v":"LARGO","l1":"PVC","l1_esp":1.0})"
        << "";
    // Sixteen cells: anything after the fourteenth is ignored and the line is not refused.
    QTest::newRow("extra fields") << QByteArray("~M~R~MDF~18~1~600~400~~~~~~P~x~y") << "null"
                                  << R"({"mueble":"M","mat":"MDF 18mm"})"
                                  << "";
    // No CIX name is given, so this is the untouched state of a piece. Its datos_plano carries a
    // "corte" key, which a default piece read from a project package does not have.
    QTest::newRow("flags and blocks")
        << row("18", "1", "600", "400", "", "", "", "", "") << "null"
        << R"({"id":1,"bl":"","rl":"","corte":"","id_mecanizado":"","requiere_plano":false,
              "enriquecida_con_cix":false,"datos_plano":{"lpx":0,"lpy":0,"lpz":0,"cortes":[],"taladros":[],"corte":""}})"
        << "";
}
void ConfReport::rows()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, catalogue);
    QFETCH(QString, expected);
    QFETCH(QString, catalogue_after);
    TestEnv env;
    const QString path = env.file("job/report.txt");
    write_file(path, line + "\n");
    DespieceEngine engine;
    // "null" and "{}" are different cases: the first passes no catalogue at all, the second an
    // empty one that the load can fill.
    Json cat = catalogue == "null" ? Json() : J(catalogue);
    // Taken before the load, because the load changes cat in place.
    const Json initial = cat;
    QVERIFY(engine.load_zq_report(path, Json(), catalogue == "null" ? nullptr : &cat, false));
    QCOMPARE(int(engine.processed_data.size()), 1);
    const Json want = J(expected);
    QCOMPARE(dump(project(*engine.processed_data[0], want)), dump(want));
    if (!catalogue_after.isEmpty()) {
        QStringList keep;
        // Codes present beforehand keep their colour in the comparison; the rest are masked to
        // "*", since their colour is chosen during the load and can't be written into the table.
        for (auto it = initial.begin(); it != initial.end(); ++it)
            keep << QString::fromStdString(it.key());
        QString why;
        QVERIFY2(mask_new_colours(cat, keep, &why), qPrintable(why));
        QCOMPARE(dump(cat), dump(J(catalogue_after)));
    }
}

void ConfReport::blankAndShortLinesOnly()
{
    TestEnv env;
    const QString path = env.file("r.txt");
    // The last line has thirteen cells, one short of the fourteen a piece needs. The others are
    // empty, blank, a tab, or three cells long.
    write_file(path, "\n   \n\t\na~b~c\n1~2~3~4~5~6~7~8~9~10~11~12~13\n");
    DespieceEngine engine;
    QVERIFY(engine.add_pieza(J(R"({"l":"1"})")).ok());
    // No line reads as a piece: a failed read, and the list stays.
    QVERIFY(!engine.load_zq_report(path));
    QCOMPARE(int(engine.processed_data.size()), 1);
}

// A failed read with append off must leave both the piece list and the caller's catalogue as they
// were, whether the path is missing, is a folder, or is an empty file.
void ConfReport::missingReportChangesNothing()
{
    TestEnv env;
    DespieceEngine engine;
    QVERIFY(engine.add_pieza(J(R"({"etiq":"keep","l":"1"})")).ok());
    Json cat = J(R"({"A":{"espesor_real":1.0,"color":"#000000"}})");
    vdlog::Capture log;
    QVERIFY(!engine.load_zq_report(env.file("nope.txt"), Json(), &cat, false));
    QVERIFY(log.contains("Error procesando el Reporte ZQ: "));
    QCOMPARE(int(engine.processed_data.size()), 1);
    QCOMPARE(engine.processed_data[0]->etiq, QString("keep"));
    QCOMPARE(dump(cat), QString(R"({"A":{"espesor_real":1.0,"color":"#000000"}})"));
    // A folder in place of the report is no report either.
    QVERIFY(!engine.load_zq_report(env.root(), Json(), &cat, false));
    QCOMPARE(int(engine.processed_data.size()), 1);
    // An empty file is no report either.
    write_file(env.file("empty.txt"), QByteArray());
    QVERIFY(!engine.load_zq_report(env.file("empty.txt"), Json(), &cat, false));
    QCOMPARE(int(engine.processed_data.size()), 1);
}

void ConfReport::badCatalogueEntryChangesNothing_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::newRow("text thickness") << R"({"OLD":{"espesor_real":1.0},"PVC":{"espesor_real":"abc"}})";
    QTest::newRow("null thickness") << R"({"OLD":{"espesor_real":1.0},"PVC":{"espesor_real":null}})";
}
// The first line is good and would register NEW; the second hits the bad PVC entry. NEW must not
// remain in the catalogue and the old piece must stay, so results may only be handed over once
// every line has been read.
void ConfReport::badCatalogueEntryChangesNothing()
{
    QFETCH(QString, catalogue);
    TestEnv env;
    const QString path = env.file("r.txt");
    write_file(path,
               line14({"", "M", "R", "MDF", "18", "1", "600", "400", "", "NEW,1", "", "", "", ""}) + "\n"
                   + line14({"", "M", "R2", "MDF", "18", "1", "600", "400", "", "PVC,1", "", "", "", ""}) + "\n");
    DespieceEngine engine;
    QVERIFY(engine.add_pieza(J(R"({"etiq":"keep","l":"1"})")).ok());
    Json cat = J(catalogue);
    // The comparison needs its own copy, as cat is the very object the load is given.
    const Json before = cat;
    vdlog::Capture log;
    QVERIFY(!engine.load_zq_report(path, Json(), &cat, false));
    QVERIFY(log.contains("Error procesando el Reporte ZQ: "));
    QCOMPARE(int(engine.processed_data.size()), 1);
    QCOMPARE(engine.processed_data[0]->etiq, QString("keep"));
    QCOMPARE(dump(cat), dump(before));
}

void ConfReport::appendResortsEverything()
{
    TestEnv env;
    const QString path = env.file("r.txt");
    // The lines end in a lone carriage return, which must separate rows just as a line feed does.
    write_file(path,
               line14({"", "M", "N1", "MDF", "18", "1", "500", "400", "", "", "", "", "", ""}) + "\r"
                   + line14({"", "M", "N2", "MDF", "18", "1", "900", "400", "", "", "", "", "", ""}) + "\r");
    DespieceEngine engine;
    QVERIFY(engine.add_pieza(J(R"({"etiq":"old","mat":"MDF 18mm","l":"700","corte":"Bisagra"})")).ok());
    // Appending does not simply add at the end: old and new pieces are sorted together, longest
    // first within one material, and renumbered.
    QVERIFY(engine.load_zq_report(path, Json(), nullptr, true));
    QStringList got;
    for (const auto &p : engine.processed_data)
        got << QString::number(p->id) + ":" + p->etiq + ":" + p->id_mecanizado;
    // 900, 700 and 500 put the old piece second, so its id becomes 2. Only it has a "corte" text,
    // and only it receives a machining id.
    QCOMPARE(got, QStringList({"1:M - N2:", "2:old:MEC-01", "3:M - N1:"}));
}

void ConfReport::secondReportUsesCodesOfTheFirst()
{
    TestEnv env;
    write_file(env.file("a.txt"),
               line14({"", "M", "A", "MDF", "18", "1", "600", "400", "", "PVC,1", "", "", "", ""}) + "\n");
    write_file(env.file("b.txt"),
               line14({"", "M", "B", "MDF", "18", "1", "500", "400", "", "PVC,2", "", "X,3", "", ""}) + "\n");
    DespieceEngine engine;
    Json cat = Json::object();
    QVERIFY(engine.load_zq_report(env.file("a.txt"), Json(), &cat, false));
    // The same cat goes into both loads, so PVC is already known at 1.0 and the 2 in the second
    // report is ignored. Both pieces end at 400 - 1 = 399, while X is new and registered at 3.0.
    QVERIFY(engine.load_zq_report(env.file("b.txt"), Json(), &cat, true));
    QStringList got;
    for (const auto &p : engine.processed_data)
        got << QString::number(p->id) + ":" + p->etiq + ":" + QString::fromStdString(p->to_dict()["l1_esp"].dump())
                + ":" + QString::fromStdString(p->a_corte.dump());
    QCOMPARE(got, QStringList({"1:M - A:1.0:399.0", "2:M - B:1.0:399.0"}));
    QString why;
    QVERIFY2(mask_new_colours(cat, {}, &why), qPrintable(why));
    QCOMPARE(dump(cat), QString(R"({"PVC":{"espesor_real":1.0,"color":"*"},"X":{"espesor_real":3.0,"color":"*"}})"));
}

void ConfReport::windows1252Report()
{
    TestEnv env;
    const QString path = env.file("r.txt");
    // Neither byte forms valid UTF-8 here. 0x80 is the telling one: it is the euro sign in
    // Windows-1252 but a control character in Latin-1.
    write_file(path, QByteArray("~Dise\xf1o~R~Tablero \x80~18~1~600~400~~~~~~\n"));
    DespieceEngine engine;
    QVERIFY(engine.load_zq_report(path));
    QCOMPARE(int(engine.processed_data.size()), 1);
    QCOMPARE(engine.processed_data[0]->mueble, QString::fromUtf8("Diseño"));
    QCOMPARE(engine.processed_data[0]->mat, QString::fromUtf8("Tablero € 18mm"));
    QCOMPARE(engine.processed_data[0]->etiq, QString::fromUtf8("Diseño - R"));
}

void ConfReport::byteOrderMarkBeforeWindows1252Text()
{
    TestEnv env;
    write_file(env.file("job/p1.cix"), maindata("321", "100"));
    // The mark suggests UTF-8, yet the 0xF1 that follows is not valid there, so the text must
    // still be read as Windows-1252. The mark itself has to go, or the first cell would not equal
    // "P1" and p1.cix would not be found.
    write_file(env.file("job/r.txt"), QByteArray("\xEF\xBB\xBFP1~Dise\xf1o~R~MDF~18~1~600~400~~~~~~\n"));
    DespieceEngine engine;
    QVERIFY(engine.load_zq_report(env.file("job/r.txt")));
    QCOMPARE(int(engine.processed_data.size()), 1);
    QCOMPARE(engine.processed_data[0]->mueble, QString::fromUtf8("Diseño"));
    // 321.0 can only come from p1.cix, so it proves that the first cell was read without the mark.
    QCOMPARE(dump(engine.processed_data[0]->datos_plano["lpx"]), QString("321.0"));
}

// Every candidate file carries its own LPX, so the figure tells which one was picked. A dumped "0"
// is the integer default and means that no file was used; a value read from a file is a double
// such as "5.0".
void ConfReport::cixLookup_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("files"); // relative path=LPX
    QTest::addColumn<QString>("lpx"); // dumped datos_plano["lpx"]
    QTest::newRow("exact any case") << "P1" << QStringList{"p1.CIX=5"} << "5.0";
    QTest::newRow("extension removed") << "P1.cix" << QStringList{"P1.cix=5"} << "5.0";
    // A prefix match is refused when a digit follows the base, otherwise P1 would pick up the
    // drawing of P10. Any case is accepted, so p1_tapa is taken.
    QTest::newRow("digit after base refused") << "P1" << QStringList{"P10.cix=1", "p1_tapa.cix=2"} << "2.0";
    QTest::newRow("only a digit match") << "P1" << QStringList{"P10.cix=1"} << "0";
    // An exact name wins over a prefix match even from a sub-folder; the folder itself comes first
    // only between matches of the same sort.
    QTest::newRow("exact in sub-folder beats prefix") << "P1" << QStringList{"p1_a.cix=1", "sub/P1.cix=2"} << "2.0";
    QTest::newRow("exact in folder beats sub-folder") << "P1" << QStringList{"a/p1.cix=1", "p1.cix=2"} << "2.0";
    QTest::newRow("prefix by sorted name") << "P1" << QStringList{"p1_b.cix=1", "P1_A.cix=2"} << "2.0";
    QTest::newRow("prefix in folder first") << "P1" << QStringList{"a/p1_a.cix=1", "p1_z.cix=2"} << "2.0";
    // Sub-folders are sorted without regard to case: "a" comes before "B", where plain byte order
    // would put "B" first.
    QTest::newRow("sub-folders sorted") << "P1" << QStringList{"B/p1.cix=1", "a/p1.cix=2"} << "2.0";
    // The search goes one level below the report's folder and no deeper.
    QTest::newRow("two levels down") << "P1" << QStringList{"a/b/p1.cix=1"} << "0";
    QTest::newRow("not a cix file") << "P1" << QStringList{"p1.txt=1", "p1.cix.bak=1"} << "0";
    // Everything after the last point is cut as if it were an extension, leaving "Lado 1". "lado
    // 15" is then refused for its digit, and "Lado 1.5.cix" is found as a prefix match.
    QTest::newRow("base with a point") << "Lado 1.5" << QStringList{"lado 15.cix=1", "Lado 1.5.cix=2"} << "2.0";
    // With the base cut to "Lado 1", "LADO 1.cix" is the exact match and beats the file that
    // carries the full name.
    QTest::newRow("base with a point, exact") << "Lado 1.5" << QStringList{"Lado 1.5.cix=2", "LADO 1.cix=3"} << "3.0";
    // A point at the very start is not taken for an extension, so the base stays ".p1".
    QTest::newRow("leading point kept") << ".p1" << QStringList{".p1.cix=4", "p1.cix=1"} << "4.0";
    QTest::newRow("hidden sub-folder") << "P1" << QStringList{".hid/p1.cix=7"} << "7.0";
    // An empty base would be a prefix of every name, so it must match nothing, not even a file
    // called just ".cix".
    QTest::newRow("empty base") << "" << QStringList{"p1.cix=1", ".cix=1"} << "0";
}
void ConfReport::cixLookup()
{
    QFETCH(QString, base);
    QFETCH(QStringList, files);
    QFETCH(QString, lpx);
    TestEnv env;
    const QString folder = env.file("job");
    for (const QString &f : files) {
        const QStringList parts = f.split('=');
        write_file(folder + "/" + parts[0], maindata(parts[1].toUtf8().constData(), "100"));
    }
    // The report sits next to the drawings because the lookup starts from the report's own folder.
    write_file(folder + "/report.txt",
               line14({base.toUtf8().constData(), "M", "R", "MDF", "18", "1", "600", "400", "", "", "", "", "", ""})
                   + "\n");
    DespieceEngine engine;
    QVERIFY(engine.load_zq_report(folder + "/report.txt"));
    QCOMPARE(int(engine.processed_data.size()), 1);
    QCOMPARE(dump(engine.processed_data[0]->datos_plano["lpx"]), lpx);
}

// Two rows name one file in different spellings. The drawing data must be built for each piece,
// since the board thickness comes from the report row and not from the file.
void ConfReport::sharedCixFileReadPerPiece()
{
    TestEnv env;
    const QString folder = env.file("job");
    write_file(folder + "/s.cix", maindata("600", "400") + macro("BG", P("X", "10") + P("Y", "100") + P("DIA", "35")));
    write_file(folder + "/report.txt",
               line14({"S", "M", "R1", "MDF", "5.5", "1", "600", "400", "", "", "", "", "", ""}) + "\n"
                   + line14({"s.CIX", "M", "R2", "Tablero", "", "1", "500", "400", "", "", "", "", "", ""}) + "\n");
    DespieceEngine engine;
    QVERIFY(engine.load_zq_report(folder + "/report.txt"));
    QCOMPARE(int(engine.processed_data.size()), 2);
    // The macro gives no DP, and the expected depth is 10.0. For the second piece only lpz
    // differs: its thickness cell is empty, which gives 18.0.
    const Json expected5 = J(R"({"lpx":600.0,"lpy":400.0,"lpz":5.5,"cortes":[],
        "taladros":[{"x":10.0,"y":100.0,"dp":10.0,"dia":35.0}],"corte":"","rutas":[]})");
    Json expected18 = expected5;
    expected18["lpz"] = 18.0;
    // "MDF 5.5mm" sorts before "Tablero".
    QCOMPARE(dump(engine.processed_data[0]->datos_plano), dump(expected5));
    QCOMPARE(dump(engine.processed_data[1]->datos_plano), dump(expected18));
    for (const auto &p : engine.processed_data) {
        QCOMPARE(dump(p->bisagra), QString(R"({"lado":"L2","cant":"1"})"));
        QVERIFY(p->enriquecida_con_cix);
    }
}

void ConfReport::brokenCixLeavesPiecePlain()
{
    TestEnv env;
    const QString folder = env.file("job");
    // The route and the first hole are valid and come before the BORE whose X can't be read. They
    // are there to show that nothing gathered before the error is kept.
    write_file(folder + "/bad.cix",
               maindata("600", "400") + macro("ROUT", P("DP", "5")) + macro("START_POINT", P("X", "0") + P("Y", "0"))
                   + macro("ENDPATH") + macro("BG", P("X", "10") + P("Y", "100") + P("DIA", "35"))
                   + macro("BORE", P("X", "1.2.3") + P("Y", "5")));
    write_file(folder + "/report.txt",
               line14({"bad", "M", "R", "MDF", "18", "1", "600", "400", "", "", "", "", "", ""}) + "\n");
    DespieceEngine engine;
    vdlog::Capture log;
    // A broken drawing is logged but does not fail the report: the row still becomes a piece.
    QVERIFY(engine.load_zq_report(folder + "/report.txt"));
    QVERIFY(log.contains("Error extrayendo mecanizados de bad.cix: "));
    QCOMPARE(int(engine.processed_data.size()), 1);
    const Json d = engine.processed_data[0]->to_dict();
    // The sizes are back to the integer 0 although the file gave 600 and 400, so the piece looks
    // just like one without a drawing.
    QCOMPARE(dump(d["datos_plano"]), QString(R"({"lpx":0,"lpy":0,"lpz":0,"cortes":[],"taladros":[],"corte":""})"));
    QCOMPARE(dump(Json::array({d["bl"], d["bc"], d["enriquecida_con_cix"]})), QString(R"(["","",false])"));
}
