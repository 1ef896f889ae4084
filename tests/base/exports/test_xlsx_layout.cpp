/*
 * Exports jobs as one workbook per "mueble" value into a given folder and reads the files back to
 * check columns, values, formats and widths. Unlike a fixed table, the sheet grows column groups
 * only when a piece in that workbook uses them, so the expected addresses differ from test to
 * test. Most tests go through Pieza records and export_layout_excel; the character test calls
 * export_layout_xlsx with raw maps to reach the writer with broken UTF-8. The last test covers
 * refused writes, a missing folder and an empty job.
 */
#include "test_exports.h"

#include "base/exports/cutlist_exports.h"
#include "base/exports/output_file.h"
#include "base/exports/xlsx_layout.h"
#include "base/settings/logger.h"
#include "export_test_support.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>

using namespace exports;
using namespace exports_test;

namespace {

// Numbers the pieces from 1 on copies of the maps. The order given here is the row order in each
// sheet and decides which group name comes first in the result.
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

// The first argument is the field that splits the job into workbooks, while the material is the
// same for all pieces unless extra replaces it.
Json piece(const std::string &mueble, Json extra = Json::object())
{
    Json p = {{"mueble", mueble}, {"mat", "Melamina 18mm"}, {"cant", "1"}, {"l", "600"}, {"a", "400"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p[it.key()] = it.value();
    return p;
}

Json cell(const Json &book, const std::string &ref)
{
    if (!book.is_object() || !book.contains("cells"))
        return Json();
    const auto it = book["cells"].find(ref);
    return it == book["cells"].end() ? Json() : *it;
}

// Returns -1 when the column has no stored width. Real widths are not negative, so width_is then
// computes something like -1 - 7 = -8 and fails as it should.
double width(const Json &book, const char *col)
{
    if (!book.is_object() || !book.contains("widths"))
        return -1;
    const auto it = book["widths"].find(col);
    return it == book["widths"].end() ? -1 : it->get<double>();
}

bool width_is(const Json &book, const char *col, double w)
{
    const double stored = width(book, col);
    return stored - w > 0.5 && stored - w < 0.8;
}

// Turns one row into strings so that it can be compared in a single step; a missing cell and a
// cell without a value both read "null". The number 598 and the text "598" look the same here,
// which is why types are checked separately. One letter per column limits it to columns A to Z.
QStringList row_values(const Json &book, int row, int columns)
{
    QStringList out;
    for (int c = 0; c < columns; ++c) {
        const Json v = cell(book, std::string(1, char('A' + c)) + std::to_string(row))["v"];
        out << (v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump()));
    }
    return out;
}

} // namespace

void TestXlsxLayout::allColumnGroups()
{
    TestEnv env;
    // Between them the two pieces use all the optional groups, and each leaves empty what the
    // other fills. One workbook must therefore show all 16 columns, with "-" where a piece has
    // nothing to say.
    const PiezaList job = make_pieces({
        piece("Alto cocina",
              {{"l1", "PVC1"},
               {"l1_esp", 1.0},
               {"l_corte", 598.0},
               {"a_corte", 400.0},
               {"etiq", "Puerta <izq>"},
               {"bl", "L1"},
               {"bc", "0"}}),
        piece("Alto cocina",
              {{"cant", "2"},
               {"rl", "L2"},
               {"rd", "18"},
               {"rp", "0"},
               {"re", "4"},
               {"id_mecanizado", "MEC-01"},
               {"corte", "Ver"},
               {"mat", "Un material de treinta letras"}}),
    });
    const ExportResult result = export_layout_excel(job, env.root(), QStringLiteral("netas"));
    QVERIFY(result.success);
    QCOMPARE(result.groups, QStringList{QStringLiteral("Alto cocina")});
    const Json book = read_xlsx(env.file(QStringLiteral("Alto cocina.xlsx")));
    JCOMPARE(book["sheets"], Json::array({"LISTA_LAYOUT"}));
    JCOMPARE(book["max_column"], Json(16));
    JCOMPARE(book["merges"], Json::array({"A1:A2", "B1:B2", "C1:D1", "E1:H1", "I1:L1", "M1:N1", "O1:O2", "P1:P2"}));
    QCOMPARE(row_values(book, 1, 16),
             texts({"Material y Espesor", "Cant.", "DIMENSIONES", "null", "ENCHAPES", "null", "null", "null", "RANURAS",
                    "null", "null", "null", "BISAGRADOS", "null", "Referencia", "Mecanizado ID"}));
    QCOMPARE(row_values(book, 2, 16),
             texts({"null", "null", "Largo", "Ancho", "L1", "L2", "A1", "A2", "Lado", "Dist", "Prof", "Esp", "Lado",
                    "Cant", "null", "null"}));
    // The hinge count "0" is shown as "-", like the fields that are absent. The length is the cut
    // length 598 because the mode is "netas".
    QCOMPARE(row_values(book, 3, 16),
             texts({"Melamina 18mm", "1", "598", "400", "PVC1", "-", "-", "-", "-", "-", "-", "-", "L1", "-",
                    "Puerta <izq>", "-"}));
    // This piece has no cut sizes, so even in "netas" mode the plain 600 and 400 are used. Its
    // groove depth "0" becomes "-", its missing reference stays empty instead of getting a dash,
    // and its special cut "Ver" appears in no column.
    QCOMPARE(row_values(book, 4, 16),
             texts({"Un material de treinta letras", "2", "600", "400", "-", "-", "-", "-", "L2", "18", "-", "4", "-",
                    "-", "null", "MEC-01"}));
    // Types: whole numbers as numbers, texts as texts, "-" as text.
    JCOMPARE(cell(book, "B3")["t"], Json("n"));
    JCOMPARE(cell(book, "C3")["t"], Json("n"));
    JCOMPARE(cell(book, "J4")["t"], Json("n"));
    JCOMPARE(cell(book, "K4")["t"], Json("s"));
    JCOMPARE(cell(book, "O3")["t"], Json("s"));
    // An empty reference is still a formatted, bordered cell.
    QVERIFY(cell(book, "O4")["v"].is_null());
    JCOMPARE(cell(book, "O4")["border"], Json(true));
    JCOMPARE(cell(book, "O4")["h"], Json("left"));
    // Formats.
    JCOMPARE(cell(book, "A1")["fill"], Json("40684D"));
    JCOMPARE(cell(book, "A1")["color"], Json("FFFFFF"));
    JCOMPARE(cell(book, "A1")["bold"], Json(true));
    // The merge carries its format over all its cells (openpyxl hides the covered ones).
    const QString xml = sheet_xml(env.file(QStringLiteral("Alto cocina.xlsx")));
    // Takes the style number of A1 from the sheet's XML. The emptiness check after it matters:
    // without a match, the two searches below would look for a cell with an empty style number.
    const QString a1_style = QRegularExpression(QStringLiteral("<c r=\"A1\" s=\"(\\d+)\"")).match(xml).captured(1);
    QVERIFY(!a1_style.isEmpty());
    QVERIFY(xml.contains(QStringLiteral("<c r=\"A2\" s=\"") + a1_style + QLatin1Char('"')));
    // D1 lies in another merge than A1, but both are titles in the upper header row and so must
    // share one style.
    QVERIFY(xml.contains(QStringLiteral("<c r=\"D1\" s=\"") + a1_style + QLatin1Char('"')));
    JCOMPARE(cell(book, "C2")["fill"], Json("77A67E"));
    JCOMPARE(cell(book, "A3")["h"], Json("left"));
    JCOMPARE(cell(book, "B3")["h"], Json("center"));
    JCOMPARE(cell(book, "B3")["va"], Json("center"));
    JCOMPARE(cell(book, "B3")["bold"], Json(false));
    JCOMPARE(cell(book, "B3")["fill"], Json());
    // Widths: each entry + 2.
    QVERIFY(width_is(book, "A", 31)); // 29 letters
    QVERIFY(width_is(book, "B", 7));
    QVERIFY(width_is(book, "C", 7));
    QVERIFY(width_is(book, "D", 7));
    QVERIFY(width_is(book, "E", 6)); // "PVC1"
    QVERIFY(width_is(book, "H", 6));
    QVERIFY(width_is(book, "I", 6));
    QVERIFY(width_is(book, "L", 6));
    QVERIFY(width_is(book, "M", 6));
    QVERIFY(width_is(book, "O", 14)); // "Puerta <izq>"
    // "Mecanizado ID" has 13 characters, so 15. Here the titles of merged header cells count
    // towards the width.
    QVERIFY(width_is(book, "P", 15));
}

void TestXlsxLayout::optionalGroupsOnlyWhenUsed_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("group"); // the title of the group that appears, or empty
    QTest::newRow("nothing") << QString() << QString() << QString();
    QTest::newRow("band") << QStringLiteral("a2") << QStringLiteral("PVC") << QStringLiteral("ENCHAPES");
    // A dash is an entered "no band", so it must not bring up the four band columns.
    QTest::newRow("dash band") << QStringLiteral("a2") << QStringLiteral("-") << QString();
    QTest::newRow("groove side") << QStringLiteral("rl") << QStringLiteral("L1") << QStringLiteral("RANURAS");
    QTest::newRow("hinge side") << QStringLiteral("bl") << QStringLiteral("A1") << QStringLiteral("BISAGRADOS");
    // The side decides whether the hinge columns appear; a count without a side is not enough.
    QTest::newRow("hinge count alone") << QStringLiteral("bc") << QStringLiteral("2") << QString();
    QTest::newRow("machining id") << QStringLiteral("id_mecanizado") << QStringLiteral("MEC-02")
                                  << QStringLiteral("Mecanizado ID");
}

void TestXlsxLayout::optionalGroupsOnlyWhenUsed()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, group);
    TestEnv env;
    Json extra = Json::object();
    if (!key.isEmpty())
        extra[key.toStdString()] = value.toStdString();
    // The second piece uses each optional group but belongs to another workbook. If the choice of
    // columns were made for the whole job, "Bajo" would get all of them and the column count would
    // fail.
    const PiezaList job =
        make_pieces({piece("Bajo", extra),
                     piece("Otro", {{"l1", "PVC"}, {"rl", "L1"}, {"bl", "L1"}, {"id_mecanizado", "MEC-09"}})});
    QVERIFY(export_layout_excel(job, env.root(), QStringLiteral("netas")).success);
    const Json book = read_xlsx(env.file(QStringLiteral("Bajo.xlsx")));
    // Five columns are always there: material, quantity, length, width and reference. Bands or
    // grooves add four (9), hinges add two (7) and the machining id adds one (6).
    const int expected_columns = group.isEmpty()                                    ? 5
        : group == QStringLiteral("ENCHAPES") || group == QStringLiteral("RANURAS") ? 9
        : group == QStringLiteral("BISAGRADOS")                                     ? 7
                                                                                    : 6;
    JCOMPARE(book["max_column"], Json(expected_columns));
    const QStringList titles = row_values(book, 1, expected_columns);
    if (group.isEmpty()) {
        QCOMPARE(titles, texts({"Material y Espesor", "Cant.", "DIMENSIONES", "null", "Referencia"}));
        JCOMPARE(book["merges"], Json::array({"A1:A2", "B1:B2", "C1:D1", "E1:E2"}));
        QVERIFY(width_is(book, "A", 20));
        QVERIFY(width_is(book, "B", 7));
        QVERIFY(width_is(book, "C", 7));
        QVERIFY(width_is(book, "E", 12));
    } else {
        QVERIFY2(titles.contains(group), qPrintable(titles.join(QLatin1Char('|'))));
    }
}

void TestXlsxLayout::groupsAndFileNames()
{
    TestEnv env;
    // Blank, empty and literal "Piezas Sueltas" names all fall into one group, and " Alto " joins
    // "Alto" after trimming. "alto" remains a group of its own, as letter case counts.
    const PiezaList job = make_pieces({piece("  "), piece(" Alto "), piece("Diseño é"), piece("Alto"), piece("alto"),
                                       piece("///"), piece(""), piece("Piezas Sueltas")});
    // The folder is passed with a trailing slash here and without one in the other tests; both
    // forms must lead to the same place.
    const ExportResult result = export_layout_excel(job, env.root() + QLatin1Char('/'), QStringLiteral("netas"));
    QVERIFY(result.success);
    QCOMPARE(result.groups, texts({"Piezas Sueltas", "Alto", "Diseño é", "alto", "///"}));
    // Names equal but for letter case get their own file instead of replacing each other.
    QStringList files = QDir(env.root()).entryList(QDir::Files | QDir::Hidden);
    // Sorts by character code, which puts the dot first and lower-case "alto (2).xlsx" after all
    // the capitals.
    files.sort();
    QCOMPARE(files, texts({".xlsx", "Alto.xlsx", "Diseño é.xlsx", "Piezas Sueltas.xlsx", "alto (2).xlsx"}));
    const Json sueltas = read_xlsx(env.file(QStringLiteral("Piezas Sueltas.xlsx")));
    JCOMPARE(sueltas["max_row"], Json(5)); // three pieces under the two header rows
    JCOMPARE(read_xlsx(env.file(QStringLiteral("Alto.xlsx")))["max_row"], Json(4));
}

void TestXlsxLayout::totalsModeAndWidthLimit()
{
    TestEnv env;
    // The cut length is longer than the length shown, so the width of column C reveals which of
    // the two was measured: 7 digits + 2 give 9, where "Largo" or "720" would give at most 7.
    const PiezaList job = make_pieces({piece(
        "M", {{"l", "720"}, {"a", "560"}, {"l_corte", "1234567"}, {"etiq", std::string(300, 'r')}, {"cant", "0"}})});
    QVERIFY(export_layout_excel(job, env.root(), QStringLiteral("totales")).success);
    const Json book = read_xlsx(env.file(QStringLiteral("M.xlsx")));
    JCOMPARE(cell(book, "C3")["v"], Json(720));
    JCOMPARE(cell(book, "D3")["v"], Json(560));
    JCOMPARE(cell(book, "B3")["v"], Json(0)); // a quantity 0 stays the number 0
    QVERIFY(width_is(book, "C", 9)); // the cut length is measured in both modes
    QVERIFY(width_is(book, "E", 255)); // Excel's limit, not 302
}

void TestXlsxLayout::textCellsKeepTheirCharacters_data()
{
    QTest::addColumn<QByteArray>("bytes"); // the piece's label as held in memory
    QTest::addColumn<QString>("shown"); // the cell's text read back; empty: no value
    QTest::newRow("accents") << QByteArray("Diseño é Ç") << QStringLiteral("Diseño é Ç");
    QTest::newRow("four-byte character") << QByteArray("Tablero \xF0\x9F\xAA\xB5")
                                         << QString::fromUtf8("Tablero \xF0\x9F\xAA\xB5");
    QTest::newRow("markup characters") << QByteArray("<a & \"b\">") << QStringLiteral("<a & \"b\">");
    // A byte that can't be part of valid UTF-8 is replaced by one U+FFFD and the text after it is
    // kept, so a damaged label stays legible.
    QTest::newRow("stray Latin-1 byte") << QByteArray("Caf\xE9 con leche") << QStringLiteral("Caf\uFFFD con leche");
    // The literal is split because a hex escape takes all the hex digits that follow it: "\x80b"
    // would be read as one escape and not as a byte and the letter b.
    QTest::newRow("lone continuation byte") << QByteArray("a\x80"
                                                          "b")
                                            << QStringLiteral("a\uFFFD"
                                                              "b");
    // Each bad byte gets its own replacement character: two here for the unfinished sequence,
    // three for the encoded surrogate and two for the overlong slash.
    QTest::newRow("cut at the end") << QByteArray("fin\xE2\x82") << QStringLiteral("fin\uFFFD\uFFFD");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QStringLiteral("\uFFFD\uFFFD");
    // The mark is dropped only at the very start of a text; further in, it is kept as an ordinary
    // character.
    QTest::newRow("leading byte-order mark") << QByteArray("\xEF\xBB\xBFPuerta") << QStringLiteral("Puerta");
    QTest::newRow("inner byte-order mark kept") << QByteArray("a\xEF\xBB\xBF"
                                                              "b")
                                                << QStringLiteral("a\uFEFF"
                                                                  "b");
    // Dropping the mark leaves nothing, so this is the one row that expects a cell without a
    // value.
    QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QString();
}

void TestXlsxLayout::textCellsKeepTheirCharacters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    TestEnv env;
    // Straight to the writer: a piece record would already have cleaned the text.
    const PieceDicts dicts = {piece("M", {{"etiq", bytes.toStdString()}}), piece("M")};
    QVERIFY(export_layout_xlsx(dicts, env.root(), QStringLiteral("totales")).success);
    const Json book = read_xlsx(env.file(QStringLiteral("M.xlsx"))); // fails the test when unreadable
    JCOMPARE(book["max_column"], Json(5));
    // Column E is the reference, since no optional group is used and the sheet has just the five
    // basic columns.
    const Json label = cell(book, "E3");
    if (shown.isEmpty()) {
        QVERIFY(label["v"].is_null());
        JCOMPARE(label["border"], Json(true)); // still the formatted cell
    } else {
        JCOMPARE(label["v"], Json(shown.toStdString()));
        JCOMPARE(label["t"], Json("s"));
    }
    QCOMPARE(row_values(book, 4, 4), texts({"Melamina 18mm", "1", "600", "400"}));
}

void TestXlsxLayout::deniedAndFailedWrites()
{
    TestEnv env;
    const PiezaList job = make_pieces({piece("A"), piece("B"), piece("C")});
    vdlog::Capture log;
    // EPERM must count as a denial just as EACCES does. The slash in the pattern makes it match
    // the file named exactly B.xlsx.
    set_write_fault_injector(
        [](const QString &target) { return target.endsWith(QStringLiteral("/B.xlsx")) ? EPERM : 0; });
    ExportResult result = export_layout_excel(job, env.root(), QStringLiteral("netas"));
    // Reset before the checks, which may leave the function early, and before the next export,
    // which has to fail for a reason of its own.
    set_write_fault_injector({});
    QVERIFY(result.denied());
    QCOMPARE(result.permission_error->path, env.file(QStringLiteral("B.xlsx")));
    QVERIFY(log.lines().isEmpty());
    // The workbook before the refusal stays, the refused one leaves nothing behind, and C is not
    // attempted.
    QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("A.xlsx")});

    result = export_layout_excel(job, env.file(QStringLiteral("no-existe")), QStringLiteral("netas"));
    // A missing folder is an ordinary failure and not a denial: it is logged, and the result names
    // no groups and carries no permission error.
    QVERIFY(!result.success && !result.denied() && result.groups.isEmpty());
    QVERIFY(log.contains(QStringLiteral("ERROR - Error exportando a SketchUp Layout: ")));
    QVERIFY(!QDir(env.file(QStringLiteral("no-existe"))).exists()); // never created

    // With no pieces there is nothing to write, and that counts as success.
    QVERIFY(export_layout_excel(PiezaList{}, env.root(), QStringLiteral("netas")).success);
}
