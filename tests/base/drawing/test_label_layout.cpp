// Every page a workshop gets must read unambiguously: on the named hard
// cases, on the test fixtures' machined pieces and on generated pieces, no
// two labels over each other, run together or closer than the gaps a
// reader needs, none outside the frame, over the title block, on the panel
// outline or another contour, under a dimension or extension line, no
// title-block text past its cell, every text drawn by the page's register,
// every value printed or counted, no count beyond the marks drawn and every
// bore located by the printed dimensions. And on the named cases, nothing
// else drawn within 1.5 mm of a bore's or a radius's label.
#include "label_check.h"
#include "workshop_machining.h"
#include "workshop_pieces.h"

#include "base/core/json.h"

#include <QTest>

#include <map>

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
    void clearFields_data();
    void clearFields();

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
// A short label is read by its shape: an arc of its own circle, a
// centre line's dash or a neighbour's line within 1.5 mm of it turns "Ø8"
// into "98". The named pages keep every bore and radius label clear, but
// for those where the page has no clear room for some (a wardrobe side's
// corner of cam, dowel and shelf pins; the routed curves' crowded radii),
// which may not get worse.
void TestLabelLayout::clearFields_data()
{
    QTest::addColumn<Json>("item");
    QTest::addColumn<int>("crowded"); // most labels with other ink in their field
    const std::map<QString, int> known{{QStringLiteral("wardrobe side"), 4},
                                       {QStringLiteral("R97.5 corners"), 1},
                                       {QStringLiteral("curve of arcs"), 6}};
    for (const workshop_pieces::Piece &p : workshop_pieces::named()) {
        const auto it = known.find(p.name);
        QTest::newRow(p.name.toUtf8().constData()) << p.item << (it == known.end() ? 0 : it->second);
    }
}

void TestLabelLayout::clearFields()
{
    QFETCH(Json, item);
    QFETCH(int, crowded);
    QString error;
    const PageReport r = check_item(item, &error, {.check_fields = true});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList seen;
    for (int i : r.crowded_field)
        seen << r.labels[size_t(i)].text;
    QVERIFY2(int(r.crowded_field.size()) <= crowded, qPrintable(seen.join(QStringLiteral(", "))));
}

#include "test_label_layout.moc"
