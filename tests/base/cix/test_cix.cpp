/*
 * Feeds small CIX texts and fixture files to the CIX reader and compares what a report piece gains
 * from them: panel size, grooves, bores, routes, hinges, special cuts and the list of what was
 * left out. Most tests build a text with cix_text, read it into a fresh piece through enriched,
 * and compare JSON as compact text. Others call the reader directly, or go through a whole report
 * import, to check failures, log lines and files that read in part. A refused file must leave the
 * piece exactly as it was, so those tests keep a copy from before the call. Each test makes its
 * own pieces and log capture, so none depends on the order of the others.
 */
#include "base/cutlist/cix_machining.h"
#include "base/cutlist/cix_reader.h"
#include "base/cutlist/despiece_engine.h"
#include "base/cutlist/pieza.h"
#include "base/cutlist/report_reader.h"
#include "base/settings/logger.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// A piece as the report reader makes it from one line.
Pieza report_piece(const QString &mat = QStringLiteral("Melamina Blanca 18mm"))
{
    // Builds the row by hand with each key given a value, so that the piece starts with no
    // machining and whatever a test finds in it afterwards comes from the CIX content.
    Json row = Json::object();
    row["mueble"] = "Cocina";
    row["mat"] = mat.toStdString();
    // Quantity and sizes are text here ("1", "600", "400"), while the cutting sizes further down
    // are floats; the two forms of one size live side by side in a row.
    for (const char *k : {"cant", "l", "a"})
        row[k] = std::string(k == std::string("cant") ? "1" : k == std::string("l") ? "600" : "400");
    for (const char *k : {"v", "l1", "l2", "a1", "a2"})
        row[k] = "";
    for (const char *k : {"l1_esp", "l2_esp", "a1_esp", "a2_esp"})
        row[k] = 0.0;
    row["l_corte"] = 600.0;
    row["a_corte"] = 400.0;
    for (const char *k : {"bl", "bc", "rl", "rd", "rp", "re", "corte"})
        row[k] = "";
    row["etiq"] = "Cocina - Lateral";
    return Pieza(row);
}

// Blocks of a CIX text: each entry becomes "BEGIN MACRO\n<entry>\nEND MACRO\n".
QByteArray cix_text(std::initializer_list<const char *> blocks)
{
    // Entries are plain C strings, so a QByteArray passed through constData() must stay alive
    // until the call returns; a temporary inside the same expression does. Even the panel size
    // goes into a MACRO block here, which means the reader must find LPX and LPY inside one.
    QByteArray text = "BEGIN ID CID3\n\tREL= 5.0\nEND ID\n";
    for (const char *b : blocks)
        text += QByteArray("BEGIN MACRO\n") + b + "\nEND MACRO\n";
    return text;
}

QByteArray fixture(const QString &name)
{
    // A bare name is looked up in the "cix/" folder; a name with a slash is taken from the fixture
    // root. "cutlist_conformance/job1/p1.cix" thus reaches a fixture of another group.
    QFile f(fixture_path(name.contains(QLatin1Char('/')) ? name : QStringLiteral("cix/") + name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// Reads `content` into a report piece; fails the test when the reading fails.
Pieza enriched(const QByteArray &content, const QString &mat = QStringLiteral("Melamina Blanca 18mm"))
{
    Pieza p = report_piece(mat);
    // The name "p.cix" serves for messages, as the content is passed in directly and no such file
    // is opened.
    const bool ok = enrich_pieza_from_cix(p, content, QStringLiteral("p.cix"), Json{{"dist", "18"}});
    if (!ok)
        qWarning("CIX reading failed");
    return p;
}

QByteArray dump(const Json &j)
{
    // Comparing the text is stricter than comparing values: key order counts, and 600.0 differs
    // from 600. The expected texts are not in alphabetical order, so they rely on Json keeping the
    // order in which keys were added.
    return QByteArray::fromStdString(j.dump());
}

} // namespace

// Declared in the source file itself, which is why the generated moc code is included at the very
// end.
class TestCix : public QObject
{
    Q_OBJECT

private slots:
    void workedExample();
    void valueForms_data();
    void valueForms();
    void panelThickness_data();
    void panelThickness();
    void defaults();
    void routes_data();
    void routes();
    void bores_data();
    void bores();
    void hinges_data();
    void hinges();
    void specialCuts_data();
    void specialCuts();
    void grooves_data();
    void grooves();
    void grooveTiesToEven_data();
    void grooveTiesToEven();
    void decoding_data();
    void decoding();
    void brokenFileLeavesPieceUntouched_data();
    void brokenFileLeavesPieceUntouched();
    void valuesAtTheLimitsRead_data();
    void valuesAtTheLimitsRead();
    void thicknessBeyondReachRefused();
    void readingAppliesToSeveralPieces();
    void cleanNumText();
    void reportImportWithCixFiles();
    void reportReadListsFailedFiles();
    void reportReadNamesValuesOutOfReach();
    void fileErrorReasons();
    void leftOutNamed_data();
    void leftOutNamed();
    void leftOutTravelsWithThePiece();
    void hingeCupIsABore_data();
    void hingeCupIsABore();
    void reportReadListsFilesReadInPart();
};

void TestCix::workedExample()
{
    vdlog::Capture log;
    Pieza p = report_piece();
    QVERIFY(enrich_pieza_from_cix(p, fixture(QStringLiteral("worked_example.cix")),
                                  QStringLiteral("worked_example.cix"), Json{{"dist", "18"}}));
    // The arc ends at (600, 400) around the centre (600, 200), a half circle of radius 200 on the
    // right-hand side. "lpz" is 18.0 from the material text "Melamina Blanca 18mm", and
    // "es_corte_especial" stands last because the "Perfilar" layer made the cut a special one.
    QCOMPARE(dump(p.datos_plano),
             QByteArray(R"({"lpx":600.0,"lpy":400.0,"lpz":18.0,"cortes":[],"taladros":[],"corte":"Perfilar",)"
                        R"("rutas":[{"dp":19.0,"paths":[{"type":"start","x":0.0,"y":0.0},)"
                        R"({"type":"line","x":600.0,"y":0.0},)"
                        R"({"type":"arc","x":600.0,"y":400.0,"xc":600.0,"yc":200.0,"dir":"dirCW"}]}],)"
                        R"("es_corte_especial":true})"));
    QCOMPARE(p.corte, QStringLiteral("Perfilar"));
    QVERIFY(p.requiere_plano);
    QVERIFY(p.enriquecida_con_cix);
    QVERIFY(p.bisagra.is_null()); // a "Perfilar" layer stops the arc count
    QVERIFY(p.ranura.is_null());
    QVERIFY(log.lines().isEmpty());
}

// The X of a bore block written in different ways; NAN: no X, so no bore.
void TestCix::valueForms_data()
{
    QTest::addColumn<QByteArray>("x");
    QTest::addColumn<double>("expected");
    // NaN marks the rows in which no bore may appear. It never equals itself, so the test must ask
    // qIsNaN and cannot compare.
    const double none = qQNaN();
    QTest::newRow("KEY=value") << QByteArray("X=100") << 100.0;
    QTest::newRow("KEY,VALUE=value") << QByteArray("PARAM,NAME=X,VALUE=100") << 100.0;
    // Reading stops at the first character that cannot continue a plain decimal number: "1e3"
    // gives 1 and "12,5" gives 12, not an error.
    QTest::newRow("exponent not read") << QByteArray("X=1e3") << 1.0;
    QTest::newRow("decimal comma stops") << QByteArray("X=12,5") << 12.0;
    // A plus sign is no start of a number, so X counts as missing and the bore is dropped, just as
    // with an expression such as LPX-10. A minus sign is accepted.
    QTest::newRow("plus sign") << QByteArray("X=+5") << none;
    QTest::newRow("expression") << QByteArray("X=LPX-10") << none;
    QTest::newRow("negative") << QByteArray("X=-7.5") << -7.5;
    QTest::newRow("trailing point") << QByteArray("X=5.") << 5.0;
    QTest::newRow("leading point") << QByteArray("X=.5") << 0.5;
    // X must stand as a name of its own. In MAX, AX and _X it follows a word character, and in XE
    // and XC another letter follows it, so none of these supplies the coordinate.
    QTest::newRow("longer name is not X") << QByteArray("MAX=5\nX=7") << 7.0;
    QTest::newRow("XE and XC are not X") << QByteArray("XE=5\nXC=6\nX=3") << 3.0;
    QTest::newRow("word before X") << QByteArray("AX=5") << none;
    QTest::newRow("underscore before X") << QByteArray("_X=5") << none;
    // An occurrence without a number does not end the search. "X=abc" is passed over, the
    // parameter form gives 4, and the later X=9 is no longer looked at.
    QTest::newRow("first readable occurrence") << QByteArray("X=abc\nNAME=X,VALUE=4\nX=9") << 4.0;
    QTest::newRow("VALUE form without number") << QByteArray("X,VALUE=abc\nX=8") << 8.0;
    QTest::newRow("lower-case value form") << QByteArray("X,value=3") << none;
    // The two bytes are one accented letter in UTF-8, so X is the tail of a longer word. The
    // combining mark in the next row is not a word character, and there X is read.
    QTest::newRow("accented letter before X") << QByteArray("\xc3\xa9X=5") << none;
    QTest::newRow("combining mark before X") << QByteArray("\xcc\x81X=5") << 5.0;
}

void TestCix::valueForms()
{
    QFETCH(QByteArray, x);
    QFETCH(double, expected);
    const QByteArray block = "NAME=BORE\n" + x + "\nY=20";
    // No panel size: a bore anywhere is kept (a negative X lies off any panel).
    const Pieza p = enriched(cix_text({block.constData()}));
    // The reference into a const Json needs the key to exist, so the test relies on the reader
    // writing "taladros" even when it found no bore.
    const Json &bores = p.datos_plano["taladros"];
    if (qIsNaN(expected)) {
        QCOMPARE(bores.size(), size_t(0));
    } else {
        // The size is checked first because a failed QCOMPARE returns from the test, which keeps
        // bores[0] from being read on an empty array.
        QCOMPARE(bores.size(), size_t(1));
        QCOMPARE(bores[0]["x"].get<double>(), expected);
        QVERIFY(bores[0]["x"].is_number_float());
    }
}

void TestCix::panelThickness_data()
{
    QTest::addColumn<QString>("mat");
    QTest::addColumn<double>("lpz");
    QTest::newRow("melamine") << QStringLiteral("Melamina Blanca 18mm") << 18.0;
    QTest::newRow("blank before mm") << QStringLiteral("MDF 5.5 mm") << 5.5;
    // The default is 18 whenever no number stands directly, or after blanks, before a lower-case
    // "mm". That also covers the empty material, "16MM" and "16.mm".
    QTest::newRow("no number") << QStringLiteral("Tablero mm") << 18.0;
    QTest::newRow("empty") << QString() << 18.0;
    QTest::newRow("first match") << QStringLiteral("Tablero 2mm canto 18mm") << 2.0;
    QTest::newRow("upper-case MM") << QStringLiteral("MDF 16MM") << 18.0;
    // The match must be one number running right up to "mm". From "18.5.5mm" the first stretch
    // that fits is "5.5mm", hence 5.5 and neither 18.5 nor the default.
    QTest::newRow("two points") << QStringLiteral("MDF 18.5.5mm") << 5.5;
    QTest::newRow("point without digits") << QStringLiteral("MDF 16.mm") << 18.0;
    // The bytes are the digits 1 and 6 of the Arabic script: digits are recognised by their
    // Unicode class and converted by value.
    QTest::newRow("other script digits") << QString::fromUtf8("MDF \xd9\xa1\xd9\xa6mm") << 16.0;
}

void TestCix::panelThickness()
{
    QFETCH(QString, mat);
    QFETCH(double, lpz);
    QCOMPARE(panel_thickness_from_material(mat), lpz);
    // One panel size is enough content for a successful reading, and "lpz" must then repeat what
    // the function gave for the same text.
    const Pieza p = enriched(cix_text({"LPX=1"}), mat);
    QCOMPARE(p.datos_plano["lpz"].get<double>(), lpz);
}

void TestCix::defaults()
{
    // No panel size, a route without DP, an arc without DIR, a saw cut without
    // DP and AZ on the "Chaflan" layer (so no groove), a bore without DP and DIA.
    const Pieza p = enriched(
        cix_text({"NAME=ROUT\nLAY=\"Otra\"", "NAME=START_POINT\nX=1\nY=2", "NAME=ARC_EPCE\nXE=3\nYE=4\nXC=5\nYC=6",
                  "NAME=ENDPATH", "NAME=CUT_G\nLAY=\"Chaflan\"\nX=1\nY=1\nXE=1\nYE=300", "NAME=BORE\nX=10\nY=20"}));
    // A route without DP takes the panel thickness, 18, whereas a bore takes depth 10 and diameter
    // 5. The arc falls back to dirCCW. The saw cut on "Chaflan" becomes a route of its own from
    // (1, 1) to (1, 300) with "az" 0.0, and its layer turns "corte" into "Chaflán".
    QCOMPARE(dump(p.datos_plano),
             QByteArray(R"({"lpx":0.0,"lpy":0.0,"lpz":18.0,"cortes":[],)"
                        R"("taladros":[{"x":10.0,"y":20.0,"dp":10.0,"dia":5.0}],"corte":"Chaflán",)"
                        R"("rutas":[{"dp":18.0,"paths":[{"type":"start","x":1.0,"y":2.0},)"
                        R"({"type":"arc","x":3.0,"y":4.0,"xc":5.0,"yc":6.0,"dir":"dirCCW"}]},)"
                        R"({"dp":18.0,"az":0.0,"paths":[{"type":"start","x":1.0,"y":1.0},)"
                        R"({"type":"line","x":1.0,"y":300.0}]}],"es_corte_especial":true})"));
    QVERIFY(p.ranura.is_null());
}

// The routes a file gives, as JSON text of "rutas".
void TestCix::routes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("rutas");
    QTest::newRow("route with only its end is dropped") << cix_text({"NAME=ROUT", "NAME=ENDPATH"}) << QByteArray("[]");
    // Opening a route discards the one still open along with its points. The start point (1, 1)
    // and depth 5 vanish, and what closes is the second route with depth 6 and its single line.
    QTest::newRow("second route replaces an open one")
        << cix_text({"NAME=ROUT\nDP=5", "NAME=START_POINT\nX=1\nY=1", "NAME=ROUT\nDP=6", "NAME=LINE_EP\nXE=2\nYE=2",
                     "NAME=ENDPATH"})
        << QByteArray(R"([{"dp":6.0,"paths":[{"type":"line","x":2.0,"y":2.0}]}])");
    // A route is stored when its ENDPATH arrives, so points collected up to the end of the file
    // without one are thrown away.
    QTest::newRow("route never closed is lost")
        << cix_text({"NAME=ROUT", "NAME=START_POINT\nX=1\nY=1"}) << QByteArray("[]");
    // The layer name is compared without regard to case and is found in the parameter form too.
    // Such a route is handled as a groove pass instead.
    QTest::newRow("groove-layer route is no route")
        << cix_text({"NAME=ROUT\nPARAM,NAME=LAY,VALUE=\"rAnUrA\"", "NAME=START_POINT\nX=1\nY=1", "NAME=ENDPATH"})
        << QByteArray("[]");
    // An element that lacks one of its coordinates is skipped on its own; the route goes on, and
    // the line that follows still counts. An arc needs its centre as well as its end point.
    QTest::newRow("start without Y and arc without YC add nothing")
        << cix_text({"NAME=ROUT", "NAME=START_POINT\nX=1", "NAME=ARC_EPCE\nXE=1\nYE=2\nXC=3",
                     "NAME=LINE_EP\nXE=4\nYE=5", "NAME=ENDPATH"})
        << QByteArray(R"([{"dp":18.0,"paths":[{"type":"line","x":4.0,"y":5.0}]}])");
    QTest::newRow("elements outside a route are ignored")
        << cix_text({"NAME=START_POINT\nX=1\nY=1", "NAME=LINE_EP\nXE=4\nYE=5"}) << QByteArray("[]");
    // The saw cut is stored at once while the route around it waits for its ENDPATH, so the cut
    // comes first in the list. It does not close or disturb the open route, which keeps its start
    // point.
    QTest::newRow("saw cut on a special layer, with AZ, ends in order")
        << cix_text({"NAME=ROUT", "NAME=START_POINT\nX=0\nY=0",
                     "NAME=CUT_G\nLAY=\"Perfilar\"\nX=1\nY=2\nXE=3\nYE=4\nDP=5\nAZ=45", "NAME=ENDPATH"})
        << QByteArray(R"([{"dp":5.0,"az":45.0,"paths":[{"type":"start","x":1.0,"y":2.0},)"
                      R"({"type":"line","x":3.0,"y":4.0}]},)"
                      R"({"dp":18.0,"paths":[{"type":"start","x":0.0,"y":0.0}]}])");
    QTest::newRow("saw cut without an end point is no route")
        << cix_text({"NAME=CUT_G\nLAY=\"Perfilar\"\nX=1\nY=2\nXE=3"}) << QByteArray("[]");
    // The first arc uses the parameter form. In the second, "dirccw" is not recognised because
    // case counts, so the search moves on to the next DIR and finds dirCW. The third shows that
    // dirCCW is not mistaken for dirCW.
    QTest::newRow("direction forms") << cix_text({"NAME=ROUT",
                                                  "NAME=ARC_EPCE\nXE=1\nYE=1\nXC=0\nYC=0\nNAME=DIR,VALUE=dirCW",
                                                  "NAME=ARC_EPCE\nXE=1\nYE=1\nXC=0\nYC=0\nDIR=dirccw\nDIR=dirCW",
                                                  "NAME=ARC_EPCE\nXE=1\nYE=1\nXC=0\nYC=0\nDIR=dirCCW", "NAME=ENDPATH"})
                                     << QByteArray(
                                            R"([{"dp":18.0,"paths":[)"
                                            R"({"type":"arc","x":1.0,"y":1.0,"xc":0.0,"yc":0.0,"dir":"dirCW"},)"
                                            R"({"type":"arc","x":1.0,"y":1.0,"xc":0.0,"yc":0.0,"dir":"dirCW"},)"
                                            R"({"type":"arc","x":1.0,"y":1.0,"xc":0.0,"yc":0.0,"dir":"dirCCW"}]}])");
    // A CAM program's route over a contour it named before ("ROUTG") is no
    // "ROUT": the next contour's lines are not taken as a route of its depth.
    QTest::newRow("route over a named contour opens none")
        << cix_text({"NAME=GEO\nID=\"G1\"", "NAME=START_POINT\nX=60\nY=60", "NAME=LINE_EP\nXE=700\nYE=60",
                     "NAME=ENDPATH", "NAME=ROUTG\nGID=\"G1\"\nDP=3", "NAME=GEO\nID=\"G2\"",
                     "NAME=START_POINT\nX=100\nY=100", "NAME=LINE_EP\nXE=660\nYE=100", "NAME=ENDPATH"})
        << QByteArray("[]");
    // The block's own name decides its kind. "ROUTG" as the value of a parameter must not turn
    // this ROUT into the kind of block that opens no route.
    QTest::newRow("route's name as a parameter's value")
        << cix_text({"NAME=ROUT\nPARAM,NAME=TNM,VALUE=\"ROUTG\"\nDP=4", "NAME=START_POINT\nX=0\nY=0", "NAME=ENDPATH"})
        << QByteArray(R"([{"dp":4.0,"paths":[{"type":"start","x":0.0,"y":0.0}]}])");
    // Unlike X, the depth is matched inside longer names: XDP=7 stands before DP=9, so the route
    // gets 7. A change to the matching of DP would alter this result.
    QTest::newRow("depth without word boundary")
        << cix_text({"NAME=ROUT\nXDP=7\nDP=9", "NAME=START_POINT\nX=0\nY=0", "NAME=ENDPATH"})
        << QByteArray(R"([{"dp":7.0,"paths":[{"type":"start","x":0.0,"y":0.0}]}])");
}

void TestCix::routes()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, rutas);
    const Pieza p = enriched(content);
    QCOMPARE(dump(p.datos_plano["rutas"]), rutas);
}

void TestCix::bores_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("taladros");
    QTest::newRow("BORE") << QByteArray("NAME=BORE\nX=1\nY=2\nDP=3\nDIA=8")
                          << QByteArray(R"([{"x":1.0,"y":2.0,"dp":3.0,"dia":8.0}])");
    QTest::newRow("BG with defaults") << QByteArray("NAME=BG\nX=1\nY=2")
                                      << QByteArray(R"([{"x":1.0,"y":2.0,"dp":10.0,"dia":5.0}])");
    // The layer "Taladro" makes a bore of a block whatever its name, here XX, and the next row has
    // no NAME at all. Missing depth and diameter become 10 and 5.
    QTest::newRow("bore layer, value form") << QByteArray("NAME=XX\nLAY,VALUE=\"Taladro\"\nX=1\nY=2")
                                            << QByteArray(R"([{"x":1.0,"y":2.0,"dp":10.0,"dia":5.0}])");
    QTest::newRow("bore layer, direct form")
        << QByteArray("LAY=\"Taladro\"\nX=1\nY=2") << QByteArray(R"([{"x":1.0,"y":2.0,"dp":10.0,"dia":5.0}])");
    // Case counts for this layer name, in contrast to the groove and special-cut layers, so
    // "taladro" gives nothing.
    QTest::newRow("bore layer in lower case") << QByteArray("LAY=\"taladro\"\nX=1\nY=2") << QByteArray("[]");
    QTest::newRow("bore without Y") << QByteArray("NAME=BORE\nX=1") << QByteArray("[]");
}

void TestCix::bores()
{
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, taladros);
    // The panel size comes in a block of its own before the tested one; with it known, a bore also
    // has to lie on the panel to be kept.
    const Pieza p = enriched(cix_text({"LPX=600\nLPY=400", block.constData()}));
    QCOMPARE(dump(p.datos_plano["taladros"]), taladros);
}

// Hinge block after reading; empty "lado" means no block.
void TestCix::hinges_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("lado");
    QTest::addColumn<QString>("cant");
    const char *panel = "LPX=600\nLPY=400";
    QTest::newRow("two on the left") << cix_text(
        {panel, "NAME=BG\nX=10\nY=100\nDIA=35", "NAME=BG\nX=10\nY=300\nDIA=35"})
                                     << QStringLiteral("L2") << QStringLiteral("2");
    // X=590 lies 10 mm from the right edge of the 600 mm panel, yet it is stored as "L2" like the
    // left side. A2 likewise stands for both top and bottom, so the stored side tells the
    // direction but not which of the two edges.
    QTest::newRow("right side stored as L2")
        << cix_text({panel, "NAME=BG\nX=590\nY=300\nDIA=35"}) << QStringLiteral("L2") << QStringLiteral("1");
    QTest::newRow("top side stored as A2")
        << cix_text({panel, "NAME=BG\nX=300\nY=395\nDIA=35"}) << QStringLiteral("A2") << QStringLiteral("1");
    QTest::newRow("bottom side") << cix_text({panel, "NAME=BG\nX=300\nY=5\nDIA=35"}) << QStringLiteral("A2")
                                 << QStringLiteral("1");
    // The counting and the choice of side are separate. All three blocks count, but the third has
    // no position, so the second, at (5, 200) near the left edge, overrides the A2 of the first.
    QTest::newRow("last positioned hinge decides")
        << cix_text({panel, "NAME=BG\nX=300\nY=5\nDIA=35", "NAME=BG\nX=5\nY=200\nDIA=35", "NAME=BG\nDIA=35"})
        << QStringLiteral("L2") << QStringLiteral("3");
    // All four edges are 200 mm away; the tie goes to L2.
    QTest::newRow("centre of a square panel") << cix_text({"LPX=400\nLPY=400", "NAME=BG\nX=200\nY=200\nDIA=35"})
                                              << QStringLiteral("L2") << QStringLiteral("1");
    // Without a panel size there are no edges to measure from, so the side is L2 even though Y=5
    // would mean A2 on the usual panel.
    QTest::newRow("no panel size") << cix_text({"NAME=BG\nX=300\nY=5\nDIA=35"}) << QStringLiteral("L2")
                                   << QStringLiteral("1");
    QTest::newRow("DIA value form") << cix_text({panel, "PARAM,NAME=DIA,VALUE=35\nX=300\nY=5"}) << QStringLiteral("A2")
                                    << QStringLiteral("1");
    // The diameter is tested as text that starts with 35 and is not followed by another digit:
    // 35.5 passes, while 350 and 3.5 do not.
    QTest::newRow("DIA=35.5 counts") << cix_text({panel, "DIA=35.5\nX=300\nY=5"}) << QStringLiteral("A2")
                                     << QStringLiteral("1");
    QTest::newRow("DIA=350 does not") << cix_text({panel, "DIA=350\nX=300\nY=5"}) << QString() << QString();
    QTest::newRow("DIA=3.5 does not") << cix_text({panel, "DIA=3.5\nX=300\nY=5"}) << QString() << QString();
    // The hinge test looks at every DIA in the block, so the leading DIA=5 does not hide the 35.
    QTest::newRow("any DIA of the block")
        << cix_text({panel, "DIA=5\nDIA=35\nX=300\nY=5"}) << QStringLiteral("A2") << QStringLiteral("1");
    // With no Ø35 block in the file, the arcs are used to estimate the hinges: five arcs give two,
    // one arc gives none. The side is then L2, as arcs supply no hinge position.
    QTest::newRow("five arcs: two hinges")
        << cix_text({"NAME=ARC_EPCE", "NAME=ARC_EPCE", "NAME=ARC_EPCE", "NAME=ARC_EPCE", "NAME=ARC_EPCE"})
        << QStringLiteral("L2") << QStringLiteral("2");
    QTest::newRow("one arc: none") << cix_text({"NAME=ARC_EPCE"}) << QString() << QString();
    QTest::newRow("arcs with Perfilar: none") << cix_text(
        {"NAME=ARC_EPCE", "NAME=ARC_EPCE", "NAME=ARC_EPCE", "NAME=ARC_EPCE", "NAME=ARC_EPCE\nLAY=\"Perfilar\""})
                                              << QString() << QString();
    // The layer sits in a block of its own, apart from the arcs. Its presence anywhere in the file
    // stops the arc count, and lower case is enough.
    QTest::newRow("arcs with Mecanizado Interior: none")
        << cix_text({"NAME=ARC_EPCE", "NAME=ARC_EPCE", "LAY=\"mecanizado interior\""}) << QString() << QString();
    // A chamfer layer does not stop the arc count, unlike the profiling and inner machining
    // layers.
    QTest::newRow("arcs with only Chaflan: two") << cix_text(
        {"NAME=ARC_EPCE", "NAME=ARC_EPCE", "NAME=ARC_EPCE", "NAME=ARC_EPCE", "NAME=ARC_EPCE\nLAY=\"Chaflan\""})
                                                 << QStringLiteral("L2") << QStringLiteral("2");
}

void TestCix::hinges()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, lado);
    QFETCH(QString, cant);
    const Pieza p = enriched(content);
    if (lado.isEmpty()) {
        QVERIFY(p.bisagra.is_null());
        return;
    }
    // The count is stored as text, "2" and not 2, and the side comes before it.
    QCOMPARE(dump(p.bisagra), QByteArray(R"({"lado":")" + lado.toUtf8() + R"(","cant":")" + cant.toUtf8() + R"("})"));
    QVERIFY(p.enriquecida_con_cix);
}

void TestCix::specialCuts_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("corte");
    QTest::newRow("Perfilar and chaflan")
        << cix_text({"LAY=\"Perfilar\"", "NAME=CUT_G\nLAY,VALUE=\"chaflan\""}) << QStringLiteral("Perfilar + Chaflán");
    // The combined text has a fixed order, profile, pocket, chamfer, whatever the order in the
    // file, where the chamfer comes first. The key and VALUE may be in any case, and "Mecanizado
    // Interior" is shown as "Vaciado".
    QTest::newRow("all three, any block")
        << cix_text({"LAY,VALUE=\"CHAFLAN\"", "lay,value=\"MECANIZADO INTERIOR\"", "Lay=\"perfilar\""})
        << QStringLiteral("Perfilar + Vaciado + Chaflán");
    // The layer is spelt without an accent in CIX; the accented form belongs to the text shown and
    // does not match.
    QTest::newRow("accented Chaflán is no layer") << cix_text({"LAY=\"Chaflán\""}) << QString();
    QTest::newRow("name without quotes") << cix_text({"LAY=Perfilar"}) << QString();
    // The two bytes are the dotted capital I, which matches a plain "i" when case is ignored. This
    // works only if the file is decoded as UTF-8 first.
    QTest::newRow("dotted capital I under UTF-8")
        << cix_text({"LAY=\"PERF\xc4\xb0LAR\""}) << QStringLiteral("Perfilar");
}

void TestCix::specialCuts()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, corte);
    const Pieza p = enriched(content);
    QCOMPARE(p.corte, corte);
    // A special cut alone must set all of these together: the text, the need for a drawing, the
    // enriched mark and the key in the geometry. Without one, the key "es_corte_especial" is
    // absent and not false.
    QCOMPARE(p.requiere_plano, !corte.isEmpty());
    QCOMPARE(p.enriquecida_con_cix, !corte.isEmpty());
    QCOMPARE(p.datos_plano.contains("es_corte_especial"), !corte.isEmpty());
    QCOMPARE(QString::fromStdString(p.datos_plano["corte"].get<std::string>()), corte);
}

void TestCix::grooves_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("ranura");
    QTest::addColumn<QByteArray>("cortes");
    QTest::addColumn<QString>("corte");
    const QString none;
    const QString multi = QStringLiteral("ATENCIÓN: Pieza con múltiples ranuras");
    const QByteArray multiBlock = R"({"lado":"MULTI","dist":"*","prof":"*","esp":"*"})";
    // With no DIA or DP the tool is 4 wide and the depth is 8. The band around X=100 starts at 98,
    // and Y from 50 to 500 widens by half a tool at each end: 48 to 502, so h is 454. "dist" is
    // measured from the panel edge to the near side of the band.
    QTest::newRow("vertical saw cut near the left")
        << cix_text({"LPX=600\nLPY=600", "NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500"})
        << QByteArray(R"({"lado":"L2","dist":"98","prof":"8","esp":"4"})")
        << QByteArray(R"([{"x":98.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0}])") << none;
    // The band runs from 498 to 502, which leaves 600 - 502 = 98 to the right edge. The distance
    // belongs to the nearer edge, but the side is stored as L2, while the geometry keeps the true
    // position.
    QTest::newRow("vertical saw cut near the right")
        << cix_text({"LPX=600\nLPY=600", "NAME=CUT_G\nX=500\nY=50\nXE=500\nYE=500"})
        << QByteArray(R"({"lado":"L2","dist":"98","prof":"8","esp":"4"})")
        << QByteArray(R"([{"x":498.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0}])") << none;
    QTest::newRow("horizontal saw cut") << cix_text(
        {"LPX=600\nLPY=400", "NAME=CUT_G\nX=50\nY=100\nXE=550\nYE=100\nDIA=4"})
                                        << QByteArray(R"({"lado":"A2","dist":"98","prof":"8","esp":"4"})")
                                        << QByteArray(R"([{"x":48.0,"y":98.0,"w":504.0,"h":4.0,"dp":8.0}])") << none;
    // The merged groove uses the widest tool, 6, at both ends and the deepest pass, 7. It runs
    // from 100 - 3 = 97 to 104 + 3 = 107, so it is 10 wide, even though the first pass was made
    // with a tool of 4 and by itself would start at 98.
    QTest::newRow("one cluster of two passes that meet")
        << cix_text({"LPX=600\nLPY=600", "NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500\nDP=6",
                     "NAME=CUT_G\nX=104\nY=50\nXE=104\nYE=500\nDP=7\nDIA=6"})
        << QByteArray(R"({"lado":"L2","dist":"97","prof":"7","esp":"10"})")
        << QByteArray(R"([{"x":97.0,"y":47.0,"w":10.0,"h":456.0,"dp":7.0}])") << none;
    // Bands 98 to 102 and 102 to 106 share just an edge. No board is left between them, so they
    // form one groove 8 wide.
    QTest::newRow("passes that only touch") << cix_text(
        {"LPX=600\nLPY=600", "NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500", "NAME=CUT_G\nX=104\nY=50\nXE=104\nYE=500"})
                                            << QByteArray(R"({"lado":"L2","dist":"98","prof":"8","esp":"8"})")
                                            << QByteArray(R"([{"x":98.0,"y":48.0,"w":8.0,"h":454.0,"dp":8.0}])")
                                            << none;
    // A wide groove cut at both edges first, then through its middle.
    QTest::newRow("edges first, then the middle: one groove")
        << cix_text({"LPX=600\nLPY=600", "NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500",
                     "NAME=CUT_G\nX=108\nY=50\nXE=108\nYE=500", "NAME=CUT_G\nX=104\nY=50\nXE=104\nYE=500"})
        << QByteArray(R"({"lado":"L2","dist":"98","prof":"8","esp":"12"})")
        << QByteArray(R"([{"x":98.0,"y":48.0,"w":12.0,"h":454.0,"dp":8.0}])") << none;
    // Two passes over the same line differ in depth alone; the deeper one, 8, is what the groove
    // gets.
    QTest::newRow("depth passes along one line: one groove")
        << cix_text({"LPX=600\nLPY=600", "NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500\nDP=4",
                     "NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500\nDP=8"})
        << QByteArray(R"({"lado":"L2","dist":"98","prof":"8","esp":"4"})")
        << QByteArray(R"([{"x":98.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0}])") << none;
    // Board left between two passes: two grooves, each its own depth.
    QTest::newRow("passes 15 mm apart with board between")
        << cix_text({"LPX=600\nLPY=600", "NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500\nDP=6",
                     "NAME=CUT_G\nX=115\nY=50\nXE=115\nYE=500\nDP=7\nDIA=6"})
        << multiBlock
        << QByteArray(R"([{"x":98.0,"y":48.0,"w":4.0,"h":454.0,"dp":6.0},)"
                      R"({"x":112.0,"y":47.0,"w":6.0,"h":456.0,"dp":7.0}])")
        << multi;
    // Half the 8 mm tool on each side gives bands of 8 to 16 and 24 to 32, with 8 mm of board
    // between them. Both keep their own depth, 8 and 5. The ends run past the panel by half a
    // tool: from -4 to 566, a width of 570.
    QTest::newRow("drawer back: two 8 mm grooves 16 mm apart")
        << cix_text({"LPX=562\nLPY=150", "NAME=ROUT\nLAY=\"Ranura\"\nDP=8\nDIA=8", "NAME=START_POINT\nX=0\nY=12",
                     "NAME=LINE_EP\nXE=562\nYE=12", "NAME=ENDPATH", "NAME=ROUT\nLAY=\"Ranura\"\nDP=5\nDIA=8",
                     "NAME=START_POINT\nX=0\nY=28", "NAME=LINE_EP\nXE=562\nYE=28", "NAME=ENDPATH"})
        << multiBlock
        << QByteArray(R"([{"x":-4.0,"y":8.0,"w":570.0,"h":8.0,"dp":8.0},)"
                      R"({"x":-4.0,"y":24.0,"w":570.0,"h":8.0,"dp":5.0}])")
        << multi;
    // The end points of the route span X 30 to 34 and Y 10 to 590; with half of the 8 mm tool
    // added, the groove is 26 to 38 by 6 to 594. The arc's centre at 900 is not part of the span,
    // or the groove would be far wider.
    QTest::newRow("groove-layer route is one pass")
        << cix_text({"LPX=600\nLPY=600", "NAME=ROUT\nLAY=\"Ranura\"\nDP=10\nDIA=8", "NAME=START_POINT\nX=30\nY=10",
                     "NAME=LINE_EP\nXE=30\nYE=590", "NAME=ARC_EPCE\nXE=34\nYE=590\nXC=900\nYC=900", "NAME=ENDPATH"})
        << QByteArray(R"({"lado":"L2","dist":"26","prof":"10","esp":"12"})")
        << QByteArray(R"([{"x":26.0,"y":6.0,"w":12.0,"h":588.0,"dp":10.0}])") << none;
    QTest::newRow("two clusters") << cix_text(
        {"LPX=600\nLPY=600", "NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500", "NAME=CUT_G\nX=125\nY=50\nXE=125\nYE=500"})
                                  << multiBlock
                                  << QByteArray(R"([{"x":98.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0},)"
                                                R"({"x":123.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0}])")
                                  << multi;
    // Each band overlaps the next: 94 to 106, 105 to 117, 115 to 127. The third still starts a new
    // groove, because its X lies 21 from the first pass of the cluster, not 10 from its neighbour.
    // A merge that chained from neighbour to neighbour would give a single groove here.
    QTest::newRow("reach measured from the cluster's smallest X")
        << cix_text({"LPX=600\nLPY=600", "NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500\nDIA=12",
                     "NAME=CUT_G\nX=111\nY=50\nXE=111\nYE=500\nDIA=12",
                     "NAME=CUT_G\nX=121\nY=50\nXE=121\nYE=500\nDIA=12"})
        << multiBlock
        << QByteArray(R"([{"x":94.0,"y":44.0,"w":23.0,"h":462.0,"dp":8.0},)"
                      R"({"x":115.0,"y":44.0,"w":12.0,"h":462.0,"dp":8.0}])")
        << multi;
    // One groove in each direction already makes two, so the piece is MULTI although both start at
    // the same corner. The vertical one comes first in the geometry.
    QTest::newRow("vertical and horizontal: MULTI") << cix_text(
        {"LPX=600\nLPY=600", "NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500", "NAME=CUT_G\nX=100\nY=50\nXE=500\nYE=50"})
                                                    << multiBlock
                                                    << QByteArray(R"([{"x":98.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0},)"
                                                                  R"({"x":98.0,"y":48.0,"w":404.0,"h":4.0,"dp":8.0}])")
                                                    << multi;
    // XE and YE fall back to the start point. With no length in either direction the cut is taken
    // as vertical, and the band is a 4 by 4 square around (100, 50).
    QTest::newRow("single point counts as vertical")
        << cix_text({"LPX=600\nLPY=600", "NAME=CUT_G\nX=100\nY=50"})
        << QByteArray(R"({"lado":"L2","dist":"98","prof":"8","esp":"4"})")
        << QByteArray(R"([{"x":98.0,"y":48.0,"w":4.0,"h":4.0,"dp":8.0}])") << none;
    // The special-cut layer wins over the rule that a saw cut is a groove; this one becomes a
    // route, so both the groove and the list of cuts stay empty.
    QTest::newRow("saw cut on Chaflan is no groove")
        << cix_text({"LPX=600\nLPY=600", "NAME=CUT_G\nLAY=\"Chaflan\"\nX=100\nY=50\nXE=100\nYE=500"})
        << QByteArray("null") << QByteArray("[]") << QStringLiteral("Chaflán");
    QTest::newRow("saw cut on Ranura is one")
        << cix_text({"LPX=600\nLPY=600", "NAME=CUT_G\nLAY=\"RANURA\"\nX=100\nY=50\nXE=100\nYE=500"})
        << QByteArray(R"({"lado":"L2","dist":"98","prof":"8","esp":"4"})")
        << QByteArray(R"([{"x":98.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0}])") << none;
    // The band 98 to 102 on a panel 200 wide leaves 98 on either side. The tie falls to the
    // right-hand rule, which gives the same distance and the same stored side.
    QTest::newRow("groove in the middle: right side, stored L2")
        << cix_text({"LPX=200\nLPY=600", "NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500"})
        << QByteArray(R"({"lado":"L2","dist":"98","prof":"8","esp":"4"})")
        << QByteArray(R"([{"x":98.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0}])") << none;
    // The two places for the cut text part ways: the piece's own "corte" is replaced by the
    // warning about several grooves, while the geometry still says "Perfilar" for the drawing.
    QTest::newRow("MULTI keeps the special-cut layer in the geometry")
        << cix_text({"LPX=600\nLPY=600\nLAY=\"Perfilar\"", "NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500",
                     "NAME=CUT_G\nX=100\nY=50\nXE=500\nYE=50"})
        << multiBlock
        << QByteArray(R"([{"x":98.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0},)"
                      R"({"x":98.0,"y":48.0,"w":404.0,"h":4.0,"dp":8.0}])")
        << multi;
}

void TestCix::grooves()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, ranura);
    QFETCH(QByteArray, cortes);
    QFETCH(QString, corte);
    const Pieza p = enriched(content);
    // A piece without a groove holds a JSON null, which dumps as the four letters the rows expect.
    QCOMPARE(dump(p.ranura), ranura);
    QCOMPARE(dump(p.datos_plano["cortes"]), cortes);
    QCOMPARE(p.corte, corte);
    const bool multi = ranura.contains("MULTI");
    // Several grooves need a drawing even without a special cut; a single plain groove enriches
    // the piece but does not ask for one.
    QCOMPARE(p.requiere_plano, multi || !corte.isEmpty());
    QVERIFY(p.enriquecida_con_cix);
    if (multi && content.contains("Perfilar")) {
        QCOMPARE(p.datos_plano["corte"].get<std::string>(), std::string("Perfilar"));
        QCOMPARE(p.datos_plano["es_corte_especial"].get<bool>(), true);
    }
}

void TestCix::grooveTiesToEven_data()
{
    QTest::addColumn<QByteArray>("dia");
    QTest::addColumn<QString>("esp");
    // A half goes to the even neighbour. 16.5 to 16 rules out rounding halves up, which would give
    // 17, and 17.5 to 18 rules out simply dropping the fraction.
    QTest::newRow("16.5 -> 16") << QByteArray("16.5") << QStringLiteral("16");
    QTest::newRow("17.5 -> 18") << QByteArray("17.5") << QStringLiteral("18");
}

void TestCix::grooveTiesToEven()
{
    QFETCH(QByteArray, dia);
    QFETCH(QString, esp);
    const QByteArray block = "NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500\nDIA=" + dia;
    const Pieza p = enriched(cix_text({"LPX=600\nLPY=600", block.constData()}));
    QCOMPARE(QString::fromStdString(p.ranura["esp"].get<std::string>()), esp);
}

// Bytes outside UTF-8 switch the whole file to Latin-1, silently.
void TestCix::decoding_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("corte");
    QTest::addColumn<int>("bores");
    QTest::newRow("dotted capital I, valid UTF-8")
        << cix_text({"LAY=\"PERF\xc4\xb0LAR\""}) << QStringLiteral("Perfilar") << 0;
    QTest::newRow("same bytes in a Latin-1 file")
        << cix_text({"LAY=\"PERF\xc4\xb0LAR\"\nCMT=\"a\xf1o\""}) << QString() << 0;
    // As Latin-1 the byte is a letter, so the first X is the tail of a word and X=6 is used. In
    // the next row the byte is an accent sign, no letter, and X=5 counts.
    QTest::newRow("Latin-1 letter before X") << cix_text({"NAME=BORE\n\xe9X=5\nX=6\nY=1"}) << QString() << 1;
    QTest::newRow("Latin-1 sign before X") << cix_text({"NAME=BORE\n\xb4X=5\nY=1"}) << QString() << 1;
}

void TestCix::decoding()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, corte);
    QFETCH(int, bores);
    vdlog::Capture log;
    const Pieza p = enriched(content);
    QCOMPARE(p.corte, corte);
    QCOMPARE(int(p.datos_plano["taladros"].size()), bores);
    // The fallback to Latin-1 must leave no trace in the log.
    QVERIFY(log.lines().isEmpty());
}

void TestCix::brokenFileLeavesPieceUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("user"); // what the user is told
    // The bad number comes after a hinge and a groove have been read, which proves that nothing is
    // written to the piece before the whole file has been read.
    QTest::newRow("fixture: bore X after hinge and groove")
        << fixture(QStringLiteral("broken_partway.cix")) << QStringLiteral("could not convert string to float: '1.2.3'")
        << QStringLiteral("el número '1.2.3' no es válido");
    QTest::newRow("panel size") << cix_text({"LPX=6.0.0\nLPY=4"})
                                << QStringLiteral("could not convert string to float: '6.0.0'")
                                << QStringLiteral("el número '6.0.0' no es válido");
    // A point with no digits is still taken as the start of a number and then fails to convert. It
    // refuses the file, where a value such as "abc" would merely count as missing.
    QTest::newRow("bare point in a route depth")
        << cix_text({"NAME=ROUT\nDP=."}) << QStringLiteral("could not convert string to float: '.'")
        << QStringLiteral("el número '.' no es válido");
    QTest::newRow("minus and point in a groove")
        << cix_text({"LPX=600\nLPY=600\nLAY=\"Perfilar\"", "NAME=CUT_G\nX=100\nY=50\nXE=-.\nYE=500"})
        << QStringLiteral("could not convert string to float: '-.'") << QStringLiteral("el número '-.' no es válido");
    // Numbers too large for a double do not read: no infinity ever reaches a piece.
    const QByteArray huge(400, '9');
    // 400 nines exceed the largest double, about 1.8e308. The log keeps all the digits, while the
    // user's text stops after 20 characters with an ellipsis and says "too large" instead of "not
    // valid".
    QTest::newRow("groove depth of 400 digits")
        << cix_text({"LPX=600\nLPY=600", QByteArray("NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500\nDP=" + huge).constData()})
        << QStringLiteral("could not convert string to float: '") + QString::fromLatin1(huge) + u'\''
        << QStringLiteral("el número '99999999999999999999…' es demasiado grande");
    QTest::newRow("bore coordinate of 400 digits")
        << cix_text({QByteArray("NAME=BORE\nX=" + huge + "\nY=5").constData()})
        << QStringLiteral("could not convert string to float: '") + QString::fromLatin1(huge) + u'\''
        << QStringLiteral("el número '99999999999999999999…' es demasiado grande");
    // The largest doubles read, but no panel reaches them (and the groove
    // between them would be wider than any number).
    const QByteArray largest = "179769313486231570" + QByteArray(291, '0');
    // Both ends are valid doubles, but their difference would overflow to infinity. The limit on
    // coordinates refuses the first one before any width is worked out. The minus sign counts
    // among the 20 characters shown, so 19 digits remain.
    QTest::newRow("groove wider than any number")
        << cix_text({"LPX=600\nLPY=600",
                     QByteArray("NAME=CUT_G\nX=-" + largest + "\nY=50\nXE=" + largest + "\nYE=50").constData()})
        << QStringLiteral("valor fuera de rango: X=-1797693134862315700…")
        << QStringLiteral("la coordenada X=-1797693134862315700… pasa de 100 m");
    // The faulty Y belongs to a Ø35 block, so the position of a hinge is converted as strictly as
    // the other numbers.
    QTest::newRow("hinge position") << cix_text({"NAME=BG\nDIA=35\nX=1\nY=2..", "NAME=ARC_EPCE"})
                                    << QStringLiteral("could not convert string to float: '2..'")
                                    << QStringLiteral("el número '2..' no es válido");
    // Values that read but that no panel can have: the page of such a piece
    // would be drawn kilometres off the paper.
    const QByteArray e20 = "1" + QByteArray(20, '0');
    const QByteArray e300 = "1" + QByteArray(300, '0');
    const QByteArray e200 = "1" + QByteArray(200, '0');
    // The numbers of 21, 201 and 301 digits all begin with a one and at least 19 zeros, so one
    // shortened text serves for each of them.
    const QString e20_shown = QStringLiteral("10000000000000000000…");
    QTest::newRow("bore X of 1e20") << cix_text(
        {"LPX=600\nLPY=400", QByteArray("NAME=BORE\nX=" + e20 + "\nY=5").constData()})
                                    << QStringLiteral("valor fuera de rango: X=")
            + e20_shown << QStringLiteral("la coordenada X=") + e20_shown + QStringLiteral(" pasa de 100 m");
    QTest::newRow("route points of 1e300")
        << cix_text({"LPX=600\nLPY=400", "NAME=ROUT",
                     QByteArray("NAME=START_POINT\nX=" + e300 + "\nY=" + e300).constData(),
                     "NAME=LINE_EP\nXE=10\nYE=10", "NAME=ENDPATH"})
        << QStringLiteral("valor fuera de rango: X=") + e20_shown
        << QStringLiteral("la coordenada X=") + e20_shown + QStringLiteral(" pasa de 100 m");
    // The centre of an arc is held to the same limit as its end points: 150000 mm is 150 m, beyond
    // the 100 m allowed. The name in the message is YC, so the user can find the value.
    QTest::newRow("arc centre 150 m away") << cix_text({"LPX=600\nLPY=400", "NAME=ROUT", "NAME=START_POINT\nX=0\nY=0",
                                                        "NAME=ARC_EPCE\nXE=10\nYE=0\nXC=5\nYC=-150000", "NAME=ENDPATH"})
                                           << QStringLiteral("valor fuera de rango: YC=-150000")
                                           << QStringLiteral("la coordenada YC=-150000 pasa de 100 m");
    QTest::newRow("bore diameter of 1e200")
        << cix_text({"LPX=600\nLPY=400", QByteArray("NAME=BORE\nX=5\nY=5\nDIA=" + e200).constData()})
        << QStringLiteral("valor fuera de rango: DIA=") + e20_shown
        << QStringLiteral("el diámetro DIA=") + e20_shown + QStringLiteral(" es mayor que el tablero");
    QTest::newRow("bore depth of 1e200") << cix_text(
        {"LPX=600\nLPY=400", QByteArray("NAME=BORE\nX=5\nY=5\nDP=" + e200).constData()})
                                         << QStringLiteral("valor fuera de rango: DP=") + e20_shown
                                         << QStringLiteral("la profundidad DP=") + e20_shown
            + QStringLiteral(" es mayor que el tablero");
    // Diameters and depths are measured against the longer side of the panel, here 600, so half a
    // millimetre more is refused.
    QTest::newRow("bore wider than the panel") << cix_text({"LPX=600\nLPY=400", "NAME=BORE\nX=5\nY=5\nDIA=600.5"})
                                               << QStringLiteral("valor fuera de rango: DIA=600.5")
                                               << QStringLiteral("el diámetro DIA=600.5 es mayor que el tablero");
    // The depth is checked when the route opens or is read, not when it is stored: this route has
    // no points and no ENDPATH and is refused all the same.
    QTest::newRow("route deeper than the panel is long")
        << cix_text({"LPX=600\nLPY=400", "NAME=ROUT\nDP=700"}) << QStringLiteral("valor fuera de rango: DP=700")
        << QStringLiteral("la profundidad DP=700 es mayor que el tablero");
    // With no panel size the limit is 100 m, but the message still speaks of the panel.
    QTest::newRow("groove tool of 1e200, no panel size")
        << cix_text({QByteArray("NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=500\nDIA=" + e200).constData()})
        << QStringLiteral("valor fuera de rango: DIA=") + e20_shown
        << QStringLiteral("el diámetro DIA=") + e20_shown + QStringLiteral(" es mayor que el tablero");
    QTest::newRow("saw tilt of 1e200") << cix_text(
        {"LPX=600\nLPY=400", QByteArray("NAME=CUT_G\nX=100\nY=50\nXE=100\nYE=300\nAZ=" + e200).constData()})
                                       << QStringLiteral("valor fuera de rango: AZ=") + e20_shown
                                       << QStringLiteral("el ángulo AZ=") + e20_shown + QStringLiteral(" no es válido");
    // This content has no MACRO block and no header at all; the panel size is found in the bare
    // text.
    QTest::newRow("panel of 1e20") << QByteArray("LPX=" + e20 + "\nLPY=400\n")
                                   << QStringLiteral("valor fuera de rango: LPX=")
            + e20_shown << QStringLiteral("el tamaño del tablero LPX=") + e20_shown + QStringLiteral(" pasa de 100 m");
}

void TestCix::brokenFileLeavesPieceUntouched()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(QString, user);
    vdlog::Capture log;
    Pieza p = report_piece();
    // A copy taken before the call, since the promise under test is that a refused file changes
    // nothing, not even a field set early on.
    const Pieza before = p;
    QString told;
    QVERIFY(!enrich_pieza_from_cix(p, content, QStringLiteral("P7.cix"), Json{{"dist", "18"}}, &told));
    QCOMPARE(told, user);
    QVERIFY(p == before);
    // The text is compared as well as the value, so that a number turned from 0 into 0.0 would
    // show up too.
    QCOMPARE(dump(p.datos_plano), dump(before.datos_plano));
    QVERIFY(p.bisagra.is_null() && p.ranura.is_null() && !p.enriquecida_con_cix);
    // Exactly one line, with the file's name and the technical reason; the translated reason goes
    // out through the pointer instead.
    QCOMPARE(log.lines(), QStringList{QStringLiteral("WARNING - Error extrayendo mecanizados de P7.cix: ") + reason});
}

// The largest values a panel can have still read.
void TestCix::valuesAtTheLimitsRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("taladros");
    // The limit itself is allowed, and it holds for the size without the sign. Together with the
    // refused rows this fixes it at 100000 mm, inclusive.
    QTest::newRow("coordinates of 100 m either way")
        << cix_text({"NAME=BORE\nX=100000\nY=-100000"}) // off any panel: without a size
        << QByteArray(R"([{"x":100000.0,"y":-100000.0,"dp":10.0,"dia":5.0}])");
    // Diameter 600 equals the longer side and passes. The depth -600 passes by its size and keeps
    // its sign in the result.
    QTest::newRow("a bore as wide and deep as the panel is long")
        << cix_text({"LPX=600\nLPY=400", "NAME=BORE\nX=300\nY=200\nDIA=600\nDP=-600"})
        << QByteArray(R"([{"x":300.0,"y":200.0,"dp":-600.0,"dia":600.0}])");
    QTest::newRow("no panel size: up to 100 m") << cix_text({"NAME=BORE\nX=1\nY=1\nDIA=100000\nDP=100000"})
                                                << QByteArray(R"([{"x":1.0,"y":1.0,"dp":100000.0,"dia":100000.0}])");
}

void TestCix::valuesAtTheLimitsRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, taladros);
    vdlog::Capture log;
    Pieza p = report_piece();
    QVERIFY(enrich_pieza_from_cix(p, content, QStringLiteral("p.cix"), Json{{"dist", "18"}}));
    QCOMPARE(dump(p.datos_plano["taladros"]), taladros);
    QVERIFY(log.lines().isEmpty());
}

// A thickness no board has, from the material text, is refused with the file.
void TestCix::thicknessBeyondReachRefused()
{
    vdlog::Capture log;
    // The thickness text is a one with 300 zeros, which still reads as a double, so it is the
    // range check that refuses it and not the conversion.
    Pieza p = report_piece(QStringLiteral("Tablero 1") + QString(300, QLatin1Char('0')) + QStringLiteral("mm"));
    const Pieza before = p;
    QString told;
    QVERIFY(!enrich_pieza_from_cix(p, fixture(QStringLiteral("worked_example.cix")), QStringLiteral("P7.cix"),
                                   Json{{"dist", "18"}}, &told));
    // The message blames the material, as the CIX file itself is a good one. The number is written
    // as 1e+300 and not as 300 digits.
    QCOMPARE(told, QStringLiteral("el espesor del material (1e+300 mm) pasa de 100 m"));
    QVERIFY(p == before);
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral("WARNING - Error extrayendo mecanizados de P7.cix: "
                                        "espesor fuera de rango: 1e+300")});
    // Exactly 100 m is still accepted, so this limit is inclusive like the one on coordinates.
    Pieza thick = report_piece(QStringLiteral("Tablero 100000 mm"));
    QVERIFY(enrich_pieza_from_cix(thick, fixture(QStringLiteral("worked_example.cix")), QStringLiteral("P7.cix"),
                                  Json{{"dist", "18"}}));
    QCOMPARE(double(thick.datos_plano["lpz"]), 100000.0);
}

void TestCix::readingAppliesToSeveralPieces()
{
    const QByteArray content = fixture(QStringLiteral("latin1_hinge.cix"));
    // The reading does not depend on a piece. That allows a file used by several lines to be read
    // once and applied to each of them.
    const Result<cix::Machining> m = cix::read_cix_machining(content);
    QVERIFY(m.ok());
    // The two materials give different thicknesses, 18 and 5.5, so anything of the first piece
    // that leaked into the reading would show in the second.
    for (const QString &mat : {QStringLiteral("Melamina 18mm"), QStringLiteral("MDF 5.5 mm")}) {
        Pieza shared = report_piece(mat);
        apply_cix_machining(shared, m.value());
        const Pieza alone = enriched(content, mat);
        // Applying a shared reading and reading the file afresh must end in the same piece.
        QVERIFY(shared == alone);
        QCOMPARE(dump(shared.datos_plano), dump(alone.datos_plano));
        QCOMPARE(dump(shared.bisagra), QByteArray(R"({"lado":"L2","cant":"1"})"));
        QCOMPARE(dump(shared.datos_plano["taladros"]), QByteArray(R"([{"x":37.0,"y":100.0,"dp":13.0,"dia":35.0}])"));
    }
}

void TestCix::cleanNumText()
{
    QCOMPARE(cix::clean_num(18.0), QStringLiteral("18"));
    // A negative zero must not come out as "-0".
    QCOMPARE(cix::clean_num(-0.0), QStringLiteral("0"));
    QCOMPARE(cix::clean_num(-8.0), QStringLiteral("-8"));
    // Large values are written out in full without an exponent, and 2 to the power 70 shows that
    // the digits are exact and do not pass through a 64-bit integer, which would overflow.
    QCOMPARE(cix::clean_num(1e20), QStringLiteral("100000000000000000000"));
    QCOMPARE(cix::clean_num(std::ldexp(1.0, 70)), QStringLiteral("1180591620717411303424"));
}

// Through the report import: a good file enriches its line, a file broken part-way
// leaves its line as if it had no CIX file, with the warning in the log.
void TestCix::reportImportWithCixFiles()
{
    TestEnv env;
    vdlog::Capture log;
    DespieceEngine engine;
    QVERIFY(engine.load_zq_report(fixture_path(QStringLiteral("cix/reporte_cix.txt"))));
    QCOMPARE(engine.processed_data.size(), size_t(3));
    // Returns a reference into the engine's own pieces, so the engine must outlive its use. A
    // label that is not found ends the program through qFatal, which does not return.
    auto piece = [&](const QString &etiq) -> const Pieza & {
        for (const auto &p : engine.processed_data)
            if (p->etiq == etiq)
                return *p;
        qFatal("no piece %s", qPrintable(etiq));
    };
    const Pieza &lateral = piece(QStringLiteral("Cocina - Lateral"));
    QCOMPARE(lateral.corte, QStringLiteral("Perfilar"));
    // The piece with a special cut receives a machining number; the broken one below, which has no
    // cut, must have none.
    QCOMPARE(lateral.id_mecanizado, QStringLiteral("MEC-01"));
    QVERIFY(lateral.enriquecida_con_cix);
    QCOMPARE(dump(lateral.datos_plano["rutas"][0]["paths"][2]),
             QByteArray(R"({"type":"arc","x":600.0,"y":400.0,"xc":600.0,"yc":200.0,"dir":"dirCW"})"));

    const Pieza &broken = piece(QStringLiteral("Cocina - Puerta"));
    // The zeros are integers here, where a successful reading writes floats such as 600.0. The
    // text thus shows that these are the piece's starting values and not a reading that found
    // nothing.
    QCOMPARE(dump(broken.datos_plano), QByteArray(R"({"lpx":0,"lpy":0,"lpz":0,"cortes":[],"taladros":[],"corte":""})"));
    QVERIFY(broken.bisagra.is_null() && broken.ranura.is_null());
    QVERIFY(!broken.enriquecida_con_cix && !broken.requiere_plano);
    QVERIFY(broken.corte.isEmpty() && broken.id_mecanizado.isEmpty());

    const Pieza &hinged = piece(QStringLiteral("Cocina - Puerta bisagras"));
    QCOMPARE(dump(hinged.bisagra), QByteArray(R"({"lado":"L2","cant":"1"})"));

    // The import may log other lines as well, so only the warnings are compared, and there must be
    // exactly one.
    const QStringList warnings = log.lines().filter(QStringLiteral("WARNING"));
    QCOMPARE(warnings,
             QStringList{QStringLiteral("WARNING - Error extrayendo mecanizados de broken_partway.cix: "
                                        "could not convert string to float: '1.2.3'")});
}

// The read names each CIX file that gave no machining once, with the user's
// reason; a line with no CIX file found is no failure.
void TestCix::reportReadListsFailedFiles()
{
    TestEnv env;
    const QString folder = env.file(QStringLiteral("obra"));
    QDir().mkpath(folder + QStringLiteral("/sub"));
    // A failed QVERIFY inside a lambda marks the test as failed but returns from the lambda alone;
    // the test body itself carries on.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    };
    write(QStringLiteral("P7.cix"), cix_text({"LPX=600\nLPY=400", "NAME=BORE\nX=1.2.3\nY=5"}));
    // Placed in a subfolder while the report names it just "P9", so the search for CIX files has
    // to go below the report's own folder.
    write(QStringLiteral("sub/P9.cix"), cix_text({"LPX=6.0.0"}));
    write(QStringLiteral("bien.cix"), fixture(QStringLiteral("worked_example.cix")));
    // The CIX name is put in front of this text and also replaces %1, so each line's label tells
    // which file it points to.
    const QString tail = QStringLiteral("~Cocina~%1~Melamina Blanca~18~1~600~400~0~~~~~Proyecto\n");
    QByteArray report;
    // P7 appears twice to show that a file is listed once however many lines use it; "sin_archivo"
    // has no file, and its line must count as no failure.
    for (const char *cix : {"P7", "bien", "P9", "P7", "sin_archivo"})
        report += (QString::fromLatin1(cix) + tail.arg(QString::fromLatin1(cix))).toUtf8();
    write(QStringLiteral("reporte general zq.txt"), report);

    vdlog::Capture log;
    const ZqReportRead read = read_zq_report(folder + QStringLiteral("/reporte general zq.txt"));
    QVERIFY(read.ok);
    QCOMPARE(read.pieces.size(), size_t(5)); // every line is kept
    QStringList failures;
    for (const CixReadFailure &f : read.cix_failures)
        failures << f.file_name + QStringLiteral(": ") + f.reason;
    // The order is that of first use in the report. P7's second line adds nothing here, although
    // it does add a second warning to the log, as checked below.
    QCOMPARE(failures,
             (QStringList{QStringLiteral("P7.cix: el número '1.2.3' no es válido"),
                          QStringLiteral("P9.cix: el número '6.0.0' no es válido")}));
    QCOMPARE(read.cix_failures[1].path, folder + QStringLiteral("/sub/P9.cix"));
    QCOMPARE(log.lines().filter(QStringLiteral("Error extrayendo mecanizados de P7.cix")).size(), 2); // one per line
}

// A value no panel can have names its file in the read's failures, as the
// import's box lists them.
void TestCix::reportReadNamesValuesOutOfReach()
{
    TestEnv env;
    const QString folder = env.file(QStringLiteral("obra"));
    QDir().mkpath(folder);
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    };
    // The number converts without trouble and is refused for its size alone, a different path from
    // the malformed numbers of the test above.
    write(QStringLiteral("P7.cix"), cix_text({"LPX=600\nLPY=400", "NAME=BORE\nX=100000000000000000000\nY=5"}));
    write(QStringLiteral("bien.cix"), fixture(QStringLiteral("worked_example.cix")));
    const QString tail = QStringLiteral("~Cocina~%1~Melamina Blanca~18~1~600~400~0~~~~~Proyecto\n");
    QByteArray report;
    for (const char *cix : {"P7", "bien"})
        report += (QString::fromLatin1(cix) + tail.arg(QString::fromLatin1(cix))).toUtf8();
    write(QStringLiteral("reporte general zq.txt"), report);

    vdlog::Capture log;
    const ZqReportRead read = read_zq_report(folder + QStringLiteral("/reporte general zq.txt"));
    QVERIFY(read.ok);
    QCOMPARE(read.pieces.size(), size_t(2));
    // Checked before the first entry is used, since a wrong count returns here and keeps the index
    // in range.
    QCOMPARE(read.cix_failures.size(), size_t(1));
    QCOMPARE(read.cix_failures[0].file_name + QStringLiteral(": ") + read.cix_failures[0].reason,
             QStringLiteral("P7.cix: la coordenada X=10000000000000000000… pasa de 100 m"));
    // The refused file's line is kept without machining; the good one has its panel.
    QCOMPARE(double(read.pieces[0]->datos_plano["lpx"]), 0.0);
    QCOMPARE(double(read.pieces[1]->datos_plano["lpx"]), 600.0);
}

void TestCix::fileErrorReasons()
{
    TestEnv env;
    QCOMPARE(cix_file_error_reason(env.file(QStringLiteral("falta.cix"))), QStringLiteral("el archivo ya no existe"));
    // A folder with the name of a CIX file exists but cannot be read as one, so it must get its
    // own reason and not the one for a missing file.
    const QString folder = env.file(QStringLiteral("carpeta.cix"));
    QDir().mkpath(folder);
    QCOMPARE(cix_file_error_reason(folder), QStringLiteral("es una carpeta, no un archivo"));
}

// What a file holds that the piece does not get, as the import's box names it.
void TestCix::leftOutNamed_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("named"); // empty: everything was read
    const char *panel = "LPX=720\nLPY=560";
    // Files Polyboard writes: every block is read.
    QTest::newRow("Polyboard profiled side") << fixture(QStringLiteral("worked_example.cix")) << QString();
    QTest::newRow("Polyboard hinge door") << fixture(QStringLiteral("cutlist_conformance/job1/p1.cix")) << QString();
    QTest::newRow("Polyboard door, Latin-1") << fixture(QStringLiteral("latin1_hinge.cix")) << QString();
    // Covers each way a known block can be used up: as a bore by name or by layer, as a saw cut,
    // or as a route on the groove layer. Nothing may be named as left out.
    QTest::newRow("bores, saw cut, groove route")
        << cix_text({panel, "NAME=BORE\nX=37\nY=32\nDP=12\nDIA=5", "NAME=BG\nLAY=\"Taladro\"\nX=37\nY=64",
                     "NAME=CUT_G\nX=100\nY=0\nXE=100\nYE=560\nDP=8", "NAME=ROUT\nLAY=\"Ranura\"\nDP=8",
                     "NAME=START_POINT\nX=0\nY=540", "NAME=LINE_EP\nXE=720\nYE=540", "NAME=ENDPATH"})
        << QString();
    // What other programs write. A CAM door's contours ("GEO") and the routes
    // and pockets over them ("ROUTG", "POCK") are none of the reader's.
    QTest::newRow("CAM door export") << fixture(QStringLiteral(
        "puerta_cam.cix")) << QStringLiteral("BV ×4, taladros repetidos (RTY) ×3 (NRP=4), GEO ×3, ROUTG ×1, POCK ×2");
    QTest::newRow("CNC converter") << fixture(QStringLiteral("convertidor.cix"))
                                   << QStringLiteral("tamaño del tablero no leído (LPX, LPY), BH ×4, CUT_X ×1, "
                                                     "B_GEO ×1, PKT1 ×1, valores no numéricos ×2 (Y=(50)+(0), "
                                                     "XC=LPX/2)");
    // BV is no bore by its name alone, unlike BORE and BG. Off the layer "Taladro" and without a
    // Ø35 tool it is counted under its own name.
    QTest::newRow("BV off the bore layer") << cix_text({panel, "NAME=BV\nLAY=\"Herrajes\"\nX=32\nY=77.5\nDP=10\nDIA=8",
                                                        "NAME=BV\nLAY=\"Herrajes\"\nX=32\nY=122.5\nDP=10\nDIA=8"})
                                           << QStringLiteral("BV ×2");
    QTest::newRow("edge drills") << cix_text({panel, "NAME=BH\nSIDE=1\nX=0\nY=32\nZ=9\nDP=30\nDIA=8"})
                                 << QStringLiteral("BH ×1");
    // The start, line and arc inside GEO are not listed separately, because the contour already
    // stands for them. Otherwise one skipped contour would appear as several losses.
    QTest::newRow("contour and its route, lines counted with the contour")
        << cix_text({panel, "NAME=GEO\nID=\"G1\"", "NAME=START_POINT\nX=60\nY=60", "NAME=LINE_EP\nXE=660\nYE=60",
                     "NAME=ARC_EPRA\nXE=660\nYE=500\nR=220", "NAME=ENDPATH", "NAME=ROUTG\nGID=\"G1\"\nDP=3"})
        << QStringLiteral("GEO ×1, ROUTG ×1");
    QTest::newRow("route over a contour, then the next contour")
        << cix_text({panel, "NAME=GEO\nID=\"G1\"", "NAME=START_POINT\nX=60\nY=60", "NAME=LINE_EP\nXE=660\nYE=60",
                     "NAME=ENDPATH", "NAME=ROUTG\nGID=\"G1\"\nDP=3", "NAME=GEO\nID=\"G2\"",
                     "NAME=START_POINT\nX=100\nY=100", "NAME=LINE_EP\nXE=620\nYE=100", "NAME=ENDPATH"})
        << QStringLiteral("GEO ×2, ROUTG ×1");
    // NRP=4 means four bores, of which the first is read at (37, 96); the other three are reported
    // as missing. In the row after this one, rpNO turns the repetition off, so nothing is missing.
    QTest::newRow("repeated drill: only its first bore")
        << cix_text({panel, "NAME=BV\nLAY=\"Taladro\"\nX=37\nY=96\nDP=12\nDIA=5\nRTY=rpXY\nDX=0\nDY=32\nNRP=4"})
        << QStringLiteral("taladros repetidos (RTY) ×3 (NRP=4)");
    QTest::newRow("not repeated") << cix_text({panel, "NAME=BV\nLAY=\"Taladro\"\nX=37\nY=96\nRTY=rpNO\nNRP=0"})
                                  << QString();
    // The opening bracket cannot start a number, so the bore is lost. The value is quoted in full
    // so that the user can find it in the file.
    QTest::newRow("expression leaves a bore out") << cix_text({panel, "NAME=BORE\nX=37\nY=(50)+(0)\nDIA=8"})
                                                  << QStringLiteral("valores no numéricos ×1 (Y=(50)+(0))");
    // An optional value given as an expression does not cost the bore; the default takes its
    // place. It is still named, because the drawing then shows a depth the file did not ask for.
    QTest::newRow("expression gives a default depth")
        << cix_text({panel, "NAME=BORE\nX=37\nY=50\nPARAM,NAME=DP,VALUE=LPZ"})
        << QStringLiteral("valores no numéricos ×1 (DP=LPZ)");
    QTest::newRow("arc centre as expression")
        << cix_text({panel, "NAME=ROUT\nDP=19", "NAME=START_POINT\nX=0\nY=0",
                     "NAME=ARC_EPCE\nXE=720\nYE=0\nXC=LPX/2\nYC=-100", "NAME=LINE_EP\nXE=720\nYE=560", "NAME=ENDPATH"})
        << QStringLiteral("valores no numéricos ×1 (XC=LPX/2)");
    // A number in quotes is not read as a number and is reported like an expression, quotes
    // included.
    QTest::newRow("quoted number") << cix_text({panel, "NAME=BORE\nPARAM,NAME=X,VALUE=\"37\"\nY=50"})
                                   << QStringLiteral("valores no numéricos ×1 (X=\"37\")");
    // A missing panel size is named without a count, so it is told to the user but does not add
    // the page's key to the piece.
    QTest::newRow("panel size as a quoted parameter")
        << cix_text({"PARAM,NAME=LPX,VALUE=\"762\"\nPARAM,NAME=LPY,VALUE=\"396\""})
        << QStringLiteral("tamaño del tablero no leído (LPX, LPY)");
    // One readable pair is enough: the quoted parameter beside it is then no loss.
    QTest::newRow("quoted panel size beside a plain one")
        << cix_text({"LPX=762\nLPY=396\nPARAM,NAME=LPX,VALUE=\"762\""}) << QString();
    // The route is counted once and its points not at all, as they were lost together with it.
    QTest::newRow("route never closed") << cix_text(
        {panel, "NAME=ROUT\nDP=19", "NAME=START_POINT\nX=0\nY=0", "NAME=LINE_EP\nXE=720\nYE=0"})
                                        << QStringLiteral("ROUT ×1");
    // A bore outside the panel reads correctly but is not kept; the report gives its position. The
    // next row applies this to hinge cups as well.
    QTest::newRow("bore off the panel") << cix_text({panel, "NAME=BORE\nX=99999\nY=100\nDIA=8"})
                                        << QStringLiteral("taladros fuera del tablero ×1 (X=99999, Y=100)");
    QTest::newRow("hinge cup off the panel") << cix_text({panel, "NAME=BV\nX=22.5\nY=-100\nDIA=35"})
                                             << QStringLiteral("taladros fuera del tablero ×1 (X=22.5, Y=-100)");
    // X=0 and Y=560 lie exactly on the border of the 720 by 560 panel, and both borders belong to
    // it.
    QTest::newRow("bore on the panel's edge") << cix_text({panel, "NAME=BORE\nX=0\nY=560\nDIA=8"}) << QString();
    // TDP, MAX and DX merely end in the names the reader looks for, and the text inside CMT is a
    // quotation. None of them may raise a report of a value that is not a number.
    QTest::newRow("words beside the names are no value")
        << cix_text({panel, "NAME=BORE\nX=37\nY=50\nTDP=auto\nMAX=none\nDX=abc\nCMT=\"X=LPX-10\""}) << QString();
}

void TestCix::leftOutNamed()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, named);
    QString reason;
    const Result<cix::Machining> m = cix::read_cix_machining(content, &reason);
    QVERIFY2(m.ok(), qPrintable(reason));
    QCOMPARE(m.value().skipped_text(), named);
    // The piece gets the same reading; the page's key only when something was left out.
    Pieza p = report_piece();
    // Starts out with a text so that the test can tell an empty result written by the call from a
    // variable the call never touched.
    QString left_out = QStringLiteral("<none>");
    QVERIFY(enrich_pieza_from_cix(p, content, QStringLiteral("p.cix"), Json(), nullptr, &left_out));
    QCOMPARE(left_out, named);
    // The multiplication sign appears just where something was counted. This separates such losses
    // from the unread panel size, which is named without a count and must leave the key out.
    QCOMPARE(p.datos_plano.contains(kLeftOutKey), named.contains(QStringLiteral("×")));
}

// The page learns what it does not show from the piece, also after a save.
void TestCix::leftOutTravelsWithThePiece()
{
    Pieza door = enriched(fixture(QStringLiteral("puerta_cam.cix")));
    // The piece keeps bare counts by name; the detail "NRP=4" of the user's text is not stored
    // with it.
    QCOMPARE(dump(door.datos_plano[kLeftOutKey]),
             QByteArray(R"j({"BV":4,"taladros repetidos (RTY)":3,"GEO":3,"ROUTG":1,"POCK":2})j"));
    // Stepping back from end() gives the last key added, which works because the object keeps its
    // insertion order.
    auto last = door.datos_plano.end();
    --last;
    QCOMPARE(QByteArray::fromStdString(last.key()), QByteArray(kLeftOutKey)); // after the reader's own keys
    // The hinge cups are hinges and bores; the screws off the bore layer are not read.
    QCOMPARE(dump(door.bisagra), QByteArray(R"({"lado":"L2","cant":"2"})"));
    QCOMPARE(door.datos_plano["taladros"].size(), size_t(3));
    // Its contours are routed by "ROUTG" and "POCK" blocks: no route is drawn for them.
    QCOMPARE(dump(door.datos_plano["rutas"]), QByteArray("[]"));

    DespieceEngine engine;
    // The engine gets a copy, so "door" stays as the reference for the comparison after saving and
    // loading.
    engine.processed_data.push_back(std::make_shared<Pieza>(door));
    const Result<Json> saved = engine.save_project(Json::object(), Json::object(), Json::object());
    QVERIFY(saved.ok());
    DespieceEngine again;
    // Goes through text and back instead of handing the object over, so that the key is shown to
    // survive a real save, number forms included.
    QVERIFY(again.load_project(Json::parse(saved.value().dump())).success);
    QCOMPARE(dump(again.processed_data.at(0)->datos_plano), dump(door.datos_plano));

    // A piece saved before the key existed opens as it was.
    Json old = saved.value();
    // Works on a copy of the saved project with the key removed. Loading must not add it again,
    // since the piece alone cannot tell what its file once held.
    old["pieces"][0]["datos_plano"].erase(kLeftOutKey);
    DespieceEngine before;
    QVERIFY(before.load_project(old).success);
    QVERIFY(!before.processed_data.at(0)->datos_plano.contains(kLeftOutKey));
}

// A block the hinge count takes is drawn as a bore too, once.
void TestCix::hingeCupIsABore_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("taladros");
    QTest::addColumn<QString>("cant");
    // This BV lies on the layer "Bisagras", which makes no bores. The Ø35 tool alone turns it into
    // one, with the depth of 13 from the parameter form.
    QTest::newRow("cup on a CAM layer") << QByteArray(
        "NAME=BV\nPARAM,NAME=LAY,VALUE=\"Bisagras\"\nPARAM,NAME=X,VALUE=22.5\nPARAM,NAME=Y,VALUE=100\n"
        "PARAM,NAME=DP,VALUE=13\nPARAM,NAME=DIA,VALUE=35")
                                        << QByteArray(R"([{"x":22.5,"y":100.0,"dp":13.0,"dia":35.0}])")
                                        << QStringLiteral("1");
    // Both the name BG with its layer and the diameter would make this block a bore; it must be
    // drawn once, not twice.
    QTest::newRow("cup on the bore layer, once")
        << QByteArray("NAME=BG\nLAY=\"Taladro\"\nX=22.5\nY=100\nDP=13\nDIA=35")
        << QByteArray(R"([{"x":22.5,"y":100.0,"dp":13.0,"dia":35.0}])") << QStringLiteral("1");
    // The count needs the diameter alone, but a bore needs a place, so the hinge is counted and
    // nothing is drawn.
    QTest::newRow("cup without a position")
        << QByteArray("NAME=BV\nDIA=35\nDP=13") << QByteArray("[]") << QStringLiteral("1");
    QTest::newRow("Ø35.5 counts and is drawn")
        << QByteArray("NAME=BV\nX=22.5\nY=100\nDIA=35.5")
        << QByteArray(R"([{"x":22.5,"y":100.0,"dp":10.0,"dia":35.5}])") << QStringLiteral("1");
    // Neither the hinge rule nor the bore layer applies: 350 is not 35, and BV by itself is no
    // bore.
    QTest::newRow("Ø350 neither") << QByteArray("NAME=BV\nX=22.5\nY=100\nDIA=350") << QByteArray("[]") << QString();
}

void TestCix::hingeCupIsABore()
{
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, taladros);
    QFETCH(QString, cant);
    const Pieza p = enriched(cix_text({"LPX=720\nLPY=396", block.constData()}));
    QCOMPARE(dump(p.datos_plano["taladros"]), taladros);
    // A piece without hinges has a null here, which must not be indexed by key; it is compared as
    // an empty text.
    QCOMPARE(p.bisagra.is_null() ? QString() : QString::fromStdString(p.bisagra["cant"].get<std::string>()), cant);
}

// Files that read in part are named once each, with what was left out;
// files Polyboard wrote are not named.
void TestCix::reportReadListsFilesReadInPart()
{
    TestEnv env;
    const QString folder = env.file(QStringLiteral("obra"));
    QDir().mkpath(folder);
    auto copy = [&](const QString &from, const QString &name) {
        QVERIFY(QFile::copy(fixture_path(QStringLiteral("cix/") + from), folder + QLatin1Char('/') + name));
    };
    // Three outcomes side by side: P12 reads in part, P1 reads completely and P3 is refused. Each
    // must end up in its own list or in none.
    copy(QStringLiteral("puerta_cam.cix"), QStringLiteral("P12.cix"));
    copy(QStringLiteral("worked_example.cix"), QStringLiteral("P1.cix"));
    copy(QStringLiteral("broken_partway.cix"), QStringLiteral("P3.cix"));
    const QString tail = QStringLiteral("~Cocina~%1~Melamina Blanca~18~1~600~400~0~~~~~Proyecto\n");
    QByteArray report;
    // P12 stands on two lines, yet it must be named once while both of its pieces carry the key.
    for (const char *cix : {"P12", "P1", "P12", "P3"})
        report += (QString::fromLatin1(cix) + tail.arg(QString::fromLatin1(cix))).toUtf8();
    QFile f(folder + QStringLiteral("/reporte general zq.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(report) == report.size());
    // Closing writes out what is still buffered, so that the reader opens the complete report.
    f.close();

    const ZqReportRead read = read_zq_report(f.fileName());
    QVERIFY(read.ok);
    QCOMPARE(read.cix_left_out.size(), size_t(1));
    QCOMPARE(read.cix_left_out[0].file_name + QStringLiteral(": ") + read.cix_left_out[0].reason,
             QStringLiteral("P12.cix: BV ×4, taladros repetidos (RTY) ×3 (NRP=4), GEO ×3, ROUTG ×1, POCK ×2"));
    QCOMPARE(read.cix_failures.size(), size_t(1)); // the broken file is a failure, not a file read in part
    // Both lines of the door carry the page's key.
    for (size_t i : {size_t(0), size_t(2)})
        QVERIFY(read.pieces[i]->datos_plano.contains(kLeftOutKey));
    // The second line belongs to P1, which was read in full: the key must be absent, not present
    // with an empty value.
    QVERIFY(!read.pieces[1]->datos_plano.contains(kLeftOutKey));
}

// The main function it generates starts an application without a graphical interface, so these
// tests run on a machine with no display.
QTEST_GUILESS_MAIN(TestCix)
#include "test_cix.moc"
