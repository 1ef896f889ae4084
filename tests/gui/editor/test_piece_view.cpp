/*
 * Checks the piece drawing by calling refresh_scene with known sizes and options and then reading
 * the items back from the scene. The length l runs down the y axis and the width a along x, so L2
 * lies at x = 0, L1 at x = a, A1 at y = 0 and A2 at y = l. Most checks go through ShownView, which
 * needs an exposed window before it draws. Mouse checks send real presses to the viewport, while
 * the grid check paints into a recording device instead of a scene.
 */
#include "test_editor.h"

#include "editor_fixture.h"

#include "base/settings/logger.h"
#include "gui/editor/interactive_piece_view.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsTextItem>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>

// Qt Test stores column values by meta type, so Json must be declared, at global scope, before a
// table can use it as a column.
Q_DECLARE_METATYPE(Json)

namespace {

// Builds the flags that say which sides carry a band: 1 draws one, 0 leaves the side bare. The
// arguments run L1, L2, A1, A2, which is not the order in which the strips are stacked.
Json sides(int l1, int l2, int a1, int a2)
{
    return Json{{"L1", l1}, {"L2", l2}, {"A1", a1}, {"A2", a2}};
}

// Shows the view and waits until it is exposed, so that the viewport has its real size before a
// test maps scene points to pixels or sends clicks.
struct ShownView
{
    InteractivePieceView view;
    ShownView(int w = 400, int h = 400)
    {
        view.resize(w, h);
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
    }
    // Takes the length before the width, while some tables below list a before l. Without a
    // catalogue argument the view gets a null pointer, which is not the same input as an empty
    // catalogue.
    void draw(double l, double a, const Json &cantos = Json::object(), const Json &mats = Json::object(),
              const Json &ranura = Json::object(), const Json &bisagra = Json::object(), const Json *cat = nullptr)
    {
        view.refresh_scene(l, a, true, cantos, mats, ranura, bisagra, cat);
    }
};

// The band lines: plain line items drawn 6 pixels wide.
QList<QGraphicsLineItem *> band_lines(const QGraphicsScene *scene)
{
    // Width is what tells the line items apart: bands are 6 wide, the groove 3 and the click
    // strips 20. A change to the band width in the view makes this list come back empty.
    QList<QGraphicsLineItem *> out;
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder)) {
        auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(item);
        if (line && line->pen().widthF() == 6)
            out << line;
    }
    return out;
}

// Ascending order gives the circles from the bottom of the stack up, which is the order they were
// added in, so the result can be compared directly with a list of expected centres.
QList<QGraphicsEllipseItem *> hinge_items(const QGraphicsScene *scene)
{
    QList<QGraphicsEllipseItem *> out;
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder)) {
        if (auto *e = qgraphicsitem_cast<QGraphicsEllipseItem *>(item))
            out << e;
    }
    return out;
}

// Counts the lines a painter draws, and keeps them.
class LineRecorder : public QPaintEngine
{
public:
    QList<QLineF> lines;
    // Returning true lets the painter become active; with false QPainter would refuse to start and
    // nothing would be recorded.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawRects(const QRectF *, int) override {}
    // Lines given with integer coordinates arrive here too, because the base class turns them into
    // QLineF and calls this overload.
    void drawLines(const QLineF *l, int n) override
    {
        for (int i = 0; i < n; ++i)
            lines << l[i];
    }
    Type type() const override { return User; }
};

// A paint device without pixels that hands its own recorder to the painter. The recorder is a
// member, so the lines can still be read after the painter is gone.
class RecordingDevice : public QPaintDevice
{
public:
    LineRecorder engine;
    // Qt declares this method const but wants a pointer it can write through, hence the cast.
    QPaintEngine *paintEngine() const override { return const_cast<LineRecorder *>(&engine); }

protected:
    // Reports 1000 by 1000 at 96 dpi with a pixel ratio of 1, so painter coordinates reach the
    // recorder unscaled.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight: return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this value by the same factor to get a fractional ratio, so returning the
        // factor itself means exactly 1.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1;
        }
    }
};

// Makes the protected drawBackground public, so that the grid check can pass it an exposed
// rectangle of its own choosing.
class ExposedView : public InteractivePieceView
{
public:
    using InteractivePieceView::drawBackground;
};

// Installed on a scene, it counts the mouse presses that the scene receives.
class PressCounter : public QObject
{
public:
    int presses = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The comparison adds 1 for a press and 0 for any other event.
        presses += e->type() == QEvent::GraphicsSceneMousePress;
        // False lets the event go on to the scene, so counting does not alter what the click does.
        return false;
    }
};

} // namespace

// Three outcomes are separated here. A blank name or an entry with no colour gives #9CA3AF; a name
// that is not found, or an entry that cannot be read as an object with a text colour, gives
// #94A3B8; any other entry gives its stored text.
void TestPieceView::materialColour_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Json>("catalogue"); // null: none given
    QTest::addColumn<QString>("colour");
    const Json cat = Json{{"PVC", {{"espesor_real", 1.0}, {"color", "#EF4444"}}},
                          {"EMPTY", {{"color", ""}}},
                          {"NOCOLOR", {{"espesor_real", 1.0}}},
                          {" X1 ", {{"color", "#111111"}}},
                          {"BARE", 2.0},
                          {"NUM", {{"color", 5}}}};
    QTest::newRow("empty name") << "" << cat << "#9CA3AF";
    QTest::newRow("blank name") << "   " << cat << "#9CA3AF";
    QTest::newRow("known") << "PVC" << cat << "#EF4444";
    QTest::newRow("known, blanks around") << "  PVC " << cat << "#EF4444";
    QTest::newRow("unknown") << "OTRO" << cat << "#94A3B8";
    QTest::newRow("no catalogue") << "PVC" << Json() << "#94A3B8";
    QTest::newRow("empty catalogue") << "PVC" << Json::object() << "#94A3B8";
    // An empty text comes back unchanged. Replacing it is left to the band drawing, where
    // bandColours expects #3B82F6 for the same kind of entry.
    QTest::newRow("empty colour as stored") << "EMPTY" << cat << "";
    QTest::newRow("entry without colour") << "NOCOLOR" << cat << "#9CA3AF";
    // The name is trimmed before the lookup but the keys are not: " X1 " becomes "X1", which does
    // not match the stored key.
    QTest::newRow("key with blanks is not found trimmed") << " X1 " << cat << "#94A3B8";
    QTest::newRow("bare thickness entry") << "BARE" << cat << "#94A3B8";
    QTest::newRow("colour not a text") << "NUM" << cat << "#94A3B8";
}

void TestPieceView::materialColour()
{
    QFETCH(QString, name);
    QFETCH(Json, catalogue);
    QFETCH(QString, colour);
    // A null Json stands for no catalogue and becomes a null pointer, so that row and the empty
    // catalogue row test different inputs with the same expected colour.
    QCOMPARE(get_material_color(name, catalogue.is_null() ? nullptr : &catalogue), colour);
}

// Each row breaks the size rule on at least one side: zero, negative, not a number, infinite or
// above 100000. One bad side is enough, even when the other is a normal 400 or 600.
void TestPieceView::emptyScene_data()
{
    QTest::addColumn<double>("l");
    QTest::addColumn<double>("a");
    QTest::newRow("length 0") << 0.0 << 400.0;
    QTest::newRow("width -5") << 600.0 << -5.0;
    QTest::newRow("not a number") << qQNaN() << 400.0;
    QTest::newRow("infinite") << 600.0 << qInf();
    QTest::newRow("above 100000") << 100000.5 << 400.0;
    QTest::newRow("1e9") << 1e9 << 1e9;
}

void TestPieceView::emptyScene()
{
    QFETCH(double, l);
    QFETCH(double, a);
    ShownView s;
    // A valid piece is drawn first and checked to have items; otherwise an empty scene afterwards
    // would prove nothing about clearing.
    s.draw(800, 400, sides(1, 1, 1, 1), Json{{"L1", "X"}, {"L2", "X"}, {"A1", "X"}, {"A2", "X"}});
    QVERIFY(!s.view.scene()->items().isEmpty());
    s.draw(l, a, sides(1, 1, 1, 1), Json{{"L1", "X"}, {"L2", "X"}, {"A1", "X"}, {"A2", "X"}}, Json{{"side", "A1"}},
           Json{{"side", "L1"}, {"cant", 3}});
    QVERIFY(s.view.scene()->items().isEmpty());
    // The strip map has to be emptied along with the scene, or it would keep pointers to items
    // that are no longer there.
    QVERIFY(s.view.hitboxes().empty());
    QVERIFY(!s.view.hitbox(QStringLiteral("L1")));
}

// The first two rows show that an empty code and a missing code look alike, while a code that the
// catalogue cannot resolve has its own grey.
void TestPieceView::bandColours_data()
{
    QTest::addColumn<Json>("mats");
    QTest::addColumn<Json>("catalogue");
    QTest::addColumn<QString>("colour");
    const Json cat = Json{{"PVC", {{"color", "#22C55E"}}}, {"EMPTY", {{"color", ""}}}};
    QTest::newRow("empty code") << Json{{"L1", ""}} << cat << "#9CA3AF";
    QTest::newRow("code missing from the map") << Json::object() << cat << "#9CA3AF";
    QTest::newRow("code not in catalogue") << Json{{"L1", "OTRO"}} << cat << "#94A3B8";
    QTest::newRow("no catalogue") << Json{{"L1", "PVC"}} << Json() << "#94A3B8";
    QTest::newRow("catalogue colour") << Json{{"L1", "PVC"}} << cat << "#22C55E";
    QTest::newRow("empty colour text") << Json{{"L1", "EMPTY"}} << cat << "#3B82F6";
}

void TestPieceView::bandColours()
{
    QFETCH(Json, mats);
    QFETCH(Json, catalogue);
    QFETCH(QString, colour);
    ShownView s;
    s.draw(1000, 500, Json{{"L1", 1}}, mats, Json::object(), Json::object(),
           catalogue.is_null() ? nullptr : &catalogue);
    const QList<QGraphicsLineItem *> bands = band_lines(s.view.scene());
    QCOMPARE(bands.size(), 1);
    // L1 is the side at x = a, so for l = 1000 and a = 500 the band runs from (500, 0) down to
    // (500, 1000).
    QCOMPARE(bands.first()->line(), QLineF(500, 0, 500, 1000));
    QCOMPARE(bands.first()->pen().color(), QColor(colour));
    // A cosmetic pen keeps its width in screen pixels at any zoom, so a large board does not get
    // hairline bands.
    QVERIFY(bands.first()->pen().isCosmetic());
    // The flat cap stops the band at the corner; QPen's default square cap would push it half a
    // pen width past each end.
    QCOMPARE(bands.first()->pen().capStyle(), Qt::FlatCap);
}

// A bad catalogue entry costs only its own band. L1 and A1 fail and are logged, L2 is still drawn
// at x = 0, and A2 has flag 0 and so gets no band in any case.
void TestPieceView::brokenCatalogueEntrySkipsBand()
{
    ShownView s;
    const Json cat = Json{{"BARE", 0.45}, {"NUM", {{"color", nullptr}}}, {"OK", {{"color", "#EF4444"}}}};
    // The capture has to exist before the draw, since the errors are logged during it.
    vdlog::Capture log;
    s.draw(1000, 500, sides(1, 1, 1, 0), Json{{"L1", "BARE"}, {"L2", "OK"}, {"A1", "NUM"}}, Json::object(),
           Json::object(), &cat);
    const QList<QGraphicsLineItem *> bands = band_lines(s.view.scene());
    QCOMPARE(bands.size(), 1);
    QCOMPARE(bands.first()->line(), QLineF(0, 0, 0, 1000));
    // The expected text stops after the colon, so the wording of the underlying error is free to
    // vary.
    QVERIFY(log.contains(QStringLiteral("ERROR - [EDITOR] Error fatal dibujando enchape 'BARE' en lado 'L1': ")));
    QVERIFY(log.contains(QStringLiteral("ERROR - [EDITOR] Error fatal dibujando enchape 'NUM' en lado 'A1': ")));
    QCOMPARE(s.view.hitboxes().size(), size_t(4)); // the rest of the drawing goes on
}

// The distance is measured inwards from the groove's own side of a piece 400 wide and 1000 long.
// A2 with 30 gives y = 1000 - 30 = 970, and L1 with 18 gives x = 400 - 18 = 382. A missing
// distance counts as 30, an unreadable one as 18.
void TestPieceView::groove_data()
{
    QTest::addColumn<Json>("ranura");
    QTest::addColumn<QLineF>("line"); // null line: none drawn
    QTest::newRow("A1 at 25") << Json{{"side", "A1"}, {"dist", "25"}} << QLineF(0, 25, 400, 25);
    QTest::newRow("L1 unreadable distance") << Json{{"side", "L1"}, {"dist", "x"}} << QLineF(382, 0, 382, 1000);
    QTest::newRow("A2 without distance") << Json{{"side", "A2"}} << QLineF(0, 970, 400, 970);
    // An unreadable width discards the valid distance as well: the line falls back to 18 instead
    // of standing at 40.
    QTest::newRow("L2 unreadable width") << Json{{"side", "L2"}, {"dist", "40"}, {"esp", "?"}}
                                         << QLineF(18, 0, 18, 1000);
    QTest::newRow("number distance") << Json{{"side", "L2"}, {"dist", 12.5}} << QLineF(12.5, 0, 12.5, 1000);
    // 1e999 is too large for a double and ends up infinite, so it is treated like an unreadable
    // distance.
    QTest::newRow("infinite distance") << Json{{"side", "A1"}, {"dist", "1e999"}} << QLineF(0, 18, 400, 18);
    // A comma is not accepted as the decimal sign, so "2,5" falls back to 18 and is not cut to 2.
    QTest::newRow("comma distance") << Json{{"side", "A1"}, {"dist", "2,5"}} << QLineF(0, 18, 400, 18);
    QTest::newRow("MULTI") << Json{{"side", "MULTI"}, {"dist", "*"}} << QLineF();
    QTest::newRow("no side") << Json{{"side", nullptr}, {"dist", "25"}} << QLineF();
    QTest::newRow("empty side") << Json{{"side", ""}, {"dist", "25"}} << QLineF();
}

void TestPieceView::groove()
{
    QFETCH(Json, ranura);
    QFETCH(QLineF, line);
    ShownView s;
    s.draw(1000, 400, Json::object(), Json::object(), ranura);
    QList<QGraphicsLineItem *> dashed;
    for (QGraphicsItem *item : s.view.scene()->items()) {
        auto *l = qgraphicsitem_cast<QGraphicsLineItem *>(item);
        // The dash style sets the groove apart from the solid strips, which are in the scene as
        // well.
        if (l && l->pen().style() == Qt::DashLine)
            dashed << l;
    }
    // A default QLineF has both ends at the same point and counts as null, which is how a row says
    // that no groove is expected.
    if (line.isNull()) {
        QVERIFY(dashed.isEmpty());
        return;
    }
    QCOMPARE(dashed.size(), 1);
    QCOMPARE(dashed.first()->line(), line);
    QCOMPARE(dashed.first()->pen().color(), QColor(0xBF, 0x87, 0x24));
    QCOMPARE(dashed.first()->pen().widthF(), 3.0);
    QVERIFY(dashed.first()->pen().isCosmetic());
}

// Centres lie 30 inside the hinge side, with the outer ones 100 from its ends. Three on a length
// of 1000 are (1000 - 200) / 2 = 400 apart: 100, 500, 900. A single hinge sits in the middle. The
// diameters fit a sixteenth of the longer side with a floor of 25: 1000 / 16 = 62.5, while 300 /
// 16 = 18.75 becomes 25.
void TestPieceView::hinges_data()
{
    QTest::addColumn<Json>("bisagra");
    QTest::addColumn<double>("l");
    QTest::addColumn<double>("a");
    QTest::addColumn<QList<QPointF>>("centres");
    QTest::addColumn<double>("diameter");
    QTest::newRow("three on L2") << Json{{"side", "L2"}, {"cant", "3"}} << 1000.0 << 400.0
                                 << QList<QPointF>{{30, 100}, {30, 500}, {30, 900}} << 62.5;
    QTest::newRow("one on L2") << Json{{"side", "L2"}, {"cant", "1"}} << 1000.0 << 400.0 << QList<QPointF>{{30, 500}}
                               << 62.5;
    QTest::newRow("zero") << Json{{"side", "L2"}, {"cant", "0"}} << 1000.0 << 400.0 << QList<QPointF>() << 0.0;
    QTest::newRow("negative") << Json{{"side", "L2"}, {"cant", -3}} << 1000.0 << 400.0 << QList<QPointF>() << 0.0;
    // A count that cannot be read or is missing means two hinges, whereas a readable zero or
    // negative count means none.
    QTest::newRow("unreadable count") << Json{{"side", "L2"}, {"cant", "abc"}} << 1000.0 << 400.0
                                      << QList<QPointF>{{30, 100}, {30, 900}} << 62.5;
    QTest::newRow("missing count") << Json{{"side", "A1"}} << 300.0 << 1000.0 << QList<QPointF>{{100, 30}, {900, 30}}
                                   << 62.5;
    QTest::newRow("float count truncated")
        << Json{{"side", "A2"}, {"cant", 2.9}} << 300.0 << 1000.0 << QList<QPointF>{{100, 270}, {900, 270}} << 62.5;
    // On a length of 150 the spacing is 150 - 200 = -50, so the second hinge lands at 100 - 50 =
    // 50, before the first. The row fixes this order as well as the positions.
    QTest::newRow("short side, negative spacing")
        << Json{{"side", "L1"}, {"cant", 2}} << 150.0 << 300.0 << QList<QPointF>{{270, 100}, {270, 50}} << 25.0;
    QTest::newRow("small piece keeps 25")
        << Json{{"side", "L1"}, {"cant", 1}} << 300.0 << 200.0 << QList<QPointF>{{170, 150}} << 25.0;
    QTest::newRow("no side") << Json{{"side", nullptr}, {"cant", 3}} << 1000.0 << 400.0 << QList<QPointF>() << 0.0;
}

void TestPieceView::hinges()
{
    QFETCH(Json, bisagra);
    QFETCH(double, l);
    QFETCH(double, a);
    QFETCH(QList<QPointF>, centres);
    QFETCH(double, diameter);
    ShownView s;
    s.draw(l, a, Json::object(), Json::object(), Json::object(), bisagra);
    const QList<QGraphicsEllipseItem *> items = hinge_items(s.view.scene());
    QList<QPointF> got;
    for (const QGraphicsEllipseItem *e : items) {
        got << e->rect().center();
        QCOMPARE(e->rect().width(), diameter);
        QCOMPARE(e->rect().height(), diameter);
        QCOMPARE(e->pen().color(), QColor(0x3b, 0x82, 0xf6));
        QCOMPARE(e->brush().color(), QColor(0xe2, 0xe8, 0xf0));
        QVERIFY(e->pen().isCosmetic());
    }
    // Compares number, position and order at once, so an extra or missing circle fails here even
    // though the loop checks only the circles it finds.
    QCOMPARE(got, centres);
}

// The font size is 3% of the longer side, at least 10: 2000 gives 60 and 2800 gives 84. The pad is
// 6% of that side and ignores the floor, so for 300 the font rises from 9 to 10 while the pad
// stays 18 rather than 20.
void TestPieceView::labelsAndPad_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("l");
    QTest::addColumn<int>("fs");
    QTest::addColumn<double>("pad");
    QTest::newRow("300 x 200 raised to 10") << 300.0 << 200.0 << 10 << 18.0;
    QTest::newRow("2000 long") << 600.0 << 2000.0 << 60 << 120.0;
    QTest::newRow("wide board") << 2070.0 << 2800.0 << 84 << 168.0;
}

void TestPieceView::labelsAndPad()
{
    QFETCH(double, a);
    QFETCH(double, l);
    QFETCH(int, fs);
    QFETCH(double, pad);
    ShownView s;
    s.draw(l, a);
    // The pad is added on all four sides: a piece 300 wide and 200 long gives a rectangle from
    // (-18, -18) that measures 336 by 236.
    QCOMPARE(s.view.scene()->sceneRect(), QRectF(-pad, -pad, a + 2 * pad, l + 2 * pad));
    QMap<QString, QRectF> boxes;
    for (QGraphicsItem *item : s.view.scene()->items()) {
        auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item);
        if (!text)
            continue;
        QCOMPARE(text->font().pointSize(), fs);
        QVERIFY(text->font().bold());
        QCOMPARE(text->font().family(), QStringLiteral("Inter"));
        QCOMPARE(text->defaultTextColor(), QColor(0x9C, 0xA3, 0xAF));
        // The scene bounding box includes the rotation of the side labels, so the checks below can
        // work with edges as they appear in the scene.
        boxes[text->toPlainText()] = text->sceneBoundingRect();
    }
    QCOMPARE(boxes.size(), 4);
    const double gap = 0.4 * fs;
    // Rotating and centring leave small rounding errors, so positions are compared with a
    // tolerance instead of exactly.
    auto near = [](double x, double y) { return std::abs(x - y) < 1e-6; };
    const QRectF l2 = boxes.value(QStringLiteral("Largo (L2)"));
    const QRectF l1 = boxes.value(QStringLiteral("Largo (L1)"));
    const QRectF a1 = boxes.value(QStringLiteral("Ancho (A1)"));
    const QRectF a2 = boxes.value(QStringLiteral("Ancho (A2)"));
    // Turned labels: taller than wide, centred on their side at 0.4 fs from it.
    QVERIFY(l2.height() > l2.width());
    QVERIFY2(near(l2.right(), -gap) && near(l2.center().y(), l / 2), "L2");
    QVERIFY2(near(l1.left(), a + gap) && near(l1.center().y(), l / 2), "L1");
    QVERIFY2(near(a1.bottom(), -gap) && near(a1.center().x(), a / 2), "A1");
    QVERIFY2(near(a2.top(), l + gap) && near(a2.center().x(), a / 2), "A2");
}

void TestPieceView::stripOrderAndStacking()
{
    ShownView s;
    // Bands, groove, hinges and labels are all drawn here, so the strips have something of every
    // kind to lie above.
    s.draw(1000, 400, sides(1, 1, 1, 1), Json::object(), Json{{"side", "A1"}}, Json{{"side", "L1"}, {"cant", 3}});
    QStringList order;
    // The strips must come out in the order they were added. A container sorted by name would put
    // L1 before L2 and fail the comparison below.
    for (const auto &[side, strip] : s.view.hitboxes()) {
        order << side;
        QCOMPARE(strip->side_name, side);
        QCOMPARE(strip->pen(), strip->base_pen);
        // The strip is invisible at rest but still takes clicks, because the area that can be hit
        // follows the pen's width and not its colour.
        QCOMPARE(strip->base_pen.color(), QColor(Qt::transparent));
        QCOMPARE(strip->base_pen.widthF(), 20.0);
        QVERIFY(strip->base_pen.isCosmetic());
        QVERIFY(strip->acceptHoverEvents());
        QCOMPARE(strip->cursor().shape(), Qt::PointingHandCursor);
    }
    QCOMPARE(order,
             (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("L2"), QStringLiteral("L1")}));
    QCOMPARE(s.view.hitbox(QStringLiteral("A2"))->line(), QLineF(0, 1000, 400, 1000));
    QCOMPARE(s.view.hitbox(QStringLiteral("L2"))->line(), QLineF(0, 0, 0, 1000));
    // The strips lie above every other item, the last one added on top.
    const QList<QGraphicsItem *> top_down = s.view.scene()->items(Qt::DescendingOrder);
    // The list starts at the top, so L1, added last, is at index 0 and A1, added first, is the
    // lowest of the four at index 3.
    QCOMPARE(top_down.at(0), s.view.hitbox(QStringLiteral("L1")));
    QCOMPARE(top_down.at(3), s.view.hitbox(QStringLiteral("A1")));
}

void TestPieceView::clicks_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("l");
    QTest::addColumn<QPointF>("at"); // scene point
    QTest::addColumn<QPoint>("nudge"); // then moved by these pixels
    QTest::addColumn<QString>("side"); // empty: no signal
    QTest::newRow("A1") << 400.0 << 1000.0 << QPointF(200, 0) << QPoint() << "A1";
    QTest::newRow("A2") << 400.0 << 1000.0 << QPointF(200, 1000) << QPoint() << "A2";
    QTest::newRow("L2") << 400.0 << 1000.0 << QPointF(0, 500) << QPoint() << "L2";
    QTest::newRow("L1") << 400.0 << 1000.0 << QPointF(400, 500) << QPoint() << "L1";
    QTest::newRow("inside, away from the edges") << 400.0 << 1000.0 << QPointF(200, 500) << QPoint() << "";
    // The point (400, 0) belongs to both A1 and L1, so the stacking order decides which side is
    // reported.
    QTest::newRow("corner: the last strip is on top") << 400.0 << 1000.0 << QPointF(400, 0) << QPoint() << "L1";
    // About 20 pixels wide at any zoom: 8 pixels off the edge hits, 14 misses.
    QTest::newRow("board, 8 px left of L2") << 2070.0 << 2800.0 << QPointF(0, 1400) << QPoint(-8, 0) << "L2";
    QTest::newRow("board, 8 px inside A2") << 2070.0 << 2800.0 << QPointF(1035, 2800) << QPoint(0, -8) << "A2";
    QTest::newRow("board, 14 px left of L2") << 2070.0 << 2800.0 << QPointF(0, 1400) << QPoint(-14, 0) << "";
    QTest::newRow("small piece, 14 px inside L1") << 100.0 << 60.0 << QPointF(100, 30) << QPoint(-14, 0) << "";
    QTest::newRow("small piece, 7 px inside L1") << 100.0 << 60.0 << QPointF(100, 30) << QPoint(-7, 0) << "L1";
}

void TestPieceView::clicks()
{
    QFETCH(double, a);
    QFETCH(double, l);
    QFETCH(QPointF, at);
    QFETCH(QPoint, nudge);
    QFETCH(QString, side);
    ShownView s;
    s.draw(l, a);
    PressCounter counter;
    s.view.scene()->installEventFilter(&counter);
    QStringList emitted;
    QObject::connect(&s.view, &InteractivePieceView::edge_clicked, [&](const QString &e) { emitted << e; });
    // The nudge is added after the mapping, so it is counted in viewport pixels and means the same
    // distance on a large board and a small piece.
    const QPoint pos = s.view.mapFromScene(at) + nudge;
    QTest::mousePress(s.view.viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseRelease(s.view.viewport(), Qt::LeftButton, {}, pos);
    // Press and release together must give exactly one signal, so the list is compared and not
    // just its last entry.
    QCOMPARE(emitted, side.isEmpty() ? QStringList() : QStringList{side});
    // A press on a strip is not passed on to the scene; any other press is.
    QCOMPARE(counter.presses, side.isEmpty() ? 1 : 0);
}

// The receiver redraws while the pressed strip is still handling its event. The view must
// therefore not touch that strip once it has emitted the signal.
void TestPieceView::clickThatRedrawsTheScene()
{
    ShownView s;
    s.draw(1000, 400);
    int emitted = 0;
    QObject::connect(&s.view, &InteractivePieceView::edge_clicked, [&](const QString &side) {
        ++emitted;
        QCOMPARE(side, QStringLiteral("L1"));
        s.draw(1200, 500); // destroys the strip that was pressed
    });
    press_scene(&s.view, QPointF(400, 500));
    QCOMPARE(emitted, 1);
    // The lookup has to return the new strip: with a width of 500 and a length of 1200, L1 has
    // moved from x = 400 to x = 500.
    QCOMPARE(s.view.hitbox(QStringLiteral("L1"))->line(), QLineF(500, 0, 500, 1200));
    // A second press on the new strip shows that the scene still delivers clicks after being
    // rebuilt in the middle of one.
    press_scene(&s.view, QPointF(500, 600));
    QCOMPARE(emitted, 2);
}

void TestPieceView::hover()
{
    ShownView s;
    s.draw(1000, 400);
    HitboxLine *strip = s.view.hitbox(QStringLiteral("A1"));
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    // The hover event goes straight to the strip, so the result does not depend on where the real
    // mouse pointer is.
    s.view.scene()->sendEvent(strip, &enter);
    QCOMPARE(strip->pen().color(), QColor(0, 0, 0, 30));
    QCOMPARE(strip->pen().widthF(), 12.0);
    QVERIFY(strip->pen().isCosmetic());
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    s.view.scene()->sendEvent(strip, &leave);
    // Leaving must restore the whole resting pen, width included: the hover pen is 12 wide, and
    // keeping it would narrow the strip's 20 pixel click area.
    QCOMPARE(strip->pen(), strip->base_pen);
}

// Lines stand every 20 units from 0 up to, but not including, the exposed width or height cut to a
// whole number. A width of 200 gives 0 to 180, so 10 lines; 45.5 is cut to 45 and gives 0, 20 and
// 40.
void TestPieceView::grid_data()
{
    QTest::addColumn<QRectF>("exposed");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<int>("horizontal");
    QTest::newRow("from scene 0 to the exposed width") << QRectF(-50, -50, 200, 100) << 10 << 5;
    QTest::newRow("fractions cut") << QRectF(10.7, 5.2, 45.5, 39.9) << 3 << 2;
    QTest::newRow("4000 lines still drawn") << QRectF(0, 0, 40000, 40000) << 2000 << 2000;
    // A width of 40001 also takes in the line at 40000, making 2001 + 2000 = 4001 lines. One over
    // the limit drops the whole grid, not just the surplus.
    QTest::newRow("more than 4000 lines: none") << QRectF(0, 0, 40001, 40000) << 0 << 0;
    QTest::newRow("huge board: none") << QRectF(-6000, -6000, 112000, 112000) << 0 << 0;
}

void TestPieceView::grid()
{
    QFETCH(QRectF, exposed);
    QFETCH(int, vertical);
    QFETCH(int, horizontal);
    ExposedView view;
    RecordingDevice device;
    {
        // The inner block ends the painter before the recorded lines are read.
        QPainter painter(&device);
        view.drawBackground(&painter, exposed);
    }
    int v = 0;
    int h = 0;
    for (const QLineF &line : std::as_const(device.engine.lines)) {
        // Equal x values mark a vertical line. Each direction has its own counter, which also
        // gives the next expected position, so a gap or a wrong order fails at once.
        if (line.x1() == line.x2()) {
            QCOMPARE(line.x1(), 20.0 * v); // 0, 20, 40, ... whatever the exposed left
            // The ends of the lines do follow the exposed area, cut towards zero: a top of 5.2
            // starts them at 5.
            QCOMPARE(line.y1(), double(int(exposed.top())));
            QCOMPARE(line.y2(), double(int(exposed.bottom())));
            ++v;
        } else {
            QCOMPARE(line.y1(), 20.0 * h);
            QCOMPARE(line.x1(), double(int(exposed.left())));
            QCOMPARE(line.x2(), double(int(exposed.right())));
            ++h;
        }
    }
    QCOMPARE(v, vertical);
    QCOMPARE(h, horizontal);
}
