#include "test_drawing.h"

#include "../exports/export_test_support.h"
#include "base/drawing/canvas/drawing_document.h"
#include "base/drawing/canvas/painter_canvas.h"
#include "base/drawing/canvas/recording_canvas.h"
#include "base/exports/output_file.h"
#include "drawing_test_support.h"
#include "support/test_env.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

using namespace drawing;
using namespace drawing_test;

namespace {

bool dark(const QImage &img, double x_pt, double y_pt)
{
    // Page points (y up) to image pixels.
    const double k = img.width() / kPageWidth;
    const int px = int(x_pt * k), py = int(img.height() - y_pt * k);
    return qGray(img.pixel(px, py)) < 128;
}

QByteArray read_file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestDrawingCanvas::recordingMapsTranslateAndRotate()
{
    RecordingCanvas c;
    c.translate(100, 50);
    c.rotate(90);
    c.line(10, 0, 20, 0);
    c.draw_string(5, 0, QStringLiteral("R10"));
    const auto &r = c.records();
    QVERIFY(near(r[0].points[0].x(), 100) && near(r[0].points[0].y(), 60));
    QVERIFY(near(r[0].points[1].x(), 100) && near(r[0].points[1].y(), 70));
    QVERIFY(near(r[1].points[0].x(), 100) && near(r[1].points[0].y(), 55));
    QCOMPARE(r[1].angle, 90.0);
}

void TestDrawingCanvas::canvasFailures()
{
    RecordingCanvas c;
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.restore_state());
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.set_font(QStringLiteral("Times-Roman"), 10));
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.set_stroke_color(QLatin1String("red")));
    // A colour is "#" and six hex digits of either case; the bytes bordering them are refused.
    QCOMPARE(parse_hex_color(QLatin1String("#09afAF")), QRgb(0xff09afaf));
    QCOMPARE(parse_hex_color(QLatin1String("#F0E1d2")), QRgb(0xfff0e1d2));
    for (const char *bad : {"#12345g", "#12345G", "#/00000", "#:00000", "#@00000", "#`00000", "#00000\xff", "012345#"})
        QVERIFY_THROWS_EXCEPTION(CanvasError, parse_hex_color(QLatin1String(bad)));
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.line(0, 0, NAN, 1));
    CanvasPath p;
    p.move_to(0, 0);
    p.line_to(INFINITY, 0);
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.draw_path(p, true, false));
    QVERIFY(c.records().empty());
}

void TestDrawingCanvas::endPageDropsSavedStates()
{
    RecordingCanvas c;
    c.set_line_width(5);
    c.save_state();
    c.translate(10, 10);
    c.save_state();
    QCOMPARE(c.saved_levels(), 2);
    c.end_page();
    QCOMPARE(c.saved_levels(), 0);
    QCOMPARE(c.state().line_width, 1.0);
    QVERIFY(c.state().ctm.isIdentity());
}

void TestDrawingCanvas::statesAndColoursAfterReuse()
{
    // Saved states keep their slots from one save (and page) to the next, and
    // the last colour text is remembered: neither may leak into a later state.
    RecordingCanvas c;
    for (int page = 0; page < 2; ++page) {
        c.set_dash({5, 2, 1, 2});
        c.save_state();
        c.set_dash({2, 2});
        c.save_state();
        c.set_dash({});
        c.line(0, 0, 1, 1);
        c.restore_state();
        c.line(0, 0, 1, 1);
        c.restore_state();
        c.line(0, 0, 1, 1);
        c.save_state();
        c.end_page();
    }
    const std::vector<CanvasRecord> &r = c.records();
    QCOMPARE(r.size(), size_t(6));
    for (size_t i = 0; i < r.size(); i += 3) {
        QVERIFY(r[i].dash.empty());
        QVERIFY(r[i + 1].dash == std::vector<double>({2, 2}));
        QVERIFY(r[i + 2].dash == std::vector<double>({5, 2, 1, 2}));
    }
    // The save left open at each page's end went with the page.
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.restore_state());
    // One buffer holding one colour text after another: each is read anew.
    char text[] = "#102030";
    c.set_stroke_color(QLatin1String(text));
    QCOMPARE(c.state().stroke, QRgb(0xff102030));
    std::memcpy(text, "#a0b0c0", 7);
    c.set_stroke_color(QLatin1String(text));
    QCOMPARE(c.state().stroke, QRgb(0xffa0b0c0));
    std::memcpy(text, "#a0b0cg", 7);
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.set_stroke_color(QLatin1String(text)));
    QVERIFY_THROWS_EXCEPTION(CanvasError, c.set_fill_color(QLatin1String("\0\0\0\0\0\0\0", 7)));
}

void TestDrawingCanvas::pathWithoutOpeningMove()
{
    CanvasPath p;
    p.line_to(5, 5);
    p.line_to(6, 7);
    p.move_to(1, 1);
    p.line_to(2, 2);
    p.close();
    p.line_to(3, 3); // after a close: a new sub-path starts at this point
    QCOMPARE(int(p.subpaths().size()), 3);
    QCOMPARE(p.subpaths()[0].points.front(), QPointF(5, 5));
    QVERIFY(p.subpaths()[1].closed);
    QCOMPARE(p.subpaths()[2].points, (std::vector<QPointF>{QPointF(3, 3)}));
}

void TestDrawingCanvas::recordJson()
{
    RecordingCanvas c;
    c.begin_page();
    c.set_stroke_color(QLatin1String("#ef4444"));
    c.set_line_width(0.4);
    c.set_dash({2, 2});
    c.line(1.004, 2, 3.456, -0.001);
    c.set_fill_color(QLatin1String("#111827"));
    c.set_font(QStringLiteral("Helvetica-Bold"), 6.5);
    c.translate(10, 10);
    c.rotate(90);
    c.draw_centred_string(0, 0, QStringLiteral("Ø8"));
    c.rect(0, 0, 5, 2, false, true);
    QCOMPARE(QString::fromUtf8(c.jsonl()),
             QString::fromUtf8(
                 "{\"op\":\"page\"}\n"
                 "{\"op\":\"line\",\"from\":[1.0,2.0],\"to\":[3.46,0.0],\"stroke_color\":\"#EF4444\",\"width\":0.4,"
                 "\"dash\":[2.0,2.0]}\n"
                 "{\"op\":\"text\",\"text\":\"Ø8\",\"at\":[10.0,10.0],\"align\":\"centre\",\"angle\":90.0,"
                 "\"font\":\"Helvetica-Bold\",\"size\":6.5,\"fill_color\":\"#111827\"}\n"
                 "{\"op\":\"rect\",\"at\":[10.0,10.0],\"w\":5.0,\"h\":2.0,\"angle\":90.0,\"stroke\":false,"
                 "\"fill\":true,\"fill_color\":\"#111827\"}\n"));
}

void TestDrawingCanvas::imageTextUprightAndTurned()
{
    PageImage page(150);
    PageCanvas &c = page.canvas();
    c.set_fill_color(QLatin1String("#000000"));
    c.set_stroke_color(QLatin1String("#FFFFFF")); // text is painted in the fill colour
    c.set_font(QStringLiteral("Helvetica-Bold"), 40);
    c.draw_string(100, 600, QStringLiteral("L"));
    c.translate(400, 400);
    c.rotate(90);
    c.draw_string(0, 0, QStringLiteral("L"));
    const QImage img = page.take();
    // Upright "L": the stem on the left, the foot along the baseline.
    QVERIFY(dark(img, 100 + 6, 600 + 15));
    QVERIFY(!dark(img, 100 + 18, 600 + 15));
    QVERIFY(dark(img, 100 + 18, 600 + 2));
    QVERIFY(!dark(img, 100 + 18, 600 + 26));
    // Turned counter-clockwise: the baseline runs up the page, the stem points left.
    QVERIFY(dark(img, 400 - 15, 400 + 6));
    QVERIFY(dark(img, 400 - 2, 400 + 18));
    QVERIFY(!dark(img, 400 - 15, 400 + 18));
    QVERIFY(!dark(img, 400 + 15, 400 - 6));
}

void TestDrawingCanvas::imageDashesInPoints()
{
    PageImage page(150);
    PageCanvas &c = page.canvas();
    c.set_stroke_color(QLatin1String("#000000"));
    c.set_dash({10, 10});
    c.set_line_width(4);
    c.line(100, 500, 300, 500);
    c.set_line_width(1); // the dash stays 10 points long after the width changes
    c.line(100, 400, 300, 400);
    const QImage img = page.take();
    for (double y : {500.0, 400.0}) {
        QVERIFY(dark(img, 105, y));
        QVERIFY(!dark(img, 115, y));
        QVERIFY(dark(img, 125, y));
        QVERIFY(!dark(img, 135, y));
    }
    // Flat caps: nothing beyond the line's end.
    QVERIFY(!dark(img, 301.5, 500));
}

void TestDrawingCanvas::imageTextBetweenLines()
{
    // A text drawn between dashed lines is solid in the fill colour, and the
    // line after it has its own width and dash again, whatever pen the text
    // was painted with (a line's of its colour, or one of its own).
    for (const char *first : {"#000000", "#FF0000"}) {
        PageImage page(150);
        PageCanvas &c = page.canvas();
        c.set_fill_color(QLatin1String("#000000"));
        c.set_stroke_color(QLatin1String(first));
        c.set_dash({10, 10});
        c.set_line_width(4);
        c.line(100, 500, 300, 500);
        c.set_font(QStringLiteral("Helvetica-Bold"), 40);
        c.draw_string(100, 600, QStringLiteral("L"));
        c.set_stroke_color(QLatin1String("#000000"));
        c.line(100, 400, 300, 400);
        const QImage img = page.take();
        const double k = img.width() / kPageWidth;
        const QRgb on_first = img.pixel(int(105 * k), int(img.height() - 500 * k));
        QCOMPARE(qRed(on_first) > 200, first[1] == 'F');
        QVERIFY(qGreen(on_first) < 80);
        for (double y = 604; y <= 624; y += 4)
            QVERIFY2(dark(img, 106, y),
                     qPrintable(QStringLiteral("the stem at %1 pt (%2)").arg(y).arg(QLatin1String(first))));
        QVERIFY(dark(img, 105, 400));
        QVERIFY(dark(img, 105, 401.5)); // 4 pt wide
        QVERIFY(!dark(img, 115, 400)); // dashed
        QVERIFY(dark(img, 125, 400));
    }
}

void TestDrawingCanvas::pdfPageBottomIsPageOrigin()
{
    TestEnv env;
    DrawingDocument doc;
    QVERIFY(doc.is_open());
    PageCanvas &c = doc.canvas();
    c.set_fill_color(QLatin1String("#000000"));
    c.rect(0, 0, kPageWidth, 3 * MM, false, true); // bottom strip
    c.rect(0, kPageHeight - 20 * MM, 10 * MM, 3 * MM, false, true); // near the top
    const QString path = env.file(QStringLiteral("flip.pdf"));
    QVERIFY(doc.save(path).ok());
    using exports_test::pdf_pixel;
    QCOMPARE(pdf_pixel(path, 1, 100, 296, 100), QStringLiteral("#000000"));
    QCOMPARE(pdf_pixel(path, 1, 100, 292, 100), QStringLiteral("#FFFFFF"));
    QCOMPARE(pdf_pixel(path, 1, 5, 18.5, 100), QStringLiteral("#000000"));
    QCOMPARE(pdf_pixel(path, 1, 5, 15, 100), QStringLiteral("#FFFFFF"));
}

void TestDrawingCanvas::pdfTextWhereDrawn()
{
    // In the PDF each text stands where the canvas put it: one drawn again
    // elsewhere, a centred one, a turned one, their baselines where given.
    TestEnv env;
    DrawingDocument doc;
    PageCanvas &c = doc.canvas();
    c.set_fill_color(QLatin1String("#000000"));
    c.set_font(QStringLiteral("Helvetica-Bold"), 40);
    c.draw_string(100, 600, QStringLiteral("L"));
    c.draw_string(300, 600, QStringLiteral("L"));
    c.draw_centred_string(300, 400, QStringLiteral("L")); // 24.4 pt wide
    c.translate(400, 200);
    c.rotate(90);
    c.draw_string(0, 0, QStringLiteral("L"));
    const QString path = env.file(QStringLiteral("texts.pdf"));
    QVERIFY(doc.save(path).ok());
    const auto dark = [&](double x_pt, double y_pt) {
        return exports_test::pdf_pixel(path, 1, x_pt / MM, (kPageHeight - y_pt) / MM, 100) == QStringLiteral("#000000");
    };
    // An upright "L" from (x, y): the stem on the left, the foot along the baseline.
    const auto upright = [&](double x, double y) {
        return dark(x + 6, y + 15) && !dark(x + 18, y + 15) && dark(x + 18, y + 2) && !dark(x + 18, y - 3)
            && !dark(x - 3, y + 15);
    };
    QVERIFY(upright(100, 600));
    QVERIFY(upright(300, 600));
    QVERIFY(upright(300 - 12.2, 400));
    // Turned counter-clockwise about (400, 200): the baseline runs up the page, the stem points left.
    QVERIFY(dark(400 - 15, 200 + 6));
    QVERIFY(dark(400 - 2, 200 + 18));
    QVERIFY(!dark(400 - 15, 200 + 18));
    QVERIFY(!dark(400 + 15, 200 - 6));
}

void TestDrawingCanvas::pdfTextDrawnAgainTheSame()
{
    // A text drawn a second and a third time reads the same, word by word,
    // in the same places from its anchor as the first time, left-aligned and
    // centred: texts with a sign, a tab, a line break and a right-to-left
    // script among them.
    const QStringList texts = {QStringLiteral("Ø5 ×23"), QStringLiteral("P=8.5mm"), QStringLiteral("R30 a\tb"),
                               QStringLiteral("línea\notra"), QStringLiteral("שלום 12")};
    TestEnv env;
    DrawingDocument doc;
    PageCanvas &c = doc.canvas();
    c.set_fill_color(QLatin1String("#000000"));
    c.set_font(QStringLiteral("Helvetica"), 12);
    for (int copy = 0; copy < 3; ++copy) {
        for (int i = 0; i < texts.size(); ++i) {
            const double x = 60 + 170 * copy, y = 780 - 40 * i;
            c.draw_string(x, y, texts[i]);
            c.draw_centred_string(x + 80, y - 400, texts[i]);
        }
    }
    const QString path = env.file(QStringLiteral("again.pdf"));
    QVERIFY(doc.save(path).ok());
    const std::vector<exports_test::PdfWord> words = exports_test::pdf_words(path, 1);
    // Each word of the first copy (x under 215 pt) against the same word of
    // the other two, 170 pt and 340 pt to the right.
    int compared = 0;
    for (const exports_test::PdfWord &w : words) {
        if (w.x_min > 215)
            continue;
        for (double shift : {170.0, 340.0}) {
            const auto same = std::find_if(words.begin(), words.end(), [&](const exports_test::PdfWord &o) {
                return o.text == w.text && std::abs(o.x_min - w.x_min - shift) < 0.05
                    && std::abs(o.y_min - w.y_min) < 0.05 && std::abs(o.x_max - w.x_max - shift) < 0.05
                    && std::abs(o.y_max - w.y_max) < 0.05;
            });
            QVERIFY2(same != words.end(),
                     qPrintable(QStringLiteral("\"%1\" at %2 again %3 pt on").arg(w.text).arg(w.x_min).arg(shift)));
            ++compared;
        }
    }
    QVERIFY(compared >= 2 * 2 * texts.size());
}

void TestDrawingCanvas::documentPages_data()
{
    QTest::addColumn<int>("drawn"); // pages drawn and ended
    QTest::addColumn<bool>("extraEnd"); // one more end_page without drawing
    QTest::addColumn<int>("pages");
    QTest::newRow("nothing: one blank page") << 0 << false << 1;
    QTest::newRow("three pages, no trailing blank") << 3 << false << 3;
    QTest::newRow("an ended empty page counts") << 1 << true << 2;
}

void TestDrawingCanvas::documentPages()
{
    QFETCH(int, drawn);
    QFETCH(bool, extraEnd);
    QFETCH(int, pages);
    TestEnv env;
    DrawingDocument doc;
    for (int i = 0; i < drawn; ++i) {
        doc.canvas().save_state(); // left open: ending the page drops it
        doc.canvas().set_fill_color(QLatin1String("#EF4444"));
        doc.canvas().draw_string(100, 400, QStringLiteral("Página %1").arg(i + 1));
        QVERIFY(doc.end_page().ok());
        QCOMPARE(doc.canvas().saved_levels(), 0);
    }
    if (extraEnd)
        QVERIFY(doc.end_page().ok());
    const QString path = env.file(QStringLiteral("paginas.pdf"));
    QVERIFY(doc.save(path).ok());
    QCOMPARE(exports_test::pdf_pages(path), pages);
    if (drawn > 1)
        QVERIFY(exports_test::pdf_text(path, drawn).contains(QStringLiteral("Página %1").arg(drawn)));
}

void TestDrawingCanvas::documentsOnTwoThreads()
{
    // No shared state: two documents drawn at once on two threads come out alike.
    TestEnv env;
    const auto draw_doc = [&](const QString &name) {
        DrawingDocument doc;
        for (int page = 0; page < 20; ++page) {
            doc.canvas().set_font(QStringLiteral("Helvetica"), 9);
            doc.canvas().draw_centred_string(300, 400, QStringLiteral("Ø%1 45º").arg(page));
            doc.canvas().circle(300, 300, 50, true, false);
            if (!doc.end_page())
                return false;
        }
        return doc.save(env.file(name)).ok();
    };
    bool other = false;
    std::thread worker([&] { other = draw_doc(QStringLiteral("hilo.pdf")); });
    const bool here = draw_doc(QStringLiteral("principal.pdf"));
    worker.join();
    QVERIFY(here && other);
    QCOMPARE(exports_test::pdf_pages(env.file(QStringLiteral("hilo.pdf"))), 20);
    QCOMPARE(exports_test::pdf_text(env.file(QStringLiteral("hilo.pdf"))),
             exports_test::pdf_text(env.file(QStringLiteral("principal.pdf"))));
}

void TestDrawingCanvas::documentWrittenOnlyAtSave()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("planos.pdf"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("older file");
    old.close();
    {
        DrawingDocument abandoned;
        abandoned.canvas().line(0, 0, 100, 100);
        QVERIFY(abandoned.end_page().ok());
    }
    QCOMPARE(read_file(path), QByteArray("older file"));

    exports::set_write_fault_injector([](const QString &) { return EACCES; });
    DrawingDocument denied;
    denied.canvas().line(0, 0, 100, 100);
    const exports::WriteOutcome out = denied.save(path);
    exports::set_write_fault_injector({});
    QVERIFY(out.denied());
    QVERIFY(out.error.contains(path));
    QCOMPARE(read_file(path), QByteArray("older file"));
    QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("planos.pdf")});

    DrawingDocument doc;
    doc.canvas().line(0, 0, 100, 100);
    QVERIFY(doc.save(path).ok());
    QVERIFY(read_file(path).startsWith("%PDF-"));
    QVERIFY(!doc.finish().ok()); // a document is finished once
}
