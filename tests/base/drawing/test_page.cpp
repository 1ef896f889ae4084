/*
 * Draws complete panel pages through draw() and reads back what reached the recording canvas:
 * where the panel lands and at what scale, when a side view is added, what an unusable size
 * produces, and which drawing state stays behind. Functions ending in _data build the rows that Qt
 * Test feeds, one at a time, to the function of the same name without the suffix, where QFETCH
 * reads the columns by name. Recorded positions are in points with y upwards, so the checks
 * convert with MM to work in millimetres.
 */
#include "test_drawing.h"

#include "base/drawing/canvas/page_canvas.h"
#include "drawing_test_support.h"

#include <QTest>

using namespace drawing;
using namespace drawing_test;

namespace {

// A blind drill in a corner: it asks for the side view and is dimensioned.
Json blind_drill()
{
    return Json::array({{{"x", 10}, {"y", 10}, {"dia", 5}, {"dp", 10}}});
}

// The page frame is drawn with the same 1.2 pen, but its lower edge is at 11 mm, so the height of
// the rectangle tells the two apart.
bool has_side_view(const std::vector<CanvasRecord> &records)
{
    // The band of the side view stands on the line 40 mm above the page bottom.
    return !select(records, [](const CanvasRecord &r) {
                return r.op == Op::Rect && r.line_width == 1.2 && near(r.points[0].y(), 40 * MM);
            }).empty();
}

} // namespace

void TestDrawingPage::layout_data()
{
    QTest::addColumn<Json>("plano");
    QTest::addColumn<bool>("sideView");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<double>("x"); // outline, page mm
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    // The width limit is 136 mm and the drawing is centred on (105, 158.5) mm. Here 136 / 600
    // gives 0.2267, shown as 1:4.4, so the height is 400 x 0.2267 = 90.67 and the lower edge 158.5
    // - 45.33 = 113.17.
    QTest::newRow("600 x 400") << panel(600, 400) << false << QStringLiteral("1:4.4") << 37.0 << 113.1667 << 136.0
                               << 90.6667;
    // With a side view below it the panel is centred higher, at 160.6 + 40.8 / 2 = 181 mm instead
    // of 158.5. The width still sets the scale: 136 / 2000 is 1:14.7.
    QTest::newRow("2000 x 600 with side view")
        << panel(2000, 600, blind_drill()) << true << QStringLiteral("1:14.7") << 37.0 << 160.6 << 136.0 << 40.8;
    // A factor above one is written the other way round: 136 / 100 = 1.36 becomes 1.4:1.
    QTest::newRow("100 x 50 enlarged") << panel(100, 50) << false << QStringLiteral("1.4:1") << 37.0 << 124.5 << 136.0
                                       << 68.0;
    // At full width this panel would be 690 mm high, so the height decides: 203 / 2030 = 0.1,
    // which leaves 400 x 0.1 = 40 mm of width.
    QTest::newRow("tall panel limited by height")
        << panel(400, 2030) << false << QStringLiteral("1:10.0") << 85.0 << 57.0 << 40.0 << 203.0;
    QTest::newRow("decimal comma size") << Json{{"lpx", "600,5"}, {"lpy", 400}} << false << QStringLiteral("1:4.4")
                                        << 37.0 << 113.204 << 136.0 << 90.591;
}

void TestDrawingPage::layout()
{
    QFETCH(Json, plano);
    QFETCH(bool, sideView);
    QFETCH(QString, scale);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, w);
    QFETCH(double, h);
    const Drawn d = draw(plano);
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    const CanvasRecord *outline = panel_outline(d.records());
    // A failed QVERIFY returns from the test, so the pointer is not dereferenced below when no
    // outline was recorded.
    QVERIFY(outline);
    QVERIFY2(near(outline->points[0].x() / MM, x) && near(outline->points[0].y() / MM, y, 0.02),
             qPrintable(QStringLiteral("%1 %2").arg(outline->points[0].x() / MM).arg(outline->points[0].y() / MM)));
    QVERIFY(near(outline->w / MM, w, 0.02) && near(outline->h / MM, h, 0.02));
    QCOMPARE(hex_color(outline->fill_color), QStringLiteral("#F9FAFB"));
    QCOMPARE(hex_color(outline->stroke_color), QStringLiteral("#111827"));
    QCOMPARE(has_side_view(d.records()), sideView);
    QVERIFY(text_record(d.records(), scale));
    // The frame comes first: 188 x 275 mm from (11, 11) mm.
    const CanvasRecord &frame = d.records().front();
    QVERIFY(frame.op == Op::Rect && !frame.fill && frame.line_width == 1.2);
    QVERIFY(near(frame.points[0].x(), 11 * MM) && near(frame.w, 188 * MM) && near(frame.h, 275 * MM));
}

void TestDrawingPage::invalidPanel_data()
{
    QTest::addColumn<Json>("plano");
    QTest::newRow("empty map") << Json::object();
    QTest::newRow("length 0") << Json{{"lpx", 0}, {"lpy", 400}};
    QTest::newRow("negative width") << Json{{"lpx", 600}, {"lpy", -1}};
    QTest::newRow("letters") << Json{{"lpx", "abc"}, {"lpy", 400}};
    QTest::newRow("nan") << Json{{"lpx", "nan"}, {"lpy", 400}};
    QTest::newRow("infinite") << Json{{"lpx", 600}, {"lpy", "inf"}};
    // Both sizes are positive and finite, so a sign check alone lets them pass, but 136 / 1e-320
    // is beyond the range of a double and becomes infinite.
    QTest::newRow("so small the scale overflows") << Json{{"lpx", 1e-320}, {"lpy", 1e-320}};
}

void TestDrawingPage::invalidPanel()
{
    QFETCH(Json, plano);
    const Drawn d = draw(plano, QStringLiteral("MEC-07"));
    // An unusable size is reported on the page itself; the call still succeeds.
    QVERIFY(d.result.ok());
    // The count must be checked first, because the records are then read by index.
    QCOMPARE(int(d.records().size()), 3); // the frame and two lines of text, nothing else
    QCOMPARE(texts(d.records()),
             (QStringList{QStringLiteral("[MEC-07] - ERROR DE DATOS"),
                          QStringLiteral("Aviso: Dimensiones de panel no válidas para dibujado vectorial.")}));
    const CanvasRecord &heading = d.records()[1];
    QCOMPARE(heading.font, QStringLiteral("Helvetica-Bold"));
    QCOMPARE(heading.font_size, 16.0);
    QCOMPARE(hex_color(heading.fill_color), QStringLiteral("#EF4444"));
    QVERIFY(near(heading.points[0].x(), 25 * MM) && near(heading.points[0].y(), 247 * MM));
    const CanvasRecord &notice = d.records()[2];
    QCOMPARE(notice.font_size, 11.0);
    QCOMPARE(hex_color(notice.fill_color), QStringLiteral("#000000"));
    QVERIFY(near(notice.points[0].y(), 237 * MM));
}

void TestDrawingPage::sideViewDecision_data()
{
    QTest::addColumn<Json>("plano");
    QTest::addColumn<bool>("sideView");
    const Json line =
        Json::array({{{"type", "start"}, {"x", 0}, {"y", 10}}, {{"type", "line"}, {"x", 600}, {"y", 10}}});
    QTest::newRow("route without dp is through") << panel(600, 400, {}, Json::array({{{"paths", line}}})) << false;
    QTest::newRow("route as deep as the board")
        << panel(600, 400, {}, Json::array({{{"dp", 18}, {"paths", line}}})) << false;
    QTest::newRow("blind route") << panel(600, 400, {}, Json::array({{{"dp", 8}, {"paths", line}}})) << true;
    // The depth alone would make this a through route, as in the row with dp 18 above; the angle
    // is what calls for the side view.
    QTest::newRow("bevelled through route")
        << panel(600, 400, {}, Json::array({{{"dp", 18}, {"az", 45}, {"paths", line}}})) << true;
    QTest::newRow("drill without dp is through")
        << panel(600, 400, Json::array({{{"x", 100}, {"y", 100}, {"dia", 5}}})) << false;
    QTest::newRow("blind drill") << panel(600, 400, blind_drill()) << true;
    // The same depth of 8 in a route does ask for a side view, so this row pins down that grooves
    // are left out of the decision.
    QTest::newRow("blind groove alone") << panel(600, 400, {}, {},
                                                 Json::array({{{"x", 0}, {"y", 10}, {"w", 600}, {"h", 8}, {"dp", 8}}}))
                                        << false;
}

void TestDrawingPage::sideViewDecision()
{
    QFETCH(Json, plano);
    QFETCH(bool, sideView);
    const Drawn d = draw(plano);
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    QCOMPARE(has_side_view(d.records()), sideView);
}

void TestDrawingPage::registriesNewPerPage()
{
    drawing::RecordingCanvas c;
    const Json plano = panel(600, 400, Json::array({{{"x", 100}, {"y", 100}, {"dia", 8}}}));
    for (int page = 0; page < 2; ++page) {
        c.begin_page();
        QVERIFY(drawing::dibujar_plano_en_canvas(c, plano, QStringLiteral("MEC-01")).ok());
        c.end_page();
    }
    // Each page dimensions the drill in both axes, then the panel.
    QCOMPARE(texts(c.records()).count(QStringLiteral("100")), 4);
}

void TestDrawingPage::leakingStates()
{
    // The frame's pen is set outside every saved level and is still in force afterwards.
    const Drawn ok = draw(panel(600, 400));
    QCOMPARE(ok.canvas->state().line_width, 1.2);
    QCOMPARE(hex_color(ok.canvas->state().stroke), QStringLiteral("#111827"));
    // No level is left open, so the pen values above belong to the base state and not to a save
    // that lacks its restore.
    QCOMPARE(ok.canvas->saved_levels(), 0);
    // After the invalid-panel page so are its font and black fill.
    const Drawn bad = draw(Json::object());
    QCOMPARE(bad.canvas->state().font_size, 11.0);
    QCOMPARE(hex_color(bad.canvas->state().fill), QStringLiteral("#000000"));
}
