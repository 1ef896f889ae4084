/*
 * Exercises the engine that holds the list of pieces: adding, editing and removing, the order and
 * numbering that follow, the material and edge band lists, renames and the thickness pass. Pieces
 * enter either through add_pieza, which sorts and renumbers at once, or by a direct push into
 * processed_data, after which order and ids hold only once a sorting call has run. The etiq text
 * serves as a tag that shows where a piece ended up. The last test loads a report file and
 * compares its piece with one edited by hand.
 */
#include "base/cutlist/despiece_engine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "base/core/numbers.h"

#include "support/test_main.h"
#include "test_cutlist_util.h"

namespace {

Json piece(const char *mat, const char *l, const char *a, const char *etiq = "", bool plano = false)
{
    Json d{{"mat", mat}, {"cant", "1"}, {"l", l}, {"a", a}, {"etiq", etiq}};
    // The flag needs a text in corte beside it, because loading a piece with an empty corte clears
    // requiere_plano.
    if (plano) {
        d["corte"] = "Perfilar";
        d["requiere_plano"] = true;
    }
    return d;
}

QStringList labels(const DespieceEngine &e)
{
    QStringList out;
    for (const auto &p : e.processed_data)
        out << p->etiq;
    return out;
}

QStringList mec_ids(const DespieceEngine &e)
{
    QStringList out;
    for (const auto &p : e.processed_data)
        out << p->id_mecanizado;
    return out;
}

// Ids are positions counted from 1, so they can change with any edit that moves a piece. An id
// kept across such an edit may name another piece.
void check_ids(const DespieceEngine &e)
{
    // A failed QCOMPARE returns from this helper only: the test is marked as failed, but the
    // calling slot runs on.
    for (size_t i = 0; i < e.processed_data.size(); ++i)
        QCOMPARE(e.processed_data[i]->id, int(i + 1));
}

} // namespace

// The tests build their own engines, so they share no state. A slot whose name ends in _data
// supplies the rows for its namesake.
class TestEngine : public QObject
{
    Q_OBJECT
private slots:
    void emptyEngine();
    void sortOrder();
    void equalPiecesKeepOrder();
    void machiningIds();
    void hundredthMachiningId();
    void updateAndRemove();
    void updateKeepsModule();
    void unknownIdOnlyResorts();
    void listObjectNeverReplaced();
    void materials();
    void edgebandCodes();
    void renames();
    void thicknessPass_data();
    void thicknessPass();
    void thicknessPassKeepsIntegerKindWhenUntouched();
    void summary();
    void editedCommaSizeAgreesWithReport_data();
    void editedCommaSizeAgreesWithReport();
};

void TestEngine::emptyEngine()
{
    DespieceEngine e;
    QCOMPARE(e.get_summary().dump(), std::string(R"({"total_piezas":0,"enriquecidas":0})"));
    QVERIFY(e.get_unique_materials().isEmpty());
    QVERIFY(e.get_unique_edgebands().isEmpty());
}

// Pieces sort by material, then by length and width, both descending. Materials compare by
// character code, not by language rules: capitals come before small letters, so Zebrano precedes
// melamina, and É comes after plain ASCII, so Ébano is last. Within MDF, 2000 x 300 precedes 2000
// x 250, then come 1800 and 600,5.
void TestEngine::sortOrder()
{
    DespieceEngine e;
    QVERIFY(e.add_pieza(piece("MDF", "1800", "600", "c")).ok());
    QVERIFY(e.add_pieza(piece("MDF", "2000", "250", "b")).ok());
    QVERIFY(e.add_pieza(piece("MDF", "2000", "300", "a")).ok());
    QVERIFY(e.add_pieza(piece("melamina", "3000", "300", "small")).ok());
    QVERIFY(e.add_pieza(piece("Zebrano", "10", "10", "Z")).ok());
    QVERIFY(e.add_pieza(piece("Ébano", "10", "10", "accent")).ok());
    QVERIFY(e.add_pieza(piece("MDF", "600,5", "10", "comma")).ok());
    QCOMPARE(labels(e), sl({"a", "b", "c", "comma", "Z", "small", "accent"}));
    check_ids(e);
}

// The sort must be stable: pieces with the same material and sizes keep their insertion order,
// even when the sort runs again on a sorted list.
void TestEngine::equalPiecesKeepOrder()
{
    DespieceEngine e;
    for (const char *tag : {"1", "2", "3"})
        QVERIFY(e.add_pieza(piece("MDF", "500", "300", tag)).ok());
    QVERIFY(e.add_pieza(piece("MDF", "900", "300", "big")).ok());
    e._reindex_and_sort();
    e._reindex_and_sort();
    QCOMPARE(labels(e), sl({"big", "1", "2", "3"}));
    QVERIFY(e.add_pieza(piece("MDF", "500", "300", "4")).ok());
    QCOMPARE(labels(e), sl({"big", "1", "2", "3", "4"}));
    // An updated piece keeps its place among its equals.
    QVERIFY(e.update_pieza(3, piece("MDF", "500", "300", "2b")).ok());
    // Id 3 meant the piece tagged 2, since big holds id 1 and the piece tagged 1 holds id 2.
    QCOMPARE(labels(e), sl({"big", "1", "2b", "3", "4"}));
}

// Machining ids count only the pieces that need a drawing, in sorted order, and are handed out
// afresh after each change. They are therefore not lasting names for a piece.
void TestEngine::machiningIds()
{
    DespieceEngine e;
    // Lengths decide the order: 7 pieces, the 2nd, 5th and 7th need drawings.
    const bool plano[] = {false, true, false, false, true, false, true};
    for (int i = 0; i < 7; ++i) {
        // Lengths fall from 7000 to 6400 in steps of 100, so the sorted order equals the insertion
        // order.
        const std::string l = std::to_string(7000 - i * 100);
        QVERIFY(e.add_pieza(piece("MDF", l.c_str(), "100", std::to_string(i + 1).c_str(), plano[i])).ok());
    }
    QCOMPARE(mec_ids(e), sl({"", "MEC-01", "", "", "MEC-02", "", "MEC-03"}));
    e.remove_pieza(5);
    // The fifth piece held MEC-02. With it gone, the last piece moves from MEC-03 to MEC-02 and no
    // gap is left.
    QCOMPARE(mec_ids(e), sl({"", "MEC-01", "", "", "", "MEC-02"}));
    QCOMPARE(labels(e), sl({"1", "2", "3", "4", "6", "7"}));
    check_ids(e);
}

// The number is padded to at least two digits and grows past that: 9 gives MEC-09 and 100 gives
// MEC-100.
void TestEngine::hundredthMachiningId()
{
    DespieceEngine e;
    // Direct pushes leave ids and order unset, so the sort below is called once by hand for the
    // whole batch.
    for (int i = 0; i < 100; ++i)
        e.processed_data.push_back(
            std::make_shared<Pieza>(piece("MDF", std::to_string(1000 - i).c_str(), "1", "", true)));
    e._reindex_and_sort();
    QCOMPARE(e.processed_data[8]->id_mecanizado, QStringLiteral("MEC-09"));
    QCOMPARE(e.processed_data[9]->id_mecanizado, QStringLiteral("MEC-10"));
    QCOMPARE(e.processed_data[99]->id_mecanizado, QStringLiteral("MEC-100"));
}

void TestEngine::updateAndRemove()
{
    DespieceEngine e;
    QVERIFY(e.add_pieza(piece("MDF", "500", "300", "a")).ok());
    QVERIFY(e.add_pieza(piece("MDF", "400", "300", "b")).ok());
    // Editing b to be longer moves it first.
    QVERIFY(e.update_pieza(2, piece("MDF", "900", "300", "b")).ok());
    QCOMPARE(labels(e), sl({"b", "a"}));
    // A value the record cannot hold is refused; the list is unchanged.
    QVERIFY(!e.update_pieza(1, Json{{"l", nullptr}}).ok());
    // Were the refused edit applied in part, b could lose its length of 900 and drop behind a.
    QCOMPARE(labels(e), sl({"b", "a"}));
    QVERIFY(!e.add_pieza(Json{{"a", Json::array()}}).ok());
    QCOMPARE(e.processed_data.size(), size_t(2));
    e.remove_pieza(1);
    QCOMPARE(labels(e), sl({"a"}));
    check_ids(e);
}

// The map from piece() has no mueble key, and an update without that key keeps the module already
// stored. Only a map that carries the key replaces it.
void TestEngine::updateKeepsModule()
{
    DespieceEngine e;
    Json d = piece("MDF", "500", "300", "a");
    d["mueble"] = "Cocina";
    QVERIFY(e.add_pieza(d).ok());
    QVERIFY(e.update_pieza(1, piece("MDF", "500", "300", "a2")).ok());
    QCOMPARE(e.processed_data[0]->mueble, QStringLiteral("Cocina"));
    Json moved = piece("MDF", "500", "300", "a3");
    moved["mueble"] = "Baño";
    QVERIFY(e.update_pieza(1, moved).ok());
    QCOMPARE(e.processed_data[0]->mueble, QStringLiteral("Baño"));
}

// An id that matches no piece is not an error: removing drops nothing, updating reports success
// and adds nothing. The removal still sorts and renumbers, which the two unsorted pushes make
// visible.
void TestEngine::unknownIdOnlyResorts()
{
    DespieceEngine e;
    e.processed_data.push_back(std::make_shared<Pieza>(piece("MDF", "100", "1", "short")));
    e.processed_data.push_back(std::make_shared<Pieza>(piece("MDF", "900", "1", "long")));
    e.remove_pieza(42);
    QCOMPARE(labels(e), sl({"long", "short"}));
    check_ids(e);
    QVERIFY(e.update_pieza(42, piece("X", "1", "1")).ok());
    QCOMPARE(e.processed_data.size(), size_t(2));
}

// Clearing empties the list in place, so a pointer to the list stays usable. Pieces are held by
// shared pointers, so code that took one before the clear can go on reading it.
void TestEngine::listObjectNeverReplaced()
{
    DespieceEngine e;
    const PiezaList *ref = &e.processed_data;
    QVERIFY(e.add_pieza(piece("MDF", "500", "300", "a")).ok());
    std::shared_ptr<Pieza> opened = e.processed_data.front();
    e.clear_data();
    QVERIFY(ref == &e.processed_data);
    QVERIFY(e.processed_data.empty());
    QCOMPARE(opened->etiq, QStringLiteral("a")); // a holder keeps its piece alive
}

void TestEngine::materials()
{
    DespieceEngine e;
    for (const char *m : {"MDF", "   ", "MDF ", "Aglomerado", "MDF", "", "aglo"})
        e.processed_data.push_back(std::make_shared<Pieza>(piece(m, "1", "1")));
    // Empty and all-blank names are left out and duplicates merge, but names are not trimmed: "MDF
    // " with a trailing blank stays apart from MDF. Capitals sort before small letters, which puts
    // aglo last.
    QCOMPARE(e.get_unique_materials(), sl({"Aglomerado", "MDF", "MDF ", "aglo"}));
}

void TestEngine::edgebandCodes()
{
    DespieceEngine e;
    e.processed_data.push_back(std::make_shared<Pieza>(Json{{"l1", " X"}, {"l2", "-"}, {"a1", "  "}}));
    e.processed_data.push_back(std::make_shared<Pieza>(Json{{"l1", "X"}, {"a2", "0"}, {"a1", "b"}}));
    // Unlike materials, band codes are trimmed, so " X" and "X" count as one code. Blank sides are
    // skipped, while "-" and "0" count as codes like others.
    QCOMPARE(e.get_unique_edgebands(), sl({"-", "0", "X", "b"}));
}

void TestEngine::renames()
{
    DespieceEngine e;
    e.processed_data.push_back(std::make_shared<Pieza>(Json{{"l1", "A"}, {"l2", "B"}, {"a1", "C"}}));
    // An empty rename map leaves the sides as they are.
    e.rename_edgebands(QHash<QString, QString>{});
    QCOMPARE(e.processed_data[0]->l1, QStringLiteral("A"));
    // Each side is looked up once by its old code. With A to B and B to C in the same map, the
    // side A ends as B and is not carried on to C.
    e.rename_edgebands(Json{{"A", "B"}, {"B", "C"}});
    const Pieza &p = *e.processed_data[0];
    QCOMPARE(p.l1, QStringLiteral("B")); // no chaining
    QCOMPARE(p.l2, QStringLiteral("C"));
    QCOMPARE(p.a1, QStringLiteral("C"));
    // After a merge into B, the pass gives every B side B's thickness.
    e.update_edgeband_thicknesses(Json{{"B", Json{{"espesor_real", 2.0}}}});
    QCOMPARE(double(p.l1_esp), 2.0);
}

// Bands on A1 and A2 shorten the length, and bands on L1 and L2 shorten the width. With 0.45 on L1
// and A2, a 600 x 400 piece is cut at 599.55 x 399.55. The flat column holds the rounded pair.
void TestEngine::thicknessPass_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<double>("l_corte");
    QTest::addColumn<double>("a_corte");
    QTest::addColumn<QString>("flat"); // "l_corte/a_corte" in the flat form
    QTest::newRow("0.45 on L1 and A2") << R"({"l": "600", "a": "400", "l1": "PVC", "a2": "PVC"})"
                                       << R"({"PVC": {"espesor_real": 0.45}})" << 599.55 << 399.55 << "600/400";
    QTest::newRow("1.0 on A1 and A2") << R"({"l": "600", "a": "400", "a1": "G", "a2": "G"})"
                                      << R"({"G": {"espesor_real": 1.0, "color": "#EF4444"}})" << 598.0 << 400.0
                                      << "598/400";
    // A catalogue entry may be a plain number instead of an object, and the number is then the
    // thickness: 600 - 2 gives 598.
    QTest::newRow("bare number entry") << R"({"l": "600", "a": "400", "a1": "G"})"
                                       << R"({"G": 2})" << 598.0 << 400.0 << "598/400";
    // The entry exists but has only a color, so the side's own 3.0 counts: 600 - 3 gives 597.
    QTest::newRow("entry without thickness keeps side")
        << R"({"l": "600", "a": "400", "a1": "G", "a1_esp": 3.0})"
        << R"({"G": {"color": "#EF4444"}})" << 597.0 << 400.0 << "597/400";
    // 600 - 1.5 is 598.5, and the flat form rounds a half to the even neighbor, here 598.
    QTest::newRow("unknown code keeps side") << R"({"l": "600", "a": "400", "a1": "Q", "a1_esp": 1.5})"
                                             << R"({"G": {"espesor_real": 1}})" << 598.5 << 400.0 << "598/400";
    // Catalogue lookup is exact, so "G " does not find G and the side keeps 0.5. The 599.5 that
    // results rounds to the even 600.
    QTest::newRow("trailing blank is another code") << R"({"l": "600", "a": "400", "a1": "G ", "a1_esp": 0.5})"
                                                    << R"({"G": {"espesor_real": 2}})" << 599.5 << 400.0 << "600/400";
    QTest::newRow("no bands") << R"({"l": "600", "a": "400"})"
                              << "{}" << 600.0 << 400.0 << "600/400";
    QTest::newRow("comma length") << R"({"l": "600,5", "a": "400"})"
                                  << "{}" << 600.5 << 400.0 << "600/400";
    QTest::newRow("thickness text that does not read keeps side")
        << R"({"l": "600", "a": "400", "a1": "G", "a1_esp": 1.0})"
        << R"({"G": {"espesor_real": "x"}})" << 599.0 << 400.0 << "599/400";
}

void TestEngine::thicknessPass()
{
    QFETCH(QString, piece);
    QFETCH(QString, catalogue);
    QFETCH(double, l_corte);
    QFETCH(double, a_corte);
    QFETCH(QString, flat);
    DespieceEngine e;
    // The piece goes straight into the list, so the cut sizes checked below are those left by the
    // thickness pass.
    e.processed_data.push_back(std::make_shared<Pieza>(Json::parse(piece.toStdString())));
    e.update_edgeband_thicknesses(Json::parse(catalogue.toStdString()));
    const Pieza &p = *e.processed_data[0];
    // Subtracting 0.45 is not exact in binary, hence the tolerant comparison. It suits these rows
    // because none expects a size of zero.
    QVERIFY(qFuzzyCompare(p.l_corte_num(), l_corte));
    QVERIFY(qFuzzyCompare(p.a_corte_num(), a_corte));
    // The stored cut size stays a float even when its value is whole; only the flat form below
    // turns it into an integer.
    QVERIFY(p.l_corte.is_number_float());
    const Json d = p.to_dict();
    QCOMPARE(QString::fromStdString(d["l_corte"].dump() + "/" + d["a_corte"].dump()), flat);
}

// The pass rewrites a side's thickness only when its code has a catalogue entry. Sides without one
// must keep even the integer kind of their number, since that kind shows in the dumped text.
void TestEngine::thicknessPassKeepsIntegerKindWhenUntouched()
{
    DespieceEngine e;
    e.processed_data.push_back(std::make_shared<Pieza>(
        Json{{"l", 600}, {"a", 400}, {"l1", "G"}, {"l1_esp", 1}, {"l2_esp", 0}, {"a1", "H"}, {"a1_esp", 2}}));
    e.update_edgeband_thicknesses(Json{{"H", Json{{"color", "#fff"}}}});
    const Json d = e.processed_data[0]->to_dict();
    QVERIFY(d["l1_esp"].is_number_integer()); // code unknown: unchanged
    QVERIFY(d["l2_esp"].is_number_integer()); // no code: unchanged
    QVERIFY(d["a1_esp"].is_number_float()); // entry without thickness: the side's, as a float
    // The width loses the bands on L1 and L2: 400 - 1 - 0 gives 399.
    JCOMPARE(d["a_corte"], Json(399));
}

void TestEngine::summary()
{
    DespieceEngine e;
    QVERIFY(e.add_pieza(Json{{"enriquecida_con_cix", true}}).ok());
    QVERIFY(e.add_pieza(Json{{"l", "1"}}).ok());
    QCOMPARE(e.get_summary().dump(), std::string(R"({"total_piezas":2,"enriquecidas":1})"));
}

// A band cell holds a code and a thickness parted by a comma, as in PVC,0.5, while the length uses
// the comma as its decimal sign. The rows make sure the two uses do not disturb each other.
void TestEngine::editedCommaSizeAgreesWithReport_data()
{
    QTest::addColumn<QString>("l");
    QTest::addColumn<QString>("a1"); // the band cell on A1, "" for none
    QTest::newRow("no band") << "1800,5"
                             << "";
    QTest::newRow("band of 0.5 on A1") << "1800,5"
                                       << "PVC,0.5";
    QTest::newRow("comma and a point elsewhere") << "1800,25"
                                                 << "PVC,1";
}

// A size typed with a decimal comma in the editor ends as the same number and
// cut size as the report's same text: the half is kept in both.
void TestEngine::editedCommaSizeAgreesWithReport()
{
    QFETCH(QString, l);
    QFETCH(QString, a1);
    QTemporaryDir dir;
    QFile report(dir.filePath(QStringLiteral("reporte general zq.txt")));
    QVERIFY(report.open(QIODevice::WriteOnly));
    // The line has 14 fields parted by tildes, the first one empty. The length is the seventh
    // field and the A1 band cell the twelfth.
    report.write(QStringLiteral("~Mueble~Lateral~MDF~18~1~%1~600~0~~~%2~~\n").arg(l, a1).toUtf8());
    // Closing flushes the buffered text; the engine opens the file by name and would otherwise
    // risk reading it incomplete.
    report.close();
    Json catalogue = Json::object();
    DespieceEngine from_report;
    // The catalogue is passed by pointer, and both engines later run their thickness pass on this
    // same object, so a difference in cut size can only come from the pieces.
    QVERIFY(from_report.load_zq_report(report.fileName(), Json(), &catalogue));
    from_report.update_edgeband_thicknesses(catalogue);
    const Pieza &read = *from_report.processed_data.at(0);

    // The editor's keys, as the drawer saves them; then the table refresh.
    DespieceEngine edited;
    // The piece starts with a length of 700, so the checks below pass only if the update really
    // replaces it.
    QVERIFY(edited.add_pieza(Json{{"mat", "MDF 18mm"}, {"l", "700"}, {"a", "600"}}).ok());
    // The editor stores just the code, so the part before the comma is taken: PVC,0.5 gives PVC,
    // and an empty cell gives an empty code.
    const std::string band = a1.section(u',', 0, 0).toStdString();
    Json data = Json::object();
    // All 17 editor keys are present, blank where unused, because a blank key and an absent key
    // are not treated alike for a piece.
    for (const char *key :
         {"mat", "cant", "l", "a", "v", "l1", "l2", "a1", "a2", "bl", "bc", "rl", "rd", "rp", "re", "corte", "etiq"})
        data[key] = "";
    data["mat"] = "MDF 18mm";
    data["cant"] = "1";
    data["l"] = l.toStdString();
    data["a"] = "600";
    data["a1"] = band;
    QVERIFY(edited.update_pieza(1, data).ok());
    edited.update_edgeband_thicknesses(catalogue);
    const Pieza &saved = *edited.processed_data.at(0);

    QCOMPARE(saved.l_num, read.l_num);
    // Comparing with the number parser as well keeps the test from passing when both paths misread
    // the text in the same way.
    QCOMPARE(saved.l_num, numbers::parse_float_comma(l).value());
    // For 1800,5 with a 0.5 band on A1, both sides must give 1800.5 - 0.5 = 1800.
    QCOMPARE(saved.l_corte_num(), read.l_corte_num());
    QCOMPARE(saved.a_corte_num(), read.a_corte_num());
    JCOMPARE(saved.to_dict()["l"], read.to_dict()["l"]);
    JCOMPARE(saved.to_dict()["l_corte"], read.to_dict()["l_corte"]);
}

// The class is defined in this source, so the test program reaches it only through this function.
// Its main source declares the function by hand, and the two signatures must agree.
vd_test::TestClass test_engine_class()
{
    return vd_test::test_class<TestEngine>();
}

#include "test_engine.moc"
