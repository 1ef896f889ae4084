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

CanvasRecord text_of(const Json &j)
{
    return text(QString::fromStdString(j.at("text").get<std::string>()), j.at("x"), j.at("y"), j.value("angle", 0.0),
                j.value("centre", false), QString::fromStdString(j.value("font", std::string("Helvetica"))),
                j.value("size", 6.0));
}

Json text_json(const QString &t, double x, double y, double angle = 0, bool centre = false)
{
    return {{"text", t.toStdString()}, {"x", x}, {"y", y}, {"angle", angle}, {"centre", centre}};
}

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

CanvasRecord line(double x1, double y1, double x2, double y2)
{
    CanvasRecord r;
    r.op = CanvasRecord::Op::Line;
    r.points = {QPointF(x1, y1), QPointF(x2, y2)};
    r.stroke = true;
    r.line_width = 1;
    return r;
}

// A page as the renderer draws it: the frame 10-200 x 10-290, a panel
// outline 50-150 x 100-200, the plan's texts, then a title block 10-200 x
// 10-40 in two rows and three columns (at 70 and 130) and its texts.
Records framed_page(const Records &plan = {}, const Records &title = {})
{
    Records page{CanvasRecord{}, rect(10, 10, 190, 280, true, false, 1.2), rect(50, 100, 100, 100, true, true, 1.5)};
    page.insert(page.end(), plan.begin(), plan.end());
    page.insert(page.end(), {rect(10, 10, 190, 30, true, true, 1), line(10, 25, 200, 25), line(70, 10, 70, 40),
                             line(130, 10, 130, 40)});
    page.insert(page.end(), title.begin(), title.end());
    return page;
}

double ink_height(const QString &t)
{
    return ink_box(text(t, 0, 0)).local.height();
}

double advance_gap_start(const QString &t, double x)
{
    return ink_box(text(t, x, 0)).bounds().right();
}

} // namespace

void TestLabelCheck::pairs_data()
{
    QTest::addColumn<Json>("texts");
    QTest::addColumn<bool>("fault");
    const double h = ink_height(QStringLiteral("Ø5"));
    const double h80 = ink_height(QStringLiteral("80"));
    const double end80 = advance_gap_start(QStringLiteral("80"), 100);
    const double lead20 = ink_box(text(QStringLiteral("20"), 0, 0)).local.left();
    QTest::newRow("two texts on each other")
        << Json::array({text_json(QStringLiteral("80"), 100, 100), text_json(QStringLiteral("20"), 102, 100)}) << true;
    QTest::newRow("stacked, touching") << Json::array({text_json(QStringLiteral("Ø5"), 100, 100),
                                                       text_json(QStringLiteral("Ø5"), 100, 100 + h)})
                                       << false;
    QTest::newRow("stacked, 0.2 pt into each other")
        << Json::array({text_json(QStringLiteral("Ø5"), 100, 100), text_json(QStringLiteral("Ø5"), 100, 100 + h - 0.2)})
        << true;
    QTest::newRow("one line, touching: reads as one number")
        << Json::array({text_json(QStringLiteral("80"), 100, 100), text_json(QStringLiteral("20"), end80 - lead20, 100)})
        << true;
    QTest::newRow("one line, 0.5 pt apart") << Json::array({text_json(QStringLiteral("80"), 100, 100),
                                                            text_json(QStringLiteral("20"), end80 - lead20 + 0.5, 100)})
                                            << true;
    QTest::newRow("one line, 1.5 pt apart") << Json::array({text_json(QStringLiteral("80"), 100, 100),
                                                            text_json(QStringLiteral("20"), end80 - lead20 + 1.5, 100)})
                                            << false;
    QTest::newRow("one line, lines half a height apart")
        << Json::array({text_json(QStringLiteral("80"), 100, 100),
                        text_json(QStringLiteral("20"), end80 - lead20 + 0.5, 100 + h80 / 2)})
        << true;
    QTest::newRow("far apart") << Json::array({text_json(QStringLiteral("80"), 100, 100),
                                               text_json(QStringLiteral("80"), 100, 130)})
                               << false;
    QTest::newRow("rotated 90°, crossing") << Json::array({text_json(QStringLiteral("1234567"), 100, 100),
                                                           text_json(QStringLiteral("1234567"), 110, 90, 90)})
                                           << true;
    QTest::newRow("rotated 90°, beside the end")
        << Json::array({text_json(QStringLiteral("1234567"), 100, 100),
                        text_json(QStringLiteral("1234567"), advance_gap_start(QStringLiteral("1234567"), 100) + 8, 90, 90)})
        << false;
    // A 45° text's page-aligned bounds cover the corner where the short one stands; its ink does not.
    QTest::newRow("rotated 45°, in the corner of its bounds")
        << Json::array({text_json(QStringLiteral("1234567890"), 100, 100, 45), text_json(QStringLiteral("8"), 100, 115)})
        << false;
    QTest::newRow("rotated 45°, on its ink") << Json::array({text_json(QStringLiteral("1234567890"), 100, 100, 45),
                                                              text_json(QStringLiteral("8"), 110, 110)})
                                             << true;
    QTest::newRow("two vertical texts run together")
        << Json::array({text_json(QStringLiteral("164"), 100, 100, 90),
                        text_json(QStringLiteral("196"), 100, advance_gap_start(QStringLiteral("164"), 100), 90)})
        << true;
    QTest::newRow("centred text measured from its middle")
        << Json::array({text_json(QStringLiteral("80"), 100, 100, 0, true), text_json(QStringLiteral("20"), 103, 100)})
        << true;
    QTest::newRow("centred text, clear of a short form")
        << Json::array({text_json(QStringLiteral("80"), 100, 100, 0, true), text_json(QStringLiteral("20"), 106, 100)})
        << false;
}

void TestLabelCheck::pairs()
{
    QFETCH(Json, texts);
    QFETCH(bool, fault);
    Records page{CanvasRecord{}};
    for (const Json &t : texts)
        page.push_back(text_of(t));
    const PageReport r = check_page(page);
    QCOMPARE(int(r.labels.size()), int(texts.size()));
    QVERIFY2(r.overlaps.empty() != fault, qPrintable(r.describe()));
    QCOMPARE(r.fault_count(), fault ? 1 : 0);
}

void TestLabelCheck::placeFaults_data()
{
    QTest::addColumn<Json>("label");
    QTest::addColumn<bool>("title");      // drawn with the title block, after its rectangle
    QTest::addColumn<QString>("fault");   // empty: none
    QTest::newRow("inside the plan") << text_json(QStringLiteral("Ø8"), 80, 150) << false << QString();
    QTest::newRow("past the frame's right side") << text_json(QStringLiteral("Ø8"), 198, 150) << false
                                                 << QStringLiteral("outside the frame");
    QTest::newRow("past the frame's top") << text_json(QStringLiteral("164"), 100, 289) << false
                                          << QStringLiteral("outside the frame");
    QTest::newRow("turned, past the frame's left side") << text_json(QStringLiteral("1234"), 11, 150, 90) << false
                                                        << QStringLiteral("outside the frame");
    QTest::newRow("just above the title block") << text_json(QStringLiteral("P=8mm"), 20, 42) << false << QString();
    QTest::newRow("into the title block") << text_json(QStringLiteral("P=8mm"), 20, 39) << false
                                          << QStringLiteral("over the title block");
    QTest::newRow("title-block value in its cell") << text_json(QStringLiteral("MEC-01"), 73, 12) << true << QString();
    QTest::newRow("title-block value past its cell")
        << text_json(QStringLiteral("COCINA MODULO ALTO"), 73, 12) << true
        << QStringLiteral("past its title-block cell");
    QTest::newRow("title-block label into the row above") << text_json(QStringLiteral("ESCALA:"), 133, 24) << true
                                                          << QStringLiteral("past its title-block cell");
    QTest::newRow("across the panel outline") << text_json(QStringLiteral("Ø8"), 148, 150) << false
                                              << QStringLiteral("on the panel outline");
    QTest::newRow("across the outline's top") << text_json(QStringLiteral("Ø8"), 80, 198) << false
                                              << QStringLiteral("on the panel outline");
    QTest::newRow("clear of the outline, outside the panel") << text_json(QStringLiteral("Ø8"), 152, 150) << false
                                                             << QString();
}

void TestLabelCheck::placeFaults()
{
    QFETCH(Json, label);
    QFETCH(bool, title);
    QFETCH(QString, fault);
    const Records page = title ? framed_page({}, {text_of(label)}) : framed_page({text_of(label)});
    const PageReport r = check_page(page);
    QVERIFY(r.frame && r.title_block && r.panel);
    QCOMPARE(*r.title_block, QRectF(10, 10, 190, 30));
    QCOMPARE(int(r.labels.size()), 1);
    QCOMPARE(r.labels[0].kind == Kind::TitleBlock, title);
    QCOMPARE(r.fault_count(), fault.isEmpty() ? 0 : 1);
    if (!fault.isEmpty())
        QVERIFY2(r.describe().startsWith(fault), qPrintable(r.describe()));
}

void TestLabelCheck::dimensionMarks_data()
{
    // Dimensions drawn by the renderer's own primitive: x1, x2, offset (mm).
    QTest::addColumn<Json>("dimensions");
    QTest::addColumn<QStringList>("crossed");
    const auto dim = [](double x1, double x2, double offset) { return Json{{"x1", x1}, {"x2", x2}, {"offset", offset}}; };
    QTest::newRow("a long form") << Json::array({dim(100, 200, -5.5)}) << QStringList{};
    QTest::newRow("a short form") << Json::array({dim(100, 120, -5.5)}) << QStringList{};
    QTest::newRow("below: the text on the next level's line")
        << Json::array({dim(100, 200, -5.5), dim(100, 260, -8)}) << QStringList{QStringLiteral("100")};
    QTest::newRow("above: the text clear of the next level's line")
        << Json::array({dim(100, 200, 5.5), dim(100, 260, 8)}) << QStringList{};
    QTest::newRow("a neighbour's tick through a short form's text")
        << Json::array({dim(100, 120, 5.5), dim(133, 233, 5.5)}) << QStringList{QStringLiteral("20")};
}

void TestLabelCheck::dimensionMarks()
{
    QFETCH(Json, dimensions);
    QFETCH(QStringList, crossed);
    RecordingCanvas canvas;
    canvas.begin_page();
    canvas.set_line_width(1.2);
    canvas.rect(10, 10, 500, 500, true, false);
    for (const Json &d : dimensions) {
        const double x1 = d.at("x1"), x2 = d.at("x2");
        dibujar_cota_horizontal(canvas, x1, 300, x2, double(d.at("offset")) * MM, x2 - x1);
    }
    const PageReport r = check_page(canvas.records());
    QStringList got;
    for (int i : r.crossed)
        got << r.labels[size_t(i)].text;
    QCOMPARE(got, crossed);
}

void TestLabelCheck::titleBlockCellsTogether()
{
    // A cell's label and value belong together; neighbouring cells' texts do not meet.
    const QString bold = QStringLiteral("Helvetica-Bold");
    const PageReport r = check_page(framed_page(
        {}, {text(QStringLiteral("CÓDIGO / ID:"), 73, 30), text(QStringLiteral("MEC-01"), 73, 14, 0, false, bold, 8),
             text(QStringLiteral("ESCALA:"), 133, 30), text(QStringLiteral("1:4.4"), 133, 14, 0, false, bold, 8)}));
    QCOMPARE(int(r.labels.size()), 4);
    for (const Label &l : r.labels)
        QCOMPARE(l.kind, Kind::TitleBlock);
    QVERIFY2(r.clean(), qPrintable(r.describe()));
}

void TestLabelCheck::kinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("title");
    QTest::addColumn<QString>("kind");
    QTest::newRow("dimension") << QStringLiteral("164") << false << QStringLiteral("dimension");
    QTest::newRow("half millimetre") << QStringLiteral("22.5") << false << QStringLiteral("dimension");
    QTest::newRow("pitch row") << QStringLiteral("100 + 5×32") << false << QStringLiteral("dimension");
    QTest::newRow("bore") << QStringLiteral("Ø5 ×6") << false << QStringLiteral("bore");
    QTest::newRow("depth") << QStringLiteral("P=8.5mm") << false << QStringLiteral("depth");
    QTest::newRow("radius") << QStringLiteral("R97.5 ×2") << false << QStringLiteral("radius");
    QTest::newRow("bevel") << QStringLiteral("45º") << false << QStringLiteral("other");
    QTest::newRow("word with R") << QStringLiteral("Repisa") << false << QStringLiteral("other");
    QTest::newRow("number in the title block") << QStringLiteral("1:4.4") << true << QStringLiteral("title block");
    QTest::newRow("mm in the title block") << QStringLiteral("mm") << true << QStringLiteral("title block");
}

void TestLabelCheck::kinds()
{
    QFETCH(QString, text);
    QFETCH(bool, title);
    QFETCH(QString, kind);
    const Records one{::text(text, title ? 80 : 20, title ? 14 : 60)};
    const PageReport r = check_page(title ? framed_page({}, one) : framed_page(one));
    QCOMPARE(int(r.labels.size()), 1);
    QCOMPARE(kind_name(r.labels[0].kind), kind);
}

void TestLabelCheck::countedForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values");   // "value×count"
    QTest::newRow("plain") << QStringLiteral("Ø5") << QStringList{QStringLiteral("Ø5×1")};
    QTest::newRow("bores counted") << QStringLiteral("Ø5 ×6") << QStringList{QStringLiteral("Ø5×6")};
    QTest::newRow("depths counted") << QStringLiteral("P=8mm ×5") << QStringList{QStringLiteral("P=8mm×5")};
    QTest::newRow("radii counted") << QStringLiteral("R97.5 ×2") << QStringList{QStringLiteral("R97.5×2")};
    QTest::newRow("pitch row") << QStringLiteral("100 + 5×32")
                               << QStringList{QStringLiteral("100×1"), QStringLiteral("132×1"), QStringLiteral("164×1"),
                                              QStringLiteral("196×1"), QStringLiteral("228×1"), QStringLiteral("260×1")};
    QTest::newRow("pitch row, half millimetres") << QStringLiteral("9.5 + 2×32")
                                                 << QStringList{QStringLiteral("9.5×1"), QStringLiteral("41.5×1"),
                                                                QStringLiteral("73.5×1")};
}

void TestLabelCheck::countedForms()
{
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    QStringList got;
    for (const auto &[value, n] : values_shown(text))
        got << value + QStringLiteral("×") + QString::number(n);
    QCOMPARE(got, values);
}

void TestLabelCheck::missingValues_data()
{
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("missing");
    QTest::newRow("all six bores counted") << QStringList{QStringLiteral("Ø5 ×6"), QStringLiteral("164")}
                                           << QStringList{};
    QTest::newRow("bores split over two labels") << QStringList{QStringLiteral("Ø5 ×4"), QStringLiteral("Ø5 ×2"),
                                                                QStringLiteral("164")}
                                                 << QStringList{};
    QTest::newRow("two bores lost") << QStringList{QStringLiteral("Ø5 ×4"), QStringLiteral("164")}
                                    << QStringList{QStringLiteral("bore \"Ø5\": 6 wanted, 4 shown")};
    QTest::newRow("dimension in a pitch row") << QStringList{QStringLiteral("Ø5 ×6"), QStringLiteral("100 + 5×32")}
                                              << QStringList{};
    QTest::newRow("dimension lost") << QStringList{QStringLiteral("Ø5 ×6"), QStringLiteral("100 + 1×32")}
                                    << QStringList{QStringLiteral("dimension \"164\": 1 wanted, 0 shown")};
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
    for (const QString &t : printed)
        plan.push_back(text(t, 160, y += 10));
    const Records page = framed_page(plan);
    const std::vector<ExpectedValue> wanted{{Kind::Bore, QStringLiteral("Ø5"), 6},
                                            {Kind::Dimension, QStringLiteral("164"), 1},
                                            {Kind::Dimension, QStringLiteral("164"), 1}};
    QCOMPARE(check_page(page, wanted).missing, missing);
}

void TestLabelCheck::expectedOfPiece_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QStringList>("wanted");   // "kind:text×count"
    QTest::newRow("six close bores")
        << QStringLiteral("six close bores")
        << QStringList{QStringLiteral("bore:Ø5×1"), QStringLiteral("bore:Ø5×1"), QStringLiteral("bore:Ø5×1"),
                       QStringLiteral("bore:Ø5×1"), QStringLiteral("bore:Ø5×1"), QStringLiteral("bore:Ø5×1"),
                       QStringLiteral("dimension:100×1"), QStringLiteral("dimension:150×1"),
                       QStringLiteral("dimension:106×1"), QStringLiteral("dimension:112×1"),
                       QStringLiteral("dimension:118×1"), QStringLiteral("dimension:124×1"),
                       QStringLiteral("dimension:130×1"), QStringLiteral("dimension:600×1"),
                       QStringLiteral("dimension:400×1"), QStringLiteral("dimension:18×1")};
    QTest::newRow("two-groove back")
        << QStringLiteral("two-groove back")
        << QStringList{QStringLiteral("dimension:20×1"), QStringLiteral("dimension:800×1"), QStringLiteral("dimension:600×1"),
                       QStringLiteral("dimension:18×1"), QStringLiteral("depth:P=8.5mm×1"),
                       QStringLiteral("depth:P=6mm×1")};
    // Each corner's centre and radius once per page: four per contour.
    QTest::newRow("R97.5 corners")
        << QStringLiteral("R97.5 corners")
        << QStringList{QStringLiteral("radius:R97.5×1"), QStringLiteral("radius:R97.5×1"),
                       QStringLiteral("radius:R97.5×1"), QStringLiteral("radius:R97.5×1"),
                       QStringLiteral("radius:R97.5×1"), QStringLiteral("radius:R97.5×1"),
                       QStringLiteral("radius:R97.5×1"), QStringLiteral("radius:R97.5×1"),
                       QStringLiteral("dimension:97.5×1"), QStringLiteral("dimension:100.5×1"),
                       QStringLiteral("dimension:3×1"), QStringLiteral("dimension:1200×1"),
                       QStringLiteral("dimension:600×1"), QStringLiteral("dimension:30×1"),
                       QStringLiteral("depth:P=10mm×1")};
}

void TestLabelCheck::expectedOfPiece()
{
    QFETCH(QString, piece);
    QFETCH(QStringList, wanted);
    const workshop_pieces::Piece p = workshop_pieces::named(piece);
    QVERIFY(!p.name.isEmpty());
    QStringList got;
    for (const ExpectedValue &e : expected_values(p.datos_plano()))
        got << kind_name(e.kind) + QLatin1Char(':') + e.text + QStringLiteral("×") + QString::number(e.count);
    got.sort();
    wanted.sort();
    QCOMPARE(got, wanted);
}

void TestLabelCheck::renderedPage()
{
    // A plain panel with one bore in its middle: the checker finds the
    // renderer's frame, title block and outline and no fault.
    const workshop_pieces::Piece p{QStringLiteral("one bore"),
                                   Json{{"datos_plano", drawing_test::panel(600, 400, Json::array({{{"x", 300},
                                                                                                     {"y", 200},
                                                                                                     {"dia", 8}}}))},
                                        {"id_mecanizado", "MEC-01"},
                                        {"etiq", "Balda fija"}}};
    QString error;
    const PageReport r = check_item(p.item, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(r.frame && r.title_block && r.panel);
    QCOMPARE(r.frame->toRect(), QRectF(11 * MM, 11 * MM, kPageWidth - 22 * MM, kPageHeight - 22 * MM).toRect());
    QCOMPARE(r.title_block->toRect(), QRectF(11 * MM, 11 * MM, kPageWidth - 22 * MM, 18 * MM).toRect());
    int title_texts = 0;
    for (const Label &l : r.labels)
        title_texts += l.kind == Kind::TitleBlock;
    QCOMPARE(title_texts, 10);
    QVERIFY2(r.clean(), qPrintable(r.describe()));
}

void TestLabelCheck::generatorRepeats()
{
    const auto a = workshop_pieces::generated(30, 7);
    const auto b = workshop_pieces::generated(30, 7);
    const auto c = workshop_pieces::generated(30, 8);
    QCOMPARE(int(a.size()), 30);
    bool differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].item.dump(), b[i].item.dump());
        differs |= a[i].item.dump() != c[i].item.dump();
    }
    QVERIFY(differs);
    for (const workshop_pieces::Piece &p : workshop_pieces::named()) {
        QString error;
        check_item(p.item, &error);
        QVERIFY2(error.isEmpty(), qPrintable(p.name + QStringLiteral(": ") + error));
    }
}
