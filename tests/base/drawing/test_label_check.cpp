// The label checker on small hand-made pages, where the answer is known: it
// must find what a workshop would misread and nothing else.
#include "test_drawing.h"

#include "drawing_test_support.h"
#include "base/drawing/cotas.h"
#include "label_check.h"
#include "workshop_pieces.h"

#include <QTest>

using namespace drawing;
using namespace label_check;

namespace {

using Records = std::vector<CanvasRecord>;

// Builds the record of one drawn text. The point is the anchor on the baseline: the left end of
// the text, or its middle when `centre` is set. The angle is in degrees and turns the text
// counter-clockwise, so at 90 it runs up the page with its ink to the left of the anchor.
CanvasRecord text(const QString &t, double x, double y, double angle = 0, bool centre = false,
                  const QString &font = QStringLiteral("Helvetica"), double size = 6)
{
    CanvasRecord r;
    r.op = CanvasRecord::Op::Text;
    r.text = t;
    r.points = {QPointF(x, y)};
    r.angle = angle;
    r.align = centre ? TextAlign::Centre : TextAlign::Left;
    r.font = font;
    r.font_size = size;
    r.fill = true;
    return r;
}

// Rebuilds a record from a JSON test column. "text", "x" and "y" must be present, since at()
// throws without them; the other keys fall back to the same defaults as text().
CanvasRecord text_of(const Json &j)
{
    return text(QString::fromStdString(j.at("text").get<std::string>()), j.at("x"), j.at("y"), j.value("angle", 0.0),
                j.value("centre", false), QString::fromStdString(j.value("font", std::string("Helvetica"))),
                j.value("size", 6.0));
}

// Packs a text for text_of() to unpack, so that one data column can carry a whole list of texts.
// Font and size are not stored, so these texts come back as 6 pt Helvetica.
Json text_json(const QString &t, double x, double y, double angle = 0, bool centre = false)
{
    return {{"text", t.toStdString()}, {"x", x}, {"y", y}, {"angle", angle}, {"centre", centre}};
}

// (x, y) is the lower-left corner, as y grows up the page: a rectangle at y = 10 with height 30
// ends at 40.
CanvasRecord rect(double x, double y, double w, double h, bool stroke, bool fill, double width)
{
    CanvasRecord r;
    r.op = CanvasRecord::Op::Rect;
    r.points = {QPointF(x, y)};
    r.w = w;
    r.h = h;
    r.stroke = stroke;
    r.fill = fill;
    r.line_width = width;
    return r;
}

// A stroked line of 1 pt, the width of the title block's dividers. bores_and_lines() overwrites
// the width, because a leader or guide must be thinner than this.
CanvasRecord line(double x1, double y1, double x2, double y2)
{
    CanvasRecord r;
    r.op = CanvasRecord::Op::Line;
    r.points = {QPointF(x1, y1), QPointF(x2, y2)};
    r.stroke = true;
    r.line_width = 1;
    return r;
}

// Bores [x, y, r] drawn as the plan draws them (filled, 1 pt rim), then
// lines [x1, y1, x2, y2] or [x1, y1, x2, y2, width] (0.3 pt unless told).
Records bores_and_lines(const Json &circles, const Json &lines)
{
    // Circles go in before lines, and the callers append their label last, so a label's index in
    // the report does not depend on how many marks surround it.
    Records plan;
    for (const Json &c : circles) {
        CanvasRecord r;
        r.op = CanvasRecord::Op::Circle;
        r.points = {QPointF(c[0], c[1])};
        r.r = c[2];
        r.stroke = r.fill = true;
        r.line_width = 1;
        plan.push_back(r);
    }
    for (const Json &l : lines) {
        CanvasRecord r = line(l[0], l[1], l[2], l[3]);
        // The optional fifth number is the width: [84, 147, 90, 147, 0.4] gives 0.4 pt, while [60,
        // 152, 120, 152] gives 0.3 pt. The width matters to the label field tests, where a 1 pt
        // line does not pass for a leader.
        r.line_width = l.size() > 4 ? double(l[4]) : 0.3;
        plan.push_back(r);
    }
    return plan;
}

// A page as the renderer draws it: the frame 10-200 x 10-290, a panel
// outline 50-150 x 100-200, the plan's texts, then a title block 10-200 x
// 10-40 in two rows and three columns (at 70 and 130) and its texts.
Records framed_page(const Records &plan = {}, const Records &title = {})
{
    // The panel leaves free strips on the page: x from 150 to 200 on its right and y from 40 to
    // 100 below it. Tests that need a text clear of the outline write it there.
    Records page{CanvasRecord{}, rect(10, 10, 190, 280, true, false, 1.2), rect(50, 100, 100, 100, true, true, 1.5)};
    // Plan texts must come before the title block's rectangle and title texts after it. This order
    // tells the two apart: a plan text at (20, 39) lies within the block, yet it is reported as
    // over it and not taken as one of its values.
    page.insert(page.end(), plan.begin(), plan.end());
    page.insert(
        page.end(),
        {rect(10, 10, 190, 30, true, true, 1), line(10, 25, 200, 25), line(70, 10, 70, 40), line(130, 10, 130, 40)});
    page.insert(page.end(), title.begin(), title.end());
    return page;
}

// Height of the ink alone in 6 pt Helvetica, without the font's line spacing. Test positions are
// built from it, so that a stated gap is the real gap between the inks. For a text turned by 90°
// the same number is its extent across the page.
double ink_height(const QString &t)
{
    return ink_box(text(t, 0, 0)).local.height();
}

// Where the ink of `t` ends when it is written from `x`. It also serves vertical texts: a text
// turned by 90° at y = 100 ends at the same number on the y axis as a level one at x = 100 does on
// the x axis.
double advance_gap_start(const QString &t, double x)
{
    return ink_box(text(t, x, 0)).bounds().right();
}

} // namespace

// Each row holds two texts and the heading of the single fault they must raise. The gaps are
// derived from measured ink boxes instead of fixed coordinates, so a row stays just inside or just
// outside its limit. Along a line the limit is a character's width, between stacked labels 0.8 mm,
// and between two dimension texts a character's width in every direction.
void TestLabelCheck::pairs_data()
{
    QTest::addColumn<Json>("texts");
    QTest::addColumn<QString>("fault"); // empty: none
    const QString over = QStringLiteral("over each other"),
                  side = QStringLiteral("side by side closer than a character"),
                  close = QStringLiteral("under 0.8 mm apart"),
                  dimensions = QStringLiteral("dimension texts closer than a character");
    const double h = ink_height(QStringLiteral("Ø5"));
    const double h80 = ink_height(QStringLiteral("80"));
    const double end80 = advance_gap_start(QStringLiteral("80"), 100);
    // The ink of "20" starts a little to the right of its anchor. Subtracting this lead puts the
    // ink itself, and not the anchor, at the wanted distance from "80".
    const double lead20 = ink_box(text(QStringLiteral("20"), 0, 0)).local.left();
    const QRectF ink80 = ink_box(text(QStringLiteral("80"), 0, 0)).local,
                 ink20 = ink_box(text(QStringLiteral("20"), 0, 0)).local;
    // "20" up and to the right of "80", its ink `dx` and `dy` points clear of it.
    const auto diagonal = [&](double dx, double dy) {
        // In these boxes y grows upwards, so QRectF's bottom(), the larger y, is the upper edge of
        // the ink and top() the lower one. The sum puts the lower edge of "20" exactly `dy` above
        // the upper edge of "80".
        return Json::array(
            {text_json(QStringLiteral("80"), 100, 100),
             text_json(QStringLiteral("20"), end80 - lead20 + dx, 100 + ink80.bottom() - ink20.top() + dy)});
    };
    // Two digits of 3.34 pt make "80" end near 106.7, so a text starting at 102 on the same
    // baseline runs into it.
    QTest::newRow("two texts on each other")
        << Json::array({text_json(QStringLiteral("80"), 100, 100), text_json(QStringLiteral("20"), 102, 100)}) << over;
    // A gap of exactly zero is not yet an overlap, so it falls under the 0.8 mm rule; the next
    // row, with 0.2 pt of real overlap, gets the graver heading.
    QTest::newRow("stacked, touching") << Json::array(
        {text_json(QStringLiteral("Ø5"), 100, 100), text_json(QStringLiteral("Ø5"), 100, 100 + h)})
                                       << close;
    QTest::newRow("stacked, 0.2 pt into each other")
        << Json::array({text_json(QStringLiteral("Ø5"), 100, 100), text_json(QStringLiteral("Ø5"), 100, 100 + h - 0.2)})
        << over;
    QTest::newRow("stacked, 0.7 mm apart") << Json::array(
        {text_json(QStringLiteral("Ø5"), 100, 100), text_json(QStringLiteral("Ø5"), 100, 100 + h + 0.7 * MM)})
                                           << close;
    // Just past 0.8 mm. These are bore labels, so the wider distance asked of two dimension texts
    // does not apply to them.
    QTest::newRow("stacked, 0.9 mm apart") << Json::array(
        {text_json(QStringLiteral("Ø5"), 100, 100), text_json(QStringLiteral("Ø5"), 100, 100 + h + 0.9 * MM)})
                                           << QString();
    // Along one line the inks need not overlap to count as over each other: "80" and "20" that
    // touch read as "8020". The next row shows that 0.5 pt still counts so, while 1.5 pt is
    // reported as side by side.
    QTest::newRow("one line, touching: reads as one number") << Json::array(
        {text_json(QStringLiteral("80"), 100, 100), text_json(QStringLiteral("20"), end80 - lead20, 100)})
                                                             << over;
    QTest::newRow("one line, 0.5 pt apart") << Json::array(
        {text_json(QStringLiteral("80"), 100, 100), text_json(QStringLiteral("20"), end80 - lead20 + 0.5, 100)})
                                            << over;
    QTest::newRow("one line, 1.5 pt apart") << Json::array(
        {text_json(QStringLiteral("80"), 100, 100), text_json(QStringLiteral("20"), end80 - lead20 + 1.5, 100)})
                                            << side;
    // The same 0.9 mm that is enough between stacked labels is too little along a line, where the
    // gap has to be told from the spacing inside a number.
    QTest::newRow("one line, 0.9 mm apart") << Json::array(
        {text_json(QStringLiteral("80"), 100, 100), text_json(QStringLiteral("20"), end80 - lead20 + 0.9 * MM, 100)})
                                            << side;
    // A digit of 6 pt Helvetica is 3.34 pt (1.18 mm) wide: closer, "Ø8Ø8" reads as one word.
    QTest::newRow("one line, 1.1 mm apart: under a digit's width") << Json::array(
        {text_json(QStringLiteral("80"), 100, 100), text_json(QStringLiteral("20"), end80 - lead20 + 1.1 * MM, 100)})
                                                                   << side;
    // 3.4 pt is just over the 3.34 pt of a digit, so this is the nearest that two texts on one
    // line may stand.
    QTest::newRow("one line, a digit's width apart") << Json::array(
        {text_json(QStringLiteral("80"), 100, 100), text_json(QStringLiteral("20"), end80 - lead20 + 3.4, 100)})
                                                     << QString();
    // The second text is raised by half its ink height, and the two still share enough height to
    // be read as one line.
    QTest::newRow("one line, lines half a height apart")
        << Json::array({text_json(QStringLiteral("80"), 100, 100),
                        text_json(QStringLiteral("20"), end80 - lead20 + 0.5, 100 + h80 / 2)})
        << over;
    // Corner to corner the distance counts, not the gap along one axis.
    QTest::newRow("diagonal, 0.5 mm clear on each axis") << diagonal(0.5 * MM, 0.5 * MM) << close;
    // Two dimension texts: a character's width (1.2 mm at 6 pt) every way.
    QTest::newRow("diagonal, 0.6 mm clear on each axis") << diagonal(0.6 * MM, 0.6 * MM) << dimensions;
    // Equal gaps on both axes make the true distance 1.41 times as large: 0.5 mm gives 0.71 mm,
    // under 0.8; 0.6 mm gives 0.85 mm, over 0.8 but under a digit's 1.18 mm; 0.9 mm gives 1.27 mm,
    // clear of both limits.
    QTest::newRow("diagonal, 0.9 mm clear on each axis") << diagonal(0.9 * MM, 0.9 * MM) << QString();
    // The hinge door's vertical texts on neighbouring levels, one over the other: 1 mm across
    // reads "77.5" and "122.5" as one; a character's width does not.
    const double h77 = ink_height(QStringLiteral("77.5"));
    // Both texts are turned by 90°, so their ink reaches left from the anchor by its height.
    // Moving the second anchor right by that height plus `across` leaves `across` between the
    // inks. The 2 pt shift along the page keeps them side by side without lining up their starts.
    const auto levels = [&](double across, const QString &other) {
        return Json::array(
            {text_json(QStringLiteral("77.5"), 100, 100, 90), text_json(other, 100 + h77 + across, 102, 90)});
    };
    // 1.0 mm lies between the two limits, above 0.8 mm and under the 1.18 mm of a digit, so the
    // fault comes from the dimension rule alone. At 1.3 mm both limits are met.
    QTest::newRow("neighbouring levels, 1 mm across") << levels(1.0 * MM, QStringLiteral("122.5")) << dimensions;
    QTest::newRow("neighbouring levels, 1.3 mm across") << levels(1.3 * MM, QStringLiteral("122.5")) << QString();
    // The same 1 mm passes as soon as one of the two is a bore label, because the wider limit
    // holds between two dimension texts.
    QTest::newRow("a bore label 1 mm across a dimension") << levels(1.0 * MM, QStringLiteral("Ø8")) << QString();
    // The turned text's ink lies to the left of its anchor, so the anchor has to go one ink height
    // beyond the 1 mm gap. Starting at y = 95 it runs past the height of the level text, so the
    // gap is measured straight across.
    QTest::newRow("a turned dimension 1 mm past the end of a level one") << Json::array(
        {text_json(QStringLiteral("350"), 100, 100),
         text_json(QStringLiteral("100"),
                   advance_gap_start(QStringLiteral("350"), 100) + 1.0 * MM + ink_height(QStringLiteral("100")), 95,
                   90)}) << dimensions;
    // The value is the same on purpose: equal texts far apart are two dimensions, not a fault.
    QTest::newRow("far apart") << Json::array(
        {text_json(QStringLiteral("80"), 100, 100), text_json(QStringLiteral("80"), 100, 130)})
                               << QString();
    // Seven digits take about 23 pt. The level text covers x from 100 to 123 and the turned one y
    // from 90 to 113 at x = 110, so they cross in the middle and neither anchor lies on the other
    // text.
    QTest::newRow("rotated 90°, crossing") << Json::array(
        {text_json(QStringLiteral("1234567"), 100, 100), text_json(QStringLiteral("1234567"), 110, 90, 90)})
                                           << over;
    // Of the 8 pt past the end, the turned text's own ink takes about 4.3, which leaves about 3.7
    // pt: just more than a digit's width.
    QTest::newRow("rotated 90°, beside the end") << Json::array(
        {text_json(QStringLiteral("1234567"), 100, 100),
         text_json(QStringLiteral("1234567"), advance_gap_start(QStringLiteral("1234567"), 100) + 8, 90, 90)})
                                                 << QString();
    // A 45° text's page-aligned bounds cover the corner where the short one stands; its ink does not.
    QTest::newRow("rotated 45°, in the corner of its bounds") << Json::array(
        {text_json(QStringLiteral("1234567890"), 100, 100, 45), text_json(QStringLiteral("8"), 100, 115)})
                                                              << QString();
    // The slanted baseline passes through (110, 110), where the "8" stands. In the row before,
    // (100, 115) is about 10.6 pt from that baseline although it lies within the page-aligned
    // bounds, so the pair shows that the turned box is compared and not its bounds.
    QTest::newRow("rotated 45°, on its ink") << Json::array(
        {text_json(QStringLiteral("1234567890"), 100, 100, 45), text_json(QStringLiteral("8"), 110, 110)})
                                             << over;
    // The second text starts at the height where the first one ends, on the same x: "164196" read
    // up the page. The rule for one line must follow the direction of the text.
    QTest::newRow("two vertical texts run together")
        << Json::array({text_json(QStringLiteral("164"), 100, 100, 90),
                        text_json(QStringLiteral("196"), 100, advance_gap_start(QStringLiteral("164"), 100), 90)})
        << over;
    // Centred at 100, "80" covers about 96.7 to 103.3, so a text starting at 103 touches it.
    QTest::newRow("centred text measured from its middle")
        << Json::array({text_json(QStringLiteral("80"), 100, 100, 0, true), text_json(QStringLiteral("20"), 103, 100)})
        << over;
    // Measured from its middle, "80" ends near 103.3 and leaves about 3.7 pt. Taken as
    // left-aligned it would end near 106.7 and be reported, so this row fails if the alignment is
    // ignored.
    QTest::newRow("centred text, clear of a short form")
        << Json::array({text_json(QStringLiteral("80"), 100, 100, 0, true), text_json(QStringLiteral("20"), 107, 100)})
        << QString();
    // About 2.7 pt from the end of the centred text, under the 3.34 pt of a digit. At 105 in the
    // next row about 1.7 pt is left, still more than the distance at which two texts count as over
    // each other.
    QTest::newRow("centred text, under a character from a short form")
        << Json::array({text_json(QStringLiteral("80"), 100, 100, 0, true), text_json(QStringLiteral("20"), 106, 100)})
        << side;
    QTest::newRow("centred text, under 1 mm from a short form")
        << Json::array({text_json(QStringLiteral("80"), 100, 100, 0, true), text_json(QStringLiteral("20"), 105, 100)})
        << side;
}

// Asks for exactly one fault or none, so a pair that broke two rules and was reported twice would
// fail here too.
void TestLabelCheck::pairs()
{
    QFETCH(Json, texts);
    QFETCH(QString, fault);
    // This page has no frame, panel or title block, so the faults of place have nothing to measure
    // against and the result depends on the pair alone.
    Records page{CanvasRecord{}};
    for (const Json &t : texts)
        page.push_back(text_of(t));
    const PageReport r = check_page(page);
    QCOMPARE(int(r.labels.size()), int(texts.size()));
    QCOMPARE(r.fault_count(), fault.isEmpty() ? 0 : 1);
    // The colon ends the heading. Comparing with it keeps a longer heading with the same beginning
    // from passing as the expected one.
    if (!fault.isEmpty())
        QVERIFY2(r.describe().startsWith(fault + QLatin1Char(':')), qPrintable(r.describe()));
}

// Places one label against the geometry of framed_page(): frame 10-200 x 10-290, panel 50-150 x
// 100-200, title block up to y = 40 with cells split at x = 70 and 130 and at y = 25. Each faulty
// row crosses just one of these borders.
void TestLabelCheck::placeFaults_data()
{
    QTest::addColumn<Json>("label");
    QTest::addColumn<bool>("title"); // drawn with the title block, after its rectangle
    QTest::addColumn<QString>("fault"); // empty: none
    QTest::newRow("inside the plan") << text_json(QStringLiteral("Ø8"), 80, 150) << false << QString();
    // "Ø8" is about 8 pt wide, so from 198 it reaches 206, past the frame's 200.
    QTest::newRow("past the frame's right side")
        << text_json(QStringLiteral("Ø8"), 198, 150) << false << QStringLiteral("outside the frame");
    // The anchor at 289 is inside the frame; the ink, about 4.3 pt high, is what passes 290.
    QTest::newRow("past the frame's top")
        << text_json(QStringLiteral("164"), 100, 289) << false << QStringLiteral("outside the frame");
    // Turned by 90° the ink lies to the left of x = 11 and reaches about 6.7, although the anchor
    // is inside the frame.
    QTest::newRow("turned, past the frame's left side")
        << text_json(QStringLiteral("1234"), 11, 150, 90) << false << QStringLiteral("outside the frame");
    QTest::newRow("just above the title block") << text_json(QStringLiteral("P=8mm"), 20, 42) << false << QString();
    // One point under the block's upper edge is enough. The label belongs to the plan, so lying
    // inside a cell does not excuse it.
    QTest::newRow("into the title block")
        << text_json(QStringLiteral("P=8mm"), 20, 39) << false << QStringLiteral("over the title block");
    QTest::newRow("title-block value in its cell") << text_json(QStringLiteral("MEC-01"), 73, 12) << true << QString();
    // This value is about 69 pt wide and runs from 73 to about 142, past the cell's end at 130.
    QTest::newRow("title-block value past its cell") << text_json(QStringLiteral("COCINA MODULO ALTO"), 73, 12) << true
                                                     << QStringLiteral("past its title-block cell");
    // The baseline at 24 is in the lower row, but the ink rises to about 28 and crosses the
    // divider at 25.
    QTest::newRow("title-block label into the row above")
        << text_json(QStringLiteral("ESCALA:"), 133, 24) << true << QStringLiteral("past its title-block cell");
    QTest::newRow("across the panel outline")
        << text_json(QStringLiteral("Ø8"), 148, 150) << false << QStringLiteral("on the panel outline");
    QTest::newRow("across the outline's top")
        << text_json(QStringLiteral("Ø8"), 80, 198) << false << QStringLiteral("on the panel outline");
    // Two points outside the panel's right side. Standing off the panel is no fault; ink on its
    // outline is.
    QTest::newRow("clear of the outline, outside the panel")
        << text_json(QStringLiteral("Ø8"), 152, 150) << false << QString();
}

// Before judging the label it proves that the checker recognised the page's structure; a missed
// rectangle would otherwise pass as a row without faults.
void TestLabelCheck::placeFaults()
{
    QFETCH(Json, label);
    QFETCH(bool, title);
    QFETCH(QString, fault);
    const Records page = title ? framed_page({}, {text_of(label)}) : framed_page({text_of(label)});
    const PageReport r = check_page(page);
    QVERIFY(r.frame && r.title_block && r.panel);
    // The frame starts at the same corner and has the same width as the block, so the exact
    // rectangle shows that the two were not mixed up.
    QCOMPARE(*r.title_block, QRectF(10, 10, 190, 30));
    QCOMPARE(int(r.labels.size()), 1);
    // The kind must follow the drawing order, even for a plan label that lies within the block.
    QCOMPARE(r.labels[0].kind == Kind::TitleBlock, title);
    QCOMPARE(r.fault_count(), fault.isEmpty() ? 0 : 1);
    if (!fault.isEmpty())
        QVERIFY2(r.describe().startsWith(fault), qPrintable(r.describe()));
}

// Uses the renderer's dimension primitive instead of hand-made lines, so the checker is tested on
// the ticks, extension lines and text positions that real pages have. Each text is the distance
// between x1 and x2, which is how a row names the one that is hit.
void TestLabelCheck::dimensionMarks_data()
{
    // Dimensions drawn by the renderer's own primitive: x1, x2, offset (mm).
    QTest::addColumn<Json>("dimensions");
    // Texts with another dimension's line or tick through them. They are kept apart from the
    // column below because an extension line can run through a text that no dimension line
    // touches.
    QTest::addColumn<QStringList>("crossed");
    QTest::addColumn<QStringList>("extended"); // the texts an extension line runs through
    const auto dim = [](double x1, double x2, double offset) {
        return Json{{"x1", x1}, {"x2", x2}, {"offset", offset}};
    };
    QTest::newRow("a long form") << Json::array({dim(100, 200, -5.5)}) << QStringList{} << QStringList{};
    QTest::newRow("a short form") << Json::array({dim(100, 120, -5.5)}) << QStringList{} << QStringList{};
    // The levels are 2.5 mm apart here and in the next row. Below the panel the outer line runs
    // through the inner text, above it the outer line is clear of that text, so both sides need a
    // row.
    QTest::newRow("below: the text on the next level's line")
        << Json::array({dim(100, 200, -5.5), dim(100, 260, -8)}) << QStringList{QStringLiteral("100")} << QStringList{};
    QTest::newRow("above: the text clear of the next level's line")
        << Json::array({dim(100, 200, 5.5), dim(100, 260, 8)}) << QStringList{} << QStringList{};
    // A dimension of 20 pt is too short to hold its text, which stands beside it. The neighbour
    // starts at 133, and both its tick and its extension line pass through that text, so both
    // lists name it.
    QTest::newRow("a neighbour's tick through a short form's text")
        << Json::array({dim(100, 120, 5.5), dim(133, 233, 5.5)}) << QStringList{QStringLiteral("20")}
        << QStringList{QStringLiteral("20")};
    // The long form's text stands in the middle, at x = 150, which is where the outer dimension's
    // extension line comes down. Its dimension line at 12 mm is too far out to touch the text. The
    // next row moves the start to 170, 20 pt from the middle, and the text is free.
    QTest::newRow("an outer level's extension line through a text")
        << Json::array({dim(100, 200, -5.5), dim(150, 300, -12)}) << QStringList{}
        << QStringList{QStringLiteral("100")};
    QTest::newRow("an outer level's extension line beside a text")
        << Json::array({dim(100, 200, -5.5), dim(170, 300, -12)}) << QStringList{} << QStringList{};
}

void TestLabelCheck::dimensionMarks()
{
    QFETCH(Json, dimensions);
    QFETCH(QStringList, crossed);
    QFETCH(QStringList, extended);
    RecordingCanvas canvas;
    canvas.begin_page();
    // The frame is drawn with the same 1.2 pt stroke as in framed_page() and is large enough to
    // hold each row's dimensions, texts included.
    canvas.set_line_width(1.2);
    canvas.rect(10, 10, 500, 500, true, false);
    for (const Json &d : dimensions) {
        const double x1 = d.at("x1"), x2 = d.at("x2");
        // All dimensions measure from an edge at y = 300. Positions are in points and offsets in
        // mm, hence the factor on the offset alone. The value is the distance in points, so 100 to
        // 260 is written "160".
        dibujar_cota_horizontal(canvas, x1, 300, x2, double(d.at("offset")) * MM, x2 - x1);
    }
    const PageReport r = check_page(canvas.records());
    // The report holds indices into its labels; turning them into texts lets the rows stay
    // readable. Other faults on the page are not compared here.
    QStringList got, got_extended;
    for (int i : r.crossed)
        got << r.labels[size_t(i)].text;
    for (int i : r.extension_crossed)
        got_extended << r.labels[size_t(i)].text;
    QCOMPARE(got, crossed);
    QCOMPARE(got_extended, extended);
}

// Guards against false alarms in the title block, where small captions and bold 8 pt values stand
// close together by design.
void TestLabelCheck::titleBlockCellsTogether()
{
    // A cell's label and value belong together; neighbouring cells' texts do not meet.
    const QString bold = QStringLiteral("Helvetica-Bold");
    // Each caption stands in the upper row at y = 30 and its value in the lower row at y = 14. The
    // columns start 60 pt apart, so the caption at 73 has to end before the divider at 130.
    const PageReport r = check_page(framed_page(
        {},
        {text(QStringLiteral("CÓDIGO / ID:"), 73, 30), text(QStringLiteral("MEC-01"), 73, 14, 0, false, bold, 8),
         text(QStringLiteral("ESCALA:"), 133, 30), text(QStringLiteral("1:4.4"), 133, 14, 0, false, bold, 8)}));
    QCOMPARE(int(r.labels.size()), 4);
    for (const Label &l : r.labels)
        QCOMPARE(l.kind, Kind::TitleBlock);
    QVERIFY2(r.clean(), qPrintable(r.describe()));
}

// The kind decides which limits apply to a label and which expected values it can satisfy, so a
// wrong kind would both raise false faults and hide lost values.
void TestLabelCheck::kinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("title");
    QTest::addColumn<QString>("kind");
    QTest::newRow("dimension") << QStringLiteral("164") << false << QStringLiteral("dimension");
    QTest::newRow("half millimetre") << QStringLiteral("22.5") << false << QStringLiteral("dimension");
    // A pitch row stands for several distances, so it has to count as a dimension although it is
    // not a plain number.
    QTest::newRow("pitch row") << QStringLiteral("100 + 5×32") << false << QStringLiteral("dimension");
    QTest::newRow("bore") << QStringLiteral("Ø5 ×6") << false << QStringLiteral("bore");
    QTest::newRow("depth") << QStringLiteral("P=8.5mm") << false << QStringLiteral("depth");
    QTest::newRow("radius") << QStringLiteral("R97.5 ×2") << false << QStringLiteral("radius");
    // The degree mark keeps this from being a plain number; as a dimension it could wrongly locate
    // a bore.
    QTest::newRow("bevel") << QStringLiteral("45º") << false << QStringLiteral("other");
    // An "R" makes a radius when a number follows it, not at the start of a word.
    QTest::newRow("word with R") << QStringLiteral("Repisa") << false << QStringLiteral("other");
    // In the title block the place outranks the form of the text, so a number there is not taken
    // for a dimension.
    QTest::newRow("number in the title block") << QStringLiteral("1:4.4") << true << QStringLiteral("title block");
    QTest::newRow("mm in the title block") << QStringLiteral("mm") << true << QStringLiteral("title block");
}

void TestLabelCheck::kinds()
{
    QFETCH(QString, text);
    QFETCH(bool, title);
    QFETCH(QString, kind);
    // The fetched column `text` hides the helper of the same name, so the call needs the `::`. The
    // title text at (80, 14) is inside the middle cell; the plan text at (20, 60) is above the
    // title block and left of the panel, clear of both.
    const Records one{::text(text, title ? 80 : 20, title ? 14 : 60)};
    const PageReport r = check_page(title ? framed_page({}, one) : framed_page(one));
    QCOMPARE(int(r.labels.size()), 1);
    QCOMPARE(kind_name(r.labels[0].kind), kind);
}

// One printed text can stand for several values. The rows fix how it is read: a count after a
// space multiplies the value before it, while "start + n×pitch" opens into n + 1 separate
// distances.
void TestLabelCheck::countedForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values"); // "value×count"
    QTest::newRow("plain") << QStringLiteral("Ø5") << QStringList{QStringLiteral("Ø5×1")};
    QTest::newRow("bores counted") << QStringLiteral("Ø5 ×6") << QStringList{QStringLiteral("Ø5×6")};
    QTest::newRow("depths counted") << QStringLiteral("P=8mm ×5") << QStringList{QStringLiteral("P=8mm×5")};
    QTest::newRow("radii counted") << QStringLiteral("R97.5 ×2") << QStringList{QStringLiteral("R97.5×2")};
    // 100 + 5×32 gives the first distance and five more steps, 100, 132 and so on up to 260: six
    // values with a count of one each.
    QTest::newRow("pitch row") << QStringLiteral(
        "100 + 5×32") << QStringList{QStringLiteral("100×1"), QStringLiteral("132×1"), QStringLiteral("164×1"),
                                     QStringLiteral("196×1"), QStringLiteral("228×1"), QStringLiteral("260×1")};
    // The half of the first distance carries through the row: 9.5, 41.5, 73.5.
    QTest::newRow("pitch row, half millimetres")
        << QStringLiteral("9.5 + 2×32")
        << QStringList{QStringLiteral("9.5×1"), QStringLiteral("41.5×1"), QStringLiteral("73.5×1")};
}

void TestLabelCheck::countedForms()
{
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    QStringList got;
    // The values are compared in the order returned, so a pitch row must open from its first
    // distance outwards.
    for (const auto &[value, n] : values_shown(text))
        got << value + QStringLiteral("×") + QString::number(n);
    QCOMPARE(got, values);
}

// All rows are judged against the same wish list in missingValues(): six bores of "Ø5" and the
// dimension "164" asked for twice.
void TestLabelCheck::missingValues_data()
{
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("missing");
    // One printed "164" satisfies both requests for it, since a dimension that serves two features
    // is printed once. Bores differ: their counts have to add up to six.
    QTest::newRow("all six bores counted")
        << QStringList{QStringLiteral("Ø5 ×6"), QStringLiteral("164")} << QStringList{};
    // 4 + 2 makes the six, so counts are summed over labels before they are compared.
    QTest::newRow("bores split over two labels")
        << QStringList{QStringLiteral("Ø5 ×4"), QStringLiteral("Ø5 ×2"), QStringLiteral("164")} << QStringList{};
    QTest::newRow("two bores lost") << QStringList{QStringLiteral("Ø5 ×4"), QStringLiteral("164")}
                                    << QStringList{QStringLiteral("bore \"Ø5\": 6 wanted, 4 shown")};
    // 164 is 100 + 2×32, one of the distances the row stands for. In the row "dimension lost" the
    // pitch row ends at 132 and does not contain it.
    QTest::newRow("dimension in a pitch row")
        << QStringList{QStringLiteral("Ø5 ×6"), QStringLiteral("100 + 5×32")} << QStringList{};
    // The doubled request is reported once, with "1 wanted", so equal dimensions are merged before
    // the comparison.
    QTest::newRow("dimension lost") << QStringList{QStringLiteral("Ø5 ×6"), QStringLiteral("100 + 1×32")}
                                    << QStringList{QStringLiteral("dimension \"164\": 1 wanted, 0 shown")};
    // The digits match but the kind does not, so a bore's diameter cannot stand in for a lost
    // distance.
    QTest::newRow("a bore value is no dimension")
        << QStringList{QStringLiteral("Ø5 ×6"), QStringLiteral("Ø164")}
        << QStringList{QStringLiteral("dimension \"164\": 1 wanted, 0 shown")};
}

void TestLabelCheck::missingValues()
{
    QFETCH(QStringList, printed);
    QFETCH(QStringList, missing);
    Records plan;
    double y = 60;
    // The texts stand one above the other at y = 70, 80 and so on, in the strip right of the
    // panel. Only the list of missing values is compared.
    for (const QString &t : printed)
        plan.push_back(text(t, 160, y += 10));
    const Records page = framed_page(plan);
    const std::vector<ExpectedValue> wanted{{Kind::Bore, QStringLiteral("Ø5"), 6},
                                            {Kind::Dimension, QStringLiteral("164"), 1},
                                            {Kind::Dimension, QStringLiteral("164"), 1}};
    QCOMPARE(check_page(page, wanted).missing, missing);
}

// Lists what a page must show for three known pieces, worked out from the piece data and not from
// a drawing. This keeps the expectation independent of the renderer it is used to judge.
void TestLabelCheck::expectedOfPiece_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QStringList>("wanted"); // "kind:text×count"
    // The bores stay six entries of one each and are not merged into "×6", because how they are
    // grouped is left to the page. Their distances run from 100 to 130 in steps of 6, with 150 on
    // the other axis; the last three values are the panel's length, width and thickness.
    QTest::newRow("six close bores") << QStringLiteral(
        "six close bores") << QStringList{QStringLiteral("bore:Ø5 P=12mm×1"), QStringLiteral("bore:Ø5 P=12mm×1"),
                                          QStringLiteral("bore:Ø5 P=12mm×1"), QStringLiteral("bore:Ø5 P=12mm×1"),
                                          QStringLiteral("bore:Ø5 P=12mm×1"), QStringLiteral("bore:Ø5 P=12mm×1"),
                                          QStringLiteral("dimension:100×1"),  QStringLiteral("dimension:150×1"),
                                          QStringLiteral("dimension:106×1"),  QStringLiteral("dimension:112×1"),
                                          QStringLiteral("dimension:118×1"),  QStringLiteral("dimension:124×1"),
                                          QStringLiteral("dimension:130×1"),  QStringLiteral("dimension:600×1"),
                                          QStringLiteral("dimension:400×1"),  QStringLiteral("dimension:18×1")};
    // The two grooves have different depths, 8.5 and 6 mm, so each depth needs its own label.
    QTest::newRow("two-groove back") << QStringLiteral(
        "two-groove back") << QStringList{QStringLiteral("dimension:20×1"),  QStringLiteral("dimension:800×1"),
                                          QStringLiteral("dimension:600×1"), QStringLiteral("dimension:18×1"),
                                          QStringLiteral("depth:P=8.5mm×1"), QStringLiteral("depth:P=6mm×1")};
    // Each corner's centre and radius once per page: four per contour.
    QTest::newRow("R97.5 corners") << QStringLiteral(
        "R97.5 corners") << QStringList{QStringLiteral("radius:R97.5×1"),   QStringLiteral("radius:R97.5×1"),
                                        QStringLiteral("radius:R97.5×1"),   QStringLiteral("radius:R97.5×1"),
                                        QStringLiteral("radius:R97.5×1"),   QStringLiteral("radius:R97.5×1"),
                                        QStringLiteral("radius:R97.5×1"),   QStringLiteral("radius:R97.5×1"),
                                        QStringLiteral("dimension:97.5×1"), QStringLiteral("dimension:100.5×1"),
                                        QStringLiteral("dimension:3×1"),    QStringLiteral("dimension:1200×1"),
                                        QStringLiteral("dimension:600×1"),  QStringLiteral("dimension:30×1"),
                                        QStringLiteral("depth:P=10mm×1")};
}

void TestLabelCheck::expectedOfPiece()
{
    QFETCH(QString, piece);
    QFETCH(QStringList, wanted);
    const workshop_pieces::Piece p = workshop_pieces::named(piece);
    // Catches a row whose piece name is not known, before an empty piece is compared with the
    // list.
    QVERIFY(!p.name.isEmpty());
    QStringList got;
    for (const ExpectedValue &e : expected_values(p.datos_plano()))
        got << kind_name(e.kind) + QLatin1Char(':') + e.text + QStringLiteral("×") + QString::number(e.count);
    // The order in which values are listed is of no interest, so both sides are sorted. The
    // fetched list is a local copy and can be sorted in place.
    got.sort();
    wanted.sort();
    QCOMPARE(got, wanted);
}

// The one test here that runs a page from the renderer through the whole check; the hand-made
// pages elsewhere rest on the same assumptions about frame, block and outline that it confirms.
void TestLabelCheck::renderedPage()
{
    // A plain panel with one bore in its middle: the checker finds the
    // renderer's frame, title block and outline and no fault.
    const workshop_pieces::Piece p{
        QStringLiteral("one bore"),
        Json{{"datos_plano", drawing_test::panel(600, 400, Json::array({{{"x", 300}, {"y", 200}, {"dia", 8}}}))},
             {"id_mecanizado", "MEC-01"},
             {"etiq", "Balda fija"}}};
    // check_item() reports a failure through `error`, so it must be looked at before the report is
    // trusted.
    QString error;
    const PageReport r = check_item(p.item, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(r.frame && r.title_block && r.panel);
    // The rectangles are rounded to whole points, since the sizes come from mm and need not match
    // to the last digit. Frame and title block share the 11 mm margin on the left, on the right
    // and at the bottom.
    QCOMPARE(r.frame->toRect(), QRectF(11 * MM, 11 * MM, kPageWidth - 22 * MM, kPageHeight - 22 * MM).toRect());
    QCOMPARE(r.title_block->toRect(), QRectF(11 * MM, 11 * MM, kPageWidth - 22 * MM, 18 * MM).toRect());
    int title_texts = 0;
    // Each comparison adds one when it is true. The total of ten fails the test if a title text is
    // lost or a plan text is taken for one.
    for (const Label &l : r.labels)
        title_texts += l.kind == Kind::TitleBlock;
    QCOMPARE(title_texts, 10);
    // The renderer hands its register over: every text is in it.
    QVERIFY(!r.register_missing);
    QVERIFY2(r.fault_count() == 0, qPrintable(r.describe()));
}

// The register is the renderer's own list of the texts it placed. A text drawn but not entered
// there would escape whatever relies on the list, so the comparison has to notice any difference
// in text, anchor, size or alignment.
void TestLabelCheck::registerComparison_data()
{
    // The page holds "Ø8" at (80, 150) and "600" centred at (100, 60).
    QTest::addColumn<Json>("registered"); // entries {text, x, y, centred, size}; null: none handed over
    QTest::addColumn<QString>("fault");
    const auto entry = [](const char *t, double x, double y, bool centred = false, double size = 6) {
        return Json{{"text", t}, {"x", x}, {"y", y}, {"centred", centred}, {"size", size}};
    };
    QTest::newRow("every text registered")
        << Json::array({entry("Ø8", 80, 150), entry("600", 100, 60, true)}) << QString();
    // Rounding in the recording may move an anchor slightly: 0.03 and 0.02 pt are accepted, 0.2 pt
    // two rows below is not.
    QTest::newRow("anchor within 0.03 pt")
        << Json::array({entry("Ø8", 80.03, 150), entry("600", 100, 59.98, true)}) << QString();
    QTest::newRow("one text left out") << Json::array({entry("Ø8", 80, 150)})
                                       << QStringLiteral("not in the register: \"600\" (dimension)");
    QTest::newRow("anchor 0.2 pt off") << Json::array({entry("Ø8", 80.2, 150), entry("600", 100, 60, true)})
                                       << QStringLiteral("not in the register: \"Ø8\" (bore)");
    // The point is the same but it means the text's start instead of its middle, so the ink would
    // be somewhere else: this has to count as another text.
    QTest::newRow("registered as left-aligned") << Json::array({entry("Ø8", 80, 150), entry("600", 100, 60)})
                                                << QStringLiteral("not in the register: \"600\" (dimension)");
    QTest::newRow("registered at another size")
        << Json::array({entry("Ø8", 80, 150, false, 6.5), entry("600", 100, 60, true)})
        << QStringLiteral("not in the register: \"Ø8\" (bore)");
    // The text is compared as a whole. "Ø8 ×2" in the list does not cover a page that prints "Ø8".
    QTest::newRow("registered with its count") << Json::array({entry("Ø8 ×2", 80, 150), entry("600", 100, 60, true)})
                                               << QStringLiteral("not in the register: \"Ø8\" (bore)");
    // The comparison goes one way: page texts are looked up in the register, not the reverse.
    QTest::newRow("entries with no text on the page are no fault")
        << Json::array({entry("Ø8", 80, 150), entry("600", 100, 60, true), entry("400", 30, 100)}) << QString();
    // A null column leaves the register unset, which is different from handing over an empty one.
    QTest::newRow("none handed over") << Json() << QStringLiteral("no register handed over");
}

void TestLabelCheck::registerComparison()
{
    QFETCH(Json, registered);
    QFETCH(QString, fault);
    Wanted wanted;
    // Without this flag a missing register is no fault; the other hand-made pages rely on that.
    wanted.register_required = true;
    if (!registered.is_null()) {
        std::vector<RegisteredText> list;
        // The angle and the font are the same for each entry, so a row can differ from the page in
        // text, anchor, size and alignment.
        for (const Json &e : registered)
            list.push_back({QString::fromStdString(e.at("text").get<std::string>()), QPointF(e.at("x"), e.at("y")), 0,
                            QStringLiteral("Helvetica"), e.at("size"), e.at("centred")});
        wanted.registered = std::move(list);
    }
    const PageReport r = check_page(
        framed_page({text(QStringLiteral("Ø8"), 80, 150), text(QStringLiteral("600"), 100, 60, 0, true)}), wanted);
    // The whole description is compared, so no second fault may appear beside the expected one.
    QCOMPARE(r.describe(), fault);
}

void TestLabelCheck::contours_data()
{
    // A label by a stroked shape drawn on the plan (the panel outline is 50-150 x 100-200).
    QTest::addColumn<Json>("shape"); // {"path": [[x, y]...], "closed"} or {"rect": [x, y, w, h]}, with "stroke"
    QTest::addColumn<bool>("fault");
    // Builds an open, stroked path unless told otherwise. The points stay JSON so that paths and
    // rectangles fit in one column.
    const auto path = [](std::initializer_list<std::pair<double, double>> pts, bool closed = false,
                         bool stroke = true) {
        Json p = Json::array();
        for (const auto &[x, y] : pts)
            p.push_back(Json::array({x, y}));
        return Json{{"path", p}, {"closed", closed}, {"stroke", stroke}};
    };
    // "R30" at (80, 150): its ink stands on the baseline, about 4.3 pt high.
    QTest::newRow("an arc's chord through the label") << path({{70, 152}, {85, 152}, {100, 160}}) << true;
    // The stroke counts with its width: 1.2 pt around y = 149.1 reaches up to 149.7, which leaves
    // 0.3 pt under the baseline at 150.
    QTest::newRow("a slot's side just under the label") << path({{70, 149.1}, {100, 149.1}}) << false;
    // The closing side is not among the points. It runs from (85, 160) back to (85, 140), straight
    // through the label, and is found only if the closed flag is honoured.
    QTest::newRow("a closed contour's closing side through it")
        << path({{85, 140}, {85, 145}, {95, 145}, {85, 160}}, true) << true;
    // A fill has no line to be misread with the letters, so the same height that is a fault for a
    // stroke passes here.
    QTest::newRow("a filled, unstroked path under it")
        << path({{70, 152}, {100, 152}, {100, 170}}, true, false) << false;
    // The lower edge at y = 153 cuts the ink, which stands between 150 and about 154.3.
    QTest::newRow("a cut-out's edge through it")
        << Json{{"rect", Json::array({60, 153, 50, 20})}, {"stroke", true}} << true;
    // The label lies wholly inside this rectangle, with 9 pt or more on each side. Edges count,
    // not the area they enclose.
    QTest::newRow("around it, clear") << Json{{"rect", Json::array({70, 140, 30, 30})}, {"stroke", true}} << false;
}

void TestLabelCheck::contours()
{
    QFETCH(Json, shape);
    QFETCH(bool, fault);
    CanvasRecord r;
    // The stroke flag is set before the branch because both kinds of shape need it. The rectangle
    // branch replaces the record as a whole and passes the flag on.
    r.stroke = shape.at("stroke");
    r.fill = true;
    r.line_width = 1.2;
    if (shape.contains("rect")) {
        const Json &q = shape.at("rect");
        r = rect(q[0], q[1], q[2], q[3], r.stroke, true, 0.8);
    } else {
        r.op = CanvasRecord::Op::Path;
        CanvasPath::SubPath sub;
        for (const Json &p : shape.at("path"))
            sub.points.emplace_back(p[0], p[1]);
        sub.closed = shape.at("closed");
        r.subpaths = {sub};
    }
    // The shape goes in before its label, the order in which the plan draws them.
    const PageReport report = check_page(framed_page({r, text(QStringLiteral("R30"), 80, 150)}));
    QCOMPARE(report.describe(), fault ? QStringLiteral("on a contour: \"R30\" (radius)") : QString());
}

// A label may touch the circle it names but must keep 0.8 mm from other bores, or it would be read
// as theirs. No scale is given, so the diameter in the text plays no part here.
void TestLabelCheck::circles_data()
{
    // Bores as the renderer draws them: a circle and, for a bore label, its text beside it.
    QTest::addColumn<Json>("circles"); // [x, y, r]
    QTest::addColumn<Json>("label");
    QTest::addColumn<bool>("fault");
    const Json label = text_json(QStringLiteral("Ø8"), 84, 150);
    const QRectF ink = ink_box(text(QStringLiteral("Ø8"), 84, 150)).bounds();
    // Neighbours are centred at the height of the ink's middle, so the nearest point of the circle
    // lies straight to the right and the gap is a plain difference in x.
    const double y = ink.center().y();
    QTest::newRow("beside its own circle") << Json::array({Json::array({80, 149, 3})}) << label << false;
    // The label covers its own circle. This rule leaves that alone; the ink around a label has its
    // own check, which is tested in labelField().
    QTest::newRow("over its own circle") << Json::array({Json::array({86, 151, 3})}) << label << false;
    QTest::newRow("a neighbour's circle 0.7 mm to the right")
        << Json::array({Json::array({80, 149, 3}), Json::array({ink.right() + 0.7 * MM + 3, y, 3})}) << label << true;
    // The gap is measured to the circle's radius. Half of the 1 pt rim takes 0.18 mm of the 0.9,
    // and the 0.72 mm left would be under the limit if the rim counted.
    QTest::newRow("a neighbour's circle 0.9 mm to the right")
        << Json::array({Json::array({80, 149, 3}), Json::array({ink.right() + 0.9 * MM + 3, y, 3})}) << label << false;
    // The circle is where it was for the label that passed, about 1 pt away. A dimension has no
    // bore of its own, so the exemption does not cover it.
    QTest::newRow("a dimension under 0.8 mm from a bore")
        << Json::array({Json::array({80, 149, 3})}) << text_json(QStringLiteral("37"), 84, 150) << true;
}

void TestLabelCheck::circles()
{
    QFETCH(Json, circles);
    QFETCH(Json, label);
    QFETCH(bool, fault);
    Records plan = bores_and_lines(circles, Json::array());
    plan.push_back(text_of(label));
    const PageReport r = check_page(framed_page(plan));
    // The list is checked first and the total after it, so the row also fails if the circle raises
    // a fault of another sort.
    QVERIFY2(r.near_circle.size() == (fault ? 1u : 0u), qPrintable(r.describe()));
    QCOMPARE(r.fault_count(), fault ? 1 : 0);
}

// With a scale given, a circle's diameter can be compared with the number in the label. At one
// point per millimetre a radius of 3 is a bore of Ø6.
void TestLabelCheck::farFromItsBore_data()
{
    // Bores of Ø6 on a plan of one point per millimetre, "Ø6" written at (84, 150).
    QTest::addColumn<Json>("circles"); // [x, y, r]
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("fault");
    QTest::newRow("beside its bore") << Json::array({Json::array({80, 149, 3})}) << QStringLiteral("Ø6") << 1.0
                                     << false;
    QTest::newRow("5 mm from its bore") << Json::array({Json::array({80, 149 - 5 * MM, 3})}) << QStringLiteral("Ø6")
                                        << 1.0 << true;
    // The nearby circle of radius 4 is a Ø8 and does not count. The real Ø6 is 49 pt further down,
    // so the label seems to describe the wrong bore.
    QTest::newRow("beside a bore of another diameter only")
        << Json::array({Json::array({80, 149, 4}), Json::array({80, 100, 3})}) << QStringLiteral("Ø6") << 1.0 << true;
    // A counted label stands by one bore for the whole group; it need not be near the other two.
    QTest::newRow("a counted label beside one of its bores")
        << Json::array({Json::array({80, 110, 3}), Json::array({80, 130, 3}), Json::array({80, 149, 3})})
        << QStringLiteral("Ø6 ×3") << 1.0 << false;
    // The centre at x = 250 is beyond the frame's 200, so the bore is not on the sheet and the
    // label cannot stand beside it.
    QTest::newRow("its bore beyond the frame")
        << Json::array({Json::array({250, 149, 3})}) << QStringLiteral("Ø6") << 1.0 << false;
    // Without a scale no circle can be given a diameter, so the rule is skipped and does not
    // report each label.
    QTest::newRow("no scale: not looked at")
        << Json::array({Json::array({80, 100, 3})}) << QStringLiteral("Ø6") << 0.0 << false;
}

void TestLabelCheck::farFromItsBore()
{
    QFETCH(Json, circles);
    QFETCH(QString, label);
    QFETCH(double, scale);
    QFETCH(bool, fault);
    Records plan = bores_and_lines(circles, Json::array());
    plan.push_back(text(label, 84, 150));
    Wanted wanted;
    wanted.points_per_mm = scale;
    const PageReport r = check_page(framed_page(plan), wanted);
    QCOMPARE(r.describe(),
             fault ? QStringLiteral("far from every bore of its diameter: \"%1\" (bore)").arg(label) : QString());
}

// Distance alone is not enough: a label can be near its bore and still nearer to another one. The
// rows weigh the two distances, with a leader as the way to settle it.
void TestLabelCheck::ownBore_data()
{
    // "Ø6" written at (84, 150) on a plan of one point per millimetre; bores [x, y, r]
    // and thin lines [x1, y1, x2, y2] (a leader, a guide).
    QTest::addColumn<Json>("circles");
    QTest::addColumn<Json>("lines");
    QTest::addColumn<QString>("fault"); // the report, empty: clean
    const QString other = QStringLiteral("nearer another bore than its own: \"Ø6\" (bore)");
    const QString line = QStringLiteral("a drawn line through: \"Ø6\" (bore)");
    // The label covers about 84 to 92. Its own circle ends at 83, one point away; the Ø8 begins at
    // 106, 14 points away.
    QTest::newRow("nearer its own than a Ø8 farther on")
        << Json::array({Json::array({80, 152, 3}), Json::array({110, 152, 4})}) << Json::array() << QString();
    // The Ø6 ends at 81, three points before the label, while the Ø8 begins at 92, where the label
    // ends.
    QTest::newRow("nearer a Ø8 than its own: read as the Ø8's")
        << Json::array({Json::array({78, 152, 3}), Json::array({96, 152, 4})}) << Json::array() << other;
    // The same circles as in the row before. The leader starts on the rim of the Ø6, at its top
    // (78, 155), and ends close to the label's upper left, which outweighs the shorter distance to
    // the Ø8.
    QTest::newRow("nearer a Ø8, joined to its own by a leader")
        << Json::array({Json::array({78, 152, 3}), Json::array({96, 152, 4})})
        << Json::array({Json::array({78, 155, 83, 158})}) << QString();
    // The leader starts on the rim of the Ø8. It must join the label to a bore of the diameter
    // written, so the fault stays.
    QTest::newRow("a leader from a Ø8 does not make it the Ø8's own")
        << Json::array({Json::array({78, 152, 3}), Json::array({96, 152, 4})})
        << Json::array({Json::array({96, 156, 92, 158})}) << other;
    // y = 152 lies within the ink, which stands between 150 and about 154.3. At 148.5 in the next
    // row the guide stays below the baseline.
    QTest::newRow("a guide through it") << Json::array({Json::array({80, 149, 3})})
                                        << Json::array({Json::array({60, 152, 120, 152})}) << line;
    QTest::newRow("a guide clear under it")
        << Json::array({Json::array({80, 149, 3})}) << Json::array({Json::array({60, 148.5, 120, 148.5})}) << QString();
}

void TestLabelCheck::ownBore()
{
    QFETCH(Json, circles);
    QFETCH(Json, lines);
    QFETCH(QString, fault);
    Records plan = bores_and_lines(circles, lines);
    plan.push_back(text(QStringLiteral("Ø6"), 84, 150));
    Wanted wanted;
    // At this scale the radii in the rows are half diameters in mm: 3 for the Ø6 and 4 for the Ø8.
    wanted.points_per_mm = 1;
    QCOMPARE(check_page(framed_page(plan), wanted).describe(), fault);
}

// A bore's or a radius's label with other ink within 1.5 mm of its ink is
// read with it ("Ø8" as "98"); the one leader that ends there is its own.
void TestLabelCheck::labelField_data()
{
    // The label written at (84, 150), 6 pt; bores [x, y, r]; lines [x1, y1, x2, y2, width].
    QTest::addColumn<QString>("label");
    QTest::addColumn<Json>("circles");
    QTest::addColumn<Json>("lines");
    QTest::addColumn<bool>("crowded");
    const Json none = Json::array();
    // 1.5 mm is 4.25 pt. The circle ends at x = 83, one point before the label, and here even its
    // own bore counts as other ink.
    QTest::newRow("its own circle 1 mm off its start")
        << QStringLiteral("Ø6") << Json::array({Json::array({80, 152, 3})}) << none << true;
    // From the label's corner at (84, 150) to the centre (76, 142) it is 11.3 pt; less the radius
    // of 2 that leaves 9.3 pt, well past the 4.25.
    QTest::newRow("its own circle 2 mm off, below left")
        << QStringLiteral("Ø6") << Json::array({Json::array({76, 142, 2})}) << none << false;
    // Three points under the baseline, less half the line's width, leaves 2.8 pt or 1 mm.
    QTest::newRow("a centre line's dash 1 mm under it")
        << QStringLiteral("Ø6") << none << Json::array({Json::array({84, 147, 90, 147, 0.4})}) << true;
    // The leader starts at the bore's rim and ends at x = 79.5, 4.5 pt before the label's anchor.
    QTest::newRow("a leader ending 1.6 mm short of it")
        << QStringLiteral("Ø6") << Json::array({Json::array({66, 138, 2})})
        << Json::array({Json::array({67.5, 139.5, 79.5, 151.5, 0.3})}) << false;
    // The geometry is that of the row before. Half of the 1 pt stroke brings its ink to about 4 pt
    // from the anchor, inside the 4.25 pt field, where the thin leader kept 4.35.
    QTest::newRow("a thicker line ending there is no leader")
        << QStringLiteral("Ø6") << Json::array({Json::array({66, 138, 2})})
        << Json::array({Json::array({67.5, 139.5, 79.5, 151.5, 1})}) << true;
    QTest::newRow("a line 2 mm under it")
        << QStringLiteral("Ø6") << none << Json::array({Json::array({60, 143.5, 120, 143.5, 0.4})}) << false;
    // A radius label has to keep the same field clear as a bore's; its line is 1.5 pt under the
    // baseline.
    QTest::newRow("a radius over its radius line")
        << QStringLiteral("R40") << none << Json::array({Json::array({70, 148.5, 100, 148.5, 0.4})}) << true;
}

void TestLabelCheck::labelField()
{
    QFETCH(QString, label);
    QFETCH(Json, circles);
    QFETCH(Json, lines);
    QFETCH(bool, crowded);
    Records plan = bores_and_lines(circles, lines);
    plan.push_back(text(label, 84, 150, 0, false, QStringLiteral("Helvetica-Bold"), 6));
    // The report names the kind after the text, and the rows hold radii and bores only, so the
    // first letter decides which word to expect.
    const QString fault =
        QStringLiteral("other ink within 1.5 mm: \"%1\" (%2)")
            .arg(label, label.startsWith(QLatin1Char('R')) ? QStringLiteral("radius") : QStringLiteral("bore"));
    // An empty Wanted carries no scale, register or expected values, so the field check is the
    // sole addition between this call and the one below it.
    QCOMPARE(check_page(framed_page(plan), Wanted{}, {.check_fields = true}).describe(), crowded ? fault : QString());
    // Not looked for unless asked.
    QCOMPARE(check_page(framed_page(plan), Wanted{}).describe(), QString());
}

// A blind bore's label must give its depth: "Ø35" alone leaves the depth of a cup to the machinist's guess.
void TestLabelCheck::boreDepthWanted_data()
{
    QTest::addColumn<Json>("taladro");
    QTest::addColumn<QString>("wanted");
    // The board is 18 mm thick, so a depth of 13 mm stops inside it and must be written.
    QTest::newRow("cup 13 deep") << Json{{"x", 22.5}, {"y", 100}, {"dia", 35}, {"dp", 13}}
                                 << QStringLiteral("Ø35 P=13mm");
    QTest::newRow("through, as deep as the board")
        << Json{{"x", 50}, {"y", 100}, {"dia", 8}, {"dp", 18}} << QStringLiteral("Ø8");
    QTest::newRow("no depth: through") << Json{{"x", 50}, {"y", 100}, {"dia", 8}} << QStringLiteral("Ø8");
}

void TestLabelCheck::boreDepthWanted()
{
    QFETCH(Json, taladro);
    QFETCH(QString, wanted);
    // The routes and cut-outs are left out altogether: expected_values() has to cope with a piece
    // that lists bores alone.
    const Json datos{{"lpx", 450}, {"lpy", 700}, {"lpz", 18}, {"taladros", Json::array({taladro})}};
    QStringList bores;
    for (const ExpectedValue &e : expected_values(datos))
        if (e.kind == Kind::Bore)
            bores << e.text;
    QCOMPARE(bores, QStringList{wanted});
    // A page that prints the diameter only misses the depth.
    if (wanted.contains(QStringLiteral(" P="))) {
        // Cuts "Ø35 P=13mm" at the first space, so the page prints "Ø35". The texts are compared
        // in full, and the shorter one does not satisfy the longer.
        const Records page = framed_page({text(wanted.section(QLatin1Char(' '), 0, 0), 84, 150)});
        // This page prints no dimensions, so those are missing as well; the filter keeps the
        // bores' entry.
        QCOMPARE(check_page(page, expected_values(datos)).missing.filter(QStringLiteral("bore")),
                 QStringList{QStringLiteral("bore \"%1\": 1 wanted, 0 shown").arg(wanted)});
    }
}

// The opposite of missing values: a label that claims more than the piece has sends the machinist
// looking for work that is not there. The wanted counts in miscounted() serve as what is drawn,
// six bores of Ø5 and three depths of 8 mm.
void TestLabelCheck::miscounted_data()
{
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("miscounted");
    QTest::newRow("counts as drawn") << QStringList{QStringLiteral("Ø5 ×4"), QStringLiteral("Ø5 ×2"),
                                                    QStringLiteral("P=8mm ×3")}
                                     << QStringList{};
    QTest::newRow("two bores too many") << QStringList{QStringLiteral("Ø5 ×8"), QStringLiteral("P=8mm ×3")}
                                        << QStringList{QStringLiteral("bore \"Ø5\": 6 drawn, 8 counted")};
    QTest::newRow("a sawn groove counted twice") << QStringList{QStringLiteral("Ø5 ×6"), QStringLiteral("P=8mm ×5")}
                                                 << QStringList{QStringLiteral("depth \"P=8mm\": 3 drawn, 5 counted")};
    // 3 + 2 makes five. Neither label is too high alone, so the sum over equal values has to be
    // compared.
    QTest::newRow("equal labels twice") << QStringList{QStringLiteral("Ø5 ×6"), QStringLiteral("P=8mm ×3"),
                                                       QStringLiteral("P=8mm ×2")}
                                        << QStringList{QStringLiteral("depth \"P=8mm\": 3 drawn, 5 counted")};
    // No expected value mentions R30, which makes the drawn count zero; an unknown value is
    // reported and not passed over.
    QTest::newRow("a radius with no arc")
        << QStringList{QStringLiteral("Ø5 ×6"), QStringLiteral("P=8mm ×3"), QStringLiteral("R30")}
        << QStringList{QStringLiteral("radius \"R30\": 0 drawn, 1 counted")};
}

void TestLabelCheck::miscounted()
{
    QFETCH(QStringList, printed);
    QFETCH(QStringList, miscounted);
    Records plan;
    double y = 60;
    for (const QString &t : printed)
        plan.push_back(text(t, 160, y += 10));
    const std::vector<ExpectedValue> wanted{{Kind::Bore, QStringLiteral("Ø5"), 6},
                                            {Kind::Depth, QStringLiteral("P=8mm"), 3}};
    const PageReport r = check_page(framed_page(plan), wanted);
    QCOMPARE(r.miscounted, miscounted);
    // Each row prints at least what is wanted, so a surplus must not show up as a loss too.
    QVERIFY(r.missing.isEmpty());
}

// A sawn groove can appear twice in the data, as a route and as the rectangle it removes. These
// rows fix how many depth labels follow from the two together.
void TestLabelCheck::depthPockets_data()
{
    QTest::addColumn<Json>("datos");
    QTest::addColumn<QStringList>("depths"); // "P=8mm×3"
    // A straight route between two points. An "az" of zero marks it as upright; the bevelled row
    // builds its own route with 45.
    const auto cut = [](double x0, double y0, double x1, double y1, double dp) {
        return Json{
            {"dp", dp},
            {"az", 0.0},
            {"paths",
             Json::array({{{"type", "start"}, {"x", x0}, {"y", y0}}, {{"type", "line"}, {"x", x1}, {"y", y1}}})}};
    };
    // A cut-out as piece data, not a drawn record: inside this function it hides the helper of the
    // same name.
    const auto rect = [](double x, double y, double w, double h, double dp) {
        return Json{{"x", x}, {"y", y}, {"w", w}, {"h", h}, {"dp", dp}};
    };
    const auto panel = [](Json cortes, Json rutas) {
        return Json{{"lpx", 600},
                    {"lpy", 400},
                    {"lpz", 18},
                    {"corte", ""},
                    {"cortes", std::move(cortes)},
                    {"taladros", Json::array()},
                    {"rutas", std::move(rutas)}};
    };
    // As the CIX reader writes three sawn grooves 15 mm apart: the first two one cluster.
    QTest::newRow("three close sawn grooves")
        << panel(Json::array({rect(98, 48, 19, 304, 8), rect(128, 48, 4, 304, 8)}),
                 Json::array({cut(100, 50, 100, 350, 8), cut(115, 50, 115, 350, 8), cut(130, 50, 130, 350, 8)}))
        << QStringList{QStringLiteral("P=8mm×3")};
    // The rectangle spans 98 to 102 around the route at x = 100 with the same depth, so the two
    // are one groove and need one label. In the row before, the rectangle from 98 to 117 covers
    // two routes, at 100 and 115, and still counts as two grooves: with the third that makes
    // three.
    QTest::newRow("one sawn groove") << panel(Json::array({rect(98, 48, 4, 304, 8.5)}),
                                              Json::array({cut(100, 50, 100, 350, 8.5)}))
                                     << QStringList{QStringLiteral("P=8.5mm×1")};
    // (A blind saw cut elsewhere shows the side view: cut-outs alone never do.)
    QTest::newRow("a sawn groove without a depth: through, its rectangle 8 mm")
        << panel(Json::array({rect(98, 48, 4, 304, 8)}),
                 Json::array({cut(100, 50, 100, 350, 18), cut(400, 0, 400, 400, 6)}))
        << QStringList{QStringLiteral("P=6mm×1"), QStringLiteral("P=8mm×1")};
    // Both grooves run the whole 600 mm and are equally deep, so seen from the side they fall on
    // one another and a single depth is wanted.
    QTest::newRow("two full-length grooves, one pocket on the side view")
        << panel(Json::array(), Json::array({cut(0, 20, 600, 20, 8), cut(0, 380, 600, 380, 8)}))
        << QStringList{QStringLiteral("P=8mm×1")};
    // The rectangle encloses the route, but 6 and 8 mm cannot be the same pocket, so neither depth
    // may be dropped.
    QTest::newRow("a cut-out of another depth than its route")
        << panel(Json::array({rect(98, 48, 4, 304, 6)}), Json::array({cut(100, 50, 100, 350, 8)}))
        << QStringList{QStringLiteral("P=6mm×1"), QStringLiteral("P=8mm×1")};
    QTest::newRow("a bevelled cut has no depth label")
        << panel(Json::array(),
                 Json::array({Json{{"dp", 8},
                                   {"az", 45},
                                   {"paths",
                                    Json::array({{{"type", "start"}, {"x", 0}, {"y", 20}},
                                                 {{"type", "line"}, {"x", 600}, {"y", 20}}})}}}))
        << QStringList{};
}

void TestLabelCheck::depthPockets()
{
    QFETCH(Json, datos);
    QFETCH(QStringList, depths);
    QStringList got;
    for (const ExpectedValue &e : expected_values(datos))
        if (e.kind == Kind::Depth)
            got << e.text + QStringLiteral("×") + QString::number(e.count);
    // Only the result is sorted, so rows with several depths must list them in text order, "P=6mm"
    // before "P=8mm".
    got.sort();
    QCOMPARE(got, depths);
}

// A bore is located when the page prints its distance from an edge on both axes. Level texts give
// x and turned ones y, and either edge of the side will do.
void TestLabelCheck::boresLocated_data()
{
    // A bore of a 560 x 720 side, and the dimension texts printed.
    QTest::addColumn<QPointF>("bore");
    QTest::addColumn<Json>("texts");
    QTest::addColumn<QString>("unlocated");
    const Json plain =
        Json::array({text_json(QStringLiteral("37"), 100, 60), text_json(QStringLiteral("100"), 40, 150, 90)});
    QTest::newRow("x and y printed") << QPointF(37, 100) << plain << QString();
    // 560 - 523 = 37 and 720 - 620 = 100, so the printed values fit when read from the opposite
    // edges.
    QTest::newRow("x from the right edge, y from the bottom") << QPointF(523, 620) << plain << QString();
    // 228 is 100 + 4×32, inside the row. The row ends at 260, so 292 in the next case, one pitch
    // further, is not covered.
    QTest::newRow("y inside a pitch row")
        << QPointF(37, 228)
        << Json::array({text_json(QStringLiteral("37"), 100, 60), text_json(QStringLiteral("100 + 5×32"), 40, 150, 90)})
        << QString();
    QTest::newRow("y past the row's end")
        << QPointF(37, 292)
        << Json::array({text_json(QStringLiteral("37"), 100, 60), text_json(QStringLiteral("100 + 5×32"), 40, 150, 90)})
        << QStringLiteral("y not printed");
    // "100" is on the page but turned, so it gives a height and cannot serve as the distance along
    // x.
    QTest::newRow("x printed only along y") << QPointF(100, 100) << plain << QStringLiteral("x not printed");
    QTest::newRow("nothing printed") << QPointF(300, 300) << plain << QStringLiteral("x and y not printed");
    // At 0.3 mm the bore lies practically on the edge, and no x has to be printed for it.
    QTest::newRow("on the left edge") << QPointF(0.3, 100) << plain << QString();
    // 37.04 is written as 37 when rounded to the tenth, a difference of 0.04. The next row is 0.2
    // off, which rounding cannot explain.
    QTest::newRow("printed to the tenth") << QPointF(37.04, 100) << plain << QString();
    QTest::newRow("printed value off by 0.2") << QPointF(37.2, 100) << plain << QStringLiteral("x not printed");
    QTest::newRow("a bore label's number is no dimension")
        << QPointF(37, 100)
        << Json::array({text_json(QStringLiteral("Ø37"), 100, 60), text_json(QStringLiteral("100"), 40, 150, 90)})
        << QStringLiteral("x not printed");
}

void TestLabelCheck::boresLocated()
{
    QFETCH(QPointF, bore);
    QFETCH(Json, texts);
    QFETCH(QString, unlocated);
    Records plan;
    for (const Json &t : texts)
        plan.push_back(text_of(t));
    Wanted wanted;
    // The bore comes with the size of its side, 560 x 720, since distances may be read from the
    // far edges too. The name at the end is what the report prints before the complaint.
    wanted.bores = {{bore.x(), bore.y(), 560, 720, 0.05, QStringLiteral("Ø5")}};
    const PageReport r = check_page(Records(plan.begin(), plan.end()), wanted);
    // One bore gives at most one line, which joins both axes when neither is printed.
    QCOMPARE(r.unlocated, unlocated.isEmpty() ? QStringList{} : QStringList{QStringLiteral("Ø5: ") + unlocated});
}

// Two functions have to agree on which bores matter: what bores_to_locate() looks for,
// expected_values() must also ask to be printed.
void TestLabelCheck::boresOfPiece()
{
    // Cups and large holes too, whatever the piece's special cut says;
    // bores off the face are not looked for.
    const Json datos{{"lpx", 600},
                     {"lpy", 400},
                     {"lpz", 18},
                     {"corte", ""},
                     {"cortes", Json::array()},
                     {"rutas", Json::array()},
                     {"taladros",
                      Json::array({{{"x", 22.5}, {"y", 100}, {"dia", 35}},
                                   {{"x", 300}, {"y", 200}, {"dia", 60}},
                                   {{"x", 720}, {"y", 200}, {"dia", 8}},
                                   {{"x", 30}, {"y", -5}, {"dia", 8}}})}};
    // The bore at x = 720 is past the 600 mm length and the one at y = -5 is under the edge, so
    // two of the four remain, in the order of the data.
    QStringList names;
    for (const BoreCentre &b : bores_to_locate(datos))
        names << b.name;
    QCOMPARE(names, (QStringList{QStringLiteral("Ø35 at (22.5, 100)"), QStringLiteral("Ø60 at (300, 200)")}));
    QStringList dimensions;
    for (const ExpectedValue &e : expected_values(datos))
        if (e.kind == Kind::Dimension)
            dimensions << e.text;
    // 22.5 and 300 are the x distances of the cup and the large hole, so neither was left out for
    // its diameter.
    QVERIFY2(dimensions.contains(QStringLiteral("22.5")) && dimensions.contains(QStringLiteral("300")),
             qPrintable(dimensions.join(u' ')));
}

// A generated piece that fails has to come back from the same count and seed, or the failure could
// not be studied. The items are compared as serialised text, which covers all their fields.
void TestLabelCheck::generatorRepeats()
{
    const auto a = workshop_pieces::generated(30, 7);
    const auto b = workshop_pieces::generated(30, 7);
    const auto c = workshop_pieces::generated(30, 8);
    QCOMPARE(int(a.size()), 30);
    bool differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].item.dump(), b[i].item.dump());
        // One differing piece is enough: two seeds may well agree on some of them.
        differs |= a[i].item.dump() != c[i].item.dump();
    }
    QVERIFY(differs);
    // The fixed pieces need to be readable and drawable. Faults in their reports are not looked at
    // here, only whether the check could run.
    for (const workshop_pieces::Piece &p : workshop_pieces::named()) {
        QString error;
        check_item(p.item, &error);
        QVERIFY2(error.isEmpty(), qPrintable(p.name + QStringLiteral(": ") + error));
    }
}
