// Texts a workshop can read: on each page no two texts touch, none leaves
// the frame or lands on the title block, and every value is printed or
// counted. Ink is measured with the font the PDF embeds, not with the
// renderer's own widths.
#include "test_drawing.h"

#include "base/exports/pdf_fonts.h"
#include "drawing_test_support.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTest>

using namespace drawing;
using namespace drawing_test;

namespace {

// The default depth of 12 is blind in these panels and prints as P=12mm; a depth of 18 goes
// through and prints the diameter alone.
Json drill(double x, double y, double dia, double dp = 12)
{
    return {{"x", x}, {"y", y}, {"dia", dia}, {"dp", dp}};
}

Json saw(double x0, double x1, double y, double dp)
{
    return {
        {"dp", dp},
        {"paths", Json::array({{{"type", "start"}, {"x", x0}, {"y", y}}, {{"type", "line"}, {"x", x1}, {"y", y}}})}};
}

// A blind half-round pocket of radius r about (xc, yc): start, arc, line back.
Json half_round(double xc, double yc, double r)
{
    return {{"dp", 8},
            {"paths",
             Json::array({{{"type", "start"}, {"x", xc - r}, {"y", yc}},
                          {{"type", "arc"}, {"x", xc + r}, {"y", yc}, {"xc", xc}, {"yc", yc}, {"dir", "dirCW"}},
                          {{"type", "line"}, {"x", xc - r}, {"y", yc}}})}};
}

// A rounded rectangle of corner radius r, `inset` in from the panel's edges.
Json rounded(double lpx, double lpy, double r, double inset, double dp)
{
    // The path runs clockwise from the end of the top left corner, as panel y is counted down from
    // the top edge. The inset moves the sides and the arc centres but leaves r unchanged, so two
    // nested routes carry the same radius. With inset 3 and r 97.5 the start is at (100.5, 3).
    // Both inner sides must be at least 2r long, or the straight pieces would run backwards.
    const double a = inset, b = lpx - inset, c = lpy - inset;
    const auto pt = [](const char *type, double x, double y) { return Json{{"type", type}, {"x", x}, {"y", y}}; };
    const auto arc = [](double x, double y, double xc, double yc) {
        return Json{{"type", "arc"}, {"x", x}, {"y", y}, {"xc", xc}, {"yc", yc}, {"dir", "dirCW"}};
    };
    return {{"dp", dp},
            {"paths",
             Json::array({pt("start", a + r, a), pt("line", b - r, a), arc(b, a + r, b - r, a + r),
                          pt("line", b, c - r), arc(b - r, c, b - r, c - r), pt("line", a + r, c),
                          arc(a, c - r, a + r, c - r), pt("line", a, a + r), arc(a + r, a, a + r, a + r)})}};
}

// The ink of a text on the page, y up, rotation included.
QRectF ink(const CanvasRecord &t)
{
    // Only the resolution of this image matters: at 72 dots per inch one pixel is one point, so
    // the font metrics come out in page units.
    QImage device(8, 8, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(72 / 0.0254));
    device.setDotsPerMeterY(qRound(72 / 0.0254));
    // Measuring at ten times the size and dividing by ten afterwards keeps rounding to whole
    // pixels from distorting the small texts.
    const QFontMetricsF fm(exports::pdf_font(t.font_size * 10, t.font == QLatin1String("Helvetica-Bold")), &device);
    const QRectF big = fm.tightBoundingRect(t.text); // y down, from the baseline
    // A centred text starts half its advance to the left of its anchor; the 20 is that half
    // combined with the tenfold size. Other alignments are measured as starting at the anchor.
    const double shift = t.align == TextAlign::Centre ? -fm.horizontalAdvance(t.text) / 20 : 0;
    const double u0 = big.left() / 10 + shift, u1 = big.right() / 10 + shift;
    const double v0 = -big.bottom() / 10, v1 = -big.top() / 10; // y up
    const QPointF a = t.points[0];
    // A quarter turn anticlockwise sends (u, v) to (-v, u). Ink spanning u 0 to 10 and v 0 to 5 at
    // anchor (100, 200) thus covers x 95 to 100 and y 200 to 210. Other angles are treated as
    // unrotated. As y points up, top() of the returned rectangle is its lower edge.
    if (std::abs(t.angle - 90) < 1e-6)
        return QRectF(QPointF(a.x() - v1, a.y() + u0), QPointF(a.x() - v0, a.y() + u1));
    return QRectF(QPointF(a.x() + u0, a.y() + v0), QPointF(a.x() + u1, a.y() + v1));
}

bool in_title_block(const CanvasRecord &t)
{
    // The limit is the lower side of the area that pages() allows for the other texts, so each
    // text falls under one of the two sets of rules. The anchor decides, not the ink.
    return t.points[0].y() < 29 * MM;
}

QString describe(const CanvasRecord &t)
{
    return QStringLiteral("\"%1\" at (%2, %3) mm")
        .arg(t.text)
        .arg(t.points[0].x() / MM, 0, 'f', 1)
        .arg(t.points[0].y() / MM, 0, 'f', 1);
}

} // namespace

// The printed column lists texts that must appear, not the full content of the page. The geometric
// checks in pages() run on each row whatever that list holds, so a row may leave it empty.
void TestDrawingPlacement::pages_data()
{
    QTest::addColumn<Json>("plano");
    QTest::addColumn<QString>("etiq");
    QTest::addColumn<QStringList>("printed"); // texts the page must show

    QTest::newRow("80 long and 20 short on one side")
        << panel(600, 400, Json::array({drill(80, 50, 5), drill(20, 120, 5)})) << QString()
        << QStringList{QStringLiteral("80"), QStringLiteral("20")};
    QTest::newRow("32 mm shelf-pin row") << panel(
        600, 400, Json::array({drill(164, 37, 5), drill(196, 37, 5), drill(228, 37, 5), drill(260, 37, 5)}))
                                         << QString()
                                         << QStringList{QStringLiteral("164"), QStringLiteral("196"),
                                                        QStringLiteral("228"), QStringLiteral("260")};
    QTest::newRow("drawer front 88 and 30") << panel(600, 150, Json::array({drill(30, 40, 5), drill(88, 110, 5)}))
                                            << QString() << QStringList{QStringLiteral("88"), QStringLiteral("30")};
    // The bores stand at 100, 106 and so on to 130. Six separate numbers would not fit, so one
    // text gives the first position and five steps of 6; their shared y of 200 is printed once.
    Json six = Json::array();
    for (int i = 0; i < 6; ++i)
        six.push_back(drill(100 + 6 * i, 200, 5));
    QTest::newRow("six bores 6 mm apart")
        << panel(600, 400, six) << QString() << QStringList{QStringLiteral("100 + 5×6"), QStringLiteral("200")};
    // The bores are 31.5 mm apart, which at 136 / 600 is 7.1 mm on the page: enough for two
    // dimension lines, but not for both texts side by side.
    QTest::newRow("two long forms just over 7 mm apart")
        << panel(600, 400, Json::array({drill(100, 50, 5), drill(131.5, 120, 5)})) << QString()
        << QStringList{QStringLiteral("100"), QStringLiteral("131.5")};
    Json back = panel(800, 600, Json::array({drill(60, 300, 8, 10)}), Json(),
                      Json::array({{{"x", 0}, {"y", 12}, {"w", 800}, {"h", 8}, {"dp", 8.5}},
                                   {{"x", 0}, {"y", 580}, {"w", 800}, {"h", 8}, {"dp", 6}}}));
    QTest::newRow("two grooves P=8.5 and P=6")
        << back << QString() << QStringList{QStringLiteral("P=8.5mm"), QStringLiteral("P=6mm")};
    // Each pocket starts 2 mm further right and 20 mm further down than the last, so five equal
    // depth labels compete for nearly the same place and are merged into one with a count.
    Json pockets = Json::array();
    for (int i = 0; i < 5; ++i)
        pockets.push_back(saw(100 + 2 * i, 300, 50 + 20 * i, 8));
    QTest::newRow("five equal P=8mm") << panel(600, 400, {}, pockets) << QString()
                                      << QStringList{QStringLiteral("P=8mm ×5")};
    QTest::newRow("two R97.5 arcs a few mm apart")
        << panel(800, 600, {}, Json::array({half_round(300, 300, 97.5), half_round(303, 303, 97.5)})) << QString()
        << QStringList{QStringLiteral("R97.5 ×2")};
    // Eight corner arcs share one radius, four in each route, yet the label counts ×2: one for
    // each route.
    QTest::newRow("rounded worktop, two routes 3 mm apart")
        << panel(1359.5, 663, {}, Json::array({rounded(1359.5, 663, 97.5, 0, 30), rounded(1359.5, 663, 97.5, 3, 10)}))
        << QString() << QStringList{QStringLiteral("R97.5 ×2")};
    // Each cup has a screw bore 22.5 mm above and below it, giving fifteen drills in two close
    // columns. The first cup is 100 mm from the top and the last 716 - 616 = 100 mm from the
    // bottom, so both ends give the same values, 100 and 100 + 22.5.
    Json door = Json::array();
    for (double y : {100.0, 229.0, 358.0, 487.0, 616.0}) {
        door.push_back(drill(22.5, y, 35, 13));
        door.push_back(drill(32, y - 22.5, 8, 10));
        door.push_back(drill(32, y + 22.5, 8, 10));
    }
    Json hinged = panel(459.5, 716, door);
    hinged["corte"] = "Bisagrado";
    QTest::newRow("door with five hinge cups and their screws")
        << hinged << QString() << QStringList{QStringLiteral("100"), QStringLiteral("122.5")};
    QTest::newRow("three dowels 9 mm from the top of a tall side")
        << panel(300, 2100, Json::array({drill(37, 9, 8), drill(150, 9, 8), drill(263, 9, 8)})) << QString()
        << QStringList{QStringLiteral("Ø8 ×3 P=12mm")};
    QTest::newRow("dowel 9 mm from the top edge") << panel(600, 400, Json::array({drill(300, 9, 8)})) << QString()
                                                  << QStringList{QStringLiteral("Ø8 P=12mm"), QStringLiteral("9")};
    // Positions in the right half are measured from the right edge, so x 591 prints as 600 - 591 =
    // 9.
    QTest::newRow("dowel 9 mm from the right edge") << panel(600, 400, Json::array({drill(591, 200, 8)})) << QString()
                                                    << QStringList{QStringLiteral("Ø8 P=12mm"), QStringLiteral("9")};
    QTest::newRow("through bore 9 mm from the right edge")
        << panel(600, 400, Json::array({drill(591, 200, 8, 18)})) << QString()
        << QStringList{QStringLiteral("Ø8"), QStringLiteral("9")};
    // The centre lies 100 mm beyond the panel's right edge. The drill must still be labelled, and
    // the label must still stay inside the frame.
    QTest::newRow("drill outside the panel")
        << panel(600, 400, Json::array({drill(700, 200, 8)})) << QString() << QStringList{QStringLiteral("Ø8 P=12mm")};
    QTest::newRow("40 capitals in the title block")
        << panel(600, 400) << QStringLiteral("MUEBLE BAJO FREGADERO COCINA PRINCIPAL XL") << QStringList{};
}

void TestDrawingPlacement::pages()
{
    QFETCH(Json, plano);
    QFETCH(QString, etiq);
    QFETCH(QStringList, printed);
    const Drawn d = draw(plano, QStringLiteral("MEC-01"), etiq);
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    const auto all = of_op(d.records(), Op::Text);
    const QStringList shown = texts(d.records());
    for (const QString &t : printed)
        QVERIFY2(shown.contains(t), qPrintable(t + QStringLiteral(" not in: ") + shown.join(QLatin1Char('|'))));
    // This is the frame, 11 to 199 mm across and up to 286 mm, with its bottom raised to 29 mm to
    // leave out the title block.
    const QRectF room(QPointF(11 * MM, 29 * MM), QPointF(199 * MM, 286 * MM));
    for (size_t i = 0; i < all.size(); ++i) {
        const QRectF a = ink(*all[i]);
        if (!in_title_block(*all[i]))
            QVERIFY2(room.contains(a), qPrintable(describe(*all[i]) + QStringLiteral(" leaves the frame")));
        // Starting at i + 1 tests each pair once. Title-block texts take part here although they
        // are exempt from the room check.
        for (size_t j = i + 1; j < all.size(); ++j) {
            const QRectF b = ink(*all[j]);
            QVERIFY2(!a.intersects(b), qPrintable(describe(*all[i]) + QStringLiteral(" over ") + describe(*all[j])));
            // Two texts side by side on one line must not read as one.
            if (all[i]->angle == 0 && all[j]->angle == 0 && a.top() < b.bottom() && b.top() < a.bottom())
                QVERIFY2(std::max(a.left(), b.left()) - std::min(a.right(), b.right()) >= 1,
                         qPrintable(describe(*all[i]) + QStringLiteral(" runs into ") + describe(*all[j])));
        }
    }
    // No label on the panel outline's line.
    const CanvasRecord *outline = panel_outline(d.records());
    const QRectF panel_box(outline->points[0], QSizeF(outline->w, outline->h));
    for (const CanvasRecord *t : all) {
        // Dimension numbers are also set at 6 pt, so the leading R is what picks out the radius
        // labels. The dimension numbers themselves are not held to the outline rule.
        const bool radio = t->font_size == 6 && t->text.startsWith(QLatin1Char('R'));
        if (in_title_block(*t) || (t->font_size != 6.5 && !radio))
            continue;
        // The ink is widened by 0.75 pt on each side to keep a little air to the line. A label
        // passes when it is wholly inside the panel or wholly outside it.
        const QRectF a = ink(*t).adjusted(-0.75, -0.75, 0.75, 0.75);
        QVERIFY2(!a.intersects(panel_box) || panel_box.contains(a),
                 qPrintable(describe(*t) + QStringLiteral(" on the outline")));
    }
    // Title-block values stay in their cells: at most 1 mm short of the next rule.
    const double rules[] = {56, 91, 151, 171, 199};
    for (const CanvasRecord *t : all) {
        if (!in_title_block(*t))
            continue;
        const double right = ink(*t).right() / MM;
        // The first rule to the right of the text's start closes its cell: a value starting at 94
        // mm belongs to the rule at 151 and must end by 150.5. The search relies on title-block
        // texts starting left of the last rule, at 199 mm.
        const double cell_end =
            *std::find_if(std::begin(rules), std::end(rules), [&](double r) { return r * MM > t->points[0].x(); });
        QVERIFY2(right <= cell_end - 0.5, qPrintable(describe(*t) + QStringLiteral(" runs over its cell")));
        QVERIFY(t->font_size >= 5);
    }
}

void TestDrawingPlacement::titleBlockFit_data()
{
    QTest::addColumn<QString>("etiq");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("size");
    // A negative size stands for any size from 5 up to but not including 8, and a row without a
    // shown text expects a shortened one that ends in an ellipsis.
    QTest::newRow("short stays at 8 pt") << QStringLiteral("TRASERA") << QStringLiteral("TRASERA") << 8.0;
    // The label has 41 characters and the block keeps 40, so the final L is dropped before the
    // size is reduced.
    QTest::newRow("long capitals shrink")
        << QStringLiteral("MUEBLE BAJO FREGADERO COCINA PRINCIPAL XL")
        << QStringLiteral("MUEBLE BAJO FREGADERO COCINA PRINCIPAL X") << -1.0; // 40 characters, smaller
    QTest::newRow("too wide even at 5 pt is cut") << QString(45, QLatin1Char('W')) << QString() << 5.0;
}

void TestDrawingPlacement::titleBlockFit()
{
    QFETCH(QString, etiq);
    QFETCH(QString, shown);
    QFETCH(double, size);
    const Drawn d = draw(panel(600, 400), QStringLiteral("MEC-01"), etiq);
    QVERIFY(d.result.ok());
    // The value is found by its anchor, because its text and size are what the rows vary.
    const auto values = select(d.records(), [](const CanvasRecord &r) {
        return r.op == Op::Text && near(r.points[0].x(), 94 * MM) && near(r.points[0].y(), 14 * MM);
    });
    QCOMPARE(int(values.size()), 1);
    const CanvasRecord &v = *values[0];
    if (!shown.isEmpty())
        QCOMPARE(v.text, shown);
    else
        QVERIFY2(v.text.endsWith(QStringLiteral("…")) && v.text.startsWith(QStringLiteral("WWW")), qPrintable(v.text));
    if (size > 0)
        QCOMPARE(v.font_size, size);
    else
        QVERIFY(v.font_size >= 5 && v.font_size < 8);
    // This leaves 1 mm before the rule at 151 mm, twice the margin that pages() asks for.
    QVERIFY2(ink(v).right() <= 150 * MM, qPrintable(QString::number(ink(v).right() / MM)));
}
