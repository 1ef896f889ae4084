#include "test_drawing.h"

#include "drawing_test_support.h"

#include <QRegularExpression>
#include <QTest>

using namespace drawing;
using namespace drawing_test;

namespace {

const double k = (136.0 / 600) * MM; // page points per panel mm on a 600 x 400 panel
const double origen_x = 37 * MM, origen_y = 113.1667 * MM;

Json drill(Json x, Json y, Json dia, Json dp = Json())
{
    Json t = Json::object();
    if (!dp.is_null())
        t["dp"] = dp;
    if (!x.is_null())
        t["x"] = x;
    if (!y.is_null())
        t["y"] = y;
    if (!dia.is_null())
        t["dia"] = dia;
    return t;
}

} // namespace

// Every bore on the face is located by the page's dimensions: hinge cups and
// large holes too, whatever the special-cut text says (the CIX reader never
// writes "bisagra").
void TestDrawingDrills::everyBoreDimensioned_data()
{
    QTest::addColumn<double>("dia");
    QTest::addColumn<Json>("corte"); // null: no "corte" key
    QTest::newRow("cup, no special cut") << 35.0 << Json();
    QTest::newRow("cup, empty text") << 35.0 << Json("");
    QTest::newRow("cup, Bisagrado") << 35.0 << Json("Bisagrado");
    QTest::newRow("cup, capitals") << 35.0 << Json("[MEC-01] BISAGRA 3");
    QTest::newRow("30") << 30.0 << Json("");
    QTest::newRow("29.9") << 29.9 << Json("");
    QTest::newRow("cable hole 60, no special cut") << 60.0 << Json();
    QTest::newRow("corte not a text") << 35.0 << Json(12);
}

void TestDrawingDrills::everyBoreDimensioned()
{
    QFETCH(double, dia);
    QFETCH(Json, corte);
    Json plano = panel(600, 400, Json::array({drill(100, 150, dia)}));
    if (!corte.is_null())
        plano["corte"] = corte;
    const Drawn d = draw(plano);
    QVERIFY(d.result.ok());
    QVERIFY(text_record(d.records(), QStringLiteral("Ø") + QString::number(dia)));
    QVERIFY(text_record(d.records(), QStringLiteral("100")));
    QVERIFY(text_record(d.records(), QStringLiteral("150")));
}

void TestDrawingDrills::drillDrawing_data()
{
    QTest::addColumn<Json>("taladro");
    QTest::addColumn<double>("x"); // panel mm the circle stands at
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("r"); // panel mm
    QTest::addColumn<QString>("label");
    QTest::newRow("8.5 keeps its half") << drill(100, 150, 8.5) << 100.0 << 150.0 << 4.25 << QStringLiteral("Ø8.5");
    QTest::newRow("9.5 keeps its half") << drill(100, 150, 9.5) << 100.0 << 150.0 << 4.75 << QStringLiteral("Ø9.5");
    QTest::newRow("8.04 is labelled 8") << drill(100, 150, 8.04) << 100.0 << 150.0 << 4.02 << QStringLiteral("Ø8");
    QTest::newRow("decimal comma x") << drill("12,5", 150, 5) << 12.5 << 150.0 << 2.5 << QStringLiteral("Ø5");
    QTest::newRow("unreadable x is 0") << drill("abc", 150, 5) << 0.0 << 150.0 << 2.5 << QStringLiteral("Ø5");
    QTest::newRow("no diameter") << drill(100, 0, Json()) << 100.0 << 0.0 << 0.0 << QStringLiteral("Ø0");
}

void TestDrawingDrills::drillDrawing()
{
    QFETCH(Json, taladro);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, r);
    QFETCH(QString, label);
    const Drawn d = draw(panel(600, 400, Json::array({taladro})));
    QVERIFY(d.result.ok());
    const auto circles = of_op(d.records(), Op::Circle);
    QCOMPARE(int(circles.size()), 1);
    const CanvasRecord &c = *circles[0];
    QVERIFY(near(c.points[0].x(), origen_x + x * k, 0.02) && near(c.points[0].y(), origen_y + (400 - y) * k, 0.02));
    QVERIFY(near(c.r, r * k));
    QVERIFY(c.stroke && c.fill);
    QCOMPARE(hex_color(c.fill_color), QStringLiteral("#CBD5E1"));
    QCOMPARE(hex_color(c.stroke_color), QStringLiteral("#111827"));
    QCOMPARE(c.line_width, 1.0);
    QVERIFY(c.dash.empty());
    const CanvasRecord *t = text_record(d.records(), label);
    QVERIFY(t);
    QCOMPARE(t->font, QStringLiteral("Helvetica-Bold"));
    QCOMPARE(t->font_size, 6.5);
    // Above right of its circle, nothing of the bore in its field, and near enough to be plainly its.
    double reach = 0;
    QVERIFY(field_clear_of_bore(*t, c, &reach));
    QVERIFY2(reach >= 1.5 && reach <= 3, qPrintable(QString::number(reach)));
    QVERIFY(t->points[0].x() > c.points[0].x() && t->points[0].y() > c.points[0].y());
    // The red centre cross reaches 3 mm past the drawn radius.
    const auto cross = select(d.records(), [](const CanvasRecord &l) {
        return l.op == Op::Line && l.dash == std::vector<double>{5, 2, 1, 2};
    });
    QCOMPARE(int(cross.size()), 2);
    QVERIFY(near(cross[0]->points[1].x() - cross[0]->points[0].x(), 2 * (r * k + 3 * MM), 0.02));
}

void TestDrawingDrills::depthInLabel_data()
{
    QTest::addColumn<Json>("taladro");
    QTest::addColumn<QString>("label");
    // A blind bore says how deep it goes, as the page writes depths; one as
    // deep as the 18 mm board or deeper, or of no depth that reads, goes through.
    QTest::newRow("hinge cup 13 deep") << drill(100, 150, 35, 13) << QStringLiteral("Ø35 P=13mm");
    QTest::newRow("shelf pin 12 deep") << drill(100, 150, 5, 12) << QStringLiteral("Ø5 P=12mm");
    QTest::newRow("depth with a decimal comma") << drill(100, 150, 5, "12,5") << QStringLiteral("Ø5 P=12.5mm");
    QTest::newRow("17.9 deep is blind") << drill(100, 150, 8, 17.9) << QStringLiteral("Ø8 P=17.9mm");
    QTest::newRow("no depth: through") << drill(100, 150, 8) << QStringLiteral("Ø8");
    QTest::newRow("as deep as the board: through") << drill(100, 150, 8, 18) << QStringLiteral("Ø8");
    QTest::newRow("deeper than the board: through") << drill(100, 150, 8, 25) << QStringLiteral("Ø8");
    QTest::newRow("unreadable depth: through") << drill(100, 150, 8, "abc") << QStringLiteral("Ø8");
    QTest::newRow("blank depth: through") << drill(100, 150, 8, " ") << QStringLiteral("Ø8");
}

void TestDrawingDrills::depthInLabel()
{
    QFETCH(Json, taladro);
    QFETCH(QString, label);
    const Drawn d = draw(panel(600, 400, Json::array({taladro})));
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    const QStringList shown = texts(d.records());
    const QStringList bores = shown.filter(QRegularExpression(QStringLiteral("^Ø")));
    QCOMPARE(bores, QStringList{label});
}

void TestDrawingDrills::overallOffsets_data()
{
    QTest::addColumn<Json>("taladros");
    QTest::addColumn<double>("below"); // mm from the outline to the length's dimension line
    QTest::addColumn<double>("left"); // mm to the width's dimension line
    // 4 mm beyond the outermost point dimension of its own side (5.5 mm + 2.5 mm a level), 9 mm with none.
    QTest::newRow("no point dimensions: 9 mm") << Json::array() << 9.0 << 9.0;
    QTest::newRow("one drill near the lower-left corner: 9.5 mm") << Json::array({drill(40, 360, 5)}) << 9.5 << 9.5;
    // On the left the short form "40" on level 2 would stand 0.6 mm along and 1 mm across from
    // "100" on level 1, under a character's width: it takes level 3.
    QTest::newRow("two close drills: level 2 below, 12 mm; level 3 on the left, 14.5 mm")
        << Json::array({drill(40, 360, 5), drill(45, 300, 5)}) << 12.0 << 14.5;
    QTest::newRow("levels on the top side only leave the length at 9 mm")
        << Json::array({drill(40, 40, 5), drill(45, 100, 5), drill(50, 160, 5)}) << 9.0 << 12.0;
}

void TestDrawingDrills::overallOffsets()
{
    QFETCH(Json, taladros);
    QFETCH(double, below);
    QFETCH(double, left);
    Json plano = panel(600, 400, taladros);
    plano["lpx"] = 600.4; // written "600.4"
    const Drawn d = draw(plano);
    QVERIFY(d.result.ok());
    const CanvasRecord *length = text_record(d.records(), QStringLiteral("600.4"));
    const CanvasRecord *width = text_record(d.records(), QStringLiteral("400"));
    QVERIFY(length && width);
    QCOMPARE(length->font_size, 9.0);
    QCOMPARE(width->angle, 90.0);
    const double oy = panel_outline(d.records())->points[0].y();
    const double ox = panel_outline(d.records())->points[0].x();
    // Text baselines: below the length's line by the digits' height (0.73 em) and 0.8 mm, so that
    // their tops keep 0.8 mm from it (at 2.5 mm, 0.2 mm: "580" read "980"); 1 mm left of the width's.
    QVERIFY2(near(length->points[0].y(), oy - below * MM - (0.8 * MM + 9 * 0.73), 0.02),
             qPrintable(QString::number((oy - length->points[0].y()) / MM)));
    QVERIFY2(near(width->points[0].x(), ox - (left + 1.0) * MM, 0.02),
             qPrintable(QString::number((ox - width->points[0].x()) / MM - 1.0)));
    // Solid, whatever the pattern the last route or cut-out left.
    const auto solid_ticks = select(d.records(), [&](const CanvasRecord &r) {
        return r.op == Op::Line && r.dash.empty() && near(r.points[0].y(), oy - below * MM - 1.2 * MM, 0.02);
    });
    QCOMPARE(int(solid_ticks.size()), 2);
}
