/*
 * Checks how drawing copes with bad input: unreadable numbers, decimal commas, malformed
 * structures, a failing canvas and values that are not finite. The tests draw plans given as JSON,
 * then search the recorded canvas calls by operation, line width, colour or text. Two outcomes are
 * kept apart: an unusable number is replaced or its item skipped and the drawing succeeds, while a
 * wrong structure or a canvas error gives a failed result and keeps the earlier records.
 */
#include "test_drawing.h"

#include "drawing_test_support.h"

#include <QTest>

using namespace drawing;
using namespace drawing_test;

namespace {

// Gives a route at y 50 from x0 to x 300. Both parameters are Json, not double, so that a row can
// hand text such as "10,5" or "1e309" to the drawing code unread.
Json saw(Json dp, Json x0 = 100)
{
    return {
        {"dp", dp},
        {"paths", Json::array({{{"type", "start"}, {"x", x0}, {"y", 50}}, {{"type", "line"}, {"x", 300}, {"y", 50}}})}};
}

// Recognises the side view by a rectangle stroked at 1.2 whose first point has y at 40 mm. If the
// drawing code changes either value, rows expecting true fail, but rows expecting false pass
// without proving anything.
bool side_view(const Drawn &d)
{
    return !select(d.records(), [](const CanvasRecord &r) {
                return r.op == Op::Rect && r.line_width == 1.2 && near(r.points[0].y(), 40 * MM);
            }).empty();
}

} // namespace

void TestDrawingMends::unreadableDepthsDraw_data()
{
    QTest::addColumn<Json>("plano");
    QTest::addColumn<bool>("sideView");
    QTest::addColumn<QString>("depthLabel"); // the side view's label of the route, empty: none
    // Depth 0 still brings in the side view and gets a label: it counts neither as missing nor as
    // going right through.
    QTest::newRow("route depth of letters reads 0")
        << panel(600, 400, {}, Json::array({saw("abc")})) << true << QStringLiteral("P=0mm");
    QTest::newRow("route depth with a comma")
        << panel(600, 400, {}, Json::array({saw("10,5")})) << true << QStringLiteral("P=10.5mm");
    // The depth of 18 is readable, so only the angle is in doubt here, and its letters must not
    // bring in a side view.
    QTest::newRow("route angle of letters reads 0")
        << panel(600, 400, {}, Json::array({{{"dp", 18}, {"az", "x"}, {"paths", saw(18)["paths"]}}})) << false
        << QString();
    QTest::newRow("drill depth of letters reads 0")
        << panel(600, 400, Json::array({{{"x", 10}, {"y", 10}, {"dia", 5}, {"dp", "?"}}})) << true << QString();
}

void TestDrawingMends::unreadableDepthsDraw()
{
    QFETCH(Json, plano);
    QFETCH(bool, sideView);
    QFETCH(QString, depthLabel);
    const Drawn d = draw(plano);
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    QCOMPARE(side_view(d), sideView);
    const auto labels = texts_starting(d.records(), QStringLiteral("P="));
    // A missing label is compared as an empty string, which is what the rows without a route label
    // expect.
    QCOMPARE(labels.empty() ? QString() : labels[0]->text, depthLabel);
    QVERIFY(text_record(d.records(), QStringLiteral("VA DOVADA")));
}

void TestDrawingMends::commaRouteReadings()
{
    // A blind route read with the decimal comma: dashed outline; a complex route's
    // box takes its comma x as a decimal.
    const Drawn blind = draw(panel(600, 400, {}, Json::array({saw("10,5")})));
    QCOMPARE(of_op(blind.records(), Op::Path)[0]->dash, (std::vector<double>{3, 2}));
    // The start and nine lines make ten points, with x running from 12.5 to 190 and y switching
    // between 100 and 200. That is enough for the route to be drawn as a box.
    Json p = Json::array({{{"type", "start"}, {"x", "12,5"}, {"y", 100}}});
    for (int i = 1; i <= 9; ++i)
        p.push_back({{"type", "line"}, {"x", 100 + i * 10}, {"y", i % 2 ? 200 : 100}});
    const Drawn complex = draw(panel(600, 400, {}, Json::array({{{"dp", 18}, {"paths", p}}})));
    QVERIFY2(complex.result.ok(), qPrintable(complex.result.error()));
    const auto box = select(complex.records(), [](const CanvasRecord &r) {
        return r.op == Op::Rect && hex_color(r.stroke_color) == QLatin1String("#6B7280");
    });
    QCOMPARE(int(box.size()), 1);
    // The 600 mm panel is drawn 136 mm wide, so the box measures 177.5 * 136 / 600, about 40.2 mm.
    // A start read as 0 would give about 43.1 mm.
    QVERIFY(near(box[0]->w, (190 - 12.5) * (136.0 / 600) * MM));
}

void TestDrawingMends::failuresAreValues_data()
{
    QTest::addColumn<Json>("plano");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("recordsKept"); // what the page keeps, -1: not checked
    const Json line = {{"type", "line"}, {"x", 1}, {"y", 1}};
    // The record counts show when each check happens. Bad drills and routes are refused with just
    // the frame drawn; a bad route command or cut-out is met only after the outline.
    QTest::newRow("drawing data not a map") << Json::array({1, 2}) << QStringLiteral("no son un mapa") << 1;
    QTest::newRow("a drill not a map") << panel(600, 400, Json::array({5})) << QStringLiteral("\"taladros\"") << 1;
    QTest::newRow("drills not a list") << panel(600, 400, Json("x")) << QStringLiteral("\"taladros\" no es una lista")
                                       << 1;
    QTest::newRow("a route not a map") << panel(600, 400, {}, Json::array({Json::array()}))
                                       << QStringLiteral("\"rutas\"") << 1;
    // The valid line comes first, so the text is the second command and the message has to count
    // from one.
    QTest::newRow("a command not a map") << panel(600, 400, {}, Json::array({{{"paths", Json::array({line, "arc"})}}}))
                                         << QStringLiteral("comando 2") << 2;
    QTest::newRow("a cut-out not a map") << panel(600, 400, {}, {}, Json::array({Json()}))
                                         << QStringLiteral("\"cortes\"") << 2;
}

void TestDrawingMends::failuresAreValues()
{
    QFETCH(Json, plano);
    QFETCH(QString, reason);
    QFETCH(int, recordsKept);
    const Drawn d = draw(plano, QStringLiteral("MEC-33"));
    QVERIFY(!d.result.ok());
    QVERIFY2(d.result.error().contains(QStringLiteral("MEC-33")) && d.result.error().contains(reason),
             qPrintable(d.result.error()));
    QCOMPARE(int(d.records().size()), recordsKept); // the frame (and the outline) stay drawn
}

void TestDrawingMends::canvasFailureKeepsPage()
{
    const Json plano = panel(600, 400, Json::array({{{"x", 100}, {"y", 100}, {"dia", 8}}}));
    RecordingCanvas c;
    // Calls: frame, outline, circle, two centre lines, label, extension line, then the
    // dimension's first line: it fails inside the point dimension.
    c.fail_at(7);
    const VoidResult r = dibujar_plano_en_canvas(c, plano, QStringLiteral("MEC-04"));
    QVERIFY(!r.ok());
    QVERIFY2(r.error().contains(QStringLiteral("MEC-04")) && r.error().contains(QStringLiteral("lienzo")),
             qPrintable(r.error()));
    // fail_at(7) lets seven calls through and fails the next one, so exactly those seven are
    // recorded.
    QCOMPARE(int(c.records().size()), 7);
    QCOMPARE(c.saved_levels(), 3); // the plan view's, the point dimension's and the dimension's
    // The failure leaves the saved states open, and ending the page is what closes them.
    c.end_page();
    QCOMPARE(c.saved_levels(), 0);
}

void TestDrawingMends::nonFiniteSkipped_data()
{
    QTest::addColumn<Json>("plano");
    QTest::addColumn<int>("circles");
    QTest::addColumn<int>("paths");
    QTest::addColumn<int>("cutRects"); // rects stroked at 0.8 in the plan view
    const Json ok_drill = {{"x", 100}, {"y", 100}, {"dia", 8}};
    const Json ok_cut = {{"x", 0}, {"y", 10}, {"w", 600}, {"h", 8}, {"dp", 18}};
    // The baseline row: all three kinds of item are drawn and counted when finite, so a 0 further
    // down means that an item was skipped.
    QTest::newRow("finite") << panel(600, 400, Json::array({ok_drill}), Json::array({saw(18)}), Json::array({ok_cut}))
                            << 1 << 1 << 1;
    QTest::newRow("drill at infinity") << panel(600, 400, Json::array({ok_drill, {{"x", "inf"}, {"y", 1}, {"dia", 5}}}))
                                       << 1 << 0 << 0;
    QTest::newRow("drill of nan diameter")
        << panel(600, 400, Json::array({{{"x", 1}, {"y", 1}, {"dia", "nan"}}})) << 0 << 0 << 0;
    // 1e309 is beyond the largest double, about 1.8e308. Two routes leave one path, so the bad
    // point drops its whole route but not the next one.
    QTest::newRow("route point overflowing")
        << panel(600, 400, {}, Json::array({saw(18, "1e309"), saw(18)})) << 0 << 1 << 0;
    QTest::newRow("route of nan depth") << panel(600, 400, {}, Json::array({saw("nan")})) << 0 << 0 << 0;
    QTest::newRow("cut-out of infinite width")
        << panel(600, 400, {}, {}, Json::array({{{"x", 0}, {"y", 10}, {"w", "inf"}, {"h", 8}}, ok_cut})) << 0 << 0 << 1;
}

void TestDrawingMends::nonFiniteSkipped()
{
    QFETCH(Json, plano);
    QFETCH(int, circles);
    QFETCH(int, paths);
    QFETCH(int, cutRects);
    const Drawn d = draw(plano);
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    QCOMPARE(int(of_op(d.records(), Op::Circle).size()), circles);
    QCOMPARE(int(of_op(d.records(), Op::Path).size()), paths);
    // Line width 0.8 singles out the cut-outs. The counts hold only while no other rectangle is
    // stroked at that width.
    QCOMPARE(
        int(select(d.records(), [](const CanvasRecord &r) { return r.op == Op::Rect && r.line_width == 0.8; }).size()),
        cutRects);
    QVERIFY(text_record(d.records(), QStringLiteral("VA DOVADA")));
}

void TestDrawingMends::nonFiniteThickness()
{
    // An infinite thickness reads as 18: a cut-out 18 deep goes through (white), one 17 deep does not.
    Json plano = panel(600, 400, {}, {},
                       Json::array({{{"x", 0}, {"y", 10}, {"w", 600}, {"h", 8}, {"dp", 18}},
                                    {{"x", 0}, {"y", 50}, {"w", 600}, {"h", 8}, {"dp", 17}}}));
    // The two depths bracket the thickness in use: if it were still infinite, the 18 deep cut-out
    // would not go through, and if it read as 0, the 17 deep one would.
    plano["lpz"] = "inf";
    const Drawn d = draw(plano);
    const auto cuts =
        select(d.records(), [](const CanvasRecord &r) { return r.op == Op::Rect && r.line_width == 0.8; });
    QCOMPARE(int(cuts.size()), 2);
    QCOMPARE(hex_color(cuts[0]->fill_color), QStringLiteral("#FFFFFF"));
    QCOMPARE(hex_color(cuts[1]->fill_color), QStringLiteral("#F3F4F6"));
}
