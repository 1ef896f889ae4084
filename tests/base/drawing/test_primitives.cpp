/*
 * Calls the dimension and centre-line functions directly on a recording canvas, without a page
 * layout, and checks the lines and texts they leave in it. Inputs and expected positions are given
 * in millimetres and converted with MM, since the canvas works in points. The checks pick lines by
 * index, so they depend on the drawing order: two extension lines, the dimension line, two ticks,
 * and last the leader when there is one.
 */
#include "test_drawing.h"

#include "base/drawing/cotas.h"
#include "base/drawing/canvas/recording_canvas.h"
#include "drawing_test_support.h"

#include <QTest>

using namespace drawing;
using namespace drawing_test;

namespace {

// A failed check returns from this helper only, so the calling test runs on and can report further
// mismatches.
void check_at(const CanvasRecord &r, int i, double x_mm, double y_mm)
{
    QVERIFY2(near(r.points[size_t(i)].x(), x_mm * MM) && near(r.points[size_t(i)].y(), y_mm * MM),
             qPrintable(QStringLiteral("(%1, %2) mm, expected (%3, %4)")
                            .arg(r.points[size_t(i)].x() / MM)
                            .arg(r.points[size_t(i)].y() / MM)
                            .arg(x_mm)
                            .arg(y_mm)));
}

} // namespace

void TestDrawingPrimitives::dimensionForms_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<double>("p2"); // x2 (or y2) in mm; x1 = y1 = 0
    QTest::addColumn<double>("offset"); // mm
    QTest::addColumn<bool>("leader");
    QTest::addColumn<QPointF>("leaderFrom"); // mm
    QTest::addColumn<QPointF>("leaderTo");
    QTest::addColumn<QPointF>("textAt");
    QTest::addColumn<bool>("centred");
    // Ten millimetres is the shortest length that takes the long form. The text is centred at 10 /
    // 2 = 5, 0.8 mm above the line at 5.
    QTest::newRow("10 mm: long form, above")
        << false << 10.0 << 5.0 << false << QPointF() << QPointF() << QPointF(5, 5.8) << true;
    // Just under the limit, the text moves outside: a 3 mm leader runs from 9.99 to 12.99 and the
    // text starts 1 mm after it, at 13.99.
    QTest::newRow("9.99 mm: short form") << false << 9.99 << 5.0 << true << QPointF(9.99, 5) << QPointF(12.99, 5)
                                         << QPointF(13.99, 5.8) << false;
    // Only an offset above zero counts as above, so zero puts the text 2.5 mm under the line.
    QTest::newRow("offset 0 is below") << false << 20.0 << 0.0 << false << QPointF() << QPointF() << QPointF(10, -2.5)
                                       << true;
    // The form depends on the absolute length, here 5, and the leader starts at the larger of the
    // two x values, 0, whichever argument holds it.
    QTest::newRow("x2 left of x1: leader at the larger x")
        << false << -5.0 << -5.0 << true << QPointF(0, -5) << QPointF(3, -5) << QPointF(4, -7.5) << false;
    // To the right, the turned text stands 2.5 mm beyond the line, 5 + 2.5 = 7.5; to the left it
    // needs only 1 mm, as in the next row.
    QTest::newRow("vertical long, right")
        << true << 20.0 << 5.0 << false << QPointF() << QPointF() << QPointF(7.5, 10) << true;
    QTest::newRow("vertical long, left") << true << 20.0 << -5.0 << false << QPointF() << QPointF() << QPointF(-6, 10)
                                         << true;
    // The leader follows the text's column at x 7.5, not the dimension line at x 5, and runs up
    // from 6 to 9 with the text 1 mm further on.
    QTest::newRow("vertical short, right")
        << true << 6.0 << 5.0 << true << QPointF(7.5, 6) << QPointF(7.5, 9) << QPointF(7.5, 10) << false;
    QTest::newRow("vertical short, offset 0")
        << true << 6.0 << 0.0 << true << QPointF(-1, 6) << QPointF(-1, 9) << QPointF(-1, 10) << false;
}

void TestDrawingPrimitives::dimensionForms()
{
    QFETCH(bool, vertical);
    QFETCH(double, p2);
    QFETCH(double, offset);
    QFETCH(bool, leader);
    QFETCH(QPointF, leaderFrom);
    QFETCH(QPointF, leaderTo);
    QFETCH(QPointF, textAt);
    QFETCH(bool, centred);

    RecordingCanvas c;
    c.set_dash({2, 2}); // the caller's pattern reaches every line but the leader
    if (vertical)
        dibujar_cota_vertical(c, 0, 0, p2 * MM, offset * MM, 12.5);
    else
        dibujar_cota_horizontal(c, 0, 0, p2 * MM, offset * MM, 12.5);

    const auto lines = of_op(c.records(), Op::Line);
    QCOMPARE(int(lines.size()), leader ? 6 : 5);
    for (size_t i = 0; i < 5; ++i) {
        QCOMPARE(lines[i]->dash, (std::vector<double>{2, 2}));
        QCOMPARE(lines[i]->line_width, 0.4);
        QCOMPARE(hex_color(lines[i]->stroke_color), QStringLiteral("#475569"));
    }
    if (leader) {
        QVERIFY(lines[5]->dash.empty());
        check_at(*lines[5], 0, leaderFrom.x(), leaderFrom.y());
        check_at(*lines[5], 1, leaderTo.x(), leaderTo.y());
    }
    const auto text = of_op(c.records(), Op::Text);
    QCOMPARE(int(text.size()), 1);
    // The printed value is the argument passed in, not the measured length: the rows draw spans
    // from 5 to 20 mm and all show 12.5.
    QCOMPARE(text[0]->text, QStringLiteral("12.5"));
    QCOMPARE(text[0]->align, centred ? TextAlign::Centre : TextAlign::Left);
    QCOMPARE(text[0]->angle, vertical ? 90.0 : 0.0);
    QCOMPARE(text[0]->font, QStringLiteral("Helvetica"));
    QCOMPARE(text[0]->font_size, 6.0);
    QCOMPARE(hex_color(text[0]->fill_color), QStringLiteral("#111827"));
    check_at(*text[0], 0, textAt.x(), textAt.y());
}

void TestDrawingPrimitives::extensionLines_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<double>("offset"); // mm
    QTest::addColumn<QPointF>("from"); // first extension line, mm
    QTest::addColumn<QPointF>("to");
    // An extension line starts 1.5 mm from the measured point and ends 2 mm past the dimension
    // line, so an offset of 5 gives 1.5 to 7.
    QTest::newRow("horizontal above") << false << 5.0 << QPointF(0, 1.5) << QPointF(0, 7);
    QTest::newRow("horizontal below") << false << -5.0 << QPointF(0, -1.5) << QPointF(0, -7);
    QTest::newRow("vertical right") << true << 5.0 << QPointF(1.5, 0) << QPointF(7, 0);
    // Zero takes the negative side, and with the line at 0 only the stretch from -1.5 to -2 is
    // left.
    QTest::newRow("vertical zero offset goes left") << true << 0.0 << QPointF(-1.5, 0) << QPointF(-2, 0);
}

void TestDrawingPrimitives::extensionLines()
{
    QFETCH(bool, vertical);
    QFETCH(double, offset);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    RecordingCanvas c;
    if (vertical)
        dibujar_cota_vertical(c, 0, 0, 30 * MM, offset * MM, 30);
    else
        dibujar_cota_horizontal(c, 0, 0, 30 * MM, offset * MM, 30);
    const auto lines = of_op(c.records(), Op::Line);
    check_at(*lines[0], 0, from.x(), from.y());
    check_at(*lines[0], 1, to.x(), to.y());
    // The ticks: 45 degrees through each end of the dimension line, 1.2 mm each way.
    const CanvasRecord &tick = *lines[3];
    // Equal signed differences in x and y prove the slope as well as the length: twice 1.2 mm each
    // way, rising to the right.
    QVERIFY(near(tick.points[1].x() - tick.points[0].x(), 2.4 * MM));
    QVERIFY(near(tick.points[1].y() - tick.points[0].y(), 2.4 * MM));
}

void TestDrawingPrimitives::stateRestored()
{
    RecordingCanvas c;
    // Distinctive values are set first, so that a function which leaves its own pen, fill, dash or
    // font behind shows up in the comparison.
    c.set_stroke_color(QLatin1String("#123456"));
    c.set_fill_color(QLatin1String("#654321"));
    c.set_line_width(3);
    c.set_dash({7, 1});
    c.set_font(QStringLiteral("Helvetica-Bold"), 14);
    c.translate(5, 5);
    // This has to be a copy; a reference would follow the canvas and compare the state with
    // itself.
    const CanvasState before = c.state();
    // The 5 mm spans take the short form with its leader and the 50 mm one the long form, so both
    // paths have to restore the state.
    dibujar_cota_horizontal(c, 0, 0, 5 * MM, 3 * MM, 5);
    dibujar_cota_vertical(c, 0, 0, 5 * MM, 3 * MM, 5);
    dibujar_cota_vertical(c, 0, 0, 50 * MM, -3 * MM, 50, 9);
    dibujar_ejes_simetria(c, 10, 10, 4);
    const CanvasState &after = c.state();
    QCOMPARE(after.stroke, before.stroke);
    QCOMPARE(after.fill, before.fill);
    QCOMPARE(after.line_width, before.line_width);
    QCOMPARE(after.dash, before.dash);
    QCOMPARE(after.font, before.font);
    QCOMPARE(after.font_size, before.font_size);
    QCOMPARE(after.ctm, before.ctm);
    QCOMPARE(after.angle, 0.0);
    QCOMPARE(c.saved_levels(), 0);
}

void TestDrawingPrimitives::centreLines()
{
    RecordingCanvas c;
    dibujar_ejes_simetria(c, 100, 200, 4);
    const auto lines = of_op(c.records(), Op::Line);
    QCOMPARE(int(lines.size()), 2);
    // The radius is already in points while the 3 mm overhang is converted, so each arm is 4 + 8.5
    // = 12.5 pt long and the horizontal line runs from about 87.5 to 112.5.
    const double ext = 4 + 3 * MM;
    QVERIFY(near(lines[0]->points[0].x(), 100 - ext) && near(lines[0]->points[1].x(), 100 + ext));
    QVERIFY(near(lines[0]->points[0].y(), 200) && near(lines[0]->points[1].y(), 200));
    QVERIFY(near(lines[1]->points[0].y(), 200 - ext) && near(lines[1]->points[1].y(), 200 + ext));
    for (const CanvasRecord *l : lines) {
        QCOMPARE(l->dash, (std::vector<double>{5, 2, 1, 2}));
        QCOMPARE(hex_color(l->stroke_color), QStringLiteral("#EF4444"));
        QCOMPARE(l->line_width, 0.4);
    }
}
