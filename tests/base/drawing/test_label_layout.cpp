// Every page a workshop gets must read unambiguously: on the named hard
// cases, on the test fixtures' machined pieces and on generated pieces, no
// two labels over each other, run together or closer than the gaps a
// reader needs, none outside the frame, over the title block, on the panel
// outline or another contour, under a dimension or extension line, no
// title-block text past its cell, every text drawn by the page's register,
// every value printed or counted, no count beyond the marks drawn and every
// bore located by the printed dimensions.
#include "label_check.h"
#include "workshop_machining.h"
#include "workshop_pieces.h"

#include "base/core/json.h"

#include <QTest>

Q_DECLARE_METATYPE(Json)

using namespace label_check;

class TestLabelLayout : public QObject
{
    Q_OBJECT
private slots:
    void namedCases_data();
    void namedCases();
    void fixtures_data();
    void fixtures();
    void generated_data();
    void generated();
    void machiningCases_data();
    void machiningCases();
    void machiningGenerated_data();
    void machiningGenerated();

private:
    static void rows(const std::vector<workshop_pieces::Piece> &pieces);
    static void check();
};

void TestLabelLayout::rows(const std::vector<workshop_pieces::Piece> &pieces)
{
    QTest::addColumn<Json>("item");
    for (const workshop_pieces::Piece &p : pieces)
        QTest::newRow(p.name.toUtf8().constData()) << p.item;
}

void TestLabelLayout::check()
{
    QFETCH(Json, item);
    QString error;
    const PageReport r = check_item(item, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(r.clean(), qPrintable(QLatin1Char('\n') + r.describe()));
}

// The first three rows are the worst of the workshop jobs: "80" over "20",
// the shelf-pin row run together, the six close bores stacked in one spot.
void TestLabelLayout::namedCases_data()
{
    rows(workshop_pieces::named());
}

void TestLabelLayout::namedCases()
{
    check();
}

void TestLabelLayout::fixtures_data()
{
    rows(workshop_pieces::fixtures(QStringLiteral(VD_FIXTURES_DIR)));
}

void TestLabelLayout::fixtures()
{
    check();
}

void TestLabelLayout::generated_data()
{
    rows(workshop_pieces::generated(200, 31));
}

void TestLabelLayout::generated()
{
    check();
}

// Grooves, cut-outs, pockets, bevels and open routes: every cut-out located
// and measured, every depth by its own pocket.
void TestLabelLayout::machiningCases_data()
{
    rows(workshop_machining::named());
}

void TestLabelLayout::machiningCases()
{
    check();
}

void TestLabelLayout::machiningGenerated_data()
{
    rows(workshop_machining::generated(60, 47));
}

void TestLabelLayout::machiningGenerated()
{
    check();
}

QTEST_MAIN(TestLabelLayout)
#include "test_label_layout.moc"
