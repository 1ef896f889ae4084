// Grooves and cut-outs located and measured, side-view depths by their own
// pockets, open routes left unfilled and edge bevels marked, on pieces as
// workshop jobs hold them (most read from CIX programs by the CIX reader).
#include "test_drawing.h"

#include "drawing_test_support.h"
#include "label_check.h"
#include "workshop_machining.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace drawing;
using namespace drawing_test;

namespace {

Json datos(const QString &name)
{
    const workshop_pieces::Piece p = workshop_machining::named(name);
    if (p.name.isEmpty())
        qFatal("no machining case %s", qPrintable(name));
    return p.datos_plano();
}

Json item_of(const Json &plano)
{
    return Json{{"datos_plano", plano}, {"id_mecanizado", "MEC-01"}, {"etiq", "Pieza"}};
}

// The page's texts `text` that read across x (horizontal) or along y (turned).
std::vector<const CanvasRecord *> dimension_texts(const Drawn &d, const QString &text, bool horizontal)
{
    return select(d.records(), [&](const CanvasRecord &r) {
        return r.op == Op::Text && r.text == text && (horizontal ? r.angle == 0 : std::abs(r.angle - 90) < 1e-9);
    });
}

// The plan's layout for a panel without a side view, or with one.
struct Plan
{
    double k, ox, oy;
};

Plan plan(double lpx, double lpy, bool side_view)
{
    const double y0 = 35 * MM + (side_view ? 45 * MM : 0);
    const double k = std::min(136 * MM / lpx, ((282 * MM - y0) - 44 * MM) / lpy);
    return {k, (210 * MM - lpx * k) / 2, y0 + ((282 * MM - y0) - lpy * k) / 2};
}

// The page's records less the texts `drop` (as a page that did not print them).
std::vector<CanvasRecord> without_texts(const Drawn &d, const QStringList &drop)
{
    std::vector<CanvasRecord> out;
    for (const CanvasRecord &r : d.records())
        if (r.op != Op::Text || !drop.contains(r.text))
            out.push_back(r);
    return out;
}

label_check::Wanted wanted_for(const Json &plano)
{
    label_check::Wanted w;
    w.grooves = label_check::grooves_to_locate(plano);
    w.pockets = label_check::side_pockets(plano);
    return w;
}

// The plan's route outlines: paths drawn at 1.2 pt above the side view.
std::vector<const CanvasRecord *> route_paths(const Drawn &d)
{
    return select(d.records(), [](const CanvasRecord &r) {
        return r.op == Op::Path && r.line_width == 1.2 && r.subpaths[0].points[0].y() > 80 * MM;
    });
}

} // namespace

void TestDrawingMachining::cutOutsLocated_data()
{
    QTest::addColumn<Json>("plano");
    QTest::addColumn<QString>("location"); // empty: against an edge, the width locates it
    QTest::addColumn<QString>("width");
    QTest::addColumn<bool>("across_x"); // a strip down the panel: its texts read across x
    QTest::addColumn<double>("near_flank"); // panel mm along that axis, the flank its width stands by
    QTest::newRow("TV top: 8 mm Ranura groove 12 from the back edge")
        << datos(QStringLiteral("TV top Ranura groove")) << QStringLiteral("12") << QStringLiteral("8") << false
        << 430.0;
    QTest::newRow("back: sawn groove 8 wide 12 from the left side")
        << datos(QStringLiteral("back four depths")) << QStringLiteral("12") << QStringLiteral("8") << true << 12.0;
    QTest::newRow("back: sawn groove 8 wide 16 from the right side")
        << datos(QStringLiteral("back four depths")) << QStringLiteral("16") << QStringLiteral("8") << true << 776.0;
    QTest::newRow("side: 10 mm groove 16 from the back edge")
        << datos(QStringLiteral("side two close grooves")) << QStringLiteral("16") << QStringLiteral("10") << true
        << 554.0;
    QTest::newRow("side: 10 mm groove 50 from the back edge")
        << datos(QStringLiteral("side two close grooves")) << QStringLiteral("50") << QStringLiteral("10") << true
        << 520.0;
    // Centres 16 mm apart, 8 mm of board between them: two grooves, not one 24 mm wide.
    QTest::newRow("drawer back: 8 mm groove 10 from the lower edge")
        << datos(QStringLiteral("drawer back two close grooves")) << QStringLiteral("10") << QStringLiteral("8")
        << false << 10.0;
    QTest::newRow("drawer back: 8 mm groove 26 from the lower edge")
        << datos(QStringLiteral("drawer back two close grooves")) << QStringLiteral("26") << QStringLiteral("8")
        << false << 26.0;
    QTest::newRow("top: through slot 80 wide at 300")
        << datos(QStringLiteral("top with cut-outs")) << QStringLiteral("300") << QStringLiteral("80") << true << 300.0;
    QTest::newRow("top: strip 10 wide 20 from the right edge")
        << datos(QStringLiteral("top with cut-outs")) << QStringLiteral("20") << QStringLiteral("10") << true << 1370.0;
    QTest::newRow("top: rebate 12 wide against the front edge")
        << datos(QStringLiteral("top with cut-outs")) << QString() << QStringLiteral("12") << false << 12.0;
}

void TestDrawingMachining::cutOutsLocated()
{
    QFETCH(Json, plano);
    QFETCH(QString, location);
    QFETCH(QString, width);
    QFETCH(bool, across_x);
    QFETCH(double, near_flank);
    const Drawn d = draw(plano);
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    if (!location.isEmpty())
        QVERIFY2(!dimension_texts(d, location, across_x).empty(),
                 qPrintable(location + QStringLiteral(" not printed")));
    // The width stands by its strip, on the panel.
    const auto widths = dimension_texts(d, width, across_x);
    QVERIFY2(!widths.empty(), qPrintable(width + QStringLiteral(" not printed")));
    const double lpx = plano["lpx"].get<double>(), lpy = plano["lpy"].get<double>();
    const Plan p = plan(lpx, lpy, true); // each has a blind bore or route: a side view
    const double flank = across_x ? p.ox + near_flank * p.k : p.oy + (lpy - near_flank) * p.k;
    const bool by_its_strip = std::any_of(widths.begin(), widths.end(), [&](const CanvasRecord *r) {
        const double along = across_x ? r->points[0].x() : r->points[0].y();
        const double across = across_x ? r->points[0].y() : r->points[0].x();
        const double lo = across_x ? p.oy : p.ox, hi = lo + (across_x ? lpy : lpx) * p.k;
        return std::abs(along - flank) < 25 * MM && across > lo && across < hi;
    });
    QVERIFY(by_its_strip);
    // And the page check finds every cut-out located and measured.
    QString error;
    const label_check::PageReport r = label_check::check_item(item_of(plano), &error);
    QVERIFY2(r.grooves_unlocated.isEmpty(), qPrintable(r.grooves_unlocated.join(QLatin1Char('\n'))));
}

// The check fails on a page that does not print a cut-out's place or width.
void TestDrawingMachining::cutOutCheckFails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("drop");
    QTest::addColumn<QString>("fault");
    QTest::newRow("TV top without its groove's width")
        << QStringLiteral("TV top Ranura groove") << QStringList{QStringLiteral("8")}
        << QStringLiteral("cut-out 8 wide at y 430: width not printed");
    QTest::newRow("TV top without its groove's place")
        << QStringLiteral("TV top Ranura groove") << QStringList{QStringLiteral("12")}
        << QStringLiteral("cut-out 8 wide at y 430: not located");
    QTest::newRow("bevelled front without its width")
        << QStringLiteral("edge bevel front") << QStringList{QStringLiteral("6")}
        << QStringLiteral("bevel 6 wide at y 0: width not printed");
    QTest::newRow("bevelled door without its width")
        << QStringLiteral("edge bevel side") << QStringList{QStringLiteral("6")}
        << QStringLiteral("bevel 6 wide at x 440: width not printed");
    QTest::newRow("top without the strip by its right edge")
        << QStringLiteral("top with cut-outs") << QStringList{QStringLiteral("20"), QStringLiteral("10")}
        << QStringLiteral("cut-out 10 wide at x 1370: neither located nor its width printed");
}

void TestDrawingMachining::cutOutCheckFails()
{
    QFETCH(QString, name);
    QFETCH(QStringList, drop);
    QFETCH(QString, fault);
    const Json plano = datos(name);
    const Drawn d = draw(plano);
    QVERIFY(label_check::check_page(d.records(), wanted_for(plano)).grooves_unlocated.isEmpty());
    const std::vector<CanvasRecord> records = without_texts(d, drop);
    const label_check::PageReport r = label_check::check_page(records, wanted_for(plano));
    QVERIFY2(r.grooves_unlocated.contains(fault), qPrintable(r.grooves_unlocated.join(QLatin1Char('\n'))));
}

void TestDrawingMachining::depthsByTheirPockets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("depths");
    QTest::addColumn<int>("leaders"); // at least
    // Two grooves along the band lie over each other in the side view: the
    // shallower one's label is joined to its floor.
    QTest::newRow("back with four grooves of four depths")
        << QStringLiteral("back four depths")
        << QStringList{QStringLiteral("P=8mm"), QStringLiteral("P=5mm"), QStringLiteral("P=10mm"),
                       QStringLiteral("P=6mm")}
        << 2;
    QTest::newRow("side with two close grooves of two depths")
        << QStringLiteral("side two close grooves") << QStringList{QStringLiteral("P=8mm"), QStringLiteral("P=5mm")}
        << 0;
    QTest::newRow("drawer back with two grooves 16 mm apart")
        << QStringLiteral("drawer back two close grooves")
        << QStringList{QStringLiteral("P=8mm"), QStringLiteral("P=5mm")} << 1;
}

void TestDrawingMachining::depthsByTheirPockets()
{
    QFETCH(QString, name);
    QFETCH(QStringList, depths);
    QFETCH(int, leaders);
    const Json plano = datos(name);
    const Drawn d = draw(plano);
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    for (const QString &depth : depths)
        QVERIFY2(text_record(d.records(), depth), qPrintable(depth));
    const label_check::PageReport r = label_check::check_page(d.records(), wanted_for(plano));
    QVERIFY2(r.depth_astray.empty(), qPrintable(r.describe()));
    const auto thin = select(d.records(), [](const CanvasRecord &c) {
        return c.op == Op::Line && c.line_width == 0.3 && c.dash.empty() && c.points[0].y() < 45 * MM;
    });
    QVERIFY(int(thin.size()) >= leaders);
    // Without their leaders, the labels of the grooves along the band stand
    // nearer the deepest one than their own.
    if (leaders > 0) {
        std::vector<CanvasRecord> bare;
        for (const CanvasRecord &c : d.records())
            if (!(c.op == Op::Line && c.line_width == 0.3 && c.dash.empty() && c.points[0].y() < 45 * MM))
                bare.push_back(c);
        QVERIFY(!label_check::check_page(bare, wanted_for(plano)).depth_astray.empty());
    }
}

// A depth label stacked under the band by a deeper pocket of the same span,
// and one that moved along past another pocket, are faults; a leader to its
// own floor ties it.
void TestDrawingMachining::depthCheck_data()
{
    QTest::addColumn<double>("label_x");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("leader");
    QTest::addColumn<bool>("astray");
    QTest::newRow("deepest of one span, under it") << 102.0 << QStringLiteral("P=10mm") << false << false;
    QTest::newRow("shallower of one span, under it") << 102.0 << QStringLiteral("P=5mm") << false << true;
    QTest::newRow("shallower, joined to its floor") << 102.0 << QStringLiteral("P=5mm") << true << false;
    QTest::newRow("narrow pocket's label under its neighbour") << 252.0 << QStringLiteral("P=8mm") << false << true;
    QTest::newRow("narrow pocket's label under it") << 302.0 << QStringLiteral("P=8mm") << false << false;
}

void TestDrawingMachining::depthCheck()
{
    QFETCH(double, label_x);
    QFETCH(QString, text);
    QFETCH(bool, leader);
    QFETCH(bool, astray);
    const double base = 40 * MM, top = base + 10;
    label_check::Wanted w;
    w.pockets = {{100, 200, top - 5, QStringLiteral("P=10mm")},
                 {100, 200, top - 2.5, QStringLiteral("P=5mm")},
                 {250, 260, top - 4, QStringLiteral("P=6mm")},
                 {300, 304, top - 4, QStringLiteral("P=8mm")}};
    RecordingCanvas c;
    c.begin_page();
    c.set_font(QStringLiteral("Helvetica"), 6);
    c.draw_string(label_x, base - 8, text);
    if (leader) {
        c.set_line_width(0.3);
        c.line(label_x + 8, base - 8 + 5, 150, top - 2.5);
    }
    const label_check::PageReport r = label_check::check_page(c.records(), w);
    QCOMPARE(r.depth_astray.size(), size_t(astray ? 1 : 0));
}

void TestDrawingMachining::openRoutesNotFilled_data()
{
    QTest::addColumn<Json>("rutas");
    QTest::addColumn<int>("filled"); // sub-paths filled white
    QTest::addColumn<int>("stroked");
    const auto cmd = [](const char *type, double x, double y) { return Json{{"type", type}, {"x", x}, {"y", y}}; };
    const Json quarter = {{"type", "arc"}, {"x", 600}, {"y", 375}, {"xc", 525}, {"yc", 375}, {"dir", "dirCW"}};
    const Json open = {{"dp", 19}, {"paths", Json::array({cmd("start", 0, 300), cmd("line", 525, 300), quarter})}};
    const Json closed = {{"dp", 19},
                         {"paths",
                          Json::array({cmd("start", 100, 100), cmd("line", 200, 100), cmd("line", 200, 200),
                                       cmd("line", 100, 200), cmd("line", 100, 100)})}};
    Json both = closed;
    for (const Json &k : open["paths"])
        both["paths"].push_back(k);
    Json blind = closed;
    blind["dp"] = 8;
    QTest::newRow("through line and R75 quarter arc, open") << Json::array({open}) << 0 << 1;
    QTest::newRow("through closed contour") << Json::array({closed}) << 1 << 1;
    QTest::newRow("through: a closed contour and an open cut") << Json::array({both}) << 1 << 2;
    QTest::newRow("blind closed contour") << Json::array({blind}) << 0 << 1;
    QTest::newRow("the open route as read from its CIX program")
        << datos(QStringLiteral("open route R75"))["rutas"] << 0 << 1;
}

void TestDrawingMachining::openRoutesNotFilled()
{
    QFETCH(Json, rutas);
    QFETCH(int, filled);
    QFETCH(int, stroked);
    Json plano = panel(600, 450, Json::array(), rutas);
    plano["lpz"] = 18;
    const Drawn d = draw(plano);
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    int f = 0, s = 0;
    for (const CanvasRecord *r : route_paths(d)) {
        if (r->fill) {
            QCOMPARE(hex_color(r->fill_color), QStringLiteral("#FFFFFF"));
            f += int(r->subpaths.size());
            for (const auto &sub : r->subpaths) // only what comes back to its start is filled
                QVERIFY(std::hypot(sub.points.back().x() - sub.points.front().x(),
                                   sub.points.back().y() - sub.points.front().y())
                        < 0.1);
        }
        if (r->stroke)
            s += int(r->subpaths.size());
    }
    QCOMPARE(f, filled);
    QCOMPARE(s, stroked);
}

void TestDrawingMachining::edgeBevels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("along_x"); // the bevelled edge runs along x
    QTest::newRow("drawer front bevelled along its top edge") << QStringLiteral("edge bevel front") << true;
    QTest::newRow("door bevelled along its right edge") << QStringLiteral("edge bevel side") << false;
}

void TestDrawingMachining::edgeBevels()
{
    QFETCH(QString, name);
    QFETCH(bool, along_x);
    const Json plano = datos(name);
    const Drawn d = draw(plano);
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    const double lpx = plano["lpx"].get<double>(), lpy = plano["lpy"].get<double>();
    const Plan p = plan(lpx, lpy, true);
    // The plan: a red line 6 mm in from the bevelled edge, over its length, and its angle.
    const auto marks = select(d.records(), [&](const CanvasRecord &r) {
        if (r.op != Op::Line || hex_color(r.stroke_color) != QLatin1String("#EF4444") || r.line_width != 0.8)
            return false;
        const QPointF a = r.points[0], b = r.points[1];
        return along_x ? near(a.y(), p.oy + (lpy - 6) * p.k, 0.05) && near(std::abs(b.x() - a.x()), lpx * p.k, 0.05)
                       : near(a.x(), p.ox + (lpx - 6) * p.k, 0.05) && near(std::abs(b.y() - a.y()), lpy * p.k, 0.05);
    });
    QCOMPARE(int(marks.size()), 1);
    const CanvasRecord *angle = text_record(d.records(), QStringLiteral("Chaflán 45º"));
    QVERIFY(angle);
    QVERIFY(angle->points[0].y() > 80 * MM);
    // Its width, what the saw takes off the face: a dimension across the
    // bevel from the edge to the line, its text within 25 mm of the angle's.
    const auto widths = dimension_texts(d, QStringLiteral("6"), !along_x);
    QVERIFY(std::any_of(widths.begin(), widths.end(), [&](const CanvasRecord *r) {
        return std::hypot(r->points[0].x() - angle->points[0].x(), r->points[0].y() - angle->points[0].y()) < 25 * MM;
    }));
    const auto ticks = select(d.records(), [&](const CanvasRecord &r) {
        if (r.op != Op::Line)
            return false;
        const QPointF a = r.points[0], b = r.points[1];
        return along_x ? near(a.x(), b.x(), 1e-6) && near(std::abs(a.y() - b.y()), 6 * p.k, 0.05)
                       : near(a.y(), b.y(), 1e-6) && near(std::abs(a.x() - b.x()), 6 * p.k, 0.05);
    });
    QVERIFY2(!ticks.empty(), "no dimension line across the bevel's 6 mm");
    // The side view: no white pocket along the face, the bevel's angle, no depth label.
    const auto pockets = select(d.records(), [&](const CanvasRecord &r) {
        const bool low = (r.op == Op::Rect && r.points[0].y() < 80 * MM && r.points[0].y() > 35 * MM)
            || (r.op == Op::Path && r.subpaths[0].points[0].y() < 80 * MM);
        const double w = r.op == Op::Rect ? r.w : 0;
        return low && r.fill && hex_color(r.fill_color) == QLatin1String("#FFFFFF") && std::abs(w) > 100;
    });
    QVERIFY(pockets.empty());
    const auto paths = select(d.records(), [&](const CanvasRecord &r) {
        return r.op == Op::Path && r.fill && r.subpaths[0].points[0].y() < 80 * MM;
    });
    if (along_x) {
        QVERIFY(paths.empty()); // a line at the bevel's depth, no shape
        const auto depth_line = select(d.records(), [&](const CanvasRecord &r) {
            return r.op == Op::Line && r.points[0].y() < 80 * MM && near(r.points[0].y(), 40 * MM + 12 * p.k, 0.05);
        });
        QCOMPARE(int(depth_line.size()), 1);
    } else {
        // The band's right corner cut away: 6 mm along the face and 6 mm down.
        QCOMPARE(int(paths.size()), 1);
        const auto &pts = paths[0]->subpaths[0].points;
        const double right = p.ox + lpx * p.k, face = 40 * MM + 18 * p.k;
        QVERIFY(near(pts[0].x(), right) && near(pts[1].x(), right - 6 * p.k) && near(pts[2].y(), face - 6 * p.k));
    }
    QVERIFY(text_record(d.records(), QStringLiteral("45º")));
    QVERIFY(texts_starting(d.records(), QStringLiteral("P=")).empty());
}

// Which sawn cuts at an angle are edge bevels: straight, along an edge, no
// farther in than what they take off the face, at an angle short of upright.
void TestDrawingMachining::bevelOrPocket_data()
{
    QTest::addColumn<double>("y"); // the saw line's y on a 600 x 400 panel
    QTest::addColumn<double>("az");
    QTest::addColumn<double>("dp");
    QTest::addColumn<QString>("mark"); // empty: drawn as a slanted pocket, no mark
    QTest::addColumn<QString>("width"); // what the bevel takes off the face, as printed
    QTest::newRow("45 degrees on the top edge")
        << 0.0 << 45.0 << 6.0 << QStringLiteral("Chaflán 45º") << QStringLiteral("6");
    QTest::newRow("45 degrees, the line 5 mm in")
        << 5.0 << 45.0 << 6.0 << QStringLiteral("Chaflán 45º") << QStringLiteral("6");
    QTest::newRow("-30 degrees on the bottom edge")
        << 400.0 << -30.0 << 6.0 << QStringLiteral("Chaflán 30º") << QStringLiteral("3.5");
    QTest::newRow("30 degrees, 18 deep: a tall bevel")
        << 0.0 << 30.0 << 18.0 << QStringLiteral("Chaflán 30º") << QStringLiteral("10.4");
    QTest::newRow("45 degrees 50 mm in: an angled groove") << 50.0 << 45.0 << 6.0 << QString() << QString();
    QTest::newRow("upright on the edge") << 0.0 << 90.0 << 6.0 << QString() << QString();
}

void TestDrawingMachining::bevelOrPocket()
{
    QFETCH(double, y);
    QFETCH(double, az);
    QFETCH(double, dp);
    QFETCH(QString, mark);
    QFETCH(QString, width);
    const Json cut = {
        {"dp", dp},
        {"az", az},
        {"paths",
         Json::array({Json{{"type", "start"}, {"x", 0}, {"y", y}}, Json{{"type", "line"}, {"x", 600}, {"y", y}}})}};
    const Drawn d = draw(panel(600, 400, Json::array(), Json::array({cut})));
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    const auto marks = texts_starting(d.records(), QStringLiteral("Chaflán"));
    QCOMPARE(int(marks.size()), mark.isEmpty() ? 0 : 1);
    if (!mark.isEmpty())
        QCOMPARE(marks[0]->text, mark);
    // Along the 600 mm edge, the width reads turned, as the panel's height does.
    if (!width.isEmpty())
        QVERIFY2(!dimension_texts(d, width, false).empty(), qPrintable(width + QStringLiteral(" not printed")));
    // A pocket is a white closed shape in the side view; a bevel along the view is a line.
    const auto shapes = select(d.records(), [](const CanvasRecord &r) {
        return r.op == Op::Path && r.fill && r.subpaths[0].points[0].y() < 80 * MM;
    });
    QCOMPARE(shapes.empty(), !mark.isEmpty());
}

// A bevel whose cut lies wholly past the panel's edge has no stretch of
// the panel to dimension: no width is printed at the corner.
void TestDrawingMachining::bevelOffThePanel()
{
    const Json cut = {
        {"dp", 6},
        {"az", 45},
        {"paths",
         Json::array({Json{{"type", "start"}, {"x", -100}, {"y", 0}}, Json{{"type", "line"}, {"x", -50}, {"y", 0}}})}};
    const Drawn d = draw(panel(600, 400, Json::array(), Json::array({cut})));
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    QVERIFY(dimension_texts(d, QStringLiteral("6"), false).empty());
    QVERIFY(dimension_texts(d, QStringLiteral("6"), true).empty());
}
