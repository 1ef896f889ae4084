// CIX machining reader: geometry, hinges, special cuts and grooves of one file.
#include "conformance_util.h"
#include "conformance_tests.h"

#include "base/cutlist/cix_reader.h"
#include "base/cutlist/pieza.h"
#include "base/settings/logger.h"

using namespace conf;

namespace {

// Panel block that most rows start from, 600 by 400 unless told otherwise. The distances expected
// below depend on these defaults, so changing them shifts many rows. Passing nullptr stands for a
// panel without that size.
QByteArray M(const char *lpx = "600", const char *lpy = "400")
{
    return maindata(lpx, lpy);
}

// A null x or y leaves that parameter out, which gives a hinge that counts but has no position.
// DIA is written in every case, because the diameter is what marks the macro as a hinge.
QByteArray hinge(const char *x, const char *y, const char *dia = "35")
{
    QByteArray p;
    if (x)
        p += P("X", x);
    if (y)
        p += P("Y", y);
    p += P("DIA", dia);
    return macro("BG", p);
}

// A raw block whose lines are written as given (the direct KEY=value form).
QByteArray raw(std::initializer_list<const char *> lines)
{
    // Nothing is added around the lines except a tab, so the caller must supply NAME= itself and
    // put the quotes around layer names.
    QByteArray out = "BEGIN MACRO\n";
    for (const char *l : lines)
        out += QByteArray("\t") + l + "\n";
    return out + "END MACRO\n\n";
}

// Builds one straight saw pass from (x, y) to (xe, ye). With both ends null it becomes a
// single-point cut. The extra parameters go last and carry depth, tool, tilt or layer; without
// them the expected values are groove depth 8, route depth 18, tool 4 and tilt 0.
QByteArray saw(const char *x, const char *y, const char *xe, const char *ye, const QByteArray &extra = {})
{
    QByteArray p = P("X", x) + P("Y", y);
    if (xe)
        p += P("XE", xe);
    if (ye)
        p += P("YE", ye);
    return macro("CUT_G", p + extra);
}

// Repeats a block n times; used to reach a given number of arcs, since hinges can be inferred from
// the arc count.
QByteArray times(const QByteArray &b, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += b;
    return out;
}

// An arc with no ROUT around it. It adds to the arc count but yields no route, so rows using it
// test the hinge inference by itself.
const QByteArray kArc = macro("ARC_EPCE", P("XE", "1") + P("YE", "1") + P("XC", "0") + P("YC", "0"));
// The plan data of a piece the reader has left alone. It has no "rutas" key, while a successful
// read writes that key even when the list is empty, so comparing with this text also proves that
// nothing was stored.
const char *kPlain = R"({"lpx":0,"lpy":0,"lpz":0,"cortes":[],"taladros":[],"corte":""})";
// The route expected from a pass at X=100 between Y=50 and Y=500 without DP or AZ. It is spliced
// into larger expectations through %1.
const char *kSawV100 =
    R"({"dp":18.0,"az":0.0,"paths":[{"type":"start","x":100.0,"y":50.0},{"type":"line","x":100.0,"y":500.0}]})";

} // namespace

// Each row gives the file bytes, the material text and a JSON object of expected results. The
// object may be partial: fields it doesn't name are not checked. A "corte" key at the top level
// means the piece's own text, while the one inside the plan data is checked by giving the whole
// "datos_plano".
void ConfCix::read_data()
{
    QTest::addColumn<QByteArray>("cix");
    QTest::addColumn<QString>("mat");
    QTest::addColumn<QString>("expected");
    // The 18mm in this name is where the expected "lpz" of 18.0 comes from.
    const QString mel = "Melamina Blanca 18mm";

    // Hinges.
    QTest::newRow("two hinges on the left")
        << M() + hinge("10", "100") + hinge("10", "300") << mel
        << R"({"ok":true,"bisagra":{"lado":"L2","cant":"2"},"ranura":null,"corte":"","requiere_plano":false,
              "enriquecida_con_cix":true,"datos_plano":{"lpx":600.0,"lpy":400.0,"lpz":18.0,"cortes":[],
              "taladros":[{"x":10.0,"y":100.0,"dp":10.0,"dia":35.0},{"x":10.0,"y":300.0,"dp":10.0,"dia":35.0}],
              "corte":"","rutas":[]}})";
    // X=590 is 10 from the right edge of a 600 panel. Left and right share the code L2, so the
    // result can't tell which of the two edges it was.
    QTest::newRow("hinge right, stored L2")
        << M() + hinge("590", "300") << mel << R"({"bisagra":{"lado":"L2","cant":"1"}})";
    // Y=395 is 5 from the top edge, nearer than either side at 300, so the code is A2. The bottom
    // edge gives A2 as well.
    QTest::newRow("hinge top, stored A2")
        << M() + hinge("300", "395") << mel << R"({"bisagra":{"lado":"A2","cant":"1"}})";
    QTest::newRow("hinge bottom") << M() + hinge("300", "5") << mel << R"({"bisagra":{"lado":"A2","cant":"1"}})";
    // All four edges are 200 away, and the tie goes to L2.
    QTest::newRow("hinge at centre of a square")
        << M("400", "400") + hinge("200", "200") << mel << R"({"bisagra":{"lado":"L2","cant":"1"}})";
    // The same position gives A2 on a full panel. With one size missing the nearest edge can't be
    // worked out, and L2 is the fallback.
    QTest::newRow("no LPX: always L2") << M(nullptr, "400") + hinge("300", "395") << mel
                                       << R"({"bisagra":{"lado":"L2","cant":"1"}})";
    QTest::newRow("no LPY: always L2") << M("600", nullptr) + hinge("300", "395") << mel
                                       << R"({"bisagra":{"lado":"L2","cant":"1"}})";
    QTest::newRow("direct DIA form") << M() + raw({"NAME=BORE", "X=300", "Y=395", "DIA=35"}) << mel
                                     << R"({"bisagra":{"lado":"A2","cant":"1"}})";
    // A fraction after 35 is accepted, but a further digit (350) or a point inside it (3.5) is
    // not, as the next two rows show.
    QTest::newRow("DIA 35.5 counts") << M() + hinge("300", "395", "35.5") << mel
                                     << R"({"bisagra":{"lado":"A2","cant":"1"}})";
    QTest::newRow("DIA 350 is no hinge") << M() + hinge("300", "395", "350") << mel
                                         << R"({"bisagra":null,"enriquecida_con_cix":false})";
    QTest::newRow("DIA 3.5 is no hinge") << M() + hinge("300", "395", "3.5") << mel
                                         << R"({"bisagra":null,"enriquecida_con_cix":false})";
    // All three hinges count, including the one without coordinates. The side comes from the last
    // one that has a position, (300, 395), hence A2 although the first lies near the left edge.
    QTest::newRow("last positioned hinge decides") << M() + hinge("10", "200") + hinge("300", "395")
            + hinge(nullptr, nullptr) << mel << R"({"bisagra":{"lado":"A2","cant":"3"}})";
    // Without any DIA 35, two arcs make one hinge and the remainder is dropped: 5 / 2 = 2. The
    // side is then L2. A single arc gives 1 / 2 = 0 and so no hinge.
    QTest::newRow("five arcs: two hinges")
        << M() + times(kArc, 5) << mel
        << R"({"bisagra":{"lado":"L2","cant":"2"},"corte":"","enriquecida_con_cix":true,"rutas":[]})";
    QTest::newRow("one arc: none") << M() + kArc << mel << R"({"bisagra":null,"enriquecida_con_cix":false})";
    // Arcs on a piece with a Perfilar layer are taken as part of its outline, so no hinges are
    // inferred. The piece still counts as enriched because of the special cut.
    QTest::newRow("five arcs and Perfilar")
        << M() + times(kArc, 5) + macro("XX", P("LAY", "\"Perfilar\"")) << mel
        << R"({"bisagra":null,"corte":"Perfilar","requiere_plano":true,"enriquecida_con_cix":true})";
    // This layer also blocks the inferred hinges, and it is reported under a different name,
    // Vaciado.
    QTest::newRow("five arcs and Mecanizado Interior")
        << M() + times(kArc, 5) + macro("XX", P("LAY", "\"Mecanizado Interior\"")) << mel
        << R"({"bisagra":null,"corte":"Vaciado","requiere_plano":true})";
    // Chaflan is the special layer that does not block the inferred hinges, so both results appear
    // together.
    QTest::newRow("five arcs and Chaflan")
        << M() + times(kArc, 5) + macro("XX", P("LAY", "\"Chaflan\"")) << mel
        << R"({"bisagra":{"lado":"L2","cant":"2"},"corte":"Chaflán","requiere_plano":true})";

    // Special-cut layers.
    QTest::newRow("Perfilar and chaflan")
        << M() + macro("A", P("LAY", "\"Perfilar\"")) + raw({"NAME=B", "LAY=\"chaflan\""}) << mel
        << R"({"corte":"Perfilar + Chaflán","requiere_plano":true,"enriquecida_con_cix":true,"bisagra":null,
              "datos_plano":{"lpx":600.0,"lpy":400.0,"lpz":18.0,"cortes":[],"taladros":[],
              "corte":"Perfilar + Chaflán","rutas":[],"es_corte_especial":true}})";
    // The layer is matched by its unaccented spelling, while the text reported for it carries the
    // accent. Letter case doesn't matter, as the next row shows.
    QTest::newRow("accented layer is not Chaflan") << M() + macro("A", P("LAY", "\"Chaflán\"")) << mel
                                                   << R"({"corte":"","requiere_plano":false,"enriquecida_con_cix":false,
              "datos_plano":{"lpx":600.0,"lpy":400.0,"lpz":18.0,"cortes":[],"taladros":[],"corte":"","rutas":[]}})";
    QTest::newRow("CHAFLAN") << M() + macro("A", P("LAY", "\"CHAFLAN\"")) << mel << R"({"corte":"Chaflán"})";
    // The layers appear in the file in the reverse order, which shows that the joined text follows
    // a fixed order and not the file's.
    QTest::newRow("all three, fixed order")
        << M() + macro("A", P("LAY", "\"Chaflan\"")) + macro("B", P("LAY", "\"mecanizado interior\""))
            + macro("C", P("LAY", "\"PERFILAR\""))
        << mel << R"({"corte":"Perfilar + Vaciado + Chaflán","requiere_plano":true})";

    // Grooves.
    QTest::newRow("vertical saw cut")
        << M() + saw("100", "50", "100", "500") << mel
        << QString(R"({"bisagra":null,"ranura":{"lado":"L2","dist":"98","prof":"8","esp":"4"},"corte":"",
              "requiere_plano":false,"enriquecida_con_cix":true,"datos_plano":{"lpx":600.0,"lpy":400.0,
              "lpz":18.0,"cortes":[{"x":98.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0}],"taladros":[],"corte":"",
              "rutas":[%1]}})")
               .arg(kSawV100);
    // The distance is taken from the nearer edge to the near side of the cut: 600 - 500 - 4 / 2 =
    // 98. The stored rectangle keeps its real position, X=498.
    QTest::newRow("near the right edge") << M() + saw("500", "50", "500", "500") << mel
                                         << R"({"ranura":{"lado":"L2","dist":"98","prof":"8","esp":"4"},
              "cortes":[{"x":498.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0}]})";
    // The rectangle grows by half the tool on each side, along the pass as well as across it: 550
    // - 50 + 4 = 504 long and 4 wide, starting at (48, 98).
    QTest::newRow("horizontal") << M() + saw("50", "100", "550", "100", P("DIA", "4")) << mel
                                << R"({"ranura":{"lado":"A2","dist":"98","prof":"8","esp":"4"},
              "cortes":[{"x":48.0,"y":98.0,"w":504.0,"h":4.0,"dp":8.0}],
              "rutas":[{"dp":18.0,"az":0.0,"paths":[{"type":"start","x":50.0,"y":100.0},{"type":"line","x":550.0,"y":100.0}]}]})";
    // Nearer to the top edge, so the distance is 400 - 350 - 2 = 48.
    QTest::newRow("horizontal near the top") << M() + saw("50", "350", "550", "350") << mel
                                             << R"({"ranura":{"lado":"A2","dist":"48","prof":"8","esp":"4"}})";
    // Passes whose cuts meet are one groove; board left between them makes two.
    QTest::newRow("two passes 4 apart meet") << M() + saw("100", "50", "100", "500") + saw("104", "50", "104", "500")
                                             << mel << R"({"ranura":{"lado":"L2","dist":"98","prof":"8","esp":"8"},
              "requiere_plano":false,"cortes":[{"x":98.0,"y":48.0,"w":8.0,"h":454.0,"dp":8.0}]})";
    // The cuts cover 98 to 102 and 113 to 117, leaving 11 of board between them. Two grooves don't
    // fit in the single groove field, so it becomes MULTI with asterisks and a plan is required.
    QTest::newRow("two passes 15 apart") << M() + saw("100", "50", "100", "500") + saw("115", "50", "115", "500") << mel
                                         << R"({"ranura":{"lado":"MULTI","dist":"*","prof":"*","esp":"*"},
              "requiere_plano":true,
              "cortes":[{"x":98.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0},{"x":113.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0}]})";
    // The warning goes into the piece's own text, while the one in the plan data stays empty
    // because there is no special cut.
    QTest::newRow("two passes 25 apart") << M() + saw("100", "50", "100", "500") + saw("125", "50", "125", "500") << mel
                                         << QString(R"({"ranura":{"lado":"MULTI","dist":"*","prof":"*","esp":"*"},
              "corte":"ATENCIÓN: Pieza con múltiples ranuras","requiere_plano":true,"enriquecida_con_cix":true,
              "datos_plano":{"lpx":600.0,"lpy":400.0,"lpz":18.0,"cortes":[{"x":98.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0},
              {"x":123.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0}],"taladros":[],"corte":"","rutas":[%1,
              {"dp":18.0,"az":0.0,"paths":[{"type":"start","x":125.0,"y":50.0},{"type":"line","x":125.0,"y":500.0}]}]}})")
                                                .arg(kSawV100);
    // Neighbouring cuts overlap here, yet two grooves result. A pass joins if it lies within 20 of
    // the group's smallest X: 111 - 100 = 11 joins, 121 - 100 = 21 does not. Measured from the
    // previous pass, 121 - 111 = 10 would have joined too. The groups cover 94 to 117 and 115 to
    // 127.
    QTest::newRow("cluster reference is its smallest X")
        << M() + saw("100", "50", "100", "500", P("DIA", "12")) + saw("111", "50", "111", "500", P("DIA", "12"))
            + saw("121", "50", "121", "500", P("DIA", "12"))
        << mel << R"({"ranura":{"lado":"MULTI","dist":"*","prof":"*","esp":"*"},
              "cortes":[{"x":94.0,"y":44.0,"w":23.0,"h":462.0,"dp":8.0},{"x":115.0,"y":44.0,"w":12.0,"h":462.0,"dp":8.0}]})";
    // The two cuts cross, but passes of different direction are not merged, so this counts as
    // several grooves.
    QTest::newRow("vertical and horizontal") << M() + saw("100", "50", "100", "500") + saw("90", "60", "550", "60")
                                             << mel << R"({"ranura":{"lado":"MULTI","dist":"*","prof":"*","esp":"*"},
              "cortes":[{"x":98.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0},{"x":88.0,"y":58.0,"w":464.0,"h":4.0,"dp":8.0}]})";
    // The warning replaces Perfilar in the piece's own text, and the plan data keeps the special
    // cut and its flag.
    QTest::newRow("multi after a special cut")
        << M() + macro("A", P("LAY", "\"Perfilar\"")) + saw("100", "50", "100", "500") + saw("125", "50", "125", "500")
        << mel << R"({"corte":"ATENCIÓN: Pieza con múltiples ranuras","requiere_plano":true,
              "datos_plano":{"lpx":600.0,"lpy":400.0,"lpz":18.0,"cortes":[{"x":98.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0},
              {"x":123.0,"y":48.0,"w":4.0,"h":454.0,"dp":8.0}],"taladros":[],"corte":"Perfilar","rutas":[
              {"dp":18.0,"az":0.0,"paths":[{"type":"start","x":100.0,"y":50.0},{"type":"line","x":100.0,"y":500.0}]},
              {"dp":18.0,"az":0.0,"paths":[{"type":"start","x":125.0,"y":50.0},{"type":"line","x":125.0,"y":500.0}]}],
              "es_corte_especial":true}})";
    // A saw pass on a special-cut layer stays in the routes to be drawn but adds no groove
    // rectangle.
    QTest::newRow("saw cut on Chaflan is no groove")
        << M() + saw("100", "50", "100", "500", P("LAY", "\"Chaflan\"")) << mel
        << QString(R"({"ranura":null,"corte":"Chaflán","requiere_plano":true,"cortes":[],"rutas":[%1]})").arg(kSawV100);
    QTest::newRow("saw cut on Perfilar is no groove") << M() + saw("100", "50", "100", "500", P("LAY", "\"perfilar\""))
                                                      << mel << R"({"ranura":null,"corte":"Perfilar","cortes":[]})";
    QTest::newRow("saw cut on Ranura") << M() + saw("100", "50", "100", "500", P("LAY", "\"Ranura\"")) << mel
                                       << R"({"ranura":{"lado":"L2","dist":"98","prof":"8","esp":"4"},"corte":""})";
    // A route on the Ranura layer becomes a groove rectangle and is left out of the routes. Its
    // points run from (200, 50) to (200, 350), so with a tool of 4 the rectangle is 4 by 304. The
    // depth of 6 comes from the ROUT macro.
    QTest::newRow("routed groove")
        << M() + macro("ROUT", P("LAY", "\"RANURA\"") + P("DP", "6"))
            + macro("START_POINT", P("X", "200") + P("Y", "50")) + macro("LINE_EP", P("XE", "200") + P("YE", "350"))
            + macro("ENDPATH")
        << mel
        << R"({"ranura":{"lado":"L2","dist":"198","prof":"6","esp":"4"},"requiere_plano":false,"enriquecida_con_cix":true,
              "datos_plano":{"lpx":600.0,"lpy":400.0,"lpz":18.0,"cortes":[{"x":198.0,"y":48.0,"w":4.0,"h":304.0,"dp":6.0}],
              "taladros":[],"corte":"","rutas":[]}})";
    // The groove's extent uses the arc's end point but not its centre. Including the centre at
    // X=300 would stretch the width from 4 to 204.
    QTest::newRow("arc centres are not collected")
        << M() + macro("ROUT", P("LAY", "\"Ranura\"")) + macro("START_POINT", P("X", "100") + P("Y", "50"))
            + macro("ARC_EPCE", P("XE", "100") + P("YE", "350") + P("XC", "300") + P("YC", "200")) + macro("ENDPATH")
        << mel << R"({"bisagra":null,"ranura":{"lado":"L2","dist":"98","prof":"8","esp":"4"},"rutas":[],
              "cortes":[{"x":98.0,"y":48.0,"w":4.0,"h":304.0,"dp":8.0}]})";
    // The saw cut arrives before ENDPATH and discards the route begun at X=100. The LINE_EP that
    // follows has no route to extend, so the groove at X=300 is the sole result.
    QTest::newRow("a saw cut drops the open groove route")
        << M() + macro("ROUT", P("LAY", "\"Ranura\"")) + macro("START_POINT", P("X", "100") + P("Y", "50"))
            + saw("300", "50", "300", "350") + macro("LINE_EP", P("XE", "100") + P("YE", "350")) + macro("ENDPATH")
        << mel << R"({"ranura":{"lado":"L2","dist":"298","prof":"8","esp":"4"},
              "rutas":[{"dp":18.0,"az":0.0,"paths":[{"type":"start","x":300.0,"y":50.0},{"type":"line","x":300.0,"y":350.0}]}],
              "cortes":[{"x":298.0,"y":48.0,"w":4.0,"h":304.0,"dp":8.0}]})";
    // The limit of 20 is inclusive. The cuts cover 90 to 110 and 110 to 130, touching at 110, and
    // give one groove 40 wide.
    QTest::newRow("passes exactly 20 apart join")
        << M() + saw("100", "50", "100", "500", P("DIA", "20")) + saw("120", "50", "120", "500", P("DIA", "20")) << mel
        << R"({"ranura":{"lado":"L2","dist":"90","prof":"8","esp":"40"}})";
    // Equal extents in X and Y count as vertical, so the width is measured along X: 100 + 4 = 104.
    QTest::newRow("square pass runs vertically") << M() + saw("100", "100", "200", "200") << mel
                                                 << R"({"ranura":{"lado":"L2","dist":"98","prof":"8","esp":"104"},
              "cortes":[{"x":98.0,"y":98.0,"w":104.0,"h":104.0,"dp":8.0}]})";
    // Halves round to the even neighbour: depth 8.5 gives 8 and distance 97.5 gives 98. Rounding
    // halves up would give 9 for the depth. The rectangle and the route keep the unrounded values.
    QTest::newRow("depth and distance ties to even")
        << M() + saw("100", "50", "100", "500", P("DP", "8.5") + P("DIA", "5")) << mel
        << R"({"ranura":{"lado":"L2","dist":"98","prof":"8","esp":"5"},
              "rutas":[{"dp":8.5,"az":0.0,"paths":[{"type":"start","x":100.0,"y":50.0},{"type":"line","x":100.0,"y":500.0}]}],
              "cortes":[{"x":97.5,"y":47.5,"w":5.0,"h":455.0,"dp":8.5}]})";
    // The counterpart of 8.5 giving 8: here the even neighbour lies above, which rules out plain
    // truncation.
    QTest::newRow("depth 9.5 gives 10") << M() + saw("100", "50", "100", "500", P("DP", "9.5")) << mel
                                        << R"({"ranura":{"lado":"L2","dist":"98","prof":"10","esp":"4"}})";
    // The cuts run from 95.75 to 112.25, which is 16.5 wide. The tie gives 16, while the distance
    // of 95.75 is no tie and rounds to 96.
    QTest::newRow("width 16.5 gives 16") << M() + saw("100", "50", "100", "500", P("DIA", "8.5"))
            + saw("108", "50", "108", "500", P("DIA", "8.5"))
                                         << mel << R"({"ranura":{"lado":"L2","dist":"96","prof":"8","esp":"16"},
              "cortes":[{"x":95.75,"y":45.75,"w":16.5,"h":458.5,"dp":8.0}]})";
    // From 95.25 to 112.75 is 17.5 wide, and the even neighbour is 18.
    QTest::newRow("width 17.5 gives 18") << M() + saw("100", "50", "100", "500", P("DIA", "9.5"))
            + saw("108", "50", "108", "500", P("DIA", "9.5"))
                                         << mel << R"({"ranura":{"lado":"L2","dist":"95","prof":"8","esp":"18"}})";
    // Both edges are 100 away, so either choice gives 98.
    QTest::newRow("groove in the middle") << M("200", "400") + saw("100", "50", "100", "500") << mel
                                          << R"({"ranura":{"lado":"L2","dist":"98","prof":"8","esp":"4"}})";
    // 100.5 - 2 = 98.5, which rounds to the even 98 and not to 99.
    QTest::newRow("distance tie to even") << M() + saw("100.5", "50", "100.5", "500") << mel
                                          << R"({"ranura":{"lado":"L2","dist":"98","prof":"8","esp":"4"}})";
    // One point is enough for a groove, a square the size of the tool, but a route needs more than
    // its start, so none is stored.
    QTest::newRow("single point saw cut") << M() + saw("100", "50", nullptr, nullptr) << mel
                                          << R"({"ranura":{"lado":"L2","dist":"98","prof":"8","esp":"4"},"rutas":[],
              "cortes":[{"x":98.0,"y":48.0,"w":4.0,"h":4.0,"dp":8.0}]})";
    // DP replaces both default depths, that of the groove and that of the route. The tilt shows up
    // in the route alone. A tool of 6 moves the near side to 100 - 3 = 97.
    QTest::newRow("depth, tool and tilt")
        << M() + saw("100", "50", "100", "500", P("DP", "5") + P("DIA", "6") + P("AZ", "45")) << mel
        << R"({"ranura":{"lado":"L2","dist":"97","prof":"5","esp":"6"},
              "rutas":[{"dp":5.0,"az":45.0,"paths":[{"type":"start","x":100.0,"y":50.0},{"type":"line","x":100.0,"y":500.0}]}],
              "cortes":[{"x":97.0,"y":47.0,"w":6.0,"h":456.0,"dp":5.0}]})";
    // The group takes its largest depth and its largest tool, and that tool widens both ends: 100
    // - 3 = 97 to 105 + 3 = 108, so 11 wide. Using each pass's own tool would give 98 to 108.
    QTest::newRow("deepest pass and widest tool")
        << M() + saw("100", "50", "100", "500", P("DP", "5"))
            + saw("105", "50", "105", "500", P("DP", "7") + P("DIA", "6"))
        << mel << R"({"ranura":{"lado":"L2","dist":"97","prof":"7","esp":"11"},
              "cortes":[{"x":97.0,"y":47.0,"w":11.0,"h":456.0,"dp":7.0}]})";
    // With no panel size there is no far edge to compare, so the distance is measured from the
    // origin: 100 - 2 = 98.
    QTest::newRow("no panel size") << M(nullptr, nullptr) + saw("100", "50", "100", "500") << mel
                                   << R"({"ranura":{"lado":"L2","dist":"98","prof":"8","esp":"4"}})";

    // Bores and routes.
    QTest::newRow("bores") << M() + macro("BORE", P("X", "50") + P("Y", "60"))
            + raw({"NAME=XX", "LAY=\"Taladro\"", "X=70", "Y=80", "DP=12", "DIA=8"})
            + macro("ZZ", P("LAY", "\"Taladro\"") + P("X", "1") + P("Y", "2"))
            + macro("YY", P("LAY", "\"taladro\"") + P("X", "3") + P("Y", "4")) + macro("BORE", P("X", "5"))
                           << mel << R"({"bisagra":null,"requiere_plano":false,"enriquecida_con_cix":false,
              "taladros":[{"x":50.0,"y":60.0,"dp":10.0,"dia":5.0},{"x":70.0,"y":80.0,"dp":12.0,"dia":8.0},
              {"x":1.0,"y":2.0,"dp":10.0,"dia":5.0}]})";
    QTest::newRow("route with only ENDPATH")
        << M() + macro("ROUT") + macro("ENDPATH") << mel << R"({"rutas":[],"enriquecida_con_cix":false})";
    // An unrecognised direction falls back to dirCCW and the arc is kept.
    QTest::newRow("unknown DIR") << M() + macro("ROUT") + macro("START_POINT", P("X", "0") + P("Y", "0"))
            + macro("ARC_EPCE", P("XE", "10") + P("YE", "10") + P("XC", "5") + P("YC", "5") + P("DIR", "dirXX"))
            + macro("ENDPATH") << mel
                                 << R"({"rutas":[{"dp":18.0,"paths":[{"type":"start","x":0.0,"y":0.0},
              {"type":"arc","x":10.0,"y":10.0,"xc":5.0,"yc":5.0,"dir":"dirCCW"}]}]})";
    // A new ROUT before ENDPATH throws away the open route with its points and depth, so nothing
    // of the first one survives.
    QTest::newRow("second ROUT wins")
        << M() + macro("ROUT", P("DP", "5")) + macro("START_POINT", P("X", "0") + P("Y", "0"))
            + macro("ROUT", P("DP", "7")) + macro("START_POINT", P("X", "1") + P("Y", "1"))
            + macro("LINE_EP", P("XE", "2") + P("YE", "2")) + macro("ENDPATH")
        << mel
        << R"({"rutas":[{"dp":7.0,"paths":[{"type":"start","x":1.0,"y":1.0},{"type":"line","x":2.0,"y":2.0}]}]})";
    // Elements lacking a coordinate are skipped without ending the route, points after ENDPATH are
    // ignored, and the last ROUT is lost because it is never closed. The arc without XC is missing
    // from the path but still counts for hinges: 2 / 2 = 1.
    QTest::newRow("path element rules") << M() + macro("ROUT") + macro("START_POINT", P("X", "9"))
            + macro("START_POINT", P("X", "0") + P("Y", "0"))
            + macro("ARC_EPCE", P("XE", "10") + P("YE", "10") + P("XC", "5") + P("YC", "5"))
            + macro("ARC_EPCE", P("XE", "10") + P("YE", "10") + P("YC", "5")) + macro("LINE_EP", P("XE", "3"))
            + macro("ENDPATH") + macro("LINE_EP", P("XE", "3") + P("YE", "3")) + macro("ROUT")
            + macro("START_POINT", P("X", "0") + P("Y", "0"))
                                        << mel << R"({"rutas":[{"dp":18.0,"paths":[{"type":"start","x":0.0,"y":0.0},
              {"type":"arc","x":10.0,"y":10.0,"xc":5.0,"yc":5.0,"dir":"dirCCW"}]}],
              "bisagra":{"lado":"L2","cant":"1"},"enriquecida_con_cix":true})";
    // No panel size: a bore at X=-5 lies off any panel that has one.
    QTest::newRow("value forms")
        << QByteArray("BEGIN MAINDATA\nEND MAINDATA\n") + raw({"NAME=BORE", "X=1e3", "Y=5"})
            + raw({"NAME=BORE", "X=12,5", "Y=5"}) + raw({"NAME=BORE", "X=+5", "Y=5"})
            + raw({"NAME=BORE", "MAX=5", "Y=5"}) + raw({"NAME=BORE", "X=LPX-10", "Y=5"})
            + raw({"NAME=BORE", "X=-5", "Y=5"})
        << mel << R"({"taladros":[{"x":1.0,"y":5.0,"dp":10.0,"dia":5.0},{"x":12.0,"y":5.0,"dp":10.0,"dia":5.0},
              {"x":-5.0,"y":5.0,"dp":10.0,"dia":5.0}]})";
    // An unusable LPX doesn't end the search; the reader goes on to the next one that holds a
    // number.
    QTest::newRow("first LPX with a number")
        << QByteArray("BEGIN MAINDATA\n\tLPX=abc\n\tLPX=700\n\tLPY=300\nEND MAINDATA\n") << mel
        << R"({"ok":true,"lpx":700.0,"lpy":300.0})";
    // The thickness may have decimals and a space before mm. Missing panel sizes are stored as
    // 0.0, not left out.
    QTest::newRow("thickness 5.5 mm, no panel size")
        << QByteArray("BEGIN MAINDATA\nEND MAINDATA\n") << "MDF 5.5 mm"
        << R"({"datos_plano":{"lpx":0.0,"lpy":0.0,"lpz":5.5,"cortes":[],"taladros":[],"corte":"","rutas":[]}})";
    QTest::newRow("first thickness") << M() << "Tablero 2mm canto 18mm"
                                     << R"({"lpz":2.0})";
    QTest::newRow("no thickness") << M() << "Madera"
                                  << R"({"lpz":18.0})";
    // The byte \xf1 followed by a plain letter is not valid UTF-8, so this fails if the reader
    // insists on that encoding.
    QTest::newRow("Latin-1 text") << M() + "; Dise\xf1o\n" + macro("A", P("LAY", "\"Perfilar\"")) << mel
                                  << R"({"ok":true,"corte":"Perfilar"})";

    // The keys are found even at the end of a longer name. TDP comes first and supplies the depth
    // of 3, so the real DP of 13 is not used, and XDIA=35 makes the bore a hinge.
    QTest::newRow("no word boundary for DP and DIA")
        << M() + macro("BORE", P("X", "1") + P("Y", "2") + P("TDP", "3") + P("DP", "13") + P("XDIA", "35")) << mel
        << R"({"bisagra":{"lado":"L2","cant":"1"},"taladros":[{"x":1.0,"y":2.0,"dp":3.0,"dia":35.0}]})";
    // Combines the rules in one file. The last hinge, (37, 374), is 22 from the top and 37 from
    // the left, hence A2. The groove's distance is 396 - 380 - 2 = 14, and its rectangle runs from
    // -2 to 718, not clipped to the panel. The Chaflan route and saw pass stay in the routes in
    // file order, and the DIA 35 bores are listed as bores too.
    QTest::newRow("whole panel")
        << M("716", "396")
            + macro("BG", P("LAY", "\"Taladro\"") + P("X", "37") + P("Y", "22") + P("DP", "13") + P("DIA", "35"))
            + macro("BG", P("LAY", "\"Taladro\"") + P("X", "37") + P("Y", "374") + P("DP", "13") + P("DIA", "35"))
            + macro("BV", P("LAY", "\"Taladro\"") + P("X", "9.5") + P("Y", "50") + P("DP", "12") + P("DIA", "8"))
            + macro("ROUT", P("LAY", "\"Ranura\"") + P("DP", "8") + P("DIA", "4"))
            + macro("START_POINT", P("X", "0") + P("Y", "380")) + macro("LINE_EP", P("XE", "716") + P("YE", "380"))
            + macro("ENDPATH") + macro("ROUT", P("LAY", "\"Chaflan\"") + P("DP", "5"))
            + macro("START_POINT", P("X", "0") + P("Y", "0")) + macro("LINE_EP", P("XE", "100") + P("YE", "0"))
            + macro("ARC_EPCE", P("XE", "116") + P("YE", "16") + P("XC", "100") + P("YC", "16") + P("DIR", "dirCCW"))
            + macro("ENDPATH") + saw("0", "10", "716", "10", P("LAY", "\"Chaflan\"") + P("DP", "3") + P("AZ", "45"))
        << mel
        << R"({"ok":true,"bisagra":{"lado":"A2","cant":"2"},"ranura":{"lado":"A2","dist":"14","prof":"8","esp":"4"},
              "corte":"Chaflán","requiere_plano":true,"enriquecida_con_cix":true,
              "datos_plano":{"lpx":716.0,"lpy":396.0,"lpz":18.0,
              "cortes":[{"x":-2.0,"y":378.0,"w":720.0,"h":4.0,"dp":8.0}],
              "taladros":[{"x":37.0,"y":22.0,"dp":13.0,"dia":35.0},{"x":37.0,"y":374.0,"dp":13.0,"dia":35.0},
                          {"x":9.5,"y":50.0,"dp":12.0,"dia":8.0}],
              "corte":"Chaflán",
              "rutas":[{"dp":5.0,"paths":[{"type":"start","x":0.0,"y":0.0},{"type":"line","x":100.0,"y":0.0},
                        {"type":"arc","x":116.0,"y":16.0,"xc":100.0,"yc":16.0,"dir":"dirCCW"}]},
                       {"dp":3.0,"az":45.0,"paths":[{"type":"start","x":0.0,"y":10.0},{"type":"line","x":716.0,"y":10.0}]}],
              "es_corte_especial":true}})";

    // Failures leave the piece as it was.
    QTest::newRow("X=1.2.3")
        << M() + hinge("10", "100") + macro("A", P("LAY", "\"Perfilar\"")) + raw({"NAME=BORE", "X=1.2.3", "Y=5"}) << mel
        << QString(R"({"ok":false,"bisagra":null,"corte":"","requiere_plano":false,"enriquecida_con_cix":false,
              "datos_plano":%1})")
               .arg(kPlain);
    // The first bore is valid, yet it isn't stored either: one bad number rejects the whole file.
    QTest::newRow("X=.") << M() + macro("BORE", P("X", "1") + P("Y", "1")) + macro("BORE", P("X", ".") + P("Y", "5"))
                         << mel << QString(R"({"ok":false,"taladros":[],"enriquecida_con_cix":false})");
    // The depth is rejected even though this route has no points and would have produced nothing.
    QTest::newRow("DP=.") << M() + macro("ROUT", P("DP", ".")) + macro("ENDPATH") << mel
                          << QString(R"({"ok":false,"datos_plano":%1})").arg(kPlain);
}
// Runs one row: builds a fresh piece, enriches it from the bytes, and compares just the fields
// that the row names.
void ConfCix::read()
{
    QFETCH(QByteArray, cix);
    QFETCH(QString, mat);
    QFETCH(QString, expected);
    Json init = J(R"({"l":"600","a":"400"})");
    init["mat"] = mat.toStdString();
    Pieza p(init);
    // Must be in place before the reader runs, or the error message checked at the end would be
    // missed.
    vdlog::Capture log;
    const bool ok = enrich_pieza_from_cix(p, cix, "f.cix", J(R"({"dist":"18"})"));
    // The expectation is parsed before comparing, so line breaks and indentation inside the rows
    // have no effect.
    const Json want = J(expected);
    Json got = Json::object();
    // Walks the expected keys so that both objects have the same ones. A key not listed here is
    // looked up in the plan data; if it is absent there, the "<missing>" text makes the comparison
    // fail visibly.
    for (auto it = want.begin(); it != want.end(); ++it) {
        const std::string &k = it.key();
        if (k == "ok")
            got[k] = ok;
        else if (k == "bisagra")
            got[k] = p.bisagra;
        else if (k == "ranura")
            got[k] = p.ranura;
        else if (k == "corte")
            got[k] = p.corte.toStdString();
        else if (k == "requiere_plano")
            got[k] = p.requiere_plano;
        else if (k == "enriquecida_con_cix")
            got[k] = p.enriquecida_con_cix;
        else if (k == "datos_plano")
            got[k] = p.datos_plano;
        else
            got[k] = p.datos_plano.contains(k) ? p.datos_plano[k] : Json("<missing>");
    }
    QCOMPARE(dump(got), dump(want));
    // Checks both directions: a failed read must log the error with the file name, and a
    // successful one must not.
    QCOMPARE(log.contains("Error extrayendo mecanizados de f.cix: "), !ok);
}
