/*
 * Exports small hand-built jobs to workbook files inside a TestEnv folder, reads them back and
 * compares values, types, formats, merges and widths with literal expectations. The tests pass raw
 * maps through piece and make_pieces to get the records that export_to_excel takes, and then look
 * cells up by address. Those addresses rest on one layout: client block from row 8, band legend
 * from row 9, two header rows from row 13, pieces below, with the table moving down when the
 * legend is long. The returned result, folder listing, captured log and usage hook are checked as
 * well, because an export can stop after some workbooks are already written.
 */
#include "test_exports.h"

#include "base/exports/cutlist_exports.h"
#include "base/exports/output_file.h"
#include "base/online/usage_reporter.h"
#include "base/settings/settings_store.h"
#include "base/settings/logger.h"
#include "export_test_support.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>

using namespace exports;
using namespace exports_test;

namespace {

// Each map is taken by value so that the id can be added to a copy while the caller's list stays
// const. Ids run from 1 in list order, and that order also decides the order of groups, rows and
// legend entries.
PiezaList make_pieces(const std::vector<Json> &maps)
{
    PiezaList list;
    int id = 0;
    for (Json m : maps) {
        m["id"] = ++id;
        list.push_back(std::make_shared<Pieza>(m));
    }
    return list;
}

// Builds a complete minimal piece, so a test names just the fields it is about. Entries of extra
// are copied last and replace a default with the same key: {"l", "300"} gives a length of 300 and
// leaves the width at 400.
Json piece(const std::string &mat, Json extra = Json::object())
{
    Json p = {{"mat", mat}, {"cant", "1"}, {"l", "600"}, {"a", "400"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p[it.key()] = it.value();
    return p;
}

// Every value here is non-empty, so each of the five client fields produces a cell. The case of
// empty or absent fields has its own test below.
const Json kClient = {{"cliente", "Juan Pérez"},
                      {"fecha", "2024-05-01"},
                      {"celular", "999 888 777"},
                      {"direccion", "Av. Sol 123"},
                      {"correo", "juan@example.com"}};

// The fixture job: three materials (one of them in two spellings) and a blank one.
PiezaList fixture_job()
{
    // Order matters here: groups are expected in order of first appearance, and the two Melamina
    // pieces stand apart to show that one workbook gathers pieces that are not neighbours. The
    // third piece carries the awkward values: a decimal comma, three ways of writing "no band",
    // and blanks around the special cut.
    return make_pieces({
        piece("Melamina Blanca 18mm",
              {{"cant", "2"},
               {"l", "720"},
               {"a", "560"},
               {"v", "LARGO"},
               {"l1", "PVC1"},
               {"l1_esp", 2.0},
               {"a1", "PVC045"},
               {"a1_esp", 0.45},
               {"l_corte", 716.0},
               {"a_corte", 558.0},
               {"bl", "L1"},
               {"bc", "2"},
               {"rl", "L2"},
               {"rd", "18"},
               {"rp", "8"},
               {"re", "4"},
               {"etiq", "Lateral izq"},
               {"id_mecanizado", "MEC-03"},
               {"corte", ""}}),
        piece("MDF 15mm", {{"l1", "PVC1"}, {"l1_esp", 1.0}, {"corte", "Rebaje 10x10 "}}),
        piece("Melamina Blanca 18mm",
              {{"cant", "12,5"},
               {"l", "300"},
               {"l2", "PVC1"},
               {"l2_esp", 1.0},
               {"a2", "-"},
               {"l1", "0"},
               {"a1", "None"},
               {"corte", " Corte 45 "}}),
        piece(" Roble/Nogal 18mm "),
        piece("Roble/Nogal 18mm"),
        piece("   "),
    });
}

// A missing cell comes back as a null value instead of an error. Indexing that temporary with "v"
// yields null again, so a comparison with the expected text fails with a readable message rather
// than a crash.
Json cell(const Json &book, const char *ref)
{
    if (!book.is_object() || !book.contains("cells"))
        return Json();
    const auto it = book["cells"].find(ref);
    return it == book["cells"].end() ? Json() : *it;
}

// libxlsxwriter stores a width w as about w + 0.71 (its padding).
bool width_is(const Json &book, const char *col, double w)
{
    // A column without a stored width counts as a mismatch, so a check cannot pass merely because
    // the width was not set.
    if (!book.is_object() || !book.contains("widths"))
        return false;
    const auto it = book["widths"].find(col);
    if (it == book["widths"].end())
        return false;
    const double stored = it->get<double>();
    // The window is narrower than one character, so neighbouring widths stay distinguishable: 24
    // is stored as about 24.71 and passes for 24, while 25 would differ by about 1.71 and fail.
    return stored - w > 0.5 && stored - w < 0.8;
}

} // namespace

void TestXlsxCutList::writesOneWorkbookPerMaterial()
{
    TestEnv env;
    const QString chosen = env.file(QStringLiteral("Obra.xlsx"));
    const ExportResult result = export_to_excel(fixture_job(), chosen, kClient, QStringLiteral("netas"));
    QVERIFY(result.success);
    QVERIFY(!result.denied());
    // Groups are named by the trimmed material, which joins " Roble/Nogal 18mm " with its plain
    // spelling, and the blank material gets a name of its own. The slash survives in the group
    // name and is dropped only in the file name.
    QCOMPARE(result.groups,
             (QStringList{QStringLiteral("Melamina Blanca 18mm"), QStringLiteral("MDF 15mm"),
                          QStringLiteral("Roble/Nogal 18mm"), QStringLiteral("Sin Material")}));
    // Hidden files are listed too, so a leftover whose name starts with a dot would also break the
    // comparison. The listing is sorted by name, hence MDF before Melamina although the groups
    // come the other way round.
    QStringList files = QDir(env.root()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files,
             (QStringList{QStringLiteral("Obra - MDF 15mm.xlsx"), QStringLiteral("Obra - Melamina Blanca 18mm.xlsx"),
                          QStringLiteral("Obra - RobleNogal 18mm.xlsx"), QStringLiteral("Obra - Sin Material.xlsx")}));

    const Json book = read_xlsx(env.file(QStringLiteral("Obra - Melamina Blanca 18mm.xlsx")));
    JCOMPARE(book["sheets"], Json::array({"LISTA FINAL"}));
    // Title and client block.
    JCOMPARE(cell(book, "C1")["v"], Json("REPORTE DE CORTE - VA DOVADA"));
    JCOMPARE(cell(book, "C1")["size"], Json(14.0));
    JCOMPARE(cell(book, "C1")["bold"], Json(true));
    JCOMPARE(cell(book, "C1")["color"], Json("515150"));
    const std::pair<const char *, const char *> block[] = {
        {"A8", "Nombre del Cliente:"},  {"B8", "Juan Pérez"},
        {"F8", "LEYENDA DE ENCHAPES:"}, {"J8", "Fecha:"},
        {"L8", "2024-05-01"},           {"P8", "Celular:"},
        {"Q8", "999 888 777"},          {"A11", "Direccion:"},
        {"B11", "Av. Sol 123"},         {"J11", "Correo Electronico:"},
        {"L11", "juan@example.com"}};
    for (const auto &[ref, text] : block) {
        JCOMPARE(cell(book, ref)["v"], Json(text));
        JCOMPARE(cell(book, ref)["t"], Json("s"));
        // In this block the trailing colon tells a label from a value: labels must be bold and
        // client values must not be.
        const bool label = QString::fromUtf8(text).endsWith(QLatin1Char(':'));
        JCOMPARE(cell(book, ref)["bold"], Json(label));
    }
    // Legend: first appearance order, last thickness; "0", "None", "-" left out.
    JCOMPARE(cell(book, "F9")["v"], Json("• PVC1:"));
    // The first piece gives PVC1 a thickness of 2.0 and the later Melamina piece gives it 1.0 on
    // side l2. The later one wins, while the entry keeps its place ahead of PVC045.
    JCOMPARE(cell(book, "G9")["v"], Json("1.0 mm"));
    JCOMPARE(cell(book, "F10")["v"], Json("• PVC045:"));
    JCOMPARE(cell(book, "G10")["v"], Json("0.45 mm"));
    QVERIFY(cell(book, "F11").is_null());
    // Nothing else above row 13.
    int above = 0;
    for (auto it = book["cells"].begin(); it != book["cells"].end(); ++it) {
        // Removing the column letters leaves the row number, so "B11" becomes 11 and is counted,
        // while "A13" becomes 13 and is not.
        const int row = QString::fromStdString(it.key()).remove(QRegularExpression(QStringLiteral("[A-Z]"))).toInt();
        above += row < 13;
    }
    // One title, the eleven cells of the client block and two legend lines of two cells each make
    // 16. A stray cell anywhere above the table raises the sum.
    QCOMPARE(above, 1 + 11 + 4);
    // Grouped header.
    JCOMPARE(book["merges"], Json::array({"A13:E13", "F13:I13", "J13:K13", "L13:O13", "P13:P14", "Q13:Q14"}));
    const std::pair<const char *, const char *> top[] = {{"A13", "DIMENSIONES"},    {"F13", "ENCHAPE"},
                                                         {"J13", "BISAGRADO"},      {"L13", "RANURAS"},
                                                         {"P13", "CORTE ESPECIAL"}, {"Q13", "ETIQUETA"}};
    for (const auto &[ref, text] : top) {
        JCOMPARE(cell(book, ref)["v"], Json(text));
        JCOMPARE(cell(book, ref)["fill"], Json("40684D"));
        JCOMPARE(cell(book, ref)["color"], Json("FFFFFF"));
        JCOMPARE(cell(book, ref)["h"], Json("center"));
        JCOMPARE(cell(book, ref)["border"], Json(true));
    }
    const char *labels[] = {"Material y Espesor",
                            "Cant",
                            "Largo",
                            "Ancho",
                            "Veta",
                            "L1",
                            "L2",
                            "A1",
                            "A2",
                            "Lado",
                            "Cant",
                            "LADO",
                            "DIST",
                            "PROF",
                            "ES"};
    // Only columns A to O have a label in the second header row. P and Q are merged downwards over
    // both rows, so their titles stand in row 13 and P14 holds no value of its own.
    for (int c = 0; c < 15; ++c) {
        const std::string ref = std::string(1, char('A' + c)) + "14";
        JCOMPARE(cell(book, ref.c_str())["v"], Json(labels[c]));
        JCOMPARE(cell(book, ref.c_str())["fill"], Json("77A67E"));
        JCOMPARE(cell(book, ref.c_str())["bold"], Json(true));
    }
    QVERIFY(cell(book, "P14")["v"].is_null());
    // Piece rows: numbers are numbers, texts are texts, every cell formatted.
    const Json row15[] = {"Melamina Blanca 18mm",
                          2,
                          716,
                          558,
                          "LARGO",
                          "PVC1",
                          nullptr,
                          "PVC045",
                          nullptr,
                          "L1",
                          2,
                          "L2",
                          18,
                          8,
                          4,
                          "[MEC-03] Ver Plano",
                          "Lateral izq"};
    for (int c = 0; c < 17; ++c) {
        const std::string ref = std::string(1, char('A' + c)) + "15";
        const Json got = cell(book, ref.c_str());
        // This check has to come before the lookups below: got is const, and reading an absent key
        // from a const JSON value is undefined. It also prints the address of the cell that is
        // missing.
        QVERIFY2(got.is_object(), ref.c_str());
        JCOMPARE(got["v"], row15[c]);
        if (row15[c].is_number())
            JCOMPARE(got["t"], Json("n"));
        else if (row15[c].is_string())
            JCOMPARE(got["t"], Json("s"));
        JCOMPARE(got["border"], Json(true));
        // The columns with free text, material (A), special cut (P) and label (Q), are
        // left-aligned; the other fourteen are centred.
        const bool left = c == 0 || c == 15 || c == 16;
        JCOMPARE(got["h"], Json(left ? "left" : "center"));
        JCOMPARE(got["va"], Json("center"));
        JCOMPARE(got["link"], Json(false));
    }
    // "12,5" stays a text; a special cut without machining id keeps its blanks.
    JCOMPARE(cell(book, "B16")["v"], Json("12,5"));
    JCOMPARE(cell(book, "B16")["t"], Json("s"));
    JCOMPARE(cell(book, "P16")["v"], Json(" Corte 45 "));
    // The markers for "no band" are left out of the legend only; the piece row still shows the
    // text as it was entered.
    JCOMPARE(cell(book, "H16")["v"], Json("None"));
    JCOMPARE(book["max_row"], Json(16));
    // Widths: label + 4, longest value + 4, clamped to 6..60.
    QVERIFY(width_is(book, "A", 24)); // "Melamina Blanca 18mm" (20) + 4
    // "Cant" and the text "12,5" both have 4 characters, giving 8. In the same way "Largo" gives
    // 9, and two-letter labels such as "A2" and "ES" end exactly on the lower limit of 6.
    QVERIFY(width_is(book, "B", 8));
    QVERIFY(width_is(book, "C", 9));
    QVERIFY(width_is(book, "F", 8)); // "PVC1" + 4
    QVERIFY(width_is(book, "H", 10)); // "PVC045" + 4
    QVERIFY(width_is(book, "I", 6));
    QVERIFY(width_is(book, "O", 6));
    QVERIFY(width_is(book, "P", 22)); // "[MEC-03] Ver Plano" (18) + 4
    QVERIFY(width_is(book, "Q", 15));

    // Another material's workbook lists only its own bands and its own rows.
    const Json mdf = read_xlsx(env.file(QStringLiteral("Obra - MDF 15mm.xlsx")));
    JCOMPARE(cell(mdf, "F9")["v"], Json("• PVC1:"));
    JCOMPARE(cell(mdf, "G9")["v"], Json("1.0 mm"));
    QVERIFY(cell(mdf, "F10").is_null());
    JCOMPARE(cell(mdf, "P15")["v"], Json("Rebaje 10x10 "));
    QVERIFY(width_is(mdf, "A", 22)); // at least the label's 18 + 4
    // "Rebaje 10x10 " has 13 characters with its final blank, so 17. The title "CORTE ESPECIAL"
    // would ask for 18, which shows that the titles of the upper header row are not measured.
    QVERIFY(width_is(mdf, "P", 17));

    // One group for both spellings; column A keeps each piece's own text.
    const Json roble = read_xlsx(env.file(QStringLiteral("Obra - RobleNogal 18mm.xlsx")));
    JCOMPARE(cell(roble, "A15")["v"], Json(" Roble/Nogal 18mm "));
    JCOMPARE(cell(roble, "A16")["v"], Json("Roble/Nogal 18mm"));
    const Json sin = read_xlsx(env.file(QStringLiteral("Obra - Sin Material.xlsx")));
    // The group name "Sin Material" is used for the result and the file only; the cell keeps the
    // three blanks of the piece.
    JCOMPARE(cell(sin, "A15")["v"], Json("   "));
}

void TestXlsxCutList::modeSelectsSizes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("largo");
    QTest::addColumn<int>("ancho");
    QTest::newRow("netas") << QStringLiteral("netas") << 716 << 558;
    QTest::newRow("totales") << QStringLiteral("totales") << 720 << 560;
    // The mode is compared exactly: "Netas" with a capital letter does not select the cut sizes
    // and gives the same sizes as "totales".
    QTest::newRow("other") << QStringLiteral("Netas") << 720 << 560;
}

void TestXlsxCutList::modeSelectsSizes()
{
    QFETCH(QString, mode);
    QFETCH(int, largo);
    QFETCH(int, ancho);
    TestEnv env;
    const PiezaList job =
        make_pieces({piece("M", {{"l", "720"}, {"a", "560"}, {"l_corte", 716.0}, {"a_corte", 558.0}})});
    QVERIFY(export_to_excel(job, env.file(QStringLiteral("o.xlsx")), kClient, mode).success);
    const Json book = read_xlsx(env.file(QStringLiteral("o - M.xlsx")));
    JCOMPARE(cell(book, "C15")["v"], Json(largo));
    JCOMPARE(cell(book, "D15")["v"], Json(ancho));
    // The column title is the same in each mode, so the sheet itself doesn't tell a reader which
    // sizes it lists.
    JCOMPARE(cell(book, "C14")["v"], Json("Largo"));
}

void TestXlsxCutList::emptyClientValuesLeaveNoCell()
{
    TestEnv env;
    const PiezaList job = make_pieces({piece("M")});
    QVERIFY(
        export_to_excel(job, env.file(QStringLiteral("o")), Json{{"cliente", ""}}, QStringLiteral("netas")).success);
    QVERIFY(QFile::exists(env.file(QStringLiteral("o - M")))); // no extension chosen, none given
    const Json book = read_xlsx(env.file(QStringLiteral("o - M")));
    JCOMPARE(cell(book, "A8")["v"], Json("Nombre del Cliente:"));
    // B8 belongs to a client field given as an empty string, the other four to fields absent from
    // the map. Both cases must leave the address without any cell, not with an empty one, while
    // the labels are still written.
    for (const char *ref : {"B8", "L8", "Q8", "B11", "L11"})
        QVERIFY2(cell(book, ref).is_null(), ref);
}

void TestXlsxCutList::legendBeyondFourBandsMovesTable()
{
    TestEnv env;
    Json many = Json::object();
    const char *sides[] = {"l1", "l2", "a1", "a2"};
    // The sides are filled in the order l1, l2, a1, a2, which is also the order in which a piece's
    // bands enter the legend, so B1 to B4 land in F9 to F12.
    for (int i = 0; i < 4; ++i) {
        many[sides[i]] = "B" + std::to_string(i + 1);
        many[std::string(sides[i]) + "_esp"] = 1.0;
    }
    Json more = {{"l1", "B5"}, {"l1_esp", 2.0}, {"l2", "B6"}, {"l2_esp", 0.5}};
    const PiezaList four = make_pieces({piece("Cuatro", many)});
    const PiezaList six = make_pieces({piece("Seis", many), piece("Seis", more)});
    QVERIFY(export_to_excel(four, env.file(QStringLiteral("o.xlsx")), kClient, QStringLiteral("netas")).success);
    // The same chosen name can be used twice because the material is added to it: the two exports
    // write "o - Cuatro.xlsx" and "o - Seis.xlsx".
    QVERIFY(export_to_excel(six, env.file(QStringLiteral("o.xlsx")), kClient, QStringLiteral("netas")).success);

    const Json b4 = read_xlsx(env.file(QStringLiteral("o - Cuatro.xlsx")));
    // Four bands fill rows 9 to 12, the last rows that fit above the table, so the header stays in
    // row 13 and the first piece in row 15.
    JCOMPARE(cell(b4, "F12")["v"], Json("• B4:"));
    JCOMPARE(b4["merges"][0], Json("A13:E13"));
    JCOMPARE(cell(b4, "A14")["v"], Json("Material y Espesor"));
    JCOMPARE(cell(b4, "A15")["v"], Json("Cuatro"));

    const Json b6 = read_xlsx(env.file(QStringLiteral("o - Seis.xlsx")));
    for (int i = 0; i < 6; ++i) {
        const std::string ref = "F" + std::to_string(9 + i);
        JCOMPARE(cell(b6, ref.c_str())["v"], Json("• B" + std::to_string(i + 1) + ":"));
    }
    JCOMPARE(cell(b6, "G14")["v"], Json("0.5 mm"));
    // Six bands take rows 9 to 14, two more than fit, so everything from the header down moves by
    // two: titles in rows 15 and 16, pieces in 17 and 18.
    JCOMPARE(b6["merges"], Json::array({"A15:E15", "F15:I15", "J15:K15", "L15:O15", "P15:P16", "Q15:Q16"}));
    JCOMPARE(cell(b6, "A16")["v"], Json("Material y Espesor"));
    JCOMPARE(cell(b6, "A17")["v"], Json("Seis"));
    JCOMPARE(cell(b6, "F18")["v"], Json("B5"));
    JCOMPARE(b6["max_row"], Json(18));
}

void TestXlsxCutList::widthsAreClamped()
{
    TestEnv env;
    const PiezaList job = make_pieces({piece("M", {{"etiq", std::string(100, 'x')}, {"corte", "ab"}})});
    QVERIFY(export_to_excel(job, env.file(QStringLiteral("o.xlsx")), kClient, QStringLiteral("netas")).success);
    const Json book = read_xlsx(env.file(QStringLiteral("o - M.xlsx")));
    // 100 characters + 4 would be 104, so the upper limit of 60 applies. Column P holds "ab", and
    // 2 + 4 is exactly the minimum of 6.
    QVERIFY(width_is(book, "Q", 60));
    QVERIFY(width_is(book, "P", 6));
    QVERIFY(width_is(book, "A", 22));
}

void TestXlsxCutList::equalSafeNamesGetNumbers()
{
    TestEnv env;
    const PiezaList job = make_pieces({piece("Roble/Nogal"), piece("RobleNogal"), piece("roblenogal"), piece("///")});
    const ExportResult result =
        export_to_excel(job, env.file(QStringLiteral("Obra.xlsx")), kClient, QStringLiteral("netas"));
    QVERIFY(result.success);
    // The three wood names are separate groups, since groups differ by slash and by letter case.
    // Only their file names clash, and those are compared without regard to case: the third
    // becomes "roblenogal (3)", not a second "(2)".
    QCOMPARE(result.groups,
             (QStringList{QStringLiteral("Roble/Nogal"), QStringLiteral("RobleNogal"), QStringLiteral("roblenogal"),
                          QStringLiteral("///")}));
    JCOMPARE(cell(read_xlsx(env.file(QStringLiteral("Obra - RobleNogal.xlsx"))), "A15")["v"], Json("Roble/Nogal"));
    JCOMPARE(cell(read_xlsx(env.file(QStringLiteral("Obra - RobleNogal (2).xlsx"))), "A15")["v"], Json("RobleNogal"));
    JCOMPARE(cell(read_xlsx(env.file(QStringLiteral("Obra - roblenogal (3).xlsx"))), "A15")["v"], Json("roblenogal"));
    // Nothing of "///" survives in a file name, so the part after the dash is empty. The export
    // still writes the workbook and doesn't treat this as an error.
    JCOMPARE(cell(read_xlsx(env.file(QStringLiteral("Obra - .xlsx"))), "A15")["v"], Json("///"));
}

void TestXlsxCutList::usageEventAfterSuccess()
{
    TestEnv env;
    std::vector<std::pair<int, int>> calls;
    auto hook = [&](int piezas, int uso_cnc) {
        calls.emplace_back(piezas, uso_cnc);
        return success();
    };
    QVERIFY(export_to_excel(PiezaList{}, env.file(QStringLiteral("o.xlsx")), kClient, QStringLiteral("netas"), hook)
                .success);
    // An empty job counts as a success: it writes no file, yet the hook is still called, with
    // zeros.
    QCOMPARE(calls, (std::vector<std::pair<int, int>>{{0, 0}}));
    QVERIFY(QDir(env.root()).entryList(QDir::Files).isEmpty());

    PiezaList job = make_pieces({piece("A"), piece("B"), piece("A")});
    // With this single piece flagged out of three, the hook must receive 3 and 1, totals over both
    // workbooks and not per material.
    job[2]->enriquecida_con_cix = true;
    QVERIFY(export_to_excel(job, env.file(QStringLiteral("o.xlsx")), kClient, QStringLiteral("netas"), hook).success);
    QCOMPARE(calls.back(), std::make_pair(3, 1));

    // A failing queue is logged and the export still succeeds.
    vdlog::Capture log;
    auto failing = [](int, int) -> VoidResult { return VoidResult::failure(QStringLiteral("ajustes bloqueados")); };
    const ExportResult result =
        export_to_excel(job, env.file(QStringLiteral("o.xlsx")), kClient, QStringLiteral("netas"), failing);
    QVERIFY(result.success);
    QCOMPARE(result.groups.size(), 2);
    QVERIFY(log.contains(QStringLiteral("ajustes bloqueados")));
    // A hook can also fail by throwing. The exception must not leave export_to_excel, because the
    // workbooks are already written by then; its text goes to the log just like a returned
    // failure.
    auto throwing = [](int, int) -> VoidResult { throw std::runtime_error("sin disco"); };
    QVERIFY(
        export_to_excel(job, env.file(QStringLiteral("o.xlsx")), kClient, QStringLiteral("netas"), throwing).success);
    QVERIFY(log.contains(QStringLiteral("sin disco")));
}

void TestXlsxCutList::usageEventReachesTheQueue()
{
    TestEnv env;
    // A usage endpoint that refuses: the entry is queued and stays.
    env.write_service_settings("[service]\nusage_endpoint=http://127.0.0.1:9/usage\n");
    auto reporter = std::make_shared<UsageReporter>();
    PiezaList job = make_pieces({piece("A"), piece("B")});
    job[1]->enriquecida_con_cix = true;
    QVERIFY(export_to_excel(job, env.file(QStringLiteral("o.xlsx")), kClient, QStringLiteral("netas"),
                            excel_usage_hook(reporter))
                .success);
    // Waits, with the event loop running, until the reporter has no work left. Reading the queue
    // earlier could see it in the middle of the sending attempt.
    QTRY_VERIFY(UsageReporter::idle());
    const Json queue = load_local_data().value("telemetry_queue", Json::array());
    QCOMPARE(int(queue.size()), 1);
    JCOMPARE(queue[0]["accion"], Json("Exportar_Excel"));
    JCOMPARE(queue[0]["rol"], Json(UsageReporter::DEFAULT_ROLE_LABEL));
    JCOMPARE(queue[0]["piezas"], Json(2));
    JCOMPARE(queue[0]["uso_cnc"], Json(1));
    // Without a reporter the factory gives an empty hook, which tests as false, rather than one
    // that would call through a null pointer.
    QVERIFY(!excel_usage_hook(nullptr));
}

void TestXlsxCutList::deniedWriteReachesCaller()
{
    TestEnv env;
    const PiezaList job = make_pieces({piece("M1"), piece("M2"), piece("M3"), piece("M4"), piece("M5")});
    const QString third = env.file(QStringLiteral("o - M3.xlsx"));
    {
        // The inner block closes the file before the export starts, so its content is on disk and
        // no handle of the test's own is in the way.
        QFile old(third);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("libro abierto en Excel");
    }
    int usage_calls = 0;
    vdlog::Capture log;
    // The callback returns an errno value for each target path, and 0 lets the write go on. Only
    // the third of five workbooks is refused, which leaves files both before and after the failure
    // to check.
    set_write_fault_injector(
        [](const QString &target) { return target.endsWith(QStringLiteral("M3.xlsx")) ? EACCES : 0; });
    const ExportResult result =
        export_to_excel(job, env.file(QStringLiteral("o.xlsx")), kClient, QStringLiteral("netas"), [&](int, int) {
            ++usage_calls;
            return success();
        });
    // Cleared before the first check, because a failing QVERIFY returns from the test at once and
    // would leave the injector active for the tests that follow.
    set_write_fault_injector({});
    QVERIFY(result.denied());
    QVERIFY(!result.success);
    QCOMPARE(result.permission_error->path, third);
    QCOMPARE(usage_calls, 0);
    // A denied write is handed to the caller through the result and is not logged, unlike the
    // failures in the next test.
    QVERIFY(log.lines().isEmpty());
    // M1 and M2 were written before the refusal and stay; M4 and M5 are not attempted. The file
    // already present under the third name keeps its old content, as the last check shows.
    QCOMPARE(
        QDir(env.root()).entryList(QDir::Files | QDir::Hidden),
        (QStringList{QStringLiteral("o - M1.xlsx"), QStringLiteral("o - M2.xlsx"), QStringLiteral("o - M3.xlsx")}));
    QFile f(third);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("libro abierto en Excel"));
}

void TestXlsxCutList::otherFailuresAreLogged()
{
    TestEnv env;
    vdlog::Capture log;
    // A folder that does not exist.
    const PiezaList job = make_pieces({piece("M1")});
    ExportResult result =
        export_to_excel(job, env.file(QStringLiteral("falta/o.xlsx")), kClient, QStringLiteral("netas"));
    QVERIFY(!result.success && !result.denied() && result.groups.isEmpty());
    QVERIFY(log.contains(QStringLiteral("ERROR - Error exportando a Excel múltiple: ")));

    // A value the writer refuses (a text longer than a cell may hold) in the third workbook.
    log.clear();
    int usage_calls = 0;
    // 40000 characters exceed the 32767 that an Excel cell can hold. M4 stands behind the failing
    // piece to show that the export stops there.
    const PiezaList big =
        make_pieces({piece("M1"), piece("M2"), piece("M3", {{"etiq", std::string(40000, 'x')}}), piece("M4")});
    result = export_to_excel(big, env.file(QStringLiteral("o.xlsx")), kClient, QStringLiteral("netas"), [&](int, int) {
        ++usage_calls;
        return success();
    });
    // The group list is empty even though two workbooks exist by now, so it can't be used to find
    // out what a failed export left behind.
    QVERIFY(!result.success && !result.denied() && result.groups.isEmpty());
    QVERIFY(log.contains(QStringLiteral("Error exportando a Excel múltiple: ")));
    QCOMPARE(usage_calls, 0);
    // The first two stay; no truncated third workbook and no temporary file is left.
    QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("o - M1.xlsx"), QStringLiteral("o - M2.xlsx")}));
}
