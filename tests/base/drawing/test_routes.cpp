#include "test_drawing.h"

#include "drawing_test_support.h"
#include "label_check.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace drawing;
using namespace drawing_test;

namespace {

Json start(double x, double y)
{
    return {{"type", "start"}, {"x", x}, {"y", y}};
}

Json line(double x, double y)
{
    return {{"type", "line"}, {"x", x}, {"y", y}};
}

Json arc(double x, double y, double xc, double yc, const char *dir = nullptr)
{
    Json a = {{"type", "arc"}, {"x", x}, {"y", y}, {"xc", xc}, {"yc", yc}};
    if (dir)
        a["dir"] = dir;
    return a;
}

Json route(Json paths, Json dp = Json())
{
    Json r = Json::object();
    if (!dp.is_null())
        r["dp"] = std::move(dp);
    r["paths"] = std::move(paths);
    return r;
}

// A 600 x 400 panel without drills holding the given routes.
Drawn draw_routes(Json rutas, Json taladros = Json::array())
{
    Drawn d = draw(panel(600, 400, std::move(taladros), std::move(rutas)));
    if (!d.result.ok())
        qWarning("%s", qPrintable(d.result.error()));
    return d;
}

std::vector<const CanvasRecord *> boxes(const Drawn &d)
{
    return select(d.records(), [](const CanvasRecord &r) {
        return r.op == Op::Rect && hex_color(r.stroke_color) == QLatin1String("#6B7280");
    });
}

// The radius labels: "R" texts at size 6.
std::vector<const CanvasRecord *> radius_labels(const Drawn &d)
{
    return select(d.records(), [](const CanvasRecord &r) {
        return r.op == Op::Text && r.font_size == 6 && r.text.startsWith(u'R');
    });
}

const CanvasRecord *route_path(const Drawn &d, int n = 0)
{
    const auto paths = of_op(d.records(), Op::Path);
    return int(paths.size()) > n ? paths[size_t(n)] : nullptr;
}

// The texts drawn before the panel's overall dimensions ("600" and "400" at size 9).
// The size-6 texts drawn before the first route's outline.
QStringList route_texts(const Drawn &d)
{
    QStringList out;
    for (const CanvasRecord &r : d.records()) {
        if (r.op == Op::Path && r.line_width == 1.2)
            break;
        if (r.op == Op::Text && r.font_size == 6)
            out << r.text;
    }
    return out;
}

// A closed contour of `arcs` quarter-free small arcs and `lines` lines around (300, 200).
Json contour(int arcs, int lines)
{
    Json p = Json::array({start(100, 100)});
    for (int i = 0; i < lines; ++i)
        p.push_back(line(100 + 10 * (i + 1), 100 + (i % 2) * 5));
    for (int i = 0; i < arcs; ++i)
        p.push_back(arc(200 + 20 * i, 300, 190 + 20 * i, 300));
    return p;
}

} // namespace

void TestDrawingRoutes::complexity_data()
{
    QTest::addColumn<int>("arcs");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("complex");
    QTest::newRow("4 arcs and 8 lines") << 4 << 8 << false;
    QTest::newRow("5 arcs") << 5 << 0 << true;
    QTest::newRow("9 lines") << 0 << 9 << true;
}

void TestDrawingRoutes::complexity()
{
    QFETCH(int, arcs);
    QFETCH(int, lines);
    QFETCH(bool, complex);
    const Drawn d = draw_routes(Json::array({route(contour(arcs, lines), 18)}));
    QCOMPARE(int(boxes(d).size()), complex ? 1 : 0);
    // A simple route dimensions its start and line points; a complex one none of them.
    const bool start_dimensioned = route_texts(d).contains(QStringLiteral("100"));
    QCOMPARE(start_dimensioned, !complex);
}

void TestDrawingRoutes::pen_data()
{
    QTest::addColumn<Json>("dp");
    QTest::addColumn<bool>("through");
    QTest::newRow("as deep as the board") << Json(18) << true;
    QTest::newRow("deeper") << Json("20,5") << true;
    QTest::newRow("blind") << Json(8) << false;
    QTest::newRow("no depth") << Json() << false;
}

void TestDrawingRoutes::pen()
{
    QFETCH(Json, dp);
    QFETCH(bool, through);
    const Json sink = Json::array({start(100, 100), line(200, 100), line(200, 200), line(100, 200), line(100, 100)});
    const Drawn d = draw_routes(Json::array({route(sink, dp)}));
    const CanvasRecord *p = route_path(d);
    QVERIFY(p);
    QVERIFY(p->stroke);
    QCOMPARE(p->fill, through);
    QCOMPARE(p->line_width, 1.2);
    QCOMPARE(hex_color(p->stroke_color), QStringLiteral("#111827"));
    QCOMPARE(p->dash, (through ? std::vector<double>{} : std::vector<double>{3, 2}));
    if (through)
        QCOMPARE(hex_color(p->fill_color), QStringLiteral("#FFFFFF"));
    QCOMPARE(int(p->subpaths.size()), 1);
    QVERIFY(!p->subpaths[0].closed); // never closed by the renderer
    QCOMPARE(int(p->subpaths[0].points.size()), 5);
}

void TestDrawingRoutes::emptyRoutesDrawNothing()
{
    const Drawn bare = draw(panel(600, 400));
    const Drawn d = draw_routes(Json::array({Json::object(), route(Json::array()), route(Json())}));
    QCOMPARE(d.canvas->jsonl(), bare.canvas->jsonl());
}

void TestDrawingRoutes::severalStartsOnePath()
{
    const Json p = Json::array({start(100, 100), line(200, 100), start(300, 300), line(400, 300)});
    const Drawn d = draw_routes(Json::array({route(p, 18)}));
    QCOMPARE(int(of_op(d.records(), Op::Path).size()), 1);
    QCOMPARE(int(route_path(d)->subpaths.size()), 2);
}

void TestDrawingRoutes::box_data()
{
    // A complex route (9 lines) whose points span the box [x0, x1] x [y0, y1];
    // drills at y 50 (upper half on the page) or 350 tip the vertical side.
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("y0");
    QTest::addColumn<double>("y1");
    QTest::addColumn<Json>("taladros");
    QTest::addColumn<QStringList>("dims"); // size-6 texts before the route outline
    const QStringList empty;
    QTest::newRow("symmetric, equal counts: right and lower margins")
        << 100.0 << 500.0 << 100.0 << 300.0 << Json::array()
        << QStringList{QStringLiteral("400"), QStringLiteral("200"), QStringLiteral("100"), QStringLiteral("100")};
    QTest::newRow("margins 1.0 apart are symmetric")
        << 100.0 << 499.0 << 100.0 << 301.0 << Json::array()
        << QStringList{QStringLiteral("399"), QStringLiteral("201"), QStringLiteral("99"), QStringLiteral("101")};
    QTest::newRow("fewer drills above: the upper margin")
        << 100.0 << 500.0 << 120.0 << 281.0
        << Json::array({{{"x", 50}, {"y", 350}, {"dia", 30}}, {{"x", 550}, {"y", 350}, {"dia", 30}}})
        << QStringList{QStringLiteral("400"), QStringLiteral("161"), QStringLiteral("120"), QStringLiteral("100")};
    QTest::newRow("more drills right: the left margin")
        << 100.0 << 499.0 << 100.0 << 300.0 << Json::array({{{"x", 550}, {"y", 50}, {"dia", 30}}})
        << QStringList{QStringLiteral("399"), QStringLiteral("200"), QStringLiteral("100"), QStringLiteral("100")};
    QTest::newRow("a drill on both middle lines counts left and up")
        << 100.0 << 499.0 << 100.0 << 301.0 << Json::array({{{"x", 300}, {"y", 200}, {"dia", 30}}})
        << QStringList{QStringLiteral("399"), QStringLiteral("201"), QStringLiteral("99"), QStringLiteral("101")};
    QTest::newRow("margins of 5 are not symmetric")
        << 5.0 << 595.0 << 5.0 << 395.0 << Json::array()
        << QStringList{QStringLiteral("590"), QStringLiteral("390"), QStringLiteral("300"), QStringLiteral("200")};
    QTest::newRow("as wide as the panel within 1 mm: no width")
        << 0.5 << 600.0 << 100.0 << 250.0 << Json::array()
        << QStringList{QStringLiteral("150"), QStringLiteral("299.8"), QStringLiteral("175")};
}

void TestDrawingRoutes::box()
{
    QFETCH(double, x0);
    QFETCH(double, x1);
    QFETCH(double, y0);
    QFETCH(double, y1);
    QFETCH(Json, taladros);
    QFETCH(QStringList, dims);
    Json p = Json::array({start(x0, y0)});
    for (int i = 1; i <= 8; ++i)
        p.push_back(line(x0 + (x1 - x0) * i / 8.0, i % 2 ? y1 : y0));
    p.push_back(line(x0, y1));
    const Drawn d = draw_routes(Json::array({route(p, 18)}), taladros);
    const auto b = boxes(d);
    QCOMPARE(int(b.size()), 1);
    const double k = (136.0 / 600) * MM; // page points per panel mm
    QVERIFY(near(b[0]->w, (x1 - x0) * k) && near(b[0]->h, (y1 - y0) * k));
    QCOMPARE(b[0]->dash, (std::vector<double>{3, 3}));
    QVERIFY(!b[0]->fill);
    // The texts up to the outline are the box's; the drills are dimensioned after it.
    QStringList got = route_texts(d);
    QCOMPARE(got, dims);
    // Only the non-symmetric box gets the red centre cross.
    const auto red_solid = select(d.records(), [](const CanvasRecord &r) {
        return r.op == Op::Line && hex_color(r.stroke_color) == QLatin1String("#EF4444") && r.dash.empty();
    });
    const bool symmetric = dims.size() == 4 && x0 > 5;
    QCOMPARE(int(red_solid.size()), symmetric ? 0 : 2);
    if (!symmetric)
        QVERIFY(near(red_solid[0]->points[1].x() - red_solid[0]->points[0].x(), 3 * MM));
}

void TestDrawingRoutes::chords_data()
{
    // Arcs about (300, 200) starting at (400, 200), the page angle 0.
    QTest::addColumn<Json>("end"); // [x, y]
    QTest::addColumn<QString>("dir");
    QTest::addColumn<int>("chords");
    QTest::addColumn<bool>("turnsUp"); // the first chord goes up the page
    const double r9 = 9 * std::numbers::pi / 180;
    QTest::newRow("quarter: 45") << Json::array({300, 100}) << QStringLiteral("dirCCW") << 45 << true;
    QTest::newRow("a little under a quarter: 44")
        << Json::array({300.5, 100}) << QStringLiteral("dirCCW") << 44 << true;
    QTest::newRow("9 degrees: 5") << Json::array({300 + 100 * std::cos(r9), 200 - 100 * std::sin(r9)})
                                  << QStringLiteral("dirCCW") << 5 << true;
    QTest::newRow("full circle counter-clockwise")
        << Json::array({400, 200}) << QStringLiteral("dirCCW") << 180 << true;
    QTest::newRow("full circle clockwise") << Json::array({400, 200}) << QStringLiteral("dirCW") << 180 << false;
    QTest::newRow("no dir turns counter-clockwise") << Json::array({300, 100}) << QString() << 45 << true;
    QTest::newRow("any other dir turns clockwise") << Json::array({300, 100}) << QStringLiteral("ccw") << 135 << false;
}

void TestDrawingRoutes::chords()
{
    QFETCH(Json, end);
    QFETCH(QString, dir);
    QFETCH(int, chords);
    QFETCH(bool, turnsUp);
    const std::string d_text = dir.toStdString();
    Json a = arc(end[0].get<double>(), end[1].get<double>(), 300, 200, dir.isNull() ? nullptr : d_text.c_str());
    const Drawn d = draw_routes(Json::array({route(Json::array({start(400, 200), a}), 18)}));
    const CanvasRecord *p = route_path(d);
    QVERIFY(p);
    // The opening move, one point per chord, then the line to the stated end point.
    QCOMPARE(int(p->subpaths[0].points.size()), 1 + chords + 1);
    const QPointF first = p->subpaths[0].points[0], second = p->subpaths[0].points[1];
    QCOMPARE(second.y() > first.y(), turnsUp);
}

void TestDrawingRoutes::radiusMarks()
{
    // Two arcs about one centre, radii 100.04 and 100.06: two keys, labelled R100 and R100.1;
    // the same key in a later route is not marked again; the mark sits at the arc's middle.
    const Json first =
        Json::array({start(400.04, 200), arc(400.04, 200, 300, 200), start(400.06, 200), arc(400.06, 200, 300, 200)});
    const Json again = Json::array({start(400.04, 200), arc(200 - 0.04, 200, 300, 200)});
    const Drawn d = draw_routes(Json::array({route(first, 18), route(again, 18)}));
    const auto marks = radius_labels(d);
    QCOMPARE(int(marks.size()), 2);
    QCOMPARE(marks[0]->text, QStringLiteral("R100"));
    QCOMPARE(marks[1]->text, QStringLiteral("R100.1"));
    QCOMPARE(marks[0]->font, QStringLiteral("Helvetica"));
    QCOMPARE(marks[0]->font_size, 6.0);
    const auto radius_lines = select(d.records(), [](const CanvasRecord &r) {
        return r.op == Op::Line && r.dash == std::vector<double>{2, 2}
        && hex_color(r.stroke_color) == QLatin1String("#EF4444");
    });
    QCOMPARE(int(radius_lines.size()), 2);
    // Full circle from the angle 0: its middle lies at the angle pi, left of the centre.
    const double k = (136.0 / 600) * MM;
    const QPointF c(37 * MM + 300 * k, 113.1667 * MM + 200 * k);
    QVERIFY(near(radius_lines[0]->points[0].x(), c.x(), 0.05) && near(radius_lines[0]->points[0].y(), c.y(), 0.05));
    QVERIFY(near(radius_lines[0]->points[1].x(), c.x() - 100.04 * k, 0.05));
    // Its own place, a quarter along the line and 1.5 pt over it, has the
    // line in its field: it moves off along its steps, near that place, its
    // ink and 1.5 mm around it clear of the line.
    const QPointF own(c.x() - 0.25 * 100.04 * k, c.y() + 1.5);
    QVERIFY(std::hypot(marks[0]->points[0].x() - own.x(), marks[0]->points[0].y() - own.y()) <= 10 * MM);
    const QRectF field = label_check::ink_box(*marks[0]).bounds().adjusted(-1.5 * MM, -1.5 * MM, 1.5 * MM, 1.5 * MM);
    const bool over_line = field.left() < c.x() && field.right() > c.x() - 100.04 * k;
    QVERIFY(!over_line || field.bottom() < c.y() - 0.2 || field.top() > c.y() + 0.2);
}

void TestDrawingRoutes::arcEdgeCases()
{
    // An arc before any start is measured from the page origin; an arc about the
    // current point has radius 0; a command of another type is dimensioned only.
    const Json early = Json::array({arc(300, 200, 300, 100)});
    const Drawn d1 = draw_routes(Json::array({route(early, 18)}));
    const double k = (136.0 / 600) * MM;
    const QPointF c(37 * MM + 300 * k, 113.1667 * MM + 300 * k);
    const double r_real = std::hypot(c.x(), c.y()) / k;
    const auto marks = radius_labels(d1);
    QCOMPARE(int(marks.size()), 1);
    QCOMPARE(marks[0]->text, QStringLiteral("R") + QString::number(r_real, 'f', 1));

    const Json zero = Json::array({start(300, 200), arc(350, 200, 300, 200)});
    const Drawn d2 = draw_routes(Json::array({route(zero, 8)}));
    QVERIFY(text_record(d2.records(), QStringLiteral("R0")));
    const CanvasRecord *p = route_path(d2);
    QVERIFY(near(p->subpaths[0].points[3].x(), p->subpaths[0].points[0].x())); // chords end at the centre

    const Json other = Json::array({start(100, 100), {{"type", "mark"}, {"x", 250}, {"y", 150}}, line(300, 100)});
    const Drawn d3 = draw_routes(Json::array({route(other, 8)}));
    QVERIFY(route_texts(d3).contains(QStringLiteral("250")));
    QCOMPARE(int(route_path(d3)->subpaths[0].points.size()), 2);
}

void TestDrawingRoutes::routePointsBeforeDrills()
{
    // A route start and a drill at the same x: the route's dimension is drawn,
    // the drill's is a duplicate; its y is still dimensioned.
    const Json r = Json::array({start(120, 80), line(200, 80)});
    const Drawn d = draw_routes(Json::array({route(r, 8)}), Json::array({{{"x", 120}, {"y", 60}, {"dia", 8}}}));
    QStringList t;
    for (const CanvasRecord *text : of_op(d.records(), Op::Text))
        if (text->font_size == 6)
            t << text->text;
    QCOMPARE(t.count(QStringLiteral("120")), 1);
    QVERIFY(t.contains(QStringLiteral("60")));
    const int route_dim = int(t.indexOf(QStringLiteral("120")));
    QVERIFY(route_dim < int(t.indexOf(QStringLiteral("60"))));
}
