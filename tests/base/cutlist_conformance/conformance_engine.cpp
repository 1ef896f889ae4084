// Piece list: order, numbering, machining ids, summary and edge-band upkeep.
#include "conformance_util.h"
#include "conformance_tests.h"

#include "base/cutlist/despiece_engine.h"
#include "base/cutlist/pieza.h"

using namespace conf;

namespace {

// Packs position, number, label and machining id into one string, so a single compare catches an
// error in any of them. The slash part appears only when the id is not empty: a piece P2 with
// MEC-01 reads "2:P2/MEC-01", one without reads "1:P1".
QString order_of(const DespieceEngine &engine)
{
    QStringList out;
    for (const auto &p : engine.processed_data)
        out << QString::number(p->id) + ":" + p->etiq
                + (p->id_mecanizado.isEmpty() ? QString() : QString("/" + p->id_mecanizado));
    return out.join(",");
}

} // namespace

void ConfEngine::sortOrder()
{
    DespieceEngine engine;
    // Each row settles one rule. J reads as 1900.5, so it falls between B (2000) and A (1800). C
    // and G are equal in all three sort keys and must keep insertion order. K and L tell code
    // points from UTF-16 units: U+1F600 begins with the surrogate D83D, which a plain QString
    // compare would put before U+FFFD.
    const char *rows[] = {
        R"({"etiq":"A","mat":"MDF","l":"1800","a":"600"})", R"({"etiq":"B","mat":"MDF","l":"2000","a":"250"})",
        R"({"etiq":"C","mat":"MDF","l":"2000","a":"300"})", R"({"etiq":"D","mat":"mdf","l":"100","a":"100"})",
        R"({"etiq":"E","mat":"Zeta","l":"1","a":"1"})",     R"({"etiq":"F","mat":"Árbol","l":"1","a":"1"})",
        R"({"etiq":"G","mat":"MDF","l":"2000","a":"300"})", R"({"etiq":"H","mat":"","l":"5","a":"5"})",
        R"({"etiq":"I","mat":"MDF","l":"900","a":"10"})",   R"({"etiq":"J","mat":"MDF","l":"1900,5","a":"10"})",
        R"({"etiq":"K","mat":"\uFFFD","l":"1","a":"1"})",   R"({"etiq":"L","mat":"\uD83D\uDE00","l":"1","a":"1"})",
    };
    for (const char *r : rows)
        QVERIFY(engine.add_pieza(J(r)).ok());
    // mat by code points ("" < "MDF" < "Zeta" < "mdf" < "Árbol" < U+FFFD < U+1F600),
    // then longer first, then wider first, equal pieces in insertion order.
    QCOMPARE(order_of(engine), QString("1:H,2:C,3:G,4:B,5:J,6:A,7:I,8:E,9:D,10:F,11:K,12:L"));
}

void ConfEngine::machiningIds()
{
    DespieceEngine engine;
    // Sorted by length descending: P1..P7; P2, P5 and P7 need a drawing.
    for (int i = 1; i <= 7; ++i) {
        // The lengths run from 999 down to 993, so insertion order is already the sorted order and
        // the labels match the expected numbers.
        Json d = J(R"({"mat":"MDF"})");
        d["etiq"] = "P" + std::to_string(i);
        d["l"] = std::to_string(1000 - i);
        // The word alone is enough here: no requiere_plano is given, yet P2 gets a machining id.
        // P7 shows that lower case and a longer phrase count too.
        if (i == 2)
            d["corte"] = "Bisagra";
        // "Perfilar" does not contain the hinge word, so this piece gets its id through the
        // explicit flag.
        if (i == 5) {
            d["corte"] = "Perfilar";
            d["requiere_plano"] = true;
        }
        if (i == 7)
            d["corte"] = "con bisagras";
        QVERIFY(engine.add_pieza(d).ok());
    }
    QCOMPARE(order_of(engine), QString("1:P1,2:P2/MEC-01,3:P3,4:P4,5:P5/MEC-02,6:P6,7:P7/MEC-03"));
    // Both number series close the gap after a removal. P6 moves from 6 to 5, and P7 goes from
    // 7/MEC-03 to 6/MEC-02, so neither number is a lasting handle on a piece.
    engine.remove_pieza(5);
    QCOMPARE(order_of(engine), QString("1:P1,2:P2/MEC-01,3:P3,4:P4,5:P6,6:P7/MEC-02"));
    // An id that no piece has leaves the list as it was.
    engine.remove_pieza(99);
    QCOMPARE(order_of(engine), QString("1:P1,2:P2/MEC-01,3:P3,4:P4,5:P6,6:P7/MEC-02"));
}

void ConfEngine::machiningIdsPast99()
{
    DespieceEngine engine;
    for (int i = 1; i <= 101; ++i) {
        Json d = J(R"({"mat":"MDF","corte":"Bisagra"})");
        // Falling lengths, 4999 to 4899, keep the pieces in insertion order, so index n holds the
        // piece with machining number n + 1.
        d["l"] = std::to_string(5000 - i);
        QVERIFY(engine.add_pieza(d).ok());
    }
    QCOMPARE(engine.processed_data[0]->id_mecanizado, QString("MEC-01"));
    QCOMPARE(engine.processed_data[8]->id_mecanizado, QString("MEC-09"));
    // Two digits are a minimum width, not a limit: 9 is padded to "09", 10 fits exactly, and 100
    // simply grows to three digits.
    QCOMPARE(engine.processed_data[9]->id_mecanizado, QString("MEC-10"));
    QCOMPARE(engine.processed_data[98]->id_mecanizado, QString("MEC-99"));
    QCOMPARE(engine.processed_data[99]->id_mecanizado, QString("MEC-100"));
    QCOMPARE(engine.processed_data[100]->id_mecanizado, QString("MEC-101"));
    // Ids count from 1 while the list index counts from 0.
    QCOMPARE(engine.processed_data[99]->id, 100);
}

void ConfEngine::updateUnknownIdResortsStoredList()
{
    DespieceEngine engine;
    // A stored list keeps its order and machining ids until the next edit.
    auto r = engine.load_project(J(R"({"pieces":[
        {"etiq":"S","mat":"MDF","l":100,"id":4,"id_mecanizado":"MEC-05"},
        {"etiq":"T","mat":"MDF","l":900,"corte":"Perfilar","requiere_plano":true,"id":9}]})"));
    QVERIFY(r.success);
    // Loading replaces the stored ids 4 and 9 by positions 1 and 2 but leaves the rest alone: S
    // stays ahead of the longer T and keeps MEC-05, and T has no machining id yet although it
    // needs a drawing.
    QCOMPARE(order_of(engine), QString("1:S/MEC-05,2:T"));
    // No piece has id 77, yet the call succeeds and still runs the sort and numbering. T (900)
    // moves ahead of S (100) and takes MEC-01, while S loses its stored id because it has no
    // machining text.
    QVERIFY(engine.update_pieza(77, J(R"({"l":"1"})")).ok());
    QCOMPARE(order_of(engine), QString("1:T/MEC-01,2:S"));
}

void ConfEngine::summary()
{
    DespieceEngine engine;
    QCOMPARE(dump(engine.get_summary()), QString(R"({"total_piezas":0,"enriquecidas":0})"));
    // Only the flag makes a piece count as enriquecidas, so the second piece raises the total
    // alone.
    QVERIFY(engine.add_pieza(J(R"({"l":"1","enriquecida_con_cix":true})")).ok());
    QVERIFY(engine.add_pieza(J(R"({"l":"2"})")).ok());
    QCOMPARE(dump(engine.get_summary()), QString(R"({"total_piezas":2,"enriquecidas":1})"));
    // Both pieces lack a material, and an empty material is not listed.
    QVERIFY(engine.get_unique_materials().isEmpty());
}

void ConfEngine::uniqueMaterials()
{
    DespieceEngine engine;
    // Blank names, the two spaces and the tab, are dropped, but the other names are not trimmed:
    // "MDF " and "MDF" stay two separate materials. The repeated "MDF" is listed once.
    for (const char *m : {"MDF ", "MDF", "  ", "\t", "B", "MDF", "a"}) {
        Json d = Json::object();
        d["mat"] = m;
        d["l"] = "1";
        QVERIFY(engine.add_pieza(d).ok());
    }
    // These are the UTF-8 bytes of U+1F600 and U+FFFD, added in that order. The expected list has
    // them the other way round, which holds for code point order but not for a compare of UTF-16
    // units.
    for (const char *m : {"\xF0\x9F\x98\x80", "\xEF\xBF\xBD"}) {
        Json d = Json::object();
        d["mat"] = m;
        d["l"] = "1";
        QVERIFY(engine.add_pieza(d).ok());
    }
    QCOMPARE(engine.get_unique_materials(),
             QStringList(
                 {"B", "MDF", "MDF ", "a", QString::fromUtf8("\xEF\xBF\xBD"), QString::fromUtf8("\xF0\x9F\x98\x80")}));
}

void ConfEngine::uniqueEdgebands()
{
    DespieceEngine engine;
    QVERIFY(engine.add_pieza(J(R"({"l":"1","l1":" X","l2":"-","a1":"0","a2":"Y\t"})")).ok());
    QVERIFY(engine.add_pieza(J(R"({"l":"2","l1":"X","l2":"   ","a1":"b","a2":""})")).ok());
    // Unlike materials, band codes are trimmed before they are compared, so " X" and "X" merge and
    // "Y\t" becomes "Y". "-" and "0" count as codes, while blank and empty sides are left out. The
    // order is by character code, which puts "b" after the capitals.
    QCOMPARE(engine.get_unique_edgebands(), QStringList({"-", "0", "X", "Y", "b"}));
}

void ConfEngine::renameDoesNotChain()
{
    DespieceEngine engine;
    QVERIFY(engine.add_pieza(J(R"({"l":"1","l1":"A","l2":"B","a1":"C","a2":"A "})")).ok());
    // Each side is looked up once by its original code, so L1 goes from A to B and stops there
    // instead of going on to C. The match is exact: "A " with its trailing blank stays.
    engine.rename_edgebands(J(R"({"A":"B","B":"C"})"));
    const Pieza &p = *engine.processed_data[0];
    QCOMPARE(QStringList({p.l1, p.l2, p.a1, p.a2}), QStringList({"B", "C", "C", "A "}));
    // An empty map changes nothing. The reference p, taken before this call, is read again after
    // it, so the test also relies on a rename leaving the piece object in place.
    engine.rename_edgebands(Json::object());
    QCOMPARE(QStringList({p.l1, p.l2, p.a1, p.a2}), QStringList({"B", "C", "C", "A "}));
}

// Thickness pass: [l1_esp, l2_esp, a1_esp, a2_esp, l_corte, a_corte] with their kinds,
// then the rounded cut sizes of the flat form.
void ConfEngine::thicknesses_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("flat");
    // The expected text comes from the same subtraction in double arithmetic, so it carries the
    // same binary rounding as the engine's result.
    const QString c045 = QString::fromStdString(Json(600.0 - 0.45).dump());
    const QString c045a = QString::fromStdString(Json(400.0 - 0.45).dump());
    // Bands on the long sides reduce the width and bands on the short sides reduce the length:
    // a_corte = 400 - 0.45 because of L1, l_corte = 600 - 0.45 because of A2.
    QTest::newRow("0.45 on L1 and A2") << R"({"l":"600","a":"400","l1":"PVC","a2":"PVC"})"
                                       << R"({"PVC":{"espesor_real":0.45,"color":"#EF4444"}})"
                                       << "[0.45,0.0,0.0,0.45," + c045 + "," + c045a + "]"
                                       << "[600,400]";
    QTest::newRow("1.0 on A1 and A2") << R"({"l":"600","a":"400","a1":"C1","a2":"C1"})"
                                      << R"({"C1":{"espesor_real":1.0}})"
                                      << "[0.0,0.0,1.0,1.0,598.0,400.0]"
                                      << "[598,400]";
    // A catalogue entry may be a plain number, which is the thickness itself; the integer 2 is
    // stored as 2.0.
    QTest::newRow("bare number entry") << R"({"l":"600","a":"400","a1":"C1"})"
                                       << R"({"C1":2})"
                                       << "[0.0,0.0,2.0,0.0,598.0,400.0]"
                                       << "[598,400]";
    QTest::newRow("integer espesor_real becomes float") << R"({"l":"600","a":"400","l1":"C1"})"
                                                        << R"({"C1":{"espesor_real":1,"color":"#000000"}})"
                                                        << "[1.0,0.0,0.0,0.0,600.0,399.0]"
                                                        << "[600,399]";
    // 400 - 0.5 leaves 399.5, a tie that the flat form rounds to the even 400.
    QTest::newRow("text espesor_real") << R"({"l":"600","a":"400","l1":"C1"})"
                                       << R"({"C1":{"espesor_real":"0.5"}})"
                                       << "[0.5,0.0,0.0,0.0,600.0,399.5]"
                                       << "[600,400]";
    // The stored 0.5 survives because the entry offers no replacement, and the cut width is still
    // worked out from it.
    QTest::newRow("entry without espesor_real keeps") << R"({"l":"600","a":"400","l1":"C1","l1_esp":0.5})"
                                                      << R"({"C1":{"color":"#000000"}})"
                                                      << "[0.5,0.0,0.0,0.0,600.0,399.5]"
                                                      << "[600,400]";
    QTest::newRow("code with trailing blank keeps") << R"({"l":"600","a":"400","a1":"C1 ","a1_esp":0.5})"
                                                    << R"({"C1":{"espesor_real":3.0}})"
                                                    << "[0.0,0.0,0.5,0.0,599.5,400.0]"
                                                    << "[600,400]";
    // Without a catalogue match the stored value is not converted, so it prints as 1 and not 1.0.
    QTest::newRow("unknown code keeps integer kind") << R"({"l":"600","a":"400","a2":"ZZ","a2_esp":1})"
                                                     << R"({})"
                                                     << "[0.0,0.0,0.0,1,599.0,400.0]"
                                                     << "[599,400]";
    // Stored cut sizes of 5 are overwritten even though there is neither a band nor a catalogue
    // entry.
    QTest::newRow("no bands") << R"({"l":"600","a":"400","l_corte":5,"a_corte":5})"
                              << R"({})"
                              << "[0.0,0.0,0.0,0.0,600.0,400.0]"
                              << "[600,400]";
    QTest::newRow("comma length") << R"({"l":"600,5","a":"400"})"
                                  << R"({})"
                                  << "[0.0,0.0,0.0,0.0,600.5,400.0]"
                                  << "[600,400]";
    // An unreadable length counts as 0 and the result is not clamped: 0 - 1.5 gives -1.5, which
    // rounds to the even -2.
    QTest::newRow("letters length") << R"({"l":"abc","a":"400","a1":"C1"})"
                                    << R"({"C1":{"espesor_real":1.5}})"
                                    << "[0.0,0.0,1.5,0.0,-1.5,400.0]"
                                    << "[-2,400]";
}
void ConfEngine::thicknesses()
{
    QFETCH(QString, piece);
    QFETCH(QString, catalogue);
    QFETCH(QString, expected);
    QFETCH(QString, flat);
    DespieceEngine engine;
    QVERIFY(engine.add_pieza(J(piece)).ok());
    const Json cat = J(catalogue);
    const Json before = cat;
    engine.update_edgeband_thicknesses(cat);
    const Json d = engine.processed_data[0]->to_dict();
    const Pieza &p = *engine.processed_data[0];
    // Thicknesses come from the flat form, which passes them on unchanged. Cut sizes are read from
    // the piece itself, because to_dict already rounds them.
    const Json got = Json::array({d["l1_esp"], d["l2_esp"], d["a1_esp"], d["a2_esp"], p.l_corte, p.a_corte});
    // Comparing printed text keeps 1 and 1.0 apart, which a numeric compare would treat as equal.
    QCOMPARE(dump(got), dump(J(expected)));
    QCOMPARE(dump(Json::array({d["l_corte"], d["a_corte"]})), dump(J(flat)));
    QCOMPARE(dump(cat), dump(before));
}

void ConfEngine::renameThenThicknessMerges()
{
    DespieceEngine engine;
    QVERIFY(engine.add_pieza(J(R"({"l":"600","a":"400","l1":"A","l1_esp":0.4,"l2":"B"})")).ok());
    engine.rename_edgebands(J(R"({"A":"B"})"));
    // After the rename both long sides carry B, so both take 2.0 and the old 0.4 is gone: 400 - 2
    // - 2 = 396.
    engine.update_edgeband_thicknesses(J(R"({"B":{"espesor_real":2.0,"color":"#000000"}})"));
    const Json d = engine.processed_data[0]->to_dict();
    QCOMPARE(dump(Json::array({d["l1"], d["l2"], d["l1_esp"], d["l2_esp"], d["a_corte"]})),
             QString(R"(["B","B",2.0,2.0,396])"));
    // Renamed to a code the catalogue does not know: the thickness stays.
    engine.rename_edgebands(J(R"({"B":"NEW"})"));
    // Both sides now read NEW, so the 9.0 listed for B must not reach them.
    engine.update_edgeband_thicknesses(J(R"({"B":{"espesor_real":9.0}})"));
    QCOMPARE(engine.processed_data[0]->l1_esp.value, 2.0);
}
