#include "test_drawing.h"

#include "base/drawing/plano_pagina.h"
#include "drawing_test_support.h"

#include <QTest>

using namespace drawing;
using namespace drawing_test;

Q_DECLARE_METATYPE(std::vector<QPointF>)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// A 600 x 400 panel drawn at scale 1 with its lower-left corner at the page origin.
PlanoPagina page_600x400()
{
    PlanoPagina pg;
    pg.lpx = 600;
    pg.lpy = 400;
    pg.escala = 1;
    pg.lpx_esc = 600 * MM;
    pg.lpy_esc = 400 * MM;
    return pg;
}

std::vector<int> levels(const std::vector<CotaDibujada> &cotas)
{
    std::vector<int> out;
    for (const CotaDibujada &c : cotas)
        out.push_back(c.nivel);
    return out;
}

} // namespace

void TestDrawingPointDimensions::levelsAndDuplicates_data()
{
    // Each point: its panel x in mm and its page x in points (the level depends
    // on the page x alone); the y values lie 40 mm apart, never close.
    QTest::addColumn<std::vector<QPointF>>("points");
    QTest::addColumn<std::vector<int>>("xLevels");   // recorded horizontal levels, in order
    const double tol = PlanoPagina::TOLERANCIA_CANVAS_MM;
    QTest::newRow("first point: level 1") << std::vector<QPointF>{{100, 300}} << std::vector<int>{1};
    QTest::newRow("a duplicate within 0.5 pt") << std::vector<QPointF>{{100, 300}, {101, 300.49}}
                                               << std::vector<int>{1};
    QTest::newRow("exactly 0.5 pt apart is no duplicate") << std::vector<QPointF>{{100, 300}, {101, 300.5}}
                                                          << std::vector<int>{1, 2};
    QTest::newRow("four close points: 1 2 3 3")
        << std::vector<QPointF>{{100, 300}, {102, 305}, {104, 310}, {106, 315}} << std::vector<int>{1, 2, 3, 3};
    QTest::newRow("only the entries within the tolerance count")
        << std::vector<QPointF>{{100, 300}, {106, 300 + 6 * MM}, {112, 300 + 12 * MM}} << std::vector<int>{1, 2, 3};
    QTest::newRow("exactly the tolerance apart stays at 1") << std::vector<QPointF>{{100, 0}, {120, tol}}
                                                            << std::vector<int>{1, 1};
    QTest::newRow("a duplicate after a raise draws nothing")
        << std::vector<QPointF>{{100, 300}, {103, 305}, {100, 300}} << std::vector<int>{1, 2};
}

void TestDrawingPointDimensions::levelsAndDuplicates()
{
    QFETCH(std::vector<QPointF>, points);
    QFETCH(std::vector<int>, xLevels);
    PlanoPagina pg = page_600x400();
    RecordingCanvas c;
    for (size_t i = 0; i < points.size(); ++i) {
        const double real_y = 50 + 40.0 * double(i);
        pg.acotar_punto_dinamico(c, points[i].x(), real_y, points[i].y(), pg.page_y(real_y));
    }
    QCOMPARE(levels(pg.cotas_x_dibujadas), xLevels);
    // The vertical dimensions are judged on their own: every point gets one, at level 1.
    QCOMPARE(levels(pg.cotas_y_dibujadas), std::vector<int>(points.size(), 1));
    // Each level moves its dimension line 2.5 mm further out: 5.5, 8.0, 10.5 mm above
    // the top edge, the text 0.8 mm above the line.
    const auto horizontal_texts =
        select(c.records(), [](const CanvasRecord &r) { return r.op == Op::Text && r.angle == 0; });
    QCOMPARE(horizontal_texts.size(), xLevels.size());
    for (size_t i = 0; i < xLevels.size(); ++i)
        QVERIFY(near(horizontal_texts[i]->points[0].y(), (400 + 3 + 2.5 * xLevels[i] + 0.8) * MM));
    QCOMPARE(c.saved_levels(), 0);
}

void TestDrawingPointDimensions::edgeMargins()
{
    PlanoPagina pg = page_600x400();
    RecordingCanvas c;
    const QPointF points[] = {{0.5, 100}, {599.5, 150}, {100, 0.5}, {150, 399.5}, {0.6, 399.4}};
    for (const QPointF &p : points)
        pg.acotar_punto_dinamico(c, p.x(), p.y(), pg.page_x(p.x()), pg.page_y(p.y()));
    // Only the panel's inner points: x 100, 150 and 0.6; y 100, 150 and 399.4.
    QCOMPARE(int(pg.cotas_x_dibujadas.size()), 3);
    QCOMPARE(int(pg.cotas_y_dibujadas.size()), 3);
    QCOMPARE(texts(c.records()), (QStringList{QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("100"),
                                              QStringLiteral("150"), QStringLiteral("0.6"), QStringLiteral("0.6")}));
}

void TestDrawingPointDimensions::edgesAndValues_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("xText");
    QTest::addColumn<double>("xLineY");   // page mm of the horizontal dimension line
    QTest::addColumn<QString>("yText");
    QTest::addColumn<double>("yLineX");   // page mm of the vertical dimension line
    QTest::newRow("mid-length is measured from the left") << QPointF(300, 100) << QStringLiteral("300") << 405.5
                                                          << QStringLiteral("100") << -5.5;
    QTest::newRow("mid-width is measured from the bottom") << QPointF(100, 200) << QStringLiteral("100") << -5.5
                                                           << QStringLiteral("200") << -5.5;
    QTest::newRow("right half, lower half") << QPointF(550, 390) << QStringLiteral("50") << -5.5
                                            << QStringLiteral("10") << 605.5;
}

void TestDrawingPointDimensions::edgesAndValues()
{
    QFETCH(QPointF, point);
    QFETCH(QString, xText);
    QFETCH(double, xLineY);
    QFETCH(QString, yText);
    QFETCH(double, yLineX);
    PlanoPagina pg = page_600x400();
    RecordingCanvas c;
    c.set_dash({9, 9});
    pg.acotar_punto_dinamico(c, point.x(), point.y(), pg.page_x(point.x()), pg.page_y(point.y()));
    QCOMPARE(texts(c.records()), (QStringList{xText, yText}));
    const auto lines = of_op(c.records(), Op::Line);
    QCOMPARE(int(lines.size()), 12);   // per axis: the extension line, then the dimension's five
    // The horizontal dimension line is the 4th line, the vertical one the 10th.
    QVERIFY(near(lines[3]->points[0].y() / MM, xLineY) && near(lines[3]->points[1].y() / MM, xLineY));
    QVERIFY(near(lines[9]->points[0].x() / MM, yLineX) && near(lines[9]->points[1].x() / MM, yLineX));
    // Dashed 2 on 2 off throughout; the extension lines in the light border colour.
    for (const CanvasRecord *l : lines)
        QCOMPARE(l->dash, (std::vector<double>{2, 2}));
    QCOMPARE(hex_color(lines[0]->stroke_color), QStringLiteral("#D1D5DB"));
    QCOMPARE(lines[0]->line_width, 0.3);
    QCOMPARE(hex_color(lines[3]->stroke_color), QStringLiteral("#475569"));
    QCOMPARE(c.state().dash, (std::vector<double>{9, 9}));
}

void TestDrawingPointDimensions::axis_data()
{
    QTest::addColumn<QString>("axis");
    QTest::addColumn<int>("xEntries");
    QTest::addColumn<int>("yEntries");
    QTest::newRow("both") << QStringLiteral("both") << 1 << 1;
    QTest::newRow("x") << QStringLiteral("x") << 1 << 0;
    QTest::newRow("y") << QStringLiteral("y") << 0 << 1;
    QTest::newRow("other") << QStringLiteral("z") << 0 << 0;
}

void TestDrawingPointDimensions::axis()
{
    QFETCH(QString, axis);
    QFETCH(int, xEntries);
    QFETCH(int, yEntries);
    PlanoPagina pg = page_600x400();
    RecordingCanvas c;
    const std::string a = axis.toStdString();
    pg.acotar_punto_dinamico(c, 100, 100, pg.page_x(100), pg.page_y(100), a);
    QCOMPARE(int(pg.cotas_x_dibujadas.size()), xEntries);
    QCOMPARE(int(pg.cotas_y_dibujadas.size()), yEntries);
    QCOMPARE(int(texts(c.records()).size()), xEntries + yEntries);
    QCOMPARE(c.saved_levels(), 0);
}
