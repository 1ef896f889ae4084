// Values no page can hold (a bore 1e20 mm away, a diameter of 1e200, a
// thickness of 1e300, as an old project may still carry) reach the canvas
// as they are: the writer must never print a number it cannot print, and
// the sheet must show what it would show.
#include "test_drawing.h"

#include "../exports/export_test_support.h"
#include "base/drawing/canvas/drawing_document.h"
#include "base/drawing/canvas/painter_canvas.h"
#include "base/drawing/plano_taller.h"
#include "base/drawing/canvas/recording_canvas.h"
#include "support/test_env.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <functional>

using namespace drawing;

namespace {

using Draw = std::function<void(PageCanvas &)>;

// Every number a record holds: points, sizes, radius, dash.
std::vector<double> numbers_of(const CanvasRecord &r)
{
    std::vector<double> out{r.w, r.h, r.r, r.line_width, r.angle, r.font_size};
    for (const QPointF &p : r.points)
        out.insert(out.end(), {p.x(), p.y()});
    for (const CanvasPath::SubPath &s : r.subpaths)
        for (const QPointF &p : s.points)
            out.insert(out.end(), {p.x(), p.y()});
    out.insert(out.end(), r.dash.begin(), r.dash.end());
    return out;
}

// The first record holding a number that is not finite or lies beyond the
// limit (a rectangle by its four corners), as text; empty when none does.
QString first_number_beyond(const std::vector<CanvasRecord> &records)
{
    for (const CanvasRecord &r : records) {
        for (double v : numbers_of(r))
            if (!std::isfinite(v) || std::abs(v) > kCoordinateLimit)
                return QString::fromStdString(r.to_json().dump()).left(200);
        if (r.op == CanvasRecord::Op::Rect)
            for (const QPointF &corner : {QPointF(r.w, 0), QPointF(0, r.h), QPointF(r.w, r.h)}) {
                const QPointF p = r.points[0] + QTransform().rotate(r.angle).map(corner);
                if (std::abs(p.x()) > kCoordinateLimit || std::abs(p.y()) > kCoordinateLimit)
                    return QString::fromStdString(r.to_json().dump()).left(200);
            }
    }
    return QString();
}

QImage image_of(const Draw &draw)
{
    PageImage page(36);
    page.canvas().set_fill_color(QLatin1String("#3366CC"));
    page.canvas().set_stroke_color(QLatin1String("#000000"));
    page.canvas().set_line_width(3);
    draw(page.canvas());
    return page.take();
}

// Pixels that differ by more than antialiasing a tenth of a pixel apart.
int differing_pixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48
                || std::abs(qBlue(p) - qBlue(q)) > 48;
        }
    return n;
}

} // namespace

Q_DECLARE_METATYPE(Draw)

void TestCanvasLimits::shapesBeyondTheLimit_data()
{
    // Each row: the shape with a value far beyond any page, and the same
    // shape as it shows on the sheet, drawn with sane values.
    QTest::addColumn<Draw>("extreme");
    QTest::addColumn<Draw>("seen");
    QTest::addColumn<int>("records"); // what the recording canvas logs of the extreme shape
    const double far = 1e300;
    QTest::newRow("line to 1e300") << Draw([=](PageCanvas &c) { c.line(100, 400, far, 400); })
                                   << Draw([](PageCanvas &c) { c.line(100, 400, 3000, 400); }) << 1;
    QTest::newRow("slanted line to 1e20") << Draw([](PageCanvas &c) { c.line(100, 100, 1e20, 1e20); })
                                          << Draw([](PageCanvas &c) { c.line(100, 100, 3000, 3000); }) << 1;
    QTest::newRow("line wholly beyond") << Draw([](PageCanvas &c) { c.line(1e20, 0, 2e20, 500); })
                                        << Draw([](PageCanvas &) {}) << 0;
    QTest::newRow("rectangle 1e300 wide") << Draw([=](PageCanvas &c) { c.rect(200, 300, far, 100, true, true); })
                                          << Draw([](PageCanvas &c) { c.rect(200, 300, 3000, 100, true, true); }) << 1;
    QTest::newRow("rectangle from -1e300 in a turned space") << Draw([=](PageCanvas &c) {
        c.translate(300, 400);
        c.rotate(90);
        c.rect(-far, -20, far, 40, true, true);
    }) << Draw([](PageCanvas &c) { c.rect(280, 400, 40, -3000, true, true); })
                                                             << 1;
    QTest::newRow("disc of radius 1e200 about the page")
        << Draw([](PageCanvas &c) { c.circle(300, 400, 1e200, true, true); })
        << Draw([](PageCanvas &c) { c.rect(-100, -100, 1000, 1200, false, true); }) << 1;
    QTest::newRow("circle crossing the page from 70 km away")
        << Draw([](PageCanvas &c) { c.circle(300, 400 + 2e5, 2e5 - 100, true, false); })
        << Draw([](PageCanvas &c) { c.line(-100, 500, 700, 500); }) << 1;
    QTest::newRow("circle 1e20 away") << Draw([](PageCanvas &c) { c.circle(1e20, 1e20, 5, true, true); })
                                      << Draw([](PageCanvas &) {}) << 0;
    QTest::newRow("open path through -1e300") << Draw([=](PageCanvas &c) {
        CanvasPath p;
        p.move_to(100, 500);
        p.line_to(300, 500);
        p.line_to(300, -far);
        p.line_to(500, -far);
        p.line_to(500, 500);
        c.draw_path(p, true, false);
    }) << Draw([](PageCanvas &c) {
        CanvasPath p;
        p.move_to(100, 500);
        p.line_to(300, 500);
        p.line_to(300, -3000);
        p.move_to(500, -3000);
        p.line_to(500, 500);
        c.draw_path(p, true, false);
    }) << 1;
    QTest::newRow("filled contour through 1e300") << Draw([=](PageCanvas &c) {
        CanvasPath p;
        p.move_to(100, 100);
        p.line_to(far, 100);
        p.line_to(far, 600);
        p.line_to(100, 600);
        p.close();
        c.draw_path(p, true, true);
    }) << Draw([](PageCanvas &c) { c.rect(100, 100, 3000, 500, true, true); })
                                                  << 1;
    QTest::newRow("text anchored at 1e300") << Draw([=](PageCanvas &c) {
        c.set_font(QStringLiteral("Helvetica"), 12);
        c.draw_string(far, 400, QStringLiteral("Ø8"));
        c.draw_centred_string(300, -far, QStringLiteral("600"));
    }) << Draw([](PageCanvas &) {}) << 0;
}

void TestCanvasLimits::shapesBeyondTheLimit()
{
    QFETCH(Draw, extreme);
    QFETCH(Draw, seen);
    QFETCH(int, records);
    RecordingCanvas rec;
    extreme(rec);
    QCOMPARE(int(rec.records().size()), records);
    const QString beyond = first_number_beyond(rec.records());
    QVERIFY2(beyond.isEmpty(), qPrintable(beyond));
    // The sheet shows the same, to a few pixels where a cut shape's corner
    // is drawn as a path.
    const int differ = differing_pixels(image_of(extreme), image_of(seen));
    QVERIFY2(differ <= 8, qPrintable(QString::number(differ)));
}

void TestCanvasLimits::widthsAndSizesPrintable()
{
    // The state only asks for finite values: a 1e300 line width, dash or
    // font size still writes a PDF whose text reads.
    DrawingDocument doc;
    QVERIFY(doc.is_open());
    PageCanvas &c = doc.canvas();
    c.set_line_width(1e300);
    c.line(10, 10, 20, 20);
    c.set_line_width(1);
    c.set_dash({1e300, 1e300});
    c.line(10, 30, 200, 30);
    c.set_dash({});
    c.set_font(QStringLiteral("Helvetica"), 1e300);
    c.draw_string(10, 100, QStringLiteral("X"));
    c.set_font(QStringLiteral("Helvetica"), 10);
    c.draw_string(100, 400, QStringLiteral("MEC-55"));
    TestEnv env;
    const QString path = env.file(QStringLiteral("anchos.pdf"));
    QVERIFY(doc.save(path).ok());
    QVERIFY(exports_test::pdf_text(path).contains(QStringLiteral("MEC-55")));
}

void TestCanvasLimits::extremePiecesWriteSoundPdf_data()
{
    QTest::addColumn<Json>("datos");
    const Json bore8 = {{"x", 100}, {"y", 100}, {"dia", 8}, {"dp", 12}};
    const auto panel = [&](Json taladros, Json rutas = Json::array(), double lpz = 18) {
        return Json{{"lpx", 600},
                    {"lpy", 400},
                    {"lpz", lpz},
                    {"corte", ""},
                    {"cortes", Json::array()},
                    {"taladros", std::move(taladros)},
                    {"rutas", std::move(rutas)}};
    };
    QTest::newRow("bore X of 1e20") << panel(Json::array({{{"x", 1e20}, {"y", 200}, {"dia", 8}, {"dp", 12}}, bore8}));
    QTest::newRow("bore at 1e300, 1e300")
        << panel(Json::array({{{"x", 1e300}, {"y", 1e300}, {"dia", 8}, {"dp", 12}}, bore8}));
    QTest::newRow("diameter and depth of 1e200")
        << panel(Json::array({{{"x", 300}, {"y", 200}, {"dia", 1e200}, {"dp", 1e200}}, bore8}));
    QTest::newRow("route to 1e300") << panel(
        Json::array({bore8}),
        Json::array(
            {{{"dp", 10},
              {"paths",
               Json::array({{{"type", "start"}, {"x", 0}, {"y", 0}}, {{"type", "line"}, {"x", 1e300}, {"y", 50}}})}}}));
    QTest::newRow("thickness of 1e300") << panel(Json::array({bore8}), Json::array(), 1e300);
    QTest::newRow("cut-out 1e300 wide") << Json{
        {"lpx", 600},
        {"lpy", 400},
        {"lpz", 18},
        {"corte", ""},
        {"cortes", Json::array({{{"x", 10}, {"y", 10}, {"w", 1e300}, {"h", 20}, {"dp", 8}}})},
        {"taladros", Json::array({bore8})},
        {"rutas", Json::array()}};
}

void TestCanvasLimits::extremePiecesWriteSoundPdf()
{
    QFETCH(Json, datos);
    DrawingDocument doc;
    QVERIFY(dibujar_plano_en_canvas(doc.canvas(), datos, QStringLiteral("MEC-77"), QStringLiteral("Balda")).ok());
    TestEnv env;
    const QString path = env.file(QStringLiteral("extremo.pdf"));
    QVERIFY(doc.save(path).ok());
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    // A malformed number opens a string that swallows the rest of the page.
    QVERIFY2(!errors.contains(QLatin1String("Syntax Error")), qPrintable(errors));
    QVERIFY2(text.contains(QStringLiteral("MEC-77")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Balda")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Ø8")), qPrintable(text));

    // What the writer is handed, as the recording canvas logs it.
    RecordingCanvas rec;
    rec.begin_page();
    QVERIFY(dibujar_plano_en_canvas(rec, datos, QStringLiteral("MEC-77"), QStringLiteral("Balda")).ok());
    const QString beyond = first_number_beyond(rec.records());
    QVERIFY2(beyond.isEmpty(), qPrintable(beyond));
}
