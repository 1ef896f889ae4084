/*
 * Checks how a cutting report, a text file with one piece per line and fields separated by '~',
 * becomes pieces in the engine. Most tests write a small report to a temporary folder, load it and
 * look at the piece, the edge-band catalogue and the log. Others call the parts directly: text
 * decoding, the splitting of a band cell, and the search for the CIX machining file that belongs
 * to a line. Reading is kept apart from applying, so a read that fails leaves both pieces and
 * catalogue untouched, and a worker can read without an engine. The last test runs the whole path
 * on stored files, CIX data included.
 */
#include "base/cutlist/despiece_engine.h"
#include "base/cutlist/report_reader.h"
#include "base/settings/logger.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "support/test_main.h"
#include "test_cutlist_util.h"

namespace {

// The colours a newly registered band may get. The registration test accepts any of them, so it
// does not depend on how the colour is picked.
const QStringList PALETA = {"#EF4444", "#F97316", "#F59E0B", "#84CC16", "#22C55E", "#14B8A6", "#06B6D4", "#3B82F6"};

// Fields 0..13 with the usual values; `changes` overrides some of them.
QStringList line_fields(const QMap<int, QString> &changes = {})
{
    // Fourteen fields: 0 the CIX file name, 1 the module, 2 the part, 3 and 4 the material and its
    // thickness, 5 the quantity, 6 the length, 7 the width, 8 the grain, 9 to 12 the bands L1, L2,
    // A1 and A2, and 13 the name used as module when field 1 is empty. Field 0 is empty here, so a
    // line names no CIX file unless a test sets one.
    QStringList f = {"", "Cocina", "Lateral", "MDF", "18", "1", "600", "400", "0", "", "", "", "", "Obra"};
    // The keys index the list directly, so they must lie between 0 and 13; the list is not
    // extended for a larger one.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        f[it.key()] = it.value();
    return f;
}

// A report file in a temporary folder of its own. The folder and the file are deleted with this
// object, so it has to outlive each load that uses its path.
struct Report
{
    QTemporaryDir dir;
    QString path;
    explicit Report(const QByteArray &content, const QString &name = QStringLiteral("reporte general zq.txt"))
    {
        path = dir.filePath(name);
        write_bytes(path, content);
    }
};

// Reads a report with a single line through a fresh engine. It returns null if the load fails or
// does not give exactly one piece. The shared pointer keeps the piece alive after the engine and
// the folder are gone. With a null catalogue the thickness comes from the cell; with one, known
// codes take theirs from the catalogue and new codes are added to it.
std::shared_ptr<Pieza> read_one(const QStringList &fields, Json *catalogue = nullptr)
{
    Report r(report_line(fields));
    DespieceEngine e;
    if (!e.load_zq_report(r.path, Json(), catalogue) || e.processed_data.size() != 1)
        return nullptr;
    return e.processed_data[0];
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT
private slots:
    void notAReportChangesNothing_data();
    void notAReportChangesNothing();
    void failureTextHidesTheAccount();
    void textDecoding_data();
    void textDecoding();
    void cutOffAndUtf16Reports();
    void hugeNumbersReadAsTexts();
    void cixBaseName_data();
    void cixBaseName();
    void parseAndInjectCixData();
    void material_data();
    void material();
    void grain_data();
    void grain();
    void edgeCells_data();
    void edgeCells();
    void loneBandMoves_data();
    void loneBandMoves();
    void catalogueRegistration();
    void catalogueNeverTakesPlaceholders();
    void catalogueThicknessWins();
    void catalogueOffKeepsCellThickness();
    void emptyCodeWithCatalogue();
    void cutSizes_data();
    void cutSizes();
    void moduleAndLabel();
    void rowPieceEqualsRowMap();
    void lineEnds();
    void decoding_data();
    void decoding();
    void missingReportChangesNothing();
    void failedReadChangesNothing();
    void appendResorts();
    void workerReadTouchesNothing();
    void cixLookup_data();
    void cixLookup();
    void cixLookupUnlistableFolder();
    void cixImportEndToEnd();
};

// A file in which no line reads as a piece is no report: the pieces and the
// catalogue stay, and the failure names the file.
void TestReport::notAReportChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("pieces"); // read from it; 0: the read fails
    // The last line has thirteen fields, one fewer than a piece line, and so must not be read as a
    // piece.
    QTest::newRow("blank and short lines") << QByteArray("\n   \n a~b~c \n\r\n1~2~3~4~5~6~7~8~9~10~11~12~13\n") << 0;
    QTest::newRow("empty file") << QByteArray() << 0;
    QTest::newRow("a letter") << QByteArray("Estimado cliente:\nadjunto el presupuesto.\n") << 0;
    QByteArray noise(4096, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(20260612);
    for (char &c : noise)
        c = char(random.bounded(256));
    // Among 4096 random bytes about 16 would be '~', and thirteen of them between two line ends
    // would be enough for a line with fourteen fields. Replacing them makes the expected failure
    // certain.
    noise.replace('~', 'x'); // random bytes with no field separator at all
    QTest::newRow("random bytes") << noise << 0;
    QTest::newRow("one line that reads, among junk")
        << QByteArray("basura\n" + report_line(line_fields()) + "a~b\n") << 1;
}

void TestReport::notAReportChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(int, pieces);
    Report r(content);
    DespieceEngine e;
    QVERIFY(e.add_pieza(Json{{"l", "1"}, {"etiq", "mía"}}).ok());
    Json catalogue = Json{{"A", Json{{"espesor_real", 1.0}, {"color", "#000000"}}}};
    const std::string catalogue_before = catalogue.dump();
    vdlog::Capture log;
    QCOMPARE(e.load_zq_report(r.path, Json(), &catalogue), pieces > 0);
    if (pieces > 0) {
        // The count is 1 and not 2 because a load replaces the pieces already in the engine unless
        // it is told to append.
        QCOMPARE(int(e.processed_data.size()), pieces);
        return;
    }
    QCOMPARE(e.processed_data.size(), size_t(1));
    QCOMPARE(e.processed_data[0]->etiq, QStringLiteral("mía"));
    QCOMPARE(catalogue.dump(), catalogue_before);
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().startsWith(QStringLiteral("ERROR - Error procesando el Reporte ZQ: '") + r.path
                                            + QStringLiteral("' no contiene ninguna pieza")),
             qPrintable(log.lines().first()));
}

// The reader's failure text hides the account name of the path (it reaches the log).
void TestReport::failureTextHidesTheAccount()
{
    const QString path = QStringLiteral("/home/ana.perez/Documentos/no existe/reporte general zq.txt");
    vdlog::Capture log;
    const ZqReportRead read = read_zq_report(path);
    QVERIFY(!read.ok);
    // Only the user's folder under /home is masked; the rest of the path stays readable. What
    // follows the colon is not compared.
    QVERIFY2(read.error.startsWith(
                 QStringLiteral("No se pudo abrir '/home/***/Documentos/no existe/reporte general zq.txt': ")),
             qPrintable(read.error));
    QVERIFY(!log.contains(QStringLiteral("ana.perez")));
}

void TestReport::textDecoding_data()
{
    const QString text = QStringLiteral("Cajón~Melamina Diseño\n");
    // The encoder writes no byte-order mark by default, so the two mark bytes are put in front by
    // hand. They are what tells the decoder which byte order to use.
    auto utf16 = [&](QStringConverter::Encoding encoding, const char *bom) -> QByteArray {
        QStringEncoder encode(encoding);
        return QByteArray(bom, 2) + QByteArray(encode(text));
    };
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<int>("dropped");
    QTest::newRow("utf-8") << text.toUtf8() << text << 0;
    QTest::newRow("utf-8 with its mark") << "\xEF\xBB\xBF" + text.toUtf8() << text << 0;
    QTest::newRow("utf-16 little-endian") << utf16(QStringConverter::Utf16LE, "\xFF\xFE") << text << 0;
    QTest::newRow("utf-16 big-endian") << utf16(QStringConverter::Utf16BE, "\xFE\xFF") << text << 0;
    // Cut off inside the last character: the rest is still UTF-8.
    QTest::newRow("cut inside a two-byte letter") << text.toUtf8() + "Pi\xC3" << text + QStringLiteral("Pi") << 1;
    // The euro sign is E2 82 AC in UTF-8. With the last byte missing, the two that remain are
    // dropped and counted; the emoji in the next row loses its fourth byte and so leaves three.
    QTest::newRow("cut inside the euro sign") << text.toUtf8() + "\xE2\x82" << text << 2;
    QTest::newRow("cut inside an emoji") << text.toUtf8() + "\xF0\x9F\x98" << text << 3;
    // Broken elsewhere, or a tail that starts no character: Windows-1252 as before.
    QTest::newRow("latin-1 byte inside") << QByteArray("Dise\xF1o~a\xC3") << QStringLiteral("Diseño~aÃ") << 0;
    // In UTF-8, E0 must be followed by a byte from A0 to BF, so E0 80 cannot be the start of a
    // cut-off character. The whole text is then read as Windows-1252, where E0 is "à" and 80 is
    // "€", and nothing is dropped.
    QTest::newRow("tail that starts no character") << QByteArray("ab\xE0\x80") << QStringLiteral("abà€") << 0;
    QTest::newRow("lone continuation byte") << QByteArray("ab\x80") << QStringLiteral("ab€") << 0;
}

void TestReport::textDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, decoded);
    QFETCH(int, dropped);
    // Starts at -1, a value no row expects, so the comparison also proves that the function writes
    // the count when there is nothing to drop.
    qsizetype tail = -1;
    QCOMPARE(decode_report_text(bytes, &tail), decoded);
    QCOMPARE(int(tail), dropped);
}

// Through the reader: accents survive a cut-off copy and a UTF-16 file, and the cut is logged.
void TestReport::cutOffAndUtf16Reports()
{
    const QByteArray line = report_line(line_fields({{1, "Cajón"}, {3, "Melamina Diseño"}}));
    // The accented letter takes two bytes in UTF-8. The index points at the first of them, so
    // adding 1 keeps that byte and cuts off the second. The file is then one full line followed by
    // a stump ending in half a character. The stump has too few fields and gives no piece.
    Report cut(line + line.left(line.indexOf("ó") + 1));
    vdlog::Capture log;
    DespieceEngine e;
    QVERIFY(e.load_zq_report(cut.path));
    QCOMPARE(e.processed_data.size(), size_t(1));
    QCOMPARE(e.processed_data[0]->mueble, QStringLiteral("Cajón"));
    QCOMPARE(e.processed_data[0]->mat, QStringLiteral("Melamina Diseño 18mm"));
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral("WARNING - El reporte termina a mitad de un carácter; se "
                                        "descartaron sus últimos 1 bytes: ")
                         + cut.path});

    QStringEncoder utf16(QStringConverter::Utf16LE);
    // The same engine loads a second report with two equal lines. It then holds 2 pieces, not 3,
    // since this load replaces what the first one read.
    Report wide(QByteArray("\xFF\xFE", 2) + QByteArray(utf16(QString::fromUtf8(line + line))));
    QVERIFY(e.load_zq_report(wide.path));
    QCOMPARE(e.processed_data.size(), size_t(2));
    QCOMPARE(e.processed_data[1]->mat, QStringLiteral("Melamina Diseño 18mm"));
    QCOMPARE(e.processed_data[1]->l_num, 600.0);
}

// Numbers too large for a double never reach a piece as an infinity.
void TestReport::hugeNumbersReadAsTexts()
{
    const QString digits(400, u'9');
    // A double ends near 1.8 x 10^308, so both 1e400 and 400 nines would overflow to infinity.
    // Each field falls back in its own way: the board thickness joins the material as text, the
    // length keeps its text but counts as 0, and the band thickness becomes 0.
    auto p = read_one(line_fields({{4, "1e400"}, {6, "1e400"}, {9, "PVC," + digits}}));
    QVERIFY(p);
    QCOMPARE(p->mat, QStringLiteral("MDF 1e400mm"));
    QCOMPARE(p->l_num, 0.0);
    QCOMPARE(p->a_num, 400.0);
    QCOMPARE(p->l1_esp.value, 0.0);
    const Json d = p->to_dict();
    JCOMPARE(d["l"], Json("1e400"));
    JCOMPARE(d["l_corte"], Json(0)); // length and width count as 0 when one does not read
    JCOMPARE(d["a_corte"], Json(0));
    // A catalogue thickness that is not finite ends the import, like one that does not read.
    Json catalogue = Json{{"PVC", Json{{"espesor_real", "1e400"}}}};
    Report r(report_line(line_fields({{9, "PVC,1"}})));
    DespieceEngine e;
    vdlog::Capture log;
    QVERIFY(!e.load_zq_report(r.path, Json(), &catalogue));
    QVERIFY(log.contains(QStringLiteral("espesor_real no válido para el canto 'PVC'")));
}

void TestReport::cixBaseName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::newRow("extension") << "P1.cix"
                               << "p1";
    QTest::newRow("no extension") << "P1"
                                  << "p1";
    // The name is cut at its last point whether or not an extension follows, so the part name
    // "Lado 1.5" loses its ".5". The file search relies on the same rule.
    QTest::newRow("last point only") << "Lado 1.5"
                                     << "lado 1";
    QTest::newRow("several points") << "a.b.c"
                                    << "a.b";
    // A point in first place is not treated as the start of an extension, otherwise the base would
    // be empty. In "..x" the last point is the second character, so the cut leaves the first one.
    QTest::newRow("first character point") << ".cix"
                                           << ".cix";
    QTest::newRow("two points and a letter") << "..x"
                                             << ".";
    QTest::newRow("point at the end") << "x."
                                      << "x";
    QTest::newRow("a lone point") << "."
                                  << ".";
}

void TestReport::cixBaseName()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    QCOMPARE(CixFolderIndex::base_name(name), base);
}

// The reader's entry point by its own name: a file path in, the piece enriched.
void TestReport::parseAndInjectCixData()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("P1.cix"));
    QVERIFY(write_bytes(path,
                        "BEGIN MAINDATA\nLPX=600\nLPY=400\nEND MAINDATA\nBEGIN MACRO\nNAME=ROUT\n"
                        "PARAM,NAME=LAY,VALUE=\"Perfilar\"\nEND MACRO\n"));
    Pieza p(Json{{"mat", "MDF 18mm"}, {"l", "600"}, {"a", "400"}});
    // Changes the piece in place. The layer name of the ROUT macro becomes the special cut, LPX
    // becomes a float in the drawing data, and the piece is marked as enriched and as needing a
    // drawing.
    DespieceEngine::_parse_and_inject_cix_data(p, path, Json{{"dist", "18"}});
    QCOMPARE(p.corte, QStringLiteral("Perfilar"));
    QVERIFY(p.requiere_plano);
    QVERIFY(p.enriquecida_con_cix);
    JCOMPARE(p.datos_plano["lpx"], Json(600.0));

    Pieza untouched(Json{{"mat", "MDF 18mm"}, {"l", "600"}});
    const Pieza before = untouched;
    vdlog::Capture log;
    // A file that cannot be read leaves the piece equal to its copy and gives one warning instead
    // of a failure. The warning carries the file name without its folder.
    DespieceEngine::_parse_and_inject_cix_data(untouched, dir.filePath(QStringLiteral("falta.cix")), Json());
    QVERIFY(untouched == before);
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(log.lines().first().startsWith(QStringLiteral("WARNING - Error extrayendo mecanizados de falta.cix: ")));
}

void TestReport::material_data()
{
    QTest::addColumn<QString>("field4");
    QTest::addColumn<QString>("mat");
    QTest::newRow("18") << "18"
                        << "MDF 18mm";
    QTest::newRow("18.0") << "18.0"
                          << "MDF 18mm";
    QTest::newRow("15.5") << "15.5"
                          << "MDF 15.5mm";
    QTest::newRow("15.50") << "15.50"
                           << "MDF 15.5mm";
    // "18mm" does not read as a number, so it is kept as text and the unit is still added, which
    // gives "18mmmm". Texts that do read lose their spare zeros first: "18.0" gives 18mm and
    // "15.50" gives 15.5mm.
    QTest::newRow("18mm") << "18mm"
                          << "MDF 18mmmm";
    // Without a thickness the material stands alone, with neither a unit nor a blank after it.
    QTest::newRow("empty") << ""
                           << "MDF";
    QTest::newRow("blanks") << "  "
                            << "MDF";
}

void TestReport::material()
{
    QFETCH(QString, field4);
    QFETCH(QString, mat);
    auto p = read_one(line_fields({{4, field4}}));
    QVERIFY(p);
    QCOMPARE(p->mat, mat);
}

void TestReport::grain_data()
{
    QTest::addColumn<QString>("field8");
    QTest::addColumn<QString>("v");
    QTest::newRow("1 with blanks") << " 1 "
                                   << "LARGO";
    // The flag is compared as text once the blanks around it are gone, so " 1 " means lengthwise
    // grain but "01" does not, although both have the value 1.
    QTest::newRow("01") << "01"
                        << "";
    QTest::newRow("0") << "0"
                       << "";
}

void TestReport::grain()
{
    QFETCH(QString, field8);
    QFETCH(QString, v);
    auto p = read_one(line_fields({{8, field8}}));
    QVERIFY(p);
    QCOMPARE(p->v, v);
}

void TestReport::edgeCells_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("esp");
    QTest::newRow("plain") << "PVC Blanco,0.45"
                           << "PVC Blanco" << 0.45;
    QTest::newRow("blank and unit") << "PVC Blanco, 0.45 mm"
                                    << "PVC Blanco" << 0.45;
    QTest::newRow("no comma") << "PVC Blanco"
                              << "PVC Blanco" << 0.0;
    // A cell is split only when it has exactly one comma. A decimal comma makes two, so the whole
    // text becomes the code and the thickness is 0.
    QTest::newRow("two commas") << "PVC Blanco,0,45"
                                << "PVC Blanco,0,45" << 0.0;
    QTest::newRow("no code") << ",0.45"
                             << "" << 0.45;
    // The sign is dropped rather than refused, so -1 reads as 1.0. In the next row "1.2.3" is not
    // a number at all and gives 0.
    QTest::newRow("minus") << "PVC,-1"
                           << "PVC" << 1.0;
    QTest::newRow("two points") << "PVC,1.2.3"
                                << "PVC" << 0.0;
    QTest::newRow("empty") << ""
                           << "" << 0.0;
}

void TestReport::edgeCells()
{
    QFETCH(QString, cell);
    QFETCH(QString, code);
    QFETCH(double, esp);
    const auto [c, t] = _parse_canto(cell);
    QCOMPARE(c, code);
    QCOMPARE(t, esp);
    // Through a report without catalogue, on side L1.
    auto p = read_one(line_fields({{9, cell}}));
    QVERIFY(p);
    QCOMPARE(p->l1, code);
    QCOMPARE(double(p->l1_esp), esp);
}

void TestReport::loneBandMoves_data()
{
    QTest::addColumn<QString>("l1");
    QTest::addColumn<QString>("l2");
    QTest::addColumn<QString>("want"); // "l1 code/esp|l2 code/esp"
    QTest::newRow("lone L2 moves") << ""
                                   << "PVC,1"
                                   << "PVC/1|/0";
    QTest::newRow("lone L1 stays") << "PVC,1"
                                   << ""
                                   << "PVC/1|/0";
    QTest::newRow("both stay") << "A,1"
                               << "B,2"
                               << "A/1|B/2";
    // What counts as a band here is the code, not the thickness. L1 has 0.5 but no code, so band B
    // moves there with its 2, and the 0.5 goes to L2 instead of being lost.
    QTest::newRow("thickness only on L1") << ",0.5"
                                          << "B,2"
                                          << "B/2|/0.5";
}

void TestReport::loneBandMoves()
{
    QFETCH(QString, l1);
    QFETCH(QString, l2);
    QFETCH(QString, want);
    // The first index is the field of the first side in each pair, and the second side is the
    // field after it. Both pairs must give the same text, so the rule for the long sides also
    // holds for the short ones.
    for (int pair : {9, 11}) { // L1/L2, then A1/A2
        auto p = read_one(line_fields({{pair, l1}, {pair + 1, l2}}));
        QVERIFY(p);
        const QString &c1 = pair == 9 ? p->l1 : p->a1;
        const QString &c2 = pair == 9 ? p->l2 : p->a2;
        const double e1 = pair == 9 ? p->l1_esp : p->a1_esp;
        const double e2 = pair == 9 ? p->l2_esp : p->a2_esp;
        QCOMPARE(c1 + "/" + QString::number(e1) + "|" + c2 + "/" + QString::number(e2), want);
    }
}

void TestReport::catalogueRegistration()
{
    Json catalogue = Json::object();
    // The first PVC cell registers the code with 1, so the second, which says 2, still yields 1.0
    // on A1. The bands on A1 and A2 shorten the length, 600 - 1 - 0.5 = 598.5, and the one on L1
    // narrows the width, 400 - 1 = 399.
    auto p = read_one(line_fields({{9, "PVC,1"}, {11, "PVC,2"}, {12, "ABS,0.5"}}), &catalogue);
    QVERIFY(p);
    QCOMPARE(keys_of(catalogue), sl({"PVC", "ABS"}));
    QCOMPARE(keys_of(catalogue["PVC"]), sl({"espesor_real", "color"}));
    JCOMPARE(catalogue["PVC"]["espesor_real"], Json(1.0));
    QVERIFY(catalogue["PVC"]["espesor_real"].is_number_float());
    QVERIFY(PALETA.contains(QString::fromStdString(catalogue["PVC"]["color"].get<std::string>())));
    QCOMPARE(double(p->a1_esp), 1.0);
    QCOMPARE(p->l_corte_num(), 600.0 - 1.0 - 0.5);
    QCOMPARE(p->a_corte_num(), 400.0 - 1.0);
}

void TestReport::catalogueNeverTakesPlaceholders()
{
    Json catalogue = Json::object();
    // "-", "0" and "None" stand for no band and must not become catalogue codes. Their cells keep
    // the thickness they state, even though a catalogue is in use.
    auto p = read_one(line_fields({{9, "-,1"}, {10, "0,2"}, {11, "None,3"}}), &catalogue);
    QVERIFY(p);
    JCOMPARE(catalogue, Json::object());
    QCOMPARE(p->l1, QStringLiteral("-"));
    QCOMPARE(double(p->l1_esp), 1.0);
    QCOMPARE(double(p->l2_esp), 2.0);
    QCOMPARE(double(p->a1_esp), 3.0);
}

void TestReport::catalogueThicknessWins()
{
    // One entry is a map and the other a bare number, the two forms a catalogue may hold. Both
    // outrank the cells, which say 0.45 and 1, and neither is rewritten by the import.
    Json catalogue{{"PVC", Json{{"espesor_real", 0.8}, {"color", "#000000"}}}, {"ABS", 2}};
    const Json before = catalogue;
    auto p = read_one(line_fields({{9, "PVC,0.45"}, {11, "ABS,1"}}), &catalogue);
    QVERIFY(p);
    JCOMPARE(catalogue, before);
    QCOMPARE(double(p->l1_esp), 0.8);
    QCOMPARE(double(p->a1_esp), 2.0); // a bare-number entry is the thickness
    // A code met again in a later line keeps the thickness of its first appearance.
    Json empty = Json::object();
    Report r(report_line(line_fields({{9, "X,1"}})) + report_line(line_fields({{9, "X,3"}, {6, "700"}})));
    DespieceEngine e;
    QVERIFY(e.load_zq_report(r.path, Json(), &empty));
    JCOMPARE(empty["X"]["espesor_real"], Json(1.0));
    // Longer pieces sort first, so index 0 is the 700 piece from the second line, whose own cell
    // says 3. It gets 1.0 because the first line had already registered X.
    QCOMPARE(double(e.processed_data[0]->l1_esp), 1.0);
    QCOMPARE(double(e.processed_data[1]->l1_esp), 1.0);
}

void TestReport::catalogueOffKeepsCellThickness()
{
    // Without a catalogue a thickness needs no code: the 0.45 stays and narrows the cut width to
    // 399.55.
    auto p = read_one(line_fields({{9, ",0.45"}}));
    QVERIFY(p);
    QCOMPARE(p->l1, QString());
    QCOMPARE(double(p->l1_esp), 0.45);
    QCOMPARE(p->a_corte_num(), 400.0 - 0.45);
}

void TestReport::emptyCodeWithCatalogue()
{
    Json catalogue = Json::object();
    auto p = read_one(line_fields({{9, ",0.45"}}), &catalogue);
    QVERIFY(p);
    // With a catalogue in use, even an empty one, the same cell gives 0. The thickness is looked
    // up by code, an empty code has no entry, and none is made for it.
    QCOMPARE(double(p->l1_esp), 0.0);
    JCOMPARE(catalogue, Json::object());
}

void TestReport::cutSizes_data()
{
    QTest::addColumn<QString>("l");
    QTest::addColumn<QString>("a");
    QTest::addColumn<double>("l_corte");
    QTest::addColumn<double>("a_corte");
    QTest::addColumn<double>("l_num");
    // Bands: 1.0 on L1, 0.5 on A1 and A2.
    QTest::newRow("numbers") << "600"
                             << "400" << 599.0 << 399.0 << 600.0;
    // When one size does not read, both count as 0 before the bands are taken off: the length
    // gives 0 - 0.5 - 0.5 = -1 and the width 0 - 1 = -1. The numeric length itself stays 600.
    QTest::newRow("width not a number") << "600"
                                        << "abc" << -1.0 << -1.0 << 600.0;
    // A decimal comma is accepted in sizes: 600.5 less 0.5 and 0.5 gives 599.5. The piece still
    // keeps the size as the text from the report.
    QTest::newRow("decimal comma") << "600,5"
                                   << "400" << 599.5 << 399.0 << 600.5;
}

void TestReport::cutSizes()
{
    QFETCH(QString, l);
    QFETCH(QString, a);
    QFETCH(double, l_corte);
    QFETCH(double, a_corte);
    QFETCH(double, l_num);
    auto p = read_one(line_fields({{6, l}, {7, a}, {9, "X,1"}, {11, "Y,0.5"}, {12, "Z,0.5"}}));
    QVERIFY(p);
    QCOMPARE(p->l_corte_num(), l_corte);
    QCOMPARE(p->a_corte_num(), a_corte);
    QCOMPARE(p->l_num, l_num);
    JCOMPARE(p->l, Json(l.toStdString()));
    JCOMPARE(p->a, Json(a.toStdString()));
    QVERIFY(p->l_corte.is_number_float());
}

void TestReport::moduleAndLabel()
{
    // With field 1 empty the module comes from field 13, and the label joins it to the part name.
    // If both are empty, the label is the part name alone, without the dash.
    auto p = read_one(line_fields({{1, ""}, {13, "Cocina"}, {2, "Zócalo"}}));
    QVERIFY(p);
    QCOMPARE(p->mueble, QStringLiteral("Cocina"));
    QCOMPARE(p->etiq, QStringLiteral("Cocina - Zócalo"));
    p = read_one(line_fields({{1, ""}, {13, ""}, {2, "Zócalo"}}));
    QCOMPARE(p->etiq, QStringLiteral("Zócalo"));
    p = read_one(line_fields({{1, " Armario "}, {13, "Obra"}}));
    QCOMPARE(p->mueble, QStringLiteral("Armario"));
}

void TestReport::rowPieceEqualsRowMap()
{
    // The reader builds the same piece the 24-key row map gives.
    auto p = read_one(line_fields({{9, "PVC,0.45"}, {12, "ABS,1"}, {8, "1"}, {5, "2"}}));
    QVERIFY(p);
    Json row = Json::object();
    const std::pair<const char *, Json> values[] = {
        {"mueble", "Cocina"}, {"mat", "MDF 18mm"}, {"cant", "2"},      {"l", "600"},
        {"a", "400"},         {"v", "LARGO"},      {"l1", "PVC"},      {"l2", ""},
        {"a1", "ABS"},        {"a2", ""},          {"l1_esp", 0.45},   {"l2_esp", 0.0},
        {"a1_esp", 1.0},      {"a2_esp", 0.0},     {"l_corte", 599.0}, {"a_corte", 399.55},
        {"bl", ""},           {"bc", ""},          {"rl", ""},         {"rd", ""},
        {"rp", ""},           {"re", ""},          {"corte", ""},      {"etiq", "Cocina - Lateral"}};
    for (const auto &[k, v] : values)
        row[k] = v;
    Pieza expected(row);
    // Loading numbers the piece, while one built from a map has not been numbered. The id is
    // copied so that the comparison is about the remaining fields.
    expected.id = p->id;
    QCOMPARE(p->to_dict().dump(), expected.to_dict().dump());
    QVERIFY(*p == expected);
}

void TestReport::lineEnds()
{
    // The last character, the line end, is taken off so that each line can be joined with a
    // different one: CR LF, a lone CR, and nothing after the final line.
    const QByteArray a = report_line(line_fields({{6, "700"}})).chopped(1);
    const QByteArray b = report_line(line_fields({{6, "600"}})).chopped(1);
    const QByteArray c = report_line(line_fields({{6, "500"}})).chopped(1);
    Report r(a + "\r\n" + b + "\r" + c);
    DespieceEngine e;
    QVERIFY(e.load_zq_report(r.path));
    QCOMPARE(e.processed_data.size(), size_t(3));
    // Sorted by length, the 500 piece is last. Finding it shows that the lone CR did split the
    // lines and that a final line without an end is still read.
    JCOMPARE(e.processed_data[2]->l, Json("500"));
}

void TestReport::decoding_data()
{
    QTest::addColumn<QByteArray>("module");
    QTest::addColumn<QString>("want");
    QTest::newRow("utf-8") << QByteArray("Dise\xC3\xB1o") << QStringLiteral("Diseño");
    QTest::newRow("latin-1 byte") << QByteArray("Dise\xF1o") << QStringLiteral("Diseño");
    // Byte 80 separates Windows-1252 from Latin-1: the first has the euro sign there, the second a
    // control character. F3 followed by "n" is not valid UTF-8, which is what sends the text down
    // this path.
    QTest::newRow("windows-1252 euro") << QByteArray("Caj\xF3n \x80") << QStringLiteral("Cajón €");
}

void TestReport::decoding()
{
    QFETCH(QByteArray, module);
    QFETCH(QString, want);
    // The line is put together from raw bytes, so that bytes which are not valid UTF-8 reach the
    // file as they are.
    QByteArray line = "~" + module + "~Ref~MDF~18~1~600~400~0~~~~~Obra\n";
    Report r(line);
    DespieceEngine e;
    QVERIFY(e.load_zq_report(r.path));
    QCOMPARE(e.processed_data.at(0)->mueble, want);
    // A leading byte-order mark is removed.
    QCOMPARE(decode_report_text("\xEF\xBB\xBFP1~x"), QStringLiteral("P1~x"));
    // The mark goes even when the rest is not UTF-8 and is read as Windows-1252. The literal is
    // split in two because the D of "Dise" is a hex digit and would otherwise be taken into the
    // escape before it.
    QCOMPARE(decode_report_text("\xEF\xBB\xBF"
                                "Dise\xF1o"),
             QStringLiteral("Diseño"));
}

void TestReport::missingReportChangesNothing()
{
    DespieceEngine e;
    QVERIFY(e.add_pieza(Json{{"l", "1"}, {"etiq", "keep"}}).ok());
    Json catalogue{{"PVC", 1}};
    vdlog::Capture log;
    QVERIFY(!e.load_zq_report(QStringLiteral("/nonexistent/folder/reporte.txt"), Json(), &catalogue));
    QCOMPARE(e.processed_data.size(), size_t(1));
    QCOMPARE(e.processed_data[0]->etiq, QStringLiteral("keep"));
    JCOMPARE(catalogue, Json({{"PVC", 1}}));
    int errors = 0;
    // Counts just the lines with this prefix: the failure must be reported once, while other lines
    // in the log do not matter to the test.
    for (const QString &l : log.lines())
        errors += l.startsWith(QStringLiteral("ERROR - Error procesando el Reporte ZQ: ")) ? 1 : 0;
    QCOMPARE(errors, 1);
}

void TestReport::failedReadChangesNothing()
{
    // The second line meets a catalogue entry whose thickness is not a number:
    // the import fails, the first line's new code is not registered and the list stays.
    Json catalogue{{"BAD", Json{{"espesor_real", "gruesa"}}}};
    const Json before = catalogue;
    // The order of the lines matters: NEW is met before BAD stops the read. An import that
    // registered codes line by line would already have changed the catalogue by then.
    Report r(report_line(line_fields({{9, "NEW,1"}})) + report_line(line_fields({{9, "BAD,1"}})));
    DespieceEngine e;
    QVERIFY(e.add_pieza(Json{{"l", "1"}, {"etiq", "keep"}}).ok());
    vdlog::Capture log;
    QVERIFY(!e.load_zq_report(r.path, Json(), &catalogue, false));
    JCOMPARE(catalogue, before);
    QCOMPARE(e.processed_data.size(), size_t(1));
    QCOMPARE(e.processed_data[0]->etiq, QStringLiteral("keep"));
    QCOMPARE(e.processed_data[0]->id, 1);
    QVERIFY(log.contains(QStringLiteral("ERROR - Error procesando el Reporte ZQ: ")));
}

void TestReport::appendResorts()
{
    Report r(report_line(line_fields({{6, "500"}, {2, "new"}})));
    DespieceEngine e;
    QVERIFY(e.add_pieza(Json{{"mat", "MDF 18mm"}, {"l", "400"}, {"etiq", "old"}}).ok());
    QVERIFY(e.load_zq_report(r.path, Json(), nullptr, true));
    QCOMPARE(e.processed_data.size(), size_t(2));
    // Appending sorts the joined list again, so the new 500 piece comes before the old 400 one,
    // and the old piece is renumbered from 1 to 2.
    QCOMPARE(e.processed_data[0]->etiq, QStringLiteral("Cocina - new"));
    QCOMPARE(e.processed_data[1]->id, 2);
    QVERIFY(e.load_zq_report(r.path, Json(), nullptr, false));
    QCOMPARE(e.processed_data.size(), size_t(1));
}

void TestReport::workerReadTouchesNothing()
{
    Report r(report_line(line_fields({{9, "PVC,1"}})) + report_line(line_fields({{9, "ABS,2"}})));
    const Json catalogue{{"ABS", Json{{"espesor_real", 3.0}, {"color", "#000000"}}}};
    // The reader gets the catalogue as read-only. A code it does not find there goes into a list
    // of additions in the result, for the caller to merge.
    ZqReportRead read = read_zq_report(r.path, Json(), &catalogue);
    QVERIFY(read.ok);
    QCOMPARE(read.pieces.size(), size_t(2));
    QCOMPARE(read.pieces[0]->id, 0); // unsorted, not numbered yet
    QCOMPARE(keys_of(read.added_edgebands), sl({"PVC"}));
    // The catalogue's 3.0 wins over the 2 in the cell, so thicknesses are already settled while
    // reading and applying need not look them up.
    QCOMPARE(double(read.pieces[1]->l1_esp), 3.0);
    // Applying adds the codes and the pieces on the caller's side.
    DespieceEngine e;
    Json live = catalogue;
    // Here the additions enter the live catalogue and the pieces are sorted and numbered. The
    // result is moved in and must not be used again, which is why the next part reads the report
    // anew.
    QVERIFY(e.apply_zq_report(std::move(read), &live, false));
    QCOMPARE(keys_of(live), sl({"ABS", "PVC"}));
    QCOMPARE(e.processed_data.size(), size_t(2));
    QCOMPARE(e.processed_data[1]->id, 2);
    // A replacing apply hands the previous pieces back, and keeps the list object.
    const PiezaList *list = &e.processed_data;
    std::shared_ptr<Pieza> before = e.processed_data[0];
    ZqReportRead again = read_zq_report(r.path, Json(), &live);
    const std::optional<PiezaList> replaced = e.apply_zq_report(std::move(again), &live, false);
    QVERIFY(replaced);
    QVERIFY(list == &e.processed_data);
    QCOMPARE(replaced->size(), size_t(2));
    // Compares pointers, so the very same piece objects must be handed back, not copies. Either
    // place is accepted, as the test does not depend on their order.
    QVERIFY((*replaced)[0] == before || (*replaced)[1] == before);
}

void TestReport::cixLookup_data()
{
    QTest::addColumn<QStringList>("files"); // relative to the report folder
    QTest::addColumn<QString>("name"); // field 0
    QTest::addColumn<QString>("found"); // relative, or empty for none
    QTest::newRow("any case") << sl({"p1.CIX"}) << "P1"
                              << "p1.CIX";
    QTest::newRow("extension in field") << sl({"p1.cix"}) << "P1.cix"
                                        << "p1.cix";
    // A name that merely starts with the base is accepted only if the next character is not a
    // digit. Otherwise P1 would pick up the file of P10.
    QTest::newRow("digit after base refused") << sl({"P10.cix", "p1_tapa.cix"}) << "P1"
                                              << "p1_tapa.cix";
    QTest::newRow("only digit follower") << sl({"P10.cix"}) << "P1"
                                         << "";
    // An exact name in a sub-folder outranks a longer name beside the report. An exact name in the
    // report folder outranks both, as the next row shows.
    QTest::newRow("exact in sub-folder beats prefix in folder") << sl({"p1_tapa.cix", "a/P1.cix"}) << "P1"
                                                                << "a/P1.cix";
    QTest::newRow("exact in folder beats sub-folder") << sl({"b/p1.cix", "P1.cix"}) << "p1"
                                                      << "P1.cix";
    QTest::newRow("sub-folders in sorted order") << sl({"b/p1.cix", "A/P1.CIX"}) << "P1"
                                                 << "A/P1.CIX";
    QTest::newRow("prefix in folder first") << sl({"a/p1_a.cix", "p1_x.cix"}) << "P1"
                                            << "p1_x.cix";
    QTest::newRow("prefix sorted") << sl({"p1_b.cix", "P1_A.cix"}) << "P1"
                                   << "P1_A.cix";
    // The search goes down one level of folders and no further, so a file in a folder within a
    // sub-folder is not found.
    QTest::newRow("two levels down") << sl({"x/y/p1.cix"}) << "P1"
                                     << "";
    // The name is first cut to "lado 1", and the file then matches as a longer name, because an
    // "x" and not a digit follows the base.
    QTest::newRow("point in base") << sl({"lado 1x.cix"}) << "Lado 1.5"
                                   << "lado 1x.cix";
    QTest::newRow("not a cix") << sl({"p1.txt", "p1.cix.bak"}) << "P1"
                               << "";
    // Writing this path makes a folder called "p1.cix" with a file inside. Its name matches, but
    // only files count, so nothing is found.
    QTest::newRow("folder named like a file") << sl({"p1.cix/readme"}) << "P1"
                                              << "";
}

void TestReport::cixLookup()
{
    QFETCH(QStringList, files);
    QFETCH(QString, name);
    QFETCH(QString, found);
    QTemporaryDir dir;
    for (const QString &f : files)
        QVERIFY(write_bytes(dir.filePath(f), "BEGIN MAINDATA\n"));
    std::optional<QString> got = DespieceEngine::_find_cix_file(dir.path(), name);
    if (found.isEmpty()) {
        QVERIFY2(!got, qPrintable(got.value_or(QString())));
    } else {
        QVERIFY(got);
        // The search returns a full path. It is compared relative to the folder, since the
        // temporary folder's name changes from run to run, and in its exact case, so the file's
        // own spelling must come back.
        QCOMPARE(QDir(dir.path()).relativeFilePath(*got), found);
    }
}

void TestReport::cixLookupUnlistableFolder()
{
    vdlog::Capture log;
    // A folder that cannot be listed counts as having no match and does not stop the import. The
    // warning is worded as a permission problem even when the folder does not exist, and it names
    // just the last part of the path.
    QVERIFY(!DespieceEngine::_find_cix_file(QStringLiteral("/nonexistent/nada"), QStringLiteral("P1")));
    QVERIFY(log.contains(QStringLiteral("WARNING - No se pudo escanear el directorio nada por permisos: ")));
}

void TestReport::cixImportEndToEnd()
{
    // Worked example: P1.cix beside the report (the line's base has a BOM in front in the file).
    const QString report = fixture_path(QStringLiteral("cutlist/job_cix/reporte general zq.txt"));
    Json catalogue = Json::object();
    DespieceEngine e;
    vdlog::Capture log;
    QVERIFY(e.load_zq_report(report, Json(), &catalogue));
    QCOMPARE(e.processed_data.size(), size_t(4));
    // Sorted: the two 600 x 400 pieces that share P1.cix, the plain one, the broken one.
    const Pieza &a = *e.processed_data[0];
    const Pieza &b = *e.processed_data[1];
    // The outline runs from (0, 0) to (600, 0) and then by an arc to (600, 400). Its centre (600,
    // 200) lies 200 from both ends, which makes the arc a half circle. The sizes are floats
    // because they come from the CIX file; a piece without one has integer zeros.
    QCOMPARE(
        a.datos_plano.dump(),
        std::string(
            R"({"lpx":600.0,"lpy":400.0,"lpz":18.0,"cortes":[],"taladros":[],"corte":"Perfilar","rutas":[{"dp":19.0,"paths":[{"type":"start","x":0.0,"y":0.0},{"type":"line","x":600.0,"y":0.0},{"type":"arc","x":600.0,"y":400.0,"xc":600.0,"yc":200.0,"dir":"dirCW"}]}],"es_corte_especial":true})"));
    QCOMPARE(a.corte, QStringLiteral("Perfilar"));
    QVERIFY(a.requiere_plano);
    QVERIFY(a.enriquecida_con_cix);
    QCOMPARE(a.id_mecanizado, QStringLiteral("MEC-01"));
    JCOMPARE(b.datos_plano, a.datos_plano); // same file, same result
    // Pieces that share a file have equal drawing data, but each gets its own machining id,
    // numbered in sorted order.
    QCOMPARE(b.id_mecanizado, QStringLiteral("MEC-02"));
    JCOMPARE(b.to_dict()["corte"], Json("Perfilar"));
    // A file that fails part-way leaves its piece as if it had no file.
    const Pieza &broken = *e.processed_data[3];
    QCOMPARE(broken.datos_plano.dump(),
             std::string(R"({"lpx":0,"lpy":0,"lpz":0,"cortes":[],"taladros":[],"corte":""})"));
    QVERIFY(broken.bisagra.is_null());
    QVERIFY(!broken.enriquecida_con_cix);
    QVERIFY(log.contains(QStringLiteral("WARNING - Error extrayendo mecanizados de roto.cix: ")));
    // Only the two pieces that share the good file count as enriched. The plain piece and the one
    // whose file failed count in the total alone.
    QCOMPARE(e.get_summary().dump(), std::string(R"({"total_piezas":4,"enriquecidas":2})"));
}

vd_test::TestClass test_report_class()
{
    return vd_test::test_class<TestReport>();
}

#include "test_report.moc"
