// What a workshop reads off the drawing: half millimetres kept, radius
// labels above a through route's white fill, bore labels that never cover
// one another.
#include "test_drawing.h"

#include "base/exports/pdf_fonts.h"
#include "drawing_test_support.h"
#include "workshop_pieces.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPolygonF>
#include <QTest>

#include <map>

using namespace drawing;
using namespace drawing_test;
using workshop_pieces::rounded_contour;

namespace {

Json drill(double x, double y, double dia)
{
    return {{"x", x}, {"y", y}, {"dia", dia}};
}

int index_of(const std::vector<CanvasRecord> &records, const CanvasRecord *record)
{
    return int(record - records.data());
}

std::vector<const CanvasRecord *> bore_labels(const Drawn &d)
{
    return select(d.records(), [](const CanvasRecord &r) {
        return r.op == Op::Text && r.font == QLatin1String("Helvetica-Bold") && r.font_size == 6.5
            && r.text.startsWith(QChar(0x00D8));
    });
}

// The ink of a label on the page, measured with the font the PDF embeds.
QRectF ink(const CanvasRecord &label)
{
    // Measured at ten times the size, where hinting no longer rounds the outline to whole points.
    QImage device(8, 8, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(72 / 0.0254));
    device.setDotsPerMeterY(qRound(72 / 0.0254));
    const QFontMetricsF fm(exports::pdf_font(label.font_size * 10, true), &device);
    const QRectF big = fm.tightBoundingRect(label.text); // y down, from the baseline
    const QRectF glyphs(big.x() / 10, big.y() / 10, big.width() / 10, big.height() / 10);
    return QRectF(label.points[0].x() + glyphs.left(), label.points[0].y() - glyphs.bottom(), glyphs.width(),
                  glyphs.height());
}

// The count a label stands for: 1, or n of its " ×n".
int count_of(const QString &label)
{
    const qsizetype at = label.indexOf(QStringLiteral(" ×"));
    return at < 0 ? 1 : label.mid(at + 2).section(QLatin1Char(' '), 0, 0).toInt(); // "Ø5 ×23 P=12mm": 23
}

} // namespace

void TestDrawingWorkshopMarks::halfMillimetres_data()
{
    QTest::addColumn<Json>("plano");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dimension"); // a dimension's text (Helvetica 6), not a bore label
    Json cup = panel(600, 400, Json::array({drill(22.5, 100, 35)}));
    cup["corte"] = "Bisagrado";
    QTest::newRow("hinge cup at x 22.5") << cup << QStringLiteral("22.5") << true;
    QTest::newRow("whole cup position") << [] {
        Json p = panel(600, 400, Json::array({drill(22, 100, 35)}));
        p["corte"] = "Bisagrado";
        return p;
    }() << QStringLiteral("22") << true;
    QTest::newRow("bore 8.5") << panel(600, 400, Json::array({drill(100, 100, 8.5)})) << QStringLiteral("Ø8.5")
                              << false;
    QTest::newRow("bore 8") << panel(600, 400, Json::array({drill(100, 100, 8)})) << QStringLiteral("Ø8") << false;
    QTest::newRow("route depth 10.5") << panel(
        600, 400, {},
        Json::array(
            {{{"dp", 10.5},
              {"paths",
               Json::array({{{"type", "start"}, {"x", 100}, {"y", 50}}, {{"type", "line"}, {"x", 300}, {"y", 50}}})}}}))
                                      << QStringLiteral("P=10.5mm") << true;
}

void TestDrawingWorkshopMarks::halfMillimetres()
{
    QFETCH(Json, plano);
    QFETCH(QString, text);
    QFETCH(bool, dimension);
    const Drawn d = draw(plano);
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    const CanvasRecord *t = text_record(d.records(), text);
    QVERIFY2(t, qPrintable(texts(d.records()).join(QLatin1Char('|'))));
    QCOMPARE(t->font, dimension ? QStringLiteral("Helvetica") : QStringLiteral("Helvetica-Bold"));
    if (text == QLatin1String("22.5") || text == QLatin1String("22")) {
        // The cup's horizontal dimension from the left edge: short form, its text 4 mm right of the cup centre.
        const double k = (136.0 / 600) * MM;
        const double cup_x = panel_outline(d.records())->points[0].x() + (text == QLatin1String("22") ? 22 : 22.5) * k;
        QVERIFY2(near(t->points[0].x(), cup_x + 4 * MM, 0.05), qPrintable(QString::number(t->points[0].x())));
    }
    if (!dimension) {
        const CanvasRecord &c = *of_op(d.records(), Op::Circle)[0];
        double reach = 0;
        QVERIFY(field_clear_of_bore(*t, c, &reach));
        QVERIFY2(reach >= 1.5 && reach <= 3, qPrintable(QString::number(reach)));
    }
}

void TestDrawingWorkshopMarks::radiusOverFill_data()
{
    QTest::addColumn<Json>("plano");
    QTest::addColumn<QString>("label");
    // Whether every label stands over the route's fill: a sink's 5 mm
    // corners leave no room clear of the outline and the radius line, and
    // some stand outside it.
    QTest::addColumn<bool>("inside");
    QTest::newRow("rounded shelf R60") << panel(800, 300, {}, Json::array({rounded_contour(0, 0, 800, 300, 60, 18)}))
                                       << QStringLiteral("R60") << true;
    QTest::newRow("sink R40") << panel(1000, 600, {}, Json::array({rounded_contour(300, 100, 700, 400, 40, 18)}))
                              << QStringLiteral("R40") << false;
    QTest::newRow("blind pocket R40") << panel(1000, 600, {}, Json::array({rounded_contour(300, 100, 700, 400, 40, 8)}))
                                      << QStringLiteral("R40") << false;
}

void TestDrawingWorkshopMarks::radiusOverFill()
{
    QFETCH(Json, plano);
    QFETCH(QString, label);
    QFETCH(bool, inside);
    const Drawn d = draw(plano);
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    const auto paths = of_op(d.records(), Op::Path);
    QCOMPARE(int(paths.size()), 1);
    const CanvasRecord &route = *paths[0];
    const auto marks = select(d.records(), [&](const CanvasRecord &r) { return r.op == Op::Text && r.text == label; });
    QCOMPARE(int(marks.size()), 4); // four corners, four centres
    QPolygonF contour;
    for (const QPointF &pt : route.subpaths[0].points)
        contour << pt;
    const auto radius_lines = select(d.records(), [](const CanvasRecord &r) {
        return r.op == Op::Line && r.dash == std::vector<double>{2, 2}
        && hex_color(r.stroke_color) == QLatin1String("#EF4444");
    });
    QCOMPARE(int(radius_lines.size()), 4);
    for (const CanvasRecord *m : marks) {
        // Inside the contour, where a through route's white fill lies, yet painted after it.
        QVERIFY(!inside || contour.containsPoint(m->points[0], Qt::OddEvenFill));
        QVERIFY(index_of(d.records(), m) > index_of(d.records(), &route));
    }
    for (const CanvasRecord *l : radius_lines)
        QVERIFY(index_of(d.records(), l) > index_of(d.records(), &route));
}

void TestDrawingWorkshopMarks::closeBores_data()
{
    QTest::addColumn<Json>("plano");
    QTest::addColumn<int>("bores");
    QTest::addColumn<int>("labels"); // labels drawn
    QTest::addColumn<QString>("first"); // the first label's text
    const auto row = [](double lpx, double lpy, int n, double step, double dia) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i)
            list.push_back(drill(100 + step * i, 200, dia));
        return panel(lpx, lpy, list);
    };
    // Equal bores in a row at one pitch, so close that their labels would crowd each other: one label for the row.
    QTest::newRow("six 6 mm apart, 600 panel: the row's one label")
        << row(600, 400, 6, 6, 5) << 6 << 1 << QStringLiteral("Ø5 ×6");
    QTest::newRow("six 6 mm apart, 2400 panel: the row's one label")
        << row(2400, 800, 6, 6, 5) << 6 << 1 << QStringLiteral("Ø5 ×6");
    // Equal bores of one spot are one fitting's holes: one label tells them all.
    QTest::newRow("six on one spot") << row(600, 400, 6, 0, 5) << 6 << 1 << QStringLiteral("Ø5 ×6");
    QTest::newRow("eight on one spot") << row(600, 400, 8, 0, 5) << 8 << 1 << QStringLiteral("Ø5 ×8");
    // A hinge's two screws, 45 mm apart beside the cup: one counted label, the cup's of its own.
    Json hinge = panel(450, 700,
                       Json::array({drill(22.5, 100, 35), drill(32, 77.5, 8), drill(32, 122.5, 8), drill(22.5, 600, 35),
                                    drill(32, 577.5, 8), drill(32, 622.5, 8)}));
    QTest::newRow("a hinge's two screws share a label") << hinge << 6 << 4 << QStringLiteral("Ø35");
    Json mixed = row(2400, 800, 6, 6, 5);
    mixed["taladros"].push_back(drill(118, 200, 8));
    QTest::newRow("a bore of another size among them") << mixed << 7 << 2 << QStringLiteral("Ø8"); // the larger first
    QTest::newRow("far apart stay where they are") << row(600, 400, 3, 100, 5) << 3 << 3 << QStringLiteral("Ø5");
}

void TestDrawingWorkshopMarks::closeBores()
{
    QFETCH(Json, plano);
    QFETCH(int, bores);
    QFETCH(int, labels);
    const Drawn d = draw(plano);
    QVERIFY2(d.result.ok(), qPrintable(d.result.error()));
    const auto circles = of_op(d.records(), Op::Circle);
    const auto placed = bore_labels(d);
    QCOMPARE(int(circles.size()), bores);
    QCOMPARE(int(placed.size()), labels);
    int counted = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        for (size_t j = i + 1; j < placed.size(); ++j)
            QVERIFY2(!ink(*placed[i]).intersects(ink(*placed[j])),
                     qPrintable(placed[i]->text + QStringLiteral(" / ") + placed[j]->text));
        counted += count_of(placed[i]->text);
        // Each label stands by a bore of its size: within 3 mm of its circle, and 0.8 mm clear of it,
        // or farther out on a leader from its rim that ends within 2 mm of it.
        const QRectF box = ink(*placed[i]);
        const double k = panel_outline(d.records())->w / plano["lpx"].get<double>(); // page points per mm
        const bool beside = std::any_of(circles.begin(), circles.end(), [&](const CanvasRecord *c) {
            const QPointF centre = c->points[0];
            const double dx = std::max({box.left() - centre.x(), 0.0, centre.x() - box.right()});
            const double dy = std::max({box.top() - centre.y(), 0.0, centre.y() - box.bottom()});
            const double gap = std::hypot(dx, dy) - c->r;
            const bool own = placed[i]->text.startsWith(QStringLiteral("Ø%1").arg(qRound(c->r * 2 / k)));
            const bool led = std::any_of(d.records().begin(), d.records().end(), [&](const CanvasRecord &l) {
                if (l.op != Op::Line || l.line_width != 0.3 || !l.dash.empty())
                    return false;
                const QPointF a = l.points[0], b = l.points[1];
                return std::abs(std::hypot(a.x() - centre.x(), a.y() - centre.y()) - c->r) < 0.5 * MM
                    && box.adjusted(-2 * MM, -2 * MM, 2 * MM, 2 * MM).contains(b);
            });
            return own && ((gap >= 0.8 * MM - 0.3 && gap <= 3 * MM) || led);
        });
        QVERIFY2(beside, qPrintable(placed[i]->text));
    }
    QCOMPARE(counted, bores); // every bore is told, on its own label or in a count
    // Bores are never counted into a label of another size: each size's labels tell its own bores.
    const double k = panel_outline(d.records())->w / plano["lpx"].get<double>();
    std::map<int, int> drilled, told;
    for (const CanvasRecord *c : circles)
        ++drilled[qRound(c->r * 2 / k)];
    for (const CanvasRecord *r : placed)
        told[r->text.mid(1).section(QLatin1Char(' '), 0, 0).toInt()] += count_of(r->text);
    QCOMPARE(told, drilled);
    QFETCH(QString, first);
    QCOMPARE(placed[0]->text, first);
}
