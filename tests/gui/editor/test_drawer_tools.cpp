/*
 * Checks the editor's three tools (bands, grooves and hinges), the print and special cut switches,
 * the colour square and the preview. Actions are played through EditorHost, and the result is read
 * from the drawer's state, from its inputs and from the items in the preview scene, so a value
 * that is stored but not drawn is noticed. Several tests also save, to show that the emitted map
 * agrees with the screen. Many cases are tables of input and result, and the limits of the rules
 * are pinned by values on both sides of them.
 */
#include "test_editor.h"

#include "editor_fixture.h"

#include "gui/editor/interactive_piece_view.h"
#include "gui/mainwindow/theme_access.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

// Hinges are the ellipses of the preview, so this count is the number of hinges drawn.
int circles(const InteractivePieceView *view)
{
    int n = 0;
    for (QGraphicsItem *item : view->scene()->items())
        n += item->type() == QGraphicsEllipseItem::Type;
    return n;
}

// The dashed groove line of the preview, if one is drawn.
std::optional<QLineF> groove_line(const InteractivePieceView *view)
{
    // The dashed pen is what tells the groove from the other lines in the scene; the first match
    // is returned.
    for (QGraphicsItem *item : view->scene()->items()) {
        auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(item);
        if (line && line->pen().style() == Qt::DashLine)
            return line->line();
    }
    return std::nullopt;
}

} // namespace

// A click on a free side puts on the picker's code, trimmed, or the generic band when the picker
// is blank. A click on a side that has a band takes it off, whatever the picker says.
void TestDrawerTools::bandTool_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("bands");
    QTest::newRow("empty picker gives the generic band")
        << QStringList{QStringLiteral("pick "), QStringLiteral("side L1")}
        << QStringLiteral("L1=Canto Genérico,L2=,A1=,A2=");
    QTest::newRow("blank picker gives the generic band")
        << QStringList{QStringLiteral("pick    "), QStringLiteral("side A2")}
        << QStringLiteral("L1=,L2=,A1=,A2=Canto Genérico");
    QTest::newRow("second click removes it")
        << QStringList{QStringLiteral("pick "), QStringLiteral("side L1"), QStringLiteral("side L1")}
        << QStringLiteral("L1=,L2=,A1=,A2=");
    QTest::newRow("code trimmed") << QStringList{QStringLiteral("pick  PVC 2 "), QStringLiteral("side A1")}
                                  << QStringLiteral("L1=,L2=,A1=PVC 2,A2=");
    // The picker's B plays no part in the second click, because the side already holds A and is
    // therefore cleared.
    QTest::newRow("another code removes instead of changing")
        << QStringList{QStringLiteral("pick A"), QStringLiteral("side A1"), QStringLiteral("pick B"),
                       QStringLiteral("side A1")}
        << QStringLiteral("L1=,L2=,A1=,A2=");
    QTest::newRow("changing a code takes two clicks")
        << QStringList{QStringLiteral("pick A"), QStringLiteral("side A1"), QStringLiteral("pick B"),
                       QStringLiteral("side A1"), QStringLiteral("side A1")}
        << QStringLiteral("L1=,L2=,A1=B,A2=");
    // A side click goes to the active tool, so under the groove and hinge tools it must leave the
    // bands alone.
    QTest::newRow("other tools leave the bands")
        << QStringList{QStringLiteral("pick A"), QStringLiteral("tool ranura"), QStringLiteral("side L1"),
                       QStringLiteral("tool bisagra"), QStringLiteral("side L2")}
        << QStringLiteral("L1=,L2=,A1=,A2=");
}

void TestDrawerTools::bandTool()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, bands);
    EditorHost h;
    h.open(-1, std::nullopt, {QStringLiteral("A"), QStringLiteral("B")});
    // Typed before the case's own actions, so that the sides they click belong to a piece with a
    // size.
    h.run({QStringLiteral("type largo 800"), QStringLiteral("type ancho 400")});
    h.run(actions);
    QCOMPARE(h.fields().value(QStringLiteral("bands")), bands);
}

void TestDrawerTools::grooveMoveAndClear()
{
    EditorHost h;
    h.open();
    h.run({QStringLiteral("type largo 800"), QStringLiteral("type ancho 400"), QStringLiteral("tool ranura"),
           QStringLiteral("side L1")});
    QCOMPARE(h.drawer->lbl_ran_side->text(), QStringLiteral("Lado Activo: L1"));
    // There is one groove at a time: clicking another side moves it there.
    h.run({QStringLiteral("side L2")});
    QCOMPARE(h.drawer->lbl_ran_side->text(), QStringLiteral("Lado Activo: L2"));
    // L2 lies at x = 0, so the default distance of 18 puts the line at x = 18, running along the
    // whole length of 800.
    QCOMPARE(groove_line(h.drawer->viewer), QLineF(18, 0, 18, 800));
    // A click on the side that already has the groove clears it; the side becomes null and the
    // line leaves the preview.
    h.run({QStringLiteral("side L2")});
    QCOMPARE(h.drawer->lbl_ran_side->text(), QStringLiteral("Lado Activo: Ninguno"));
    QVERIFY(h.drawer->ranura["side"].is_null());
    QVERIFY(!groove_line(h.drawer->viewer));
}

void TestDrawerTools::grooveValuesTypedBeforeSide()
{
    // What the inputs show when a side is picked is what the preview draws and the save emits.
    EditorHost h;
    h.open();
    h.run({QStringLiteral("type largo 800"), QStringLiteral("type ancho 400"), QStringLiteral("tool ranura"),
           QStringLiteral("type dist 25"), QStringLiteral("type esp 6")});
    // Until a side is picked the typed 25 and 6 stay in the inputs, and the stored groove still
    // has its defaults.
    QCOMPARE(h.fields().value(QStringLiteral("groove")), QStringLiteral("-:18/8/4"));
    h.run({QStringLiteral("side A1")});
    QCOMPARE(h.fields().value(QStringLiteral("groove")), QStringLiteral("A1:25/8/6"));
    // A1 lies at y = 0, so the line runs across the width of 400 at y = 25.
    QCOMPARE(groove_line(h.drawer->viewer), QLineF(0, 25, 400, 25));
    const PieceEditData data = h.save();
    QCOMPARE_JSON(data["rd"], Json("25"));
    QCOMPARE_JSON(data["re"], Json("6"));
}

// The count depends on the size of the hinged side: below 900 gives 2, from 900 gives 3, from 1600
// gives 4 and from 2000 gives 5. The lower limits belong to the higher count, as the pairs 899/900
// and 1999/2000 show.
void TestDrawerTools::hingeRule_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("largo");
    QTest::addColumn<QString>("ancho");
    QTest::addColumn<int>("count");
    QTest::newRow("899") << "L1"
                         << "899"
                         << "400" << 2;
    QTest::newRow("900") << "L1"
                         << "900"
                         << "400" << 3;
    QTest::newRow("1599.9") << "L2"
                            << "1599.9"
                            << "400" << 3;
    QTest::newRow("1600") << "L2"
                          << "1600"
                          << "400" << 4;
    QTest::newRow("1999") << "L1"
                          << "1999"
                          << "400" << 4;
    QTest::newRow("2000") << "L1"
                          << "2000"
                          << "400" << 5;
    // A decimal comma is read like a point: 1800.5 gives 4. Were it taken as no number, the result
    // would be 2.
    QTest::newRow("decimal comma 1800,5") << "L1"
                                          << "1800,5"
                                          << "400" << 4;
    // Text that cannot be read as a size gives the smallest count instead of no hinges.
    QTest::newRow("not a number") << "L1"
                                  << "abc"
                                  << "400" << 2;
    QTest::newRow("empty") << "L1"
                           << ""
                           << "400" << 2;
    // On A1 and A2 the width decides: 950 gives 3, although the length of 2500 would give 5.
    QTest::newRow("A1 reads the width") << "A1"
                                        << "2500"
                                        << "950" << 3;
    QTest::newRow("A2 reads the width") << "A2"
                                        << "300"
                                        << "2000" << 5;
}

void TestDrawerTools::hingeRule()
{
    QFETCH(QString, side);
    QFETCH(QString, largo);
    QFETCH(QString, ancho);
    QFETCH(int, count);
    EditorHost h;
    h.open(0, piece_row({{2, "1000"}, {3, "500"}}));
    h.run({QStringLiteral("tool bisagra"), QStringLiteral("side ") + side});
    // The side is chosen before the final sizes are typed, so this count comes from the recount on
    // a keystroke.
    h.run({QStringLiteral("type ancho ") + ancho, QStringLiteral("type largo ") + largo});
    QCOMPARE(h.drawer->inp_bis_cant->text(), QString::number(count));
    QCOMPARE_JSON(h.drawer->bisagra["cant"], Json(count));
    QCOMPARE(h.drawer->lbl_bis_side->text(), QStringLiteral("Lado Activo: ") + side);
    // The same count straight from a side click.
    h.run({QStringLiteral("side ") + side, QStringLiteral("side ") + side});
    QCOMPARE(h.drawer->inp_bis_cant->text(), QString::number(count));
}

void TestDrawerTools::hingeWidthSideAndKeystrokes()
{
    EditorHost h;
    h.open(0, piece_row({{2, "2400"}, {3, "700"}}));
    // The width of 700 would give 2 hinges; the typed 9 overrides that until a size changes.
    h.run({QStringLiteral("tool bisagra"), QStringLiteral("side A2"), QStringLiteral("type count 9")});
    QCOMPARE_JSON(h.drawer->bisagra["cant"], Json(9));
    // A keystroke in the length recounts from the width, replacing the typed count.
    h.run({QStringLiteral("type largo 2500")});
    QCOMPARE(h.drawer->inp_bis_cant->text(), QStringLiteral("2"));
    QCOMPARE_JSON(h.drawer->bisagra["cant"], Json(2));
    QCOMPARE(circles(h.drawer->viewer), 2);
}

// Text that is no whole number is stored as 2. With a side picked at a length of 1000 the rule had
// given 3, so the 2 is a fixed fallback and not a recount.
void TestDrawerTools::hingeCountTyped_data()
{
    QTest::addColumn<bool>("with_side");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("bc");
    QTest::addColumn<int>("drawn");
    QTest::newRow("3.5 with a side") << true << "3.5"
                                     << "L2:2"
                                     << "2" << 2;
    QTest::newRow("empty with a side") << true << ""
                                       << "L2:2"
                                       << "2" << 2;
    QTest::newRow("whole number") << true << "6"
                                  << "L2:6"
                                  << "6" << 6;
    // The count is kept; the preview draws at most 100 of them.
    QTest::newRow("huge count") << true << "10000000"
                                << "L2:10000000"
                                << "10000000" << 100;
    // Without a side there is nothing to count: the stored count stays 0, nothing is drawn and bc
    // is saved empty.
    QTest::newRow("3.5 without a side") << false << "3.5"
                                        << "-:0"
                                        << "" << 0;
}

void TestDrawerTools::hingeCountTyped()
{
    QFETCH(bool, with_side);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, bc);
    QFETCH(int, drawn);
    EditorHost h;
    h.open(0, piece_row({{2, "1000"}, {3, "500"}}));
    h.run({QStringLiteral("tool bisagra")});
    if (with_side)
        h.run({QStringLiteral("side L2")});
    h.run({QStringLiteral("type count ") + typed});
    QCOMPARE(h.fields().value(QStringLiteral("hinge")), stored);
    QCOMPARE(h.drawer->inp_bis_cant->text(), typed); // the input keeps what was typed
    // The circles follow the stored count and not the typed text, so "3.5" draws 2.
    QCOMPARE(circles(h.drawer->viewer), drawn);
    QCOMPARE_JSON(h.save()["bc"], Json(bc.toStdString()));
}

void TestDrawerTools::hingeSideClearedByClick()
{
    EditorHost h;
    h.open(0, piece_row({{2, "1800"}, {3, "500"}}));
    h.run({QStringLiteral("tool bisagra"), QStringLiteral("side L1")});
    // A length of 1800 gives 4 hinges, so the 0 circles at the end come from the clearing click.
    QCOMPARE(circles(h.drawer->viewer), 4);
    // Taking the side away also resets the count and the input to 0, so no old count is left for
    // the next side.
    h.run({QStringLiteral("side L1")});
    const QString diff = mismatches(h.fields(),
                                    {QStringLiteral("hinge=-:0"), QStringLiteral("hinge_input=0"),
                                     QStringLiteral("hinge_label=Lado Activo: Ninguno")});
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(circles(h.drawer->viewer), 0);
}

// Splits the recount from the redraw: _recalc_hinges changes the count and its input but not the
// preview, and _on_dim_changed brings the preview up to date.
void TestDrawerTools::recalcDoesNotRefresh()
{
    EditorHost h;
    h.open(0, piece_row({{2, "1800"}, {3, "500"}}));
    h.run({QStringLiteral("tool bisagra"), QStringLiteral("side L1")});
    QCOMPARE(circles(h.drawer->viewer), 4);
    {
        // With the signals blocked the new length triggers neither a recount nor a redraw, so the
        // calls below can be watched one at a time.
        const QSignalBlocker blocker(h.drawer->inp_largo);
        h.drawer->inp_largo->setText(QStringLiteral("1000"));
    }
    h.drawer->_recalc_hinges(QStringLiteral("L1"));
    // A length of 1000 gives 3, while the preview still shows the 4 circles of the old 1800.
    QCOMPARE(h.drawer->inp_bis_cant->text(), QStringLiteral("3"));
    QCOMPARE(circles(h.drawer->viewer), 4);
    h.drawer->_on_dim_changed();
    QCOMPARE(circles(h.drawer->viewer), 3);
}

// The print switch works by putting the word Bisagrado into the description or taking it out, with
// " + " between the parts. Turning it on also turns the special cut on. Typing in the description
// does not move the switch.
void TestDrawerTools::printSwitch_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("corte"); // as saved
    const QStringList plain;
    QTest::newRow("on with an empty description")
        << plain << QStringList{QStringLiteral("print")}
        << QStringList{QStringLiteral("desc=Bisagrado"), QStringLiteral("corte=SI"), QStringLiteral("print=SI"),
                       QStringLiteral("desc_shown=1")}
        << "Bisagrado";
    // Turning the special cut on by itself fills in an automatic text. Printing replaces that text
    // instead of appending to it.
    QTest::newRow("on over the automatic text")
        << plain << QStringList{QStringLiteral("corte"), QStringLiteral("print")}
        << QStringList{QStringLiteral("desc=Bisagrado"), QStringLiteral("corte=SI")} << "Bisagrado";
    QTest::newRow("on appends") << piece_row({{17, "Curvo"}}) << QStringList{QStringLiteral("print")}
                                << QStringList{QStringLiteral("desc=Curvo + Bisagrado"), QStringLiteral("print=SI")}
                                << "Curvo + Bisagrado";
    QTest::newRow("on and off restores") << piece_row({{17, "Curvo"}})
                                         << QStringList{QStringLiteral("print"), QStringLiteral("print")}
                                         << QStringList{QStringLiteral("desc=Curvo"), QStringLiteral("corte=SI"),
                                                        QStringLiteral("print=NO")}
                                         << "Curvo";
    // With the mark gone the description is empty, and a special cut without a description is
    // turned off as well.
    QTest::newRow("off with only the mark turns the special cut off")
        << plain << QStringList{QStringLiteral("print"), QStringLiteral("print")}
        << QStringList{QStringLiteral("desc="), QStringLiteral("corte=NO"), QStringLiteral("desc_shown=0")} << "";
    QTest::newRow("off drops a leading mark")
        << piece_row({{17, "Bisagrado + Curvo"}}) << QStringList{QStringLiteral("print")}
        << QStringList{QStringLiteral("desc=Curvo"), QStringLiteral("print=NO")} << "Curvo";
    // The mark goes together with one separator, so the parts on both sides stay joined by a
    // single " + ".
    QTest::newRow("off drops a middle mark")
        << piece_row({{17, "Curvo + Bisagrado + Chaflán"}}) << QStringList{QStringLiteral("print")}
        << QStringList{QStringLiteral("desc=Curvo + Chaflán")} << "Curvo + Chaflán";
    // The mark is already part of the text, so it is not added a second time.
    QTest::newRow("on when the mark is typed already")
        << plain
        << QStringList{QStringLiteral("corte"), QStringLiteral("type desc Bisagrado x"), QStringLiteral("print")}
        << QStringList{QStringLiteral("desc=Bisagrado x"), QStringLiteral("print=SI")} << "Bisagrado x";
    // The piece starts with printing on and then loses the mark through typing. Turning printing
    // off finds nothing to remove and must leave the text and the special cut as they are.
    QTest::newRow("off without the mark changes nothing")
        << piece_row({{17, "Bisagrado"}}) << QStringList{QStringLiteral("type desc Curvo"), QStringLiteral("print")}
        << QStringList{QStringLiteral("desc=Curvo"), QStringLiteral("corte=SI"), QStringLiteral("print=NO")} << "Curvo";
    QTest::newRow("special cut off turns printing off")
        << plain << QStringList{QStringLiteral("print"), QStringLiteral("corte")}
        << QStringList{QStringLiteral("corte=NO"), QStringLiteral("print=NO"), QStringLiteral("desc_shown=0")} << "";
    // Turning the cut off hides the description without erasing it, so turning it on again brings
    // back Curvo and not the automatic text.
    QTest::newRow("special cut off and on again keeps its text")
        << piece_row({{17, "Curvo"}}) << QStringList{QStringLiteral("corte"), QStringLiteral("corte")}
        << QStringList{QStringLiteral("desc=Curvo"), QStringLiteral("desc_shown=1")} << "Curvo";
    // The description and the switch can disagree: printing stays on although the saved text is
    // now just Otro.
    QTest::newRow("editing the description leaves the switch")
        << piece_row({{17, "Bisagrado"}}) << QStringList{QStringLiteral("type desc Otro")}
        << QStringList{QStringLiteral("print=SI")} << "Otro";
}

void TestDrawerTools::printSwitch()
{
    QFETCH(QStringList, row);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, expected);
    QFETCH(QString, corte);
    EditorHost h;
    h.open(row.isEmpty() ? -1 : 0, row.isEmpty() ? std::nullopt : std::optional<QStringList>(row));
    h.run(actions);
    const QString diff = mismatches(h.fields(), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // Saved last, because saving closes the drawer and the fields are to be read from the open
    // editor.
    QCOMPARE_JSON(h.save()["corte"], Json(corte.toStdString()));
}

// There are two fallback greys: #9CA3AF for no code or an entry without a colour, and #94A3B8 for
// an unknown code or an entry whose colour cannot be used. Blanks around a code are ignored in the
// lookup.
void TestDrawerTools::colourSquare_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("colour");
    QTest::newRow("known code") << "PVC"
                                << "#EF4444";
    QTest::newRow("known code with blanks") << " PVC "
                                            << "#EF4444";
    QTest::newRow("unknown code") << "OTRO"
                                  << "#94A3B8";
    QTest::newRow("empty") << ""
                           << "#9CA3AF";
    QTest::newRow("entry without colour") << "SIN"
                                          << "#9CA3AF";
    QTest::newRow("bare thickness entry") << "BARE"
                                          << "#94A3B8";
    QTest::newRow("colour not a text") << "NUM"
                                       << "#94A3B8";
}

void TestDrawerTools::colourSquare()
{
    QFETCH(QString, code);
    QFETCH(QString, colour);
    EditorHost h;
    // Covers the shapes an entry can take: an object with a colour, one without, a bare number,
    // and one whose colour is a number instead of text.
    h.catalogue = Json{{"PVC", {{"espesor_real", 1.0}, {"color", "#EF4444"}}},
                       {"SIN", {{"espesor_real", 1.0}}},
                       {"BARE", 0.45},
                       {"NUM", {{"color", 255}}}};
    h.open();
    h.drawer->cb_canto_mat->setCurrentText(code);
    QCOMPARE(h.drawer->lbl_color_box->styleSheet(),
             QStringLiteral("background-color: ") + colour
                 + QStringLiteral("; border-radius: 4px; border: 1px solid #D1D5DB;"));
}

// Lengths and widths are drawn up to 100000 inclusive. Anything larger, infinite, empty or not a
// number draws nothing at all.
void TestDrawerTools::previewSizes_data()
{
    QTest::addColumn<QString>("largo");
    QTest::addColumn<QString>("ancho");
    QTest::addColumn<QRectF>("scene"); // empty: nothing drawn
    QTest::newRow("plain") << "1000"
                           << "500" << QRectF(-60, -60, 620, 1120);
    // The margin is 6 percent of 1000.5, which is 60.03, so the scene is 500 + 120.06 wide and
    // 1000.5 + 120.06 high.
    QTest::newRow("decimal comma") << "1000,5"
                                   << "500" << QRectF(-60.03, -60.03, 620.06, 1120.56);
    QTest::newRow("length not a number") << "abc"
                                         << "500" << QRectF();
    QTest::newRow("empty length") << ""
                                  << "500" << QRectF();
    QTest::newRow("1e9") << "1e9"
                         << "500" << QRectF();
    QTest::newRow("inf") << "1e999"
                         << "500" << QRectF();
    // The largest size that is drawn: a margin of 6000 makes the scene 500 + 12000 wide and 100000
    // + 12000 high.
    QTest::newRow("100000") << "100000"
                            << "500" << QRectF(-6000, -6000, 12500, 112000);
    QTest::newRow("100001") << "500"
                            << "100001" << QRectF();
}

void TestDrawerTools::previewSizes()
{
    QFETCH(QString, largo);
    QFETCH(QString, ancho);
    QFETCH(QRectF, scene);
    EditorHost h;
    h.open();
    h.run({QStringLiteral("type largo ") + largo, QStringLiteral("type ancho ") + ancho});
    // A default QRectF is null and marks the cases without a preview; there the clickable areas
    // must be gone along with the drawing.
    if (scene.isNull()) {
        QVERIFY(h.drawer->viewer->scene()->items().isEmpty());
        QVERIFY(h.drawer->viewer->hitboxes().empty());
        return;
    }
    const QRectF got = h.drawer->viewer->scene()->sceneRect();
    // Compared with a small tolerance, since margins such as 60.03 have no exact binary value.
    QVERIFY2(std::abs(got.width() - scene.width()) < 1e-6 && std::abs(got.height() - scene.height()) < 1e-6
                 && std::abs(got.left() - scene.left()) < 1e-6,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    // One clickable area for each side: L1, L2, A1 and A2.
    QCOMPARE(h.drawer->viewer->hitboxes().size(), size_t(4));
}

void TestDrawerTools::toolButtons()
{
    EditorHost h;
    h.open();
    const QList<QAbstractButton *> tools = h.drawer->tools_bg->buttons();
    QCOMPARE(tools.size(), 3);
    QVERIFY(h.drawer->tools_bg->exclusive());
    QCOMPARE(h.drawer->tools_bg->id(h.drawer->btn_t_bisagra), 2);
    // Each step names the button to click and the tool, page and border colour that must follow.
    // The steps run in order on the same drawer, so each starts from the state the one before
    // left.
    const struct
    {
        QPushButton *button;
        const char *tool;
        int page;
        const char *colour;
    } cases[] = {{h.drawer->btn_t_ranura, "RANURA", 1, "#BF8724"},
                 {h.drawer->btn_t_bisagra, "BISAGRA", 2, "#3b82f6"},
                 {h.drawer->btn_t_bisagra, "BISAGRA", 2, "#3b82f6"}, // the checked one stays checked
                 {h.drawer->btn_t_canto, "CANTO", 0, "#40684D"}};
    for (const auto &c : cases) {
        QTest::mouseClick(c.button, Qt::LeftButton);
        QCOMPARE(h.drawer->current_tool, QLatin1String(c.tool));
        QCOMPARE(h.drawer->stack->currentIndex(), c.page);
        int checked = 0;
        for (QAbstractButton *b : tools) {
            checked += b->isChecked();
            QVERIFY(b->minimumHeight() >= METRICS.BUTTON_HEIGHT);
            // The coloured border marks the active tool, so exactly the checked button may have
            // it; the others must lose theirs when the tool changes.
            const bool has_colour = b->styleSheet().contains(QLatin1String("2px solid"));
            QCOMPARE(has_colour, b->isChecked());
        }
        QCOMPARE(checked, 1);
        QVERIFY(c.button->styleSheet().contains(QLatin1String("2px solid ") + QLatin1String(c.colour)));
    }
    // Every opening starts with the band tool.
    QTest::mouseClick(h.drawer->btn_t_ranura, Qt::LeftButton);
    h.open(2, piece_row({{0, "X"}}));
    QCOMPARE(h.drawer->current_tool, QStringLiteral("CANTO"));
    QCOMPARE(h.drawer->stack->currentIndex(), 0);
    QCOMPARE(h.drawer->inp_cant->width(), 60);
    QVERIFY(h.drawer->inp_largo->height() >= METRICS.INPUT_HEIGHT);
}

void TestDrawerTools::pickerArrow_data()
{
    QTest::addColumn<QString>("picker");
    QTest::newRow("material picker") << "cb_mat";
    QTest::newRow("band picker") << "cb_canto_mat";
}

void TestDrawerTools::pickerArrow()
{
    // The drop-down arrow is a small triangle pointing down, not a bar.
    QFETCH(QString, picker);
    EditorHost h;
    h.open();
    QComboBox *combo = picker == QLatin1String("cb_mat") ? h.drawer->cb_mat : h.drawer->cb_canto_mat;
    // The band picker sits on the first page of the stack, which is made the current one so that
    // the grabbed picker is the one on show.
    if (picker == QLatin1String("cb_canto_mat"))
        h.drawer->stack->setCurrentIndex(0);
    const QImage image = combo->grab().toImage();
    const QColor arrow(0x6B, 0x72, 0x80);
    QList<int> widths; // arrow pixels per row, inside the 25-pixel drop-down
    // Counts, row by row, the pixels within 30 of the arrow's grey in each channel, which lets
    // softened edges count as well. Rows without any are left out, so the list starts at the top
    // row of the arrow.
    for (int y = 0; y < image.height(); ++y) {
        int n = 0;
        for (int x = image.width() - 25; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - arrow.red()) < 30 && std::abs(c.green() - arrow.green()) < 30
                && std::abs(c.blue() - arrow.blue()) < 30;
        }
        if (n > 0)
            widths << n;
    }
    // Checked first because a failure returns here: first() and last() below need a list that is
    // not empty.
    QVERIFY2(widths.size() >= 3, qPrintable(QStringLiteral("arrow rows: %1").arg(widths.size())));
    // The top row must be at least 6 pixels wide and the bottom one at least 4 narrower. Rows of
    // 8, 6, 4 and 2 pass, while a bar of 8, 8 and 8 fails.
    QVERIFY2(widths.first() >= 6 && widths.last() <= widths.first() - 4,
             qPrintable(QStringLiteral("row widths top to bottom: %1").arg([&] {
                 QStringList t;
                 for (int w : widths)
                     t << QString::number(w);
                 return t.join(u' ');
             }())));
}
