#include "test_drawing.h"

#include "drawing_test_support.h"

#include <QTest>

#include <cmath>

using namespace drawing;
using namespace drawing_test;

namespace {

const double k = (136.0 / 600) * MM; // page points per panel mm on a 600 x 400 panel
const double ox = 37 * MM;
const double base = 40 * MM; // the band's bottom edge
const double top = base + 18 * k; // the machined face

Json saw(Json x0, Json x1, Json dp, Json az = Json())
{
    Json r = {
        {"paths", Json::array({{{"type", "start"}, {"x", x0}, {"y", 50}}, {{"type", "line"}, {"x", x1}, {"y", 50}}})}};
    if (!dp.is_null())
        r["dp"] = dp;
    if (!az.is_null())
        r["az"] = az;
    return r;
}

// A blind drill that asks for the side view without adding a pocket label.
const Json kBlindDrill = {{"x", 500}, {"y", 300}, {"dia", 8}, {"dp", 10}};

Drawn draw_side(Json rutas, Json cortes = Json::array(), Json taladros = Json::array({kBlindDrill}))
{
    Drawn d = draw(panel(600, 400, std::move(taladros), std::move(rutas), std::move(cortes)));
    if (!d.result.ok())
        qWarning("%s", qPrintable(d.result.error()));
    return d;
}

// Pockets: white rects and paths below the plan view (page y under 80 mm).
std::vector<const CanvasRecord *> pockets(const Drawn &d)
{
    return select(d.records(), [](const CanvasRecord &r) {
        const bool low = (r.op == Op::Rect && r.points[0].y() < 80 * MM && r.points[0].y() > 35 * MM)
            || (r.op == Op::Path && r.subpaths[0].points[0].y() < 80 * MM);
        return low && r.fill && hex_color(r.fill_color) == QLatin1String("#FFFFFF");
    });
}

} // namespace

void TestDrawingSideView::bevel()
{
    const Drawn d = draw_side(Json::array({saw(100, 200, 10, 45)}));
    const auto p = pockets(d);
    QVERIFY(!p.empty() && p[0]->op == Op::Path);
    const auto &pts = p[0]->subpaths[0].points;
    QVERIFY(p[0]->subpaths[0].closed);
    QCOMPARE(int(pts.size()), 4);
    const double prof = 10 * k;
    QVERIFY(near(pts[0].x(), ox + 100 * k) && near(pts[0].y(), top + 0.1));
    QVERIFY(near(pts[1].x(), ox + 200 * k) && near(pts[1].y(), top + 0.1));
    QVERIFY(near(pts[2].x(), ox + 200 * k - prof) && near(pts[2].y(), top - prof)); // the floor is shorter on the right
    QVERIFY(near(pts[3].x(), ox + 100 * k) && near(pts[3].y(), top - prof));
    const CanvasRecord *label = text_record(d.records(), QStringLiteral("45º"));
    QVERIFY(label);
    QCOMPARE(label->font, QStringLiteral("Helvetica-Bold"));
    QCOMPARE(label->font_size, 6.0);
    QCOMPARE(hex_color(label->fill_color), QStringLiteral("#EF4444"));
    QVERIFY(near(label->points[0].x(), ox + 200 * k + 2) && near(label->points[0].y(), top - prof / 2));
    QVERIFY(texts_starting(d.records(), QStringLiteral("P=")).empty()); // no depth label on a bevel

    const Drawn outward = draw_side(Json::array({saw(100, 200, 10, -30)}));
    QVERIFY(pockets(outward)[0]->subpaths[0].points[2].x() > ox + 200 * k);
    const Drawn slight = draw_side(Json::array({saw(100, 200, 10, 0.3)}));
    QVERIFY(text_record(slight.records(), QStringLiteral("0.3º")));
}

void TestDrawingSideView::depthLabels_data()
{
    QTest::addColumn<Json>("dp");
    QTest::addColumn<QString>("label"); // empty: none
    QTest::addColumn<double>("height"); // pocket height, panel mm (plus 0.1 pt)
    QTest::newRow("8.5 gives P=8.5mm") << Json(8.5) << QStringLiteral("P=8.5mm") << 8.5;
    QTest::newRow("10.5 gives P=10.5mm") << Json(10.5) << QStringLiteral("P=10.5mm") << 10.5;
    QTest::newRow("9.96 gives P=10mm") << Json(9.96) << QStringLiteral("P=10mm") << 9.96;
    QTest::newRow("no depth: a 0.1 pocket, P=0mm") << Json() << QStringLiteral("P=0mm") << 0.0;
    QTest::newRow("through: no label") << Json(18) << QString() << 18.0;
    QTest::newRow("deeper than the board is drawn as it") << Json(25) << QString() << 18.0;
}

void TestDrawingSideView::depthLabels()
{
    QFETCH(Json, dp);
    QFETCH(QString, label);
    QFETCH(double, height);
    const Drawn d = draw_side(Json::array({saw(100, 200, dp)}));
    const auto p = pockets(d);
    QVERIFY(!p.empty() && p[0]->op == Op::Rect);
    QVERIFY(near(p[0]->h, height * k + 0.1));
    QVERIFY(near(p[0]->points[0].y(), top - height * k));
    const auto labels = texts_starting(d.records(), QStringLiteral("P="));
    QCOMPARE(int(labels.size()), label.isEmpty() ? 0 : 1);
    if (!label.isEmpty()) {
        QCOMPARE(labels[0]->text, label);
        QVERIFY(near(labels[0]->points[0].x(), ox + 100 * k + 1) && near(labels[0]->points[0].y(), base - 8));
    }
}

void TestDrawingSideView::extents_data()
{
    QTest::addColumn<Json>("item");
    QTest::addColumn<double>("x"); // panel mm of the pocket's left end
    QTest::addColumn<double>("w"); // its page width in mm (not panel mm)
    QTest::newRow("a route of one x: 1.5 mm wide") << saw(300, 300, 8) << 300.0 << 1.5;
    QTest::newRow("one x where page rounding shows: 1.5 mm") << saw(500, 500, 8) << 500.0 << 1.5;
    QTest::newRow("one x given as texts: 1.5 mm") << saw("12,5", "12.5", 8) << 12.5 << 1.5;
    QTest::newRow("texts compare as numbers") << saw("100", "20", 8) << 20.0 << 80 * 136.0 / 600;
    QTest::newRow("mixed kinds") << saw("35,5", 200, 8) << 35.5 << 164.5 * 136.0 / 600;
    // A groove routed from edge to edge with an 8 mm cutter: its rectangle
    // reaches 4 mm past each end, where there is no board.
    QTest::newRow("groove past both ends: on the band")
        << Json{{"x", -4}, {"y", 100}, {"w", 608}, {"h", 8}, {"dp", 8}} << 0.0 << 136.0;
    QTest::newRow("cut-out past the right end")
        << Json{{"x", 580}, {"y", 0}, {"w", 30}, {"h", 400}, {"dp", 8}} << 580.0 << 20 * 136.0 / 600;
    QTest::newRow("cut-out on the panel, as it is")
        << Json{{"x", 100}, {"y", 0}, {"w", 8}, {"h", 400}, {"dp", 8}} << 100.0 << 8 * 136.0 / 600;
}

void TestDrawingSideView::extents()
{
    QFETCH(Json, item);
    QFETCH(double, x);
    QFETCH(double, w);
    const bool corte = !item.contains("paths");
    const Drawn d = draw_side(corte ? Json::array() : Json::array({item}), corte ? Json::array({item}) : Json::array());
    const auto p = pockets(d);
    QVERIFY(!p.empty());
    QVERIFY(near(p[0]->points[0].x(), ox + x * k));
    QVERIFY(near(p[0]->w, w * MM));
}

void TestDrawingSideView::itemsLeftOut()
{
    // Routes without commands or without any x draw no pocket; a cut-out of width 0 draws one of width 0.
    // Cut-out entries that carry commands are routes here: commands that are not a list, or hold
    // something other than a map, leave that entry out (the plan drew it as a cut-out).
    const Json no_x = {{"dp", 8}, {"paths", Json::array({{{"type", "start"}, {"y", 50}}})}};
    const Json cut = {{"x", 250}, {"y", 10}, {"w", 0}, {"h", 8}, {"dp", 6}};
    const Json odd_commands = {{"dp", 4}, {"paths", Json::array({{{"type", "start"}, {"x", 20}}, 5})}};
    const Json commands_text = {{"dp", 4}, {"paths", "x"}};
    const Drawn d = draw_side(Json::array({no_x, {{"dp", 5}, {"paths", Json::array()}}, saw(300, 400, 8)}),
                              Json::array({cut, odd_commands, commands_text}));
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    const auto p = pockets(d);
    QCOMPARE(int(p.size()), 3); // the cut-out, the last route, the drill
    QVERIFY(near(p[0]->points[0].x(), ox + 250 * k) && near(p[0]->w, 0));
    QVERIFY(near(p[1]->points[0].x(), ox + 300 * k));
    QCOMPARE(texts_starting(d.records(), QStringLiteral("P=")).size(), size_t(2));
}

void TestDrawingSideView::drillsAndThickness()
{
    const Json through = {{"x", 100}, {"y", 100}, {"dia", 10}};
    const Drawn d = draw_side(Json::array(), Json::array(), Json::array({kBlindDrill, through}));
    const auto p = pockets(d);
    QCOMPARE(int(p.size()), 2);
    QVERIFY(near(p[0]->points[0].x(), ox + (500 - 4) * k) && near(p[0]->w, 8 * k));
    QVERIFY(near(p[0]->h, 10 * k + 0.1));
    QVERIFY(near(p[1]->h, 18 * k + 0.1) && near(p[1]->points[0].y(), base)); // no dp: through
    const auto centre_lines = select(d.records(), [](const CanvasRecord &r) {
        return r.op == Op::Line && r.dash == std::vector<double>{4, 2, 1, 2};
    });
    QCOMPARE(int(centre_lines.size()), 2);
    QVERIFY(near(centre_lines[0]->points[0].y(), base - 2 * MM) && near(centre_lines[0]->points[1].y(), top + 2 * MM));
    QCOMPARE(hex_color(centre_lines[0]->stroke_color), QStringLiteral("#EF4444"));
    QVERIFY(texts_starting(d.records(), QStringLiteral("P=")).empty());
    // The band and its thickness, 7.5 mm right of its right end.
    const CanvasRecord *thickness = text_record(d.records(), QStringLiteral("18"));
    QVERIFY(thickness);
    QCOMPARE(thickness->angle, 90.0);
    QVERIFY(near(thickness->points[0].x(), ox + 136 * MM + 10 * MM));
}
