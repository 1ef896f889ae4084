#include "test_drawing.h"

#include "base/drawing/drawing_page_layout.h"
#include "drawing_test_support.h"

#include <QTest>

using namespace drawing;
using namespace drawing_test;

Q_DECLARE_METATYPE(std::vector<QPointF>)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// A 600 x 400 panel drawn at scale 0.2 with its lower-left corner 40 mm from
// the page's left edge and 100 mm from its bottom: 120 x 80 mm on the page.
DrawingPageLayout page_600x400()
{
    DrawingPageLayout pg;
    pg.lpx = 600;
    pg.lpy = 400;
    pg.escala = 0.2;
    pg.origen_x = 40 * MM;
    pg.origen_y = 100 * MM;
    pg.lpx_esc = 120 * MM;
    pg.lpy_esc = 80 * MM;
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
    // Each point: its panel x and y in mm. Levels follow where the texts land,
    // not how close the points are.
    QTest::addColumn<std::vector<QPointF>>("points");
    QTest::addColumn<std::vector<int>>("xLevels"); // recorded horizontal levels, in order
    QTest::newRow("first point: level 1") << std::vector<QPointF>{{100, 50}} << std::vector<int>{1};
    QTest::newRow("a duplicate within 0.5 pt")
        << std::vector<QPointF>{{100, 50}, {100 + 0.49 / (0.2 * MM), 110}} << std::vector<int>{1};
    // Two texts one over the other on neighbouring levels stand 1 mm apart, under a
    // character's width, and read as one number: the second takes the level after.
    QTest::newRow("exactly 0.5 pt apart is no duplicate")
        << std::vector<QPointF>{{100, 50}, {100 + 0.5 / (0.2 * MM), 110}} << std::vector<int>{1, 3};
    QTest::newRow("texts clear of each other share a level")
        << std::vector<QPointF>{{100, 50}, {250, 110}} << std::vector<int>{1, 1};
    // One line, two dimensions: each text in its own stretch, or the longer one a level out.
    QTest::newRow("150's text would stand between the 0 and 100 ticks: next level")
        << std::vector<QPointF>{{100, 50}, {150, 110}} << std::vector<int>{1, 2};
    QTest::newRow("100 drawn after 150, whose text its stretch would hold: next level")
        << std::vector<QPointF>{{150, 50}, {100, 110}} << std::vector<int>{1, 2};
    QTest::newRow("80 long and 20 short from one edge")
        << std::vector<QPointF>{{80, 50}, {20, 110}} << std::vector<int>{1, 3};
    QTest::newRow("long forms 7.1 mm apart on the page")
        << std::vector<QPointF>{{100, 50}, {135.5, 110}} << std::vector<int>{1, 3};
    // Every other level where they stand, then the levels between with the text moved along.
    QTest::newRow("five close points take levels 1, 3, 5, then 2 and 4")
        << std::vector<QPointF>{{100, 20}, {102, 60}, {104, 100}, {106, 140}, {108, 180}}
        << std::vector<int>{1, 3, 5, 2, 4};
    QTest::newRow("a dimension below does not raise one above")
        << std::vector<QPointF>{{100, 350}, {101, 50}} << std::vector<int>{1, 1};
    QTest::newRow("a duplicate after a raise draws nothing")
        << std::vector<QPointF>{{100, 50}, {103, 110}, {100, 170}} << std::vector<int>{1, 3};
}

void TestDrawingPointDimensions::levelsAndDuplicates()
{
    QFETCH(std::vector<QPointF>, points);
    QFETCH(std::vector<int>, xLevels);
    DrawingPageLayout pg = page_600x400();
    RecordingCanvas c;
    for (const QPointF &p : points)
        pg.acotar_punto_dinamico(c, p.x(), p.y(), pg.page_x(p.x()), pg.page_y(p.y()), "x");
    QCOMPARE(levels(pg.cotas_x_dibujadas), xLevels);
    // Each level moves its dimension line 2.5 mm further out: 5.5, 8.0, 10.5... mm from the
    // edge; the text 0.8 mm above a line above the panel, its top 0.8 mm under a line below it.
    const auto horizontal_texts = of_op(c.records(), Op::Text);
    QCOMPARE(horizontal_texts.size(), xLevels.size());
    for (size_t i = 0; i < xLevels.size(); ++i) {
        const CotaDibujada &e = pg.cotas_x_dibujadas[i];
        const double y = horizontal_texts[i]->points[0].y() / MM;
        if (e.lado == Lado::Arriba)
            QVERIFY2(near(y, 180 + 3 + 2.5 * xLevels[i] + 0.8), qPrintable(QString::number(y)));
        else
            QVERIFY2(near(y, 100 - 3 - 2.5 * xLevels[i] - 2.3), qPrintable(QString::number(y)));
    }
    QCOMPARE(c.saved_levels(), 0);
}

void TestDrawingPointDimensions::edgeMargins()
{
    DrawingPageLayout pg = page_600x400();
    RecordingCanvas c;
    const QPointF points[] = {{0.5, 100}, {599.5, 150}, {100, 0.5}, {150, 399.5}, {0.6, 399.4}};
    for (const QPointF &p : points)
        pg.acotar_punto_dinamico(c, p.x(), p.y(), pg.page_x(p.x()), pg.page_y(p.y()));
    // Only the panel's inner points: x 100, 150 and 0.6; y 100, 150 and 399.4.
    QCOMPARE(int(pg.cotas_x_dibujadas.size()), 3);
    QCOMPARE(int(pg.cotas_y_dibujadas.size()), 3);
    QCOMPARE(texts(c.records()),
             (QStringList{QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("100"), QStringLiteral("150"),
                          QStringLiteral("0.6"), QStringLiteral("0.6")}));
}

void TestDrawingPointDimensions::edgesAndValues_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("xText");
    QTest::addColumn<double>("xLineY"); // page mm of the horizontal dimension line
    QTest::addColumn<QString>("yText");
    QTest::addColumn<double>("yLineX"); // page mm of the vertical dimension line
    QTest::newRow("mid-length is measured from the left")
        << QPointF(300, 100) << QStringLiteral("300") << 185.5 << QStringLiteral("100") << 34.5;
    QTest::newRow("mid-width is measured from the bottom")
        << QPointF(100, 200) << QStringLiteral("100") << 94.5 << QStringLiteral("200") << 34.5;
    QTest::newRow("right half, lower half")
        << QPointF(500, 340) << QStringLiteral("100") << 94.5 << QStringLiteral("60") << 165.5;
}

void TestDrawingPointDimensions::edgesAndValues()
{
    QFETCH(QPointF, point);
    QFETCH(QString, xText);
    QFETCH(double, xLineY);
    QFETCH(QString, yText);
    QFETCH(double, yLineX);
    DrawingPageLayout pg = page_600x400();
    RecordingCanvas c;
    c.set_dash({9, 9});
    pg.acotar_punto_dinamico(c, point.x(), point.y(), pg.page_x(point.x()), pg.page_y(point.y()));
    QCOMPARE(texts(c.records()), (QStringList{xText, yText}));
    const auto lines = of_op(c.records(), Op::Line);
    QCOMPARE(int(lines.size()), 12); // per axis: the extension line, then the dimension's five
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
    DrawingPageLayout pg = page_600x400();
    RecordingCanvas c;
    const std::string a = axis.toStdString();
    pg.acotar_punto_dinamico(c, 100, 100, pg.page_x(100), pg.page_y(100), a);
    QCOMPARE(int(pg.cotas_x_dibujadas.size()), xEntries);
    QCOMPARE(int(pg.cotas_y_dibujadas.size()), yEntries);
    QCOMPARE(int(texts(c.records()).size()), xEntries + yEntries);
    QCOMPARE(c.saved_levels(), 0);
}
