// The page check's chain fault on dimensions drawn as a page draws them
// (one line shared by the dimensions of a level): each stretch between two
// ticks carries one text, the text of a dimension whose line runs there.
#include "test_drawing.h"

#include "base/drawing/canvas/recording_canvas.h"
#include "base/drawing/cotas.h"
#include "base/drawing/labels/label_register.h"
#include "label_check.h"

#include <QTest>

#include <algorithm>

using namespace drawing;
using namespace label_check;

namespace {

// Each dimension from page x (or y) 100 to `to`, on `level` (2.5 mm apart), its
// text `along` points from where it belongs; one register, as on a page.
std::vector<CanvasRecord> drawn(const Json &dims, bool vertical)
{
    RecordingCanvas c;
    c.begin_page();
    LabelRegister textos;
    for (const Json &d : dims) {
        TextoCota pos = kTextoEscalonado;
        pos.along = d.value("along", 0.0);
        const double offset = 3 * mm + 2.5 * mm * d.value("level", 1);
        const QString text = QString::fromStdString(d.at("text").get<std::string>());
        const double to = d.at("to").get<double>();
        const CotaLayout k = vertical ? disponer_cota_vertical(400, 100, to, -offset, text, 6, pos)
                                      : disponer_cota_horizontal(100, 400, to, offset, text, 6, pos);
        dibujar_cota(c, textos, k);
    }
    return c.records();
}

Json dim(double to, const char *text, double along = 0, int level = 1)
{
    return {{"to", to}, {"text", text}, {"along", along}, {"level", level}};
}

} // namespace

void TestLabelCheck::chainStretches_data()
{
    QTest::addColumn<Json>("dims");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QStringList>("astray"); // the texts not alone in a stretch of their own, sorted
    // 80 pt and 200 pt from one edge, on one line: ticks at 100, 180 and 300.
    QTest::newRow("each text in its own stretch")
        << Json::array({dim(180, "80"), dim(300, "200")}) << false << QStringList{};
    QTest::newRow("up the page, each in its own stretch")
        << Json::array({dim(180, "80"), dim(300, "200")}) << true << QStringList{};
    // "20" and "32" both between the 0 and 20 ticks: the stretch 20-32 has no text.
    QTest::newRow("the longer one's text between the shorter one's ticks")
        << Json::array({dim(180, "80", -15), dim(300, "200", -45)}) << false
        << QStringList{QStringLiteral("200"), QStringLiteral("80")};
    QTest::newRow("up the page, the longer one's text between the shorter one's ticks")
        << Json::array({dim(180, "80", -15), dim(300, "200", -45)}) << true
        << QStringList{QStringLiteral("200"), QStringLiteral("80")};
    QTest::newRow("a text across a tick of the chain")
        << Json::array({dim(180, "80"), dim(300, "200", -20)}) << false << QStringList{QStringLiteral("200")};
    QTest::newRow("three, each in the stretch at its own end")
        << Json::array({dim(180, "80"), dim(220, "120", 40), dim(300, "200", 50)}) << false << QStringList{};
    QTest::newRow("three, the middle one's text in the first stretch")
        << Json::array({dim(180, "80", -15), dim(220, "120", 5), dim(300, "200", 50)}) << false
        << QStringList{QStringLiteral("120"), QStringLiteral("80")};
    // A short form's text stands past its line, read along its leader.
    QTest::newRow("a short form's text in the longer one's stretch")
        << Json::array({dim(115, "15"), dim(300, "200")}) << false << QStringList{};
    QTest::newRow("neighbouring levels share no line")
        << Json::array({dim(180, "80", -15), dim(300, "200", -45, 2)}) << false << QStringList{};
}

void TestLabelCheck::chainStretches()
{
    QFETCH(Json, dims);
    QFETCH(bool, vertical);
    QFETCH(QStringList, astray);
    const std::vector<CanvasRecord> records = drawn(dims, vertical);
    const PageReport r = check_page(records);
    QStringList got;
    for (int i : r.stretch_astray)
        got << r.labels[size_t(i)].text;
    std::sort(got.begin(), got.end());
    QCOMPARE(got, astray);
    if (!astray.isEmpty())
        QVERIFY2(r.describe().contains(QStringLiteral("not alone in its own stretch of the chain")),
                 qPrintable(r.describe()));
}
