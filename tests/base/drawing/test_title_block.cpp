/*
 * Checks the title block at the foot of a workshop drawing: where its texts and rules stand, how
 * long codes and labels are cut, and the note printed above it when a CIX file held machining the
 * page leaves out. Qt Test runs each _data function before its partner, which fetches the row's
 * columns by name. Each check draws a page afresh and reads back the recorded canvas calls, so the
 * order of drawing matters as much as the positions. Positions are written in page mm, y growing
 * upwards from the foot, and multiplied by MM to compare with the records.
 */
#include "test_drawing.h"

#include "drawing_test_support.h"
#include "label_check.h"

#include "base/cutlist/cix_reader.h"
#include "base/cutlist/pieza.h"
#include "support/test_env.h"

#include <QFile>

#include <QTest>

using namespace drawing;
using namespace drawing_test;

void TestDrawingTitleBlock::cells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("x"); // page mm
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("font");
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("colour");
    const QString bold = QStringLiteral("Helvetica-Bold"), plain = QStringLiteral("Helvetica");
    const QString primary = QStringLiteral("#111827"), dark = QStringLiteral("#475569");
    // Each x is 3 mm right of its column's left edge (14 for the box edge at 11, 59 for the rule
    // at 56). Captions and the brand sit at y 22.5, above the row rule at 20, and the values at
    // 14, below it.
    QTest::newRow("brand") << QStringLiteral("VA DOVADA") << 14.0 << 22.5 << bold << 11.0 << primary;
    QTest::newRow("title") << QStringLiteral("PLANO DE TALLER") << 14.0 << 14.0 << plain << 7.5 << dark;
    QTest::newRow("code caption") << QStringLiteral("CÓDIGO DE PIEZA / ID:") << 59.0 << 22.5 << plain << 6.5 << dark;
    QTest::newRow("code") << QStringLiteral("MEC-12") << 59.0 << 14.0 << bold << 8.0 << primary;
    QTest::newRow("reference caption") << QStringLiteral("REFERENCIA DE ENSAMBLE:") << 94.0 << 22.5 << plain << 6.5
                                       << dark;
    QTest::newRow("reference") << QStringLiteral("Lateral izquierdo") << 94.0 << 14.0 << bold << 8.0 << primary;
    QTest::newRow("scale caption") << QStringLiteral("ESCALA:") << 154.0 << 22.5 << plain << 6.5 << dark;
    // Follows from the 600 mm panel that cells() draws: it comes out 136 mm wide on the page, and
    // 600 / 136 = 4.41, shown with one decimal.
    QTest::newRow("scale") << QStringLiteral("1:4.4") << 154.0 << 14.0 << bold << 8.0 << primary;
    QTest::newRow("units caption") << QStringLiteral("UNIDADES:") << 174.0 << 22.5 << plain << 6.5 << dark;
    QTest::newRow("units") << QStringLiteral("mm") << 174.0 << 14.0 << bold << 8.0 << primary;
}

void TestDrawingTitleBlock::cells()
{
    QFETCH(QString, text);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, font);
    QFETCH(double, size);
    QFETCH(QString, colour);
    // The code and label must equal the "code" and "reference" rows, since each text is looked up
    // by its exact wording.
    const Drawn d = draw(panel(600, 400), QStringLiteral("MEC-12"), QStringLiteral("Lateral izquierdo"));
    const CanvasRecord *r = text_record(d.records(), text);
    // QVERIFY leaves the test on a null record, before the lines below dereference it.
    QVERIFY(r);
    QVERIFY(near(r->points[0].x(), x * MM) && near(r->points[0].y(), y * MM));
    QCOMPARE(r->align, TextAlign::Left);
    QCOMPARE(r->font, font);
    QCOMPARE(r->font_size, size);
    QCOMPARE(hex_color(r->fill_color), colour);
}

void TestDrawingTitleBlock::grid()
{
    const Drawn d = draw(panel(600, 400));
    // The block is drawn last: its rect, the row rule and four column rules, then ten texts.
    const auto &rec = d.records();
    // 1 + 1 + 4 + 10 = 16 records belong to the block. The size is unsigned, so on a shorter list
    // the subtractions below would wrap round to a huge index.
    QVERIFY(rec.size() > 16);
    const CanvasRecord &box = rec[rec.size() - 16];
    QCOMPARE(box.op, Op::Rect);
    QVERIFY(near(box.points[0].x(), 11 * MM) && near(box.points[0].y(), 11 * MM));
    QVERIFY(near(box.w, 188 * MM) && near(box.h, 18 * MM));
    QVERIFY(box.fill && box.stroke && box.line_width == 1.0);
    QCOMPARE(hex_color(box.fill_color), QStringLiteral("#F9FAFB"));
    // The rule ends at the box's right edge, 11 + 188 = 199.
    const CanvasRecord &row = rec[rec.size() - 15];
    QVERIFY(near(row.points[0].y(), 20 * MM) && near(row.points[1].x(), 199 * MM));
    const double cols[] = {56, 91, 151, 171};
    for (int i = 0; i < 4; ++i) {
        // i = 0 to 3 reaches size - 14 to size - 11, leaving the last ten records for the texts.
        // Each rule spans the box's full height, from 11 to 11 + 18 = 29.
        const CanvasRecord &col = rec[rec.size() - 14 + size_t(i)];
        QVERIFY(near(col.points[0].x(), cols[i] * MM) && near(col.points[0].y(), 11 * MM));
        QVERIFY(near(col.points[1].y(), 29 * MM));
        QVERIFY(col.dash.empty());
    }
}

void TestDrawingTitleBlock::cuts_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("etiq");
    QTest::addColumn<QString>("idShown");
    QTest::addColumn<QString>("etiqShown");
    // One code point that QString stores as two UTF-16 units. The astral row's label is thus 41
    // code points but 42 units, and a cut at 40 units would lose the final "b" the row expects.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("empty label gives N/A")
        << QStringLiteral("MEC-01") << QString() << QStringLiteral("MEC-01") << QStringLiteral("N/A");
    QTest::newRow("label of 40 whole") << QStringLiteral("MEC-01") << QString(40, QLatin1Char('a'))
                                       << QStringLiteral("MEC-01") << QString(40, QLatin1Char('a'));
    // Paired with the row before to pin the limit at exactly 40; the cut adds no ellipsis.
    QTest::newRow("label of 41 cut") << QStringLiteral("MEC-01") << QString(41, QLatin1Char('b'))
                                     << QStringLiteral("MEC-01") << QString(40, QLatin1Char('b'));
    // ñ takes two bytes in UTF-8, so a limit counted in bytes would keep only 20 of them.
    QTest::newRow("accented label keeps 40 letters") << QStringLiteral("MEC-01") << QString(45, QChar(0x00F1))
                                                     << QStringLiteral("MEC-01") << QString(40, QChar(0x00F1));
    // 38 letters, a face and two letters: the first 40 code points, shrunk to fit their cell.
    QTest::newRow("astral label counts code points")
        << QStringLiteral("MEC-01") << QString(38, QLatin1Char('a')) + face + QStringLiteral("bb")
        << QStringLiteral("MEC-01") << QString(38, QLatin1Char('a')) + face + QStringLiteral("b");
    QTest::newRow("code of 26 cut to 25")
        << QString(26, QLatin1Char('7')) << QStringLiteral("x") << QString(25, QLatin1Char('7')) << QStringLiteral("x");
    // Only the label falls back to N/A. An empty code must still be drawn as an empty text, or the
    // entry after its caption would be the next caption.
    QTest::newRow("empty code stays empty") << QString() << QStringLiteral("x") << QString() << QStringLiteral("x");
}

void TestDrawingTitleBlock::cuts()
{
    QFETCH(QString, id);
    QFETCH(QString, etiq);
    QFETCH(QString, idShown);
    QFETCH(QString, etiqShown);
    const Drawn d = draw(panel(600, 400), id, etiq);
    // Texts are in drawing order, so a value is found by its place after the caption, and a
    // wrongly cut one shows up in the comparison.
    const QStringList t = texts(d.records());
    // The bottom row of columns 2 and 3 follows its caption.
    QCOMPARE(t[t.indexOf(QStringLiteral("CÓDIGO DE PIEZA / ID:")) + 1], idShown);
    QCOMPARE(t[t.indexOf(QStringLiteral("REFERENCIA DE ENSAMBLE:")) + 1], etiqShown);
}

namespace {

// The drawing data of a piece read from a CIX fixture, as an import gives it.
Json read_cix_piece(const QString &fixture)
{
    QFile f(fixture_path(fixture));
    // qFatal ends the run, so an unreadable fixture can't pass for a piece that has no note.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(fixture));
    Pieza p;
    p.mat = QStringLiteral("Melamina Blanca 19mm");
    if (!enrich_pieza_from_cix(p, f.readAll(), QStringLiteral("p.cix"), Json()))
        qFatal("fixture %s does not read", qPrintable(fixture));
    return p.datos_plano;
}

} // namespace

// A page whose CIX file held machining it does not show says so, above the
// title block, clear of every other text and line; a page that shows it all
// (or one saved before the note existed) has no note.
void TestDrawingTitleBlock::leftOutNote_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("note"); // empty: none
    QTest::newRow("CAM door export")
        << QStringLiteral("cix/puerta_cam.cix")
        << QStringLiteral("El archivo CIX tiene mecanizados que este plano no muestra: BV ×4, taladros repetidos "
                          "(RTY) ×3, GEO ×3, ROUTG ×1, POCK ×2");
    QTest::newRow("Polyboard profiled side") << QStringLiteral("cix/worked_example.cix") << QString();
    QTest::newRow("Polyboard hinge door") << QStringLiteral("cutlist_conformance/job1/p1.cix") << QString();
}

void TestDrawingTitleBlock::leftOutNote()
{
    QFETCH(QString, fixture);
    QFETCH(QString, note);
    const Json plano = read_cix_piece(fixture);
    const Drawn d = draw(plano, QStringLiteral("MEC-04"), QStringLiteral("Cocina - Puerta"));
    // The message may be built even when the check passes, so error() is asked for only on a
    // failed result.
    QVERIFY2(d.result.ok(), qPrintable(d.result.ok() ? QString() : d.result.error()));
    // Matches the fixed opening words alone, so a note with an unexpected list of machinings is
    // caught too.
    const QStringList notes =
        texts(d.records()).filter(QStringLiteral("El archivo CIX tiene mecanizados que este plano no muestra"));
    if (note.isEmpty()) {
        QVERIFY(notes.isEmpty());
        return;
    }
    // Comparing whole lists also fails a note drawn twice, and guarantees that the lookup below
    // finds a record.
    QCOMPARE(notes, QStringList{note});
    const CanvasRecord *r = text_record(d.records(), note);
    // 31 is 2 mm above the box's top edge at 29, and 14 lines up with the first column's texts.
    QVERIFY(near(r->points[0].x(), 14 * MM) && near(r->points[0].y(), 31 * MM));
    QCOMPARE(r->font, QStringLiteral("Helvetica-Bold"));
    // The item repeats the data, code and label drawn above, so the overlap check judges the same
    // page content.
    const label_check::PageReport report =
        label_check::check_item(Json{{"datos_plano", plano}, {"id_mecanizado", "MEC-04"}, {"etiq", "Cocina - Puerta"}});
    QVERIFY2(report.clean(), qPrintable(report.describe()));
}
