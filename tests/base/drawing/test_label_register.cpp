// The page's label register on its own: the gaps it keeps, the moves it
// tries, the counts it makes, the trials it takes back and the texts it
// draws.
#include "test_drawing.h"

#include "base/drawing/labels/label_register.h"
#include "base/drawing/labels/text_metrics.h"
#include "base/drawing/labels/page_grid.h"
#include "base/drawing/canvas/recording_canvas.h"
#include "drawing_test_support.h"

#include <QTest>

#include <random>
#include <set>

using namespace drawing;
using namespace drawing_test;
using Line = LabelRegister::Line;

namespace {

// A page point well inside the room.
const QPointF kAt(100 * MM, 150 * MM);

LabelRegister::Label label(const QString &text, QPointF at, LabelKind kind = LabelKind::Bore, double angle = 0)
{
    return {.text = text, .kind = kind, .style = {.bold = true, .size = 6.5, .angle = angle}, .anchor = at};
}

} // namespace

void TestLabelRegister::gaps_data()
{
    QTest::addColumn<QPointF>("shift"); // of the second text's anchor from where it would touch the first, mm
    QTest::addColumn<double>("angle"); // the second text's
    QTest::addColumn<bool>("fits");
    QTest::addColumn<bool>("dimensions"); // both texts a dimension's, else bore labels
    // The second "88" stands right of the first (along the line) or above it (across).
    // Side by side on one line: a character's width (1.3 mm) apart at least.
    QTest::newRow("side by side 0.9 mm apart") << QPointF(0.9, 0) << 0.0 << false << false;
    QTest::newRow("side by side 1.2 mm apart: under a character") << QPointF(1.2, 0) << 0.0 << false << false;
    QTest::newRow("side by side 1.4 mm apart") << QPointF(1.4, 0) << 0.0 << true << false;
    QTest::newRow("one over the other 0.7 mm apart") << QPointF(-100, 0.7) << 0.0 << false << false;
    QTest::newRow("one over the other 0.9 mm apart") << QPointF(-100, 0.9) << 0.0 << true << false;
    QTest::newRow("next row, 0.5 mm along") << QPointF(0.5, 1.0) << 0.0 << false << false;
    QTest::newRow("next row, 1.2 mm along") << QPointF(1.2, 1.0) << 0.0 << false << false;
    QTest::newRow("next row, 1.4 mm along") << QPointF(1.4, 1.0) << 0.0 << true << false;
    QTest::newRow("two rows up, touching along") << QPointF(0.0, 1.6) << 0.0 << true << false;
    QTest::newRow("turned, 0.7 mm apart") << QPointF(0.7, 0) << 90.0 << false << false;
    QTest::newRow("turned, 0.9 mm apart") << QPointF(0.9, 0) << 90.0 << true << false;
    // Two dimensions' texts: a character's width every way, as those of neighbouring levels
    // one over the other 0.9 mm apart read as one number.
    QTest::newRow("dimensions one over the other 0.9 mm apart") << QPointF(-100, 0.9) << 0.0 << false << true;
    QTest::newRow("dimensions one over the other 1.4 mm apart") << QPointF(-100, 1.4) << 0.0 << true << true;
    QTest::newRow("dimensions two rows up, touching along") << QPointF(0.0, 1.6) << 0.0 << true << true;
    QTest::newRow("dimensions turned, 0.9 mm apart") << QPointF(0.9, 0) << 90.0 << false << true;
    QTest::newRow("dimensions turned, 1.4 mm apart") << QPointF(1.4, 0) << 90.0 << true << true;
}

void TestLabelRegister::gaps()
{
    QFETCH(QPointF, shift);
    QFETCH(double, angle);
    QFETCH(bool, fits);
    QFETCH(bool, dimensions);
    const LabelKind kind = dimensions ? LabelKind::Dimension : LabelKind::Bore;
    LabelRegister r;
    const QRectF first = r.box(r.put(label(QStringLiteral("88"), kAt, kind)));
    // Where the second box would touch the first: its left on the first's right, its bottom on the first's top.
    LabelRegister::Label second = label(QStringLiteral("88"), kAt, kind, angle);
    QRectF b = LabelRegister::box_of(second);
    const double along = shift.x() < -50 ? first.left() - b.left() : first.right() - b.left() + shift.x() * MM;
    const double across = shift.x() < -50 ? first.bottom() - b.top() + shift.y() * MM
                                          : (shift.y() > 0 ? first.bottom() - b.top() + shift.y() * MM : 0);
    b.translate(along, across);
    QCOMPARE(r.fits(b, angle, {}, {.dimension = dimensions}), fits);
    // A search from there takes it or moves it, by the same rule.
    const LabelMoves up{.step = QPointF(0, 0.5 * MM), .reach = 10, .other_way = false};
    second.anchor += QPointF(along, across);
    std::pair<int, int> chosen{-1, -1};
    r.place(second, up, {}, {}, {}, &chosen);
    QCOMPARE(chosen.first == 0, fits);
}

void TestLabelRegister::marks_data()
{
    QTest::addColumn<int>("what"); // -1: a circle, else a Line
    QTest::addColumn<double>("distance"); // from the text's box, mm (to a circle's edge)
    QTest::addColumn<bool>("fits");
    QTest::addColumn<bool>("dimension"); // the text a dimension's
    QTest::newRow("circle 0.7 mm off") << -1 << 0.7 << false << false;
    QTest::newRow("circle 0.9 mm off") << -1 << 0.9 << true << false;
    QTest::newRow("contour through") << int(Line::Contour) << 0.0 << false << false;
    QTest::newRow("contour 0.4 mm off") << int(Line::Contour) << 0.4 << false
                                        << false; // half its 1.5 pt stroke and 0.3 mm
    QTest::newRow("contour 0.7 mm off") << int(Line::Contour) << 0.7 << true << false;
    QTest::newRow("tick 0.2 mm off") << int(Line::Tick) << 0.2 << false << false;
    QTest::newRow("extension line 0.2 mm off") << int(Line::Extension) << 0.2 << false << false;
    QTest::newRow("extension line 0.4 mm off") << int(Line::Extension) << 0.4 << true << false;
    QTest::newRow("next level's dimension line 0.2 mm off") << int(Line::DimensionLine) << 0.2 << true << false;
    QTest::newRow("dimension line through") << int(Line::DimensionLine) << 0.0 << false << false;
    // Another dimension's extension line across a dimension's text, at its end, reads as a "1".
    QTest::newRow("a dimension's text, extension line 0.4 mm past its end")
        << int(Line::Extension) << 0.4 << false << true;
    QTest::newRow("a dimension's text, extension line 1.2 mm past its end")
        << int(Line::Extension) << 1.2 << false << true;
    QTest::newRow("a dimension's text, extension line 1.4 mm past its end")
        << int(Line::Extension) << 1.4 << true << true;
    QTest::newRow("a dimension's text, tick 0.4 mm past its end") << int(Line::Tick) << 0.4 << true << true;
}

void TestLabelRegister::marks()
{
    QFETCH(int, what);
    QFETCH(double, distance);
    QFETCH(bool, fits);
    QFETCH(bool, dimension);
    LabelRegister r;
    const QRectF b = LabelRegister::box_of(label(QStringLiteral("Ø5"), kAt));
    const double x = b.right() + distance * MM;
    if (what < 0) {
        const double radius = 1 * MM;
        r.add_circle(QPointF(x + radius, b.center().y()), radius);
    } else if (distance == 0) {
        r.add_line(QPointF(b.left() - 5, b.center().y()), QPointF(b.right() + 5, b.center().y()), Line(what));
    } else {
        r.add_line(QPointF(x, b.top() - 5), QPointF(x, b.bottom() + 5), Line(what));
    }
    QCOMPARE(r.fits(b, 0, {}, {.dimension = dimension}), fits);
    if (what >= 0 && !fits && Line(what) != Line::Contour) // the relaxed look passes other dimensions' lines
        QVERIFY(r.fits(b, 0, {}, {.lines = false, .dimension = dimension}));
}

// The same rule the other way: a dimension whose own extension line would run
// beside the end of a dimension's text already placed.
void TestLabelRegister::ownExtensionBesideADimension()
{
    for (const auto &[distance, fits] : {std::pair{0.4, false}, std::pair{1.4, true}}) {
        LabelRegister r;
        const QRectF first = r.box(r.put(label(QStringLiteral("88"), kAt, LabelKind::Dimension)));
        const double x = first.right() + distance * MM;
        const std::vector<LabelRegister::Segment> own{
            {QPointF(x, first.top() - 5), QPointF(x, first.bottom() + 5), Line::Extension}};
        const QRectF elsewhere = first.translated(0, 20 * MM);
        QCOMPARE(r.fits(elsewhere, 0, own, {.dimension = true}), fits);
    }
}

void TestLabelRegister::movesAndCounts_data()
{
    QTest::addColumn<QPointF>("second"); // the second equal label's own place from the first's, mm
    QTest::addColumn<int>("countWithin");
    QTest::addColumn<int>("texts"); // texts recorded
    QTest::addColumn<QString>("first"); // the first text as it ends
    QTest::newRow("on the first, counted") << QPointF(0, 0) << 1 << 1 << QStringLiteral("Ø5 ×2");
    QTest::newRow("on the first, counting not allowed: moved") << QPointF(0, 0) << 0 << 2 << QStringLiteral("Ø5");
    QTest::newRow("room of its own: not counted") << QPointF(20, 0) << 1 << 2 << QStringLiteral("Ø5");
    QTest::newRow("met only after moving: not counted") << QPointF(0, -6) << 1 << 2 << QStringLiteral("Ø5");
    QTest::newRow("met after one move, counted") << QPointF(0, -6) << 2 << 1 << QStringLiteral("Ø5 ×2");
}

void TestLabelRegister::movesAndCounts()
{
    QFETCH(QPointF, second);
    QFETCH(int, countWithin);
    QFETCH(int, texts);
    QFETCH(QString, first);
    LabelRegister r;
    // A bar of text 6 mm under the first: a label standing on it moves up, onto the first.
    r.put(label(QStringLiteral("WWWWWWWWWW"), kAt + QPointF(-20 * MM, -6 * MM), LabelKind::Dimension));
    // Only a label placed as one that may be counted on is looked for.
    const int a = r.place(label(QStringLiteral("Ø5"), kAt), {.count_within = 1});
    const LabelMoves up{.step = QPointF(0, 6 * MM), .reach = 5, .one_way_first = true, .count_within = countWithin};
    const int b = r.place(label(QStringLiteral("Ø5"), kAt + second * MM), up);
    QCOMPARE(r.size(), texts + 1);
    QCOMPARE(r.label(a).final_text(), first);
    if (texts == 2) {
        QVERIFY(b != a);
        QVERIFY(r.fits(r.box(b), 0, {}, {.except = b}));
    }
}

void TestLabelRegister::differentTextNeverCounted()
{
    LabelRegister r;
    const int a = r.place(label(QStringLiteral("Ø5"), kAt), {.count_within = 1});
    const LabelMoves up{.step = QPointF(0, 3 * MM), .reach = 5, .one_way_first = true, .count_within = 3};
    const int b = r.place(label(QStringLiteral("Ø8"), kAt), up);
    QVERIFY(a != b);
    QCOMPARE(r.label(a).final_text(), QStringLiteral("Ø5"));
    QCOMPARE(r.label(b).final_text(), QStringLiteral("Ø8"));
    QVERIFY(r.box(b).top() >= r.box(a).bottom() + kHolgura - 1e-9);
}

// The search skips tries it knows to fail, on a crowded page from what earlier
// failed tries met: whatever it skips, the label takes the first try, in the
// order of its moves, that fits.
void TestLabelRegister::firstTryThatFitsIsTaken_data()
{
    QTest::addColumn<bool>("oneWayFirst");
    QTest::addColumn<bool>("otherWay");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("obstacles"); // from 64 on the register remembers failed tries
    QTest::addColumn<bool>("dimensions"); // the texts a dimension's, which keep a character's width every way
    QTest::newRow("alternating, one row, few texts") << false << true << 1 << 20 << false;
    QTest::newRow("alternating, three rows, crowded") << false << true << 3 << 150 << false;
    QTest::newRow("one way first, three rows, crowded") << true << true << 3 << 150 << false;
    QTest::newRow("one way first, one row, few texts") << true << true << 1 << 20 << false;
    QTest::newRow("one way only, two rows, crowded") << false << false << 2 << 150 << false;
    QTest::newRow("dimensions, alternating, three rows, crowded") << false << true << 3 << 150 << true;
    QTest::newRow("dimensions, one way only, two rows, crowded") << false << false << 2 << 150 << true;
    QTest::newRow("dimensions, one way first, one row, few texts") << true << true << 1 << 20 << true;
}

void TestLabelRegister::firstTryThatFitsIsTaken()
{
    QFETCH(bool, oneWayFirst);
    QFETCH(bool, otherWay);
    QFETCH(int, rows);
    QFETCH(int, obstacles);
    QFETCH(bool, dimensions);
    const LabelKind kind = dimensions ? LabelKind::Dimension : LabelKind::Bore;
    const LabelMoves moves{.step = QPointF(1.5 * MM, 0),
                           .reach = 30,
                           .one_way_first = oneWayFirst,
                           .other_way = otherWay,
                           .row_step = QPointF(0, -7),
                           .rows = rows};
    // The moves in the order the label tries them.
    std::vector<int> order{0};
    for (int n = 1; n <= moves.reach; ++n)
        order.push_back(n);
    if (otherWay && oneWayFirst)
        for (int n = 1; n <= moves.reach; ++n)
            order.push_back(-n);
    if (otherWay && !oneWayFirst)
        for (int n = 1; n <= moves.reach; ++n)
            order.insert(order.begin() + 2 * n, -n); // 0, 1, -1, 2, -2 ...
    int placed_away = 0;
    std::mt19937 random(7);
    for (int page = 0; page < 40; ++page) {
        LabelRegister r;
        // Texts, bores and contour lines about the band the label's tries cover (all of them in the room).
        std::uniform_real_distribution<double> x(kAt.x() - 30 * MM, kAt.x() + 30 * MM);
        std::uniform_real_distribution<double> y(kAt.y() - 12 * MM, kAt.y() + 4 * MM);
        for (int i = 0; i < obstacles; ++i) {
            const QPointF at(x(random), y(random));
            if (i % 10 == 8)
                r.add_circle(at, 1 * MM);
            else if (i % 10 == 9)
                r.add_line(at, at + QPointF(0, 4 * MM), Line::Contour);
            else
                r.put(label(QStringLiteral("%1").arg(i % 7 == 0 ? 1000 + i : 10 + i % 90), at, kind,
                            i % 5 == 4 ? 90 : 0));
        }
        // Each page places several labels, so that later ones meet what earlier ones remembered.
        for (int j = 0; j < 6; ++j) {
            const LabelRegister::Label l =
                label(dimensions ? QStringLiteral("%1").arg(120 + j % 2) : QStringLiteral("Ø%1").arg(5 + j % 2),
                      QPointF(x(random), y(random)), kind);
            std::pair<int, int> expected{0, 0};
            bool found = false;
            for (int move : order) {
                for (int row = 0; row < rows && !found; ++row) {
                    const QRectF box = LabelRegister::box_of(l).translated(move * moves.step + row * moves.row_step);
                    if (r.fits(box, 0, {}, {.dimension = dimensions})) {
                        expected = {move, row};
                        found = true;
                    }
                }
                if (found)
                    break;
            }
            std::pair<int, int> chosen{-99, -99};
            const int id = r.place(l, moves, {}, {}, {}, &chosen);
            QVERIFY(id >= 0);
            QCOMPARE(chosen, expected);
            if (expected != std::pair(0, 0))
                ++placed_away;
        }
    }
    // The pages are crowded enough to make the search move, yet leave it room.
    QVERIFY(placed_away > 20);
}

void TestLabelRegister::trialTakenBack()
{
    LabelRegister r;
    const QRectF b = LabelRegister::box_of(label(QStringLiteral("164"), kAt));
    const LabelRegister::Mark m = r.mark();
    r.put(label(QStringLiteral("164"), kAt),
          std::vector<LabelRegister::Segment>{
              {QPointF(kAt.x() - 20, kAt.y() + 20), QPointF(kAt.x() + 20, kAt.y() - 20), Line::Extension}});
    QVERIFY(!r.fits(b, 0));
    r.undo(m);
    QCOMPARE(r.size(), 0);
    QVERIFY(r.fits(b, 0));
}

// The buckets after removals, a trial's inserts taken back, and one entry
// taken out and put in again many times (as a counted label grows).
void TestLabelRegister::gridRemoveAndUndo()
{
    PageGrid g;
    const QRectF box(kAt, QSizeF(20, 10));
    const auto ids = [&] { // each entry once, though it may lie in several cells
        std::set<int> out;
        g.visit(box, [&](int id) {
            out.insert(id);
            return false;
        });
        return std::vector<int>(out.begin(), out.end());
    };
    for (int id = 0; id < 3; ++id)
        g.insert(id, box.translated(id * 5, 0));
    g.remove(1, box.translated(5, 0));
    QCOMPARE(ids(), (std::vector<int>{0, 2}));
    const size_t m = g.mark();
    g.insert(3, box);
    g.insert(4, box.translated(3, 0));
    g.remove(3, box);
    g.undo(m);
    QCOMPARE(ids(), (std::vector<int>{0, 2}));
    for (int k = 0; k < 1000; ++k) {
        g.remove(2, box.translated(10, 0));
        g.insert(2, box.translated(10, 0));
    }
    g.insert(5, box);
    QCOMPARE(ids(), (std::vector<int>{0, 2, 5}));
}

// Long thin entries (a dimension line, a guide) are kept by rows or columns
// of cells: a box meets one where it lies over any part of it, and not past
// its ends or beside it; it leaves on `remove` and on `undo`.
void TestLabelRegister::gridLongEntries_data()
{
    QTest::addColumn<QRectF>("entry");
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<bool>("meets");
    const QRectF across(kAt, QSizeF(100 * MM, 0.4)); // a horizontal line 100 mm long
    const QRectF down(kAt, QSizeF(0.4, 100 * MM)); // a vertical one
    const QSizeF text(8 * MM, 2 * MM);
    QTest::newRow("horizontal: over its middle") << across << QRectF(kAt + QPointF(50 * MM, -MM), text) << true;
    QTest::newRow("horizontal: over its far end") << across << QRectF(kAt + QPointF(99 * MM, -MM), text) << true;
    QTest::newRow("horizontal: over its near end") << across << QRectF(kAt + QPointF(-7 * MM, -MM), text) << true;
    QTest::newRow("horizontal: past its end") << across << QRectF(kAt + QPointF(110 * MM, -MM), text) << false;
    QTest::newRow("horizontal: before its start") << across << QRectF(kAt + QPointF(-20 * MM, -MM), text) << false;
    QTest::newRow("horizontal: a row above") << across << QRectF(kAt + QPointF(50 * MM, 7 * MM), text) << false;
    QTest::newRow("horizontal: a tall box across it")
        << across << QRectF(kAt + QPointF(30 * MM, -40 * MM), QSizeF(MM, 80 * MM)) << true;
    QTest::newRow("vertical: beside its middle") << down << QRectF(kAt + QPointF(-MM, 50 * MM), text) << true;
    QTest::newRow("vertical: over its far end") << down << QRectF(kAt + QPointF(-MM, 99 * MM), text) << true;
    QTest::newRow("vertical: past its end") << down << QRectF(kAt + QPointF(-MM, 110 * MM), text) << false;
    QTest::newRow("vertical: columns aside") << down << QRectF(kAt + QPointF(10 * MM, 50 * MM), text) << false;
    QTest::newRow("vertical: a wide box across it")
        << down << QRectF(kAt + QPointF(-40 * MM, 30 * MM), QSizeF(80 * MM, MM)) << true;
}

void TestLabelRegister::gridLongEntries()
{
    QFETCH(QRectF, entry);
    QFETCH(QRectF, box);
    QFETCH(bool, meets);
    PageGrid g;
    const auto ids = [&] {
        std::set<int> out;
        g.visit(box, [&](int id) {
            out.insert(id);
            return false;
        });
        return std::vector<int>(out.begin(), out.end());
    };
    g.insert(0, entry);
    QCOMPARE(ids(), meets ? std::vector<int>{0} : std::vector<int>{});
    g.remove(0, entry);
    QCOMPARE(ids(), std::vector<int>{});
    const size_t m = g.mark();
    g.insert(1, entry);
    QCOMPARE(ids(), meets ? std::vector<int>{1} : std::vector<int>{});
    g.undo(m);
    QCOMPARE(ids(), std::vector<int>{});
    g.insert(2, entry);
    g.insert(3, box); // a short entry beside it
    QCOMPARE(ids(), meets ? (std::vector<int>{2, 3}) : std::vector<int>{3});
}

void TestLabelRegister::drawsWhatItRecords()
{
    LabelRegister r;
    RecordingCanvas c;
    r.place(label(QStringLiteral("Ø5"), kAt), {});
    r.place(label(QStringLiteral("P=8mm"), kAt + QPointF(0, 30 * MM), LabelKind::Depth, 90), {});
    r.draw_pending(c);
    r.draw_now(c, label(QStringLiteral("MEC-01"), QPointF(20 * MM, 14 * MM), LabelKind::TitleBlock));
    const auto drawn = of_op(c.records(), Op::Text);
    QCOMPARE(drawn.size(), r.drawn().size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        QCOMPARE(drawn[i]->text, r.drawn()[i].text);
        QVERIFY(near(drawn[i]->points[0].x(), r.drawn()[i].anchor.x()));
        QVERIFY(near(drawn[i]->points[0].y(), r.drawn()[i].anchor.y()));
        QCOMPARE(drawn[i]->angle, r.drawn()[i].angle);
        QCOMPARE(drawn[i]->font_size, r.drawn()[i].size);
    }
    QCOMPARE(c.saved_levels(), 0);
    r.draw_pending(c); // nothing left: nothing drawn twice
    QCOMPARE(of_op(c.records(), Op::Text).size(), drawn.size());
}

// Whatever a page's data hands over (a hand-made project's bores of Ø1e200),
// the register's cell tables are only ever indexed inside: a label recorded,
// moved or counted far off the page or at no number at all leaves the page's
// other labels as they were. (Without the bounds, the sanitizer run reports
// the float-to-int conversion, and the crowded search reads before its table.)
void TestLabelRegister::farOffTheTables_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::newRow("1e200 out") << QPointF(1e200, 1e200);
    QTest::newRow("1e200 before the page") << QPointF(-1e200, -1e200);
    QTest::newRow("past the int range on x only") << QPointF(3e9, kAt.y());
    QTest::newRow("no number") << QPointF(qQNaN(), qQNaN());
    QTest::newRow("infinite") << QPointF(qInf(), -qInf());
}

void TestLabelRegister::farOffTheTables()
{
    QFETCH(QPointF, at);
    LabelRegister r;
    // A crowded page: from 64 texts on, the register keeps its cell tables.
    for (int i = 0; i < 80; ++i)
        r.put(label(QStringLiteral("88"), QPointF(20 * MM + (i % 10) * 15 * MM, 40 * MM + (i / 10) * 10 * MM)));
    // Recorded where it stands, then searched for along straight moves (the
    // remembered failed tries) outside the room and inside it, then counted.
    const QRectF first = r.box(0);
    r.put(label(QStringLiteral("Ø5"), at));
    const LabelMoves straight{.step = QPointF(1.5 * MM, 0), .reach = 20, .into_room = false, .stay = true};
    r.place(label(QStringLiteral("Ø8"), at), straight);
    r.place(label(QStringLiteral("Ø8"), at), {.step = QPointF(0, 1.5 * MM), .reach = 20, .stay = true});
    const int counted = r.place(label(QStringLiteral("Ø6"), at), {.count_within = 1, .stay = true});
    r.add_count(counted, 4);
    // The page's own labels still stand, and a label among them still finds its room.
    QCOMPARE(r.box(0), first);
    QVERIFY(!r.fits(first, 0));
    const int free = r.place(label(QStringLiteral("Ø5"), QPointF(100 * MM, 200 * MM)), {.stay = false});
    QVERIFY(free >= 0);
    QVERIFY(r.fits(r.box(free), 0, {}, {.except = free}));
}

// Listed places have no step to divide: a search over them (every bore
// label's) never divides by a zero length (a build with Qt's assertions on
// aborts there: "divisor < 0 || divisor > 0"), on a crowded page too.
void TestLabelRegister::listedPlacesHaveNoStep()
{
    LabelRegister r;
    for (int i = 0; i < 80; ++i)
        r.put(label(QStringLiteral("88"), QPointF(20 * MM + (i % 10) * 15 * MM, 40 * MM + (i / 10) * 10 * MM)));
    // Its own place taken: the label stands at its second listed place.
    const QPointF own = r.label(0).anchor;
    const LabelMoves places{.places = {QPointF(0, 4 * MM), QPointF(0, -4 * MM)}, .stay = false};
    const int id = r.place(label(QStringLiteral("Ø5"), own), places);
    QVERIFY(id >= 0);
    QCOMPARE(r.label(id).anchor, own + QPointF(0, 4 * MM));
}
