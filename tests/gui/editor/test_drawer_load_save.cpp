/*
 * Checks how the piece editor turns a table row into its fields, turns the fields into the emitted
 * map, and slides open and shut. EditorHost opens the drawer, plays text actions such as "side L1"
 * and gives the visible state back as "key=value" fields. The loading tests compare those fields,
 * the saving tests compare the complete map, and one test feeds a saved map back in as a row. The
 * last tests watch the width animation and the closed signal, including calls that arrive while a
 * slide is running.
 */
#include "test_editor.h"

#include "editor_fixture.h"

#include "gui/editor/interactive_piece_view.h"

#include <QComboBox>
#include <QGraphicsScene>
#include <QLabel>
#include <QLayout>
#include <QStackedWidget>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The state of an editor opened without a row. A hinge is written as side:count and a groove as
// side:distance/depth/thickness in the order of the saved rd, rp and re; "-" stands for no side.
// The groove keeps its 18/8/4 defaults even while no side is chosen.
const QStringList kNewPiece = {QStringLiteral("title=Añadir Nueva Pieza"),
                               QStringLiteral("mat="),
                               QStringLiteral("cant=1"),
                               QStringLiteral("l="),
                               QStringLiteral("a="),
                               QStringLiteral("etiq="),
                               QStringLiteral("veta=SI"),
                               QStringLiteral("corte=NO"),
                               QStringLiteral("desc="),
                               QStringLiteral("desc_shown=0"),
                               QStringLiteral("print=NO"),
                               QStringLiteral("bands=L1=,L2=,A1=,A2="),
                               QStringLiteral("hinge=-:0"),
                               QStringLiteral("hinge_input=0"),
                               QStringLiteral("hinge_label=Lado Activo: Ninguno"),
                               QStringLiteral("groove=-:18/8/4"),
                               QStringLiteral("groove_inputs=18/8/4"),
                               QStringLiteral("groove_label=Lado Activo: Ninguno"),
                               QStringLiteral("tool=CANTO")};

// A table row has 19 positions, 0 to 18, and this one holds a dash in each of them.
QStringList all_dashes()
{
    QStringList row;
    for (int i = 0; i < 19; ++i)
        row << QStringLiteral("-");
    return row;
}

// The emitted map: every key empty but the listed "key=value" ones.
Json expected_map(const QStringList &values)
{
    // Starting from all known keys makes the comparison strict: a value the test did not list but
    // the editor filled in shows up as a difference.
    Json map = Json::object();
    for (const char *key : PieceEditorDrawer::edit_data_keys())
        map[key] = "";
    // The split is at the first "=", so a value may contain further ones.
    for (const QString &entry : values)
        map[entry.section(u'=', 0, 0).toStdString()] = entry.section(u'=', 1).toStdString();
    return map;
}

// A new piece given a size, so its sides can be clicked; and what that saves.
const QStringList kSized = {QStringLiteral("type largo 800"), QStringLiteral("type ancho 400")};
// What kSized leads to in the saved map, together with the count of 1 and the grain a new piece
// starts with.
const QStringList kSizes = {QStringLiteral("cant=1"), QStringLiteral("v=LARGO"), QStringLiteral("l=800"),
                            QStringLiteral("a=400")};

} // namespace

// Row positions: 0 material, 1 count, 2 length, 3 width, 6 grain, 7 to 10 the bands L1, L2, A1 and
// A2, 11 and 12 hinge side and count, 13 to 16 groove side and values, 17 description, 18 label.
// The expected list may be partial, as fields it leaves out are not compared.
void TestDrawerLoadSave::loading_data()
{
    QTest::addColumn<QStringList>("row"); // empty: a new piece
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("new piece") << QStringList() << kNewPiece;
    QTest::newRow("grain ANCHO") << piece_row({{0, "MDF 15mm"}, {2, "600"}, {3, "300"}, {6, "ANCHO"}})
                                 << QStringList{QStringLiteral("title=Editar Pieza"), QStringLiteral("veta=SI"),
                                                QStringLiteral("mat=MDF 15mm"), QStringLiteral("l=600"),
                                                QStringLiteral("a=300")};
    // SI is accepted in any case and LARGO or ANCHO also mean grain on, while other text such as X
    // means off.
    QTest::newRow("grain si in lower case") << piece_row({{6, "si"}}) << QStringList{QStringLiteral("veta=SI")};
    QTest::newRow("grain other text") << piece_row({{6, "X"}}) << QStringList{QStringLiteral("veta=NO")};
    // A dash means "nothing" for the material, the bands, the sides and the description, but stays
    // as literal text in the count, the sizes and the label.
    QStringList dashes = all_dashes();
    QTest::newRow("dash in each position") << dashes
                                           << QStringList{QStringLiteral("mat="),
                                                          QStringLiteral("cant=-"),
                                                          QStringLiteral("l=-"),
                                                          QStringLiteral("a=-"),
                                                          QStringLiteral("veta=NO"),
                                                          QStringLiteral("bands=L1=,L2=,A1=,A2="),
                                                          QStringLiteral("hinge=-:0"),
                                                          QStringLiteral("hinge_input=0"),
                                                          QStringLiteral("groove=-:18/8/4"),
                                                          QStringLiteral("groove_inputs=18/8/4"),
                                                          QStringLiteral("corte=NO"),
                                                          QStringLiteral("desc="),
                                                          QStringLiteral("print=NO"),
                                                          QStringLiteral("etiq=-")};
    // Leading [MEC-...] tags are cut off and the rest is trimmed. The tags switch the special cut
    // on, and the word Bisagrado in the rest switches printing on.
    QTest::newRow("two tags and Bisagrado")
        << piece_row({{17, "[MEC-01] [MEC-123]  Curvo + Bisagrado "}})
        << QStringList{QStringLiteral("corte=SI"), QStringLiteral("desc=Curvo + Bisagrado"),
                       QStringLiteral("desc_shown=1"), QStringLiteral("print=SI")};
    QTest::newRow("tag and Ver Plano") << piece_row({{17, "[MEC-07] Ver Plano"}})
                                       << QStringList{QStringLiteral("corte=SI"), QStringLiteral("desc=Ver Plano"),
                                                      QStringLiteral("print=NO")};
    // The switch goes on first and fills in its text; the row's (empty) rest replaces it.
    QTest::newRow("tag alone") << piece_row({{17, "[MEC-02]"}})
                               << QStringList{QStringLiteral("corte=SI"), QStringLiteral("desc=")};
    // The match is case sensitive: the lower-case word is kept as a plain description and does not
    // switch printing on.
    QTest::newRow("bisagrado in other case")
        << piece_row({{17, "bisagrado"}}) << QStringList{QStringLiteral("desc=bisagrado"), QStringLiteral("print=NO")};
    // Band codes are loaded as they stand, with the blanks around C; only the dash is turned into
    // an empty band.
    QTest::newRow("bands on all sides") << piece_row({{7, "A"}, {8, "B"}, {9, " C "}, {10, "-"}})
                                        << QStringList{QStringLiteral("bands=L1=A,L2=B,A1= C ,A2=")};
    // A hinge side with no usable count gets 2, in the stored state and in the input alike.
    QTest::newRow("hinge A2 without count")
        << piece_row({{11, "A2"}, {12, ""}})
        << QStringList{QStringLiteral("hinge=A2:2"), QStringLiteral("hinge_input=2"),
                       QStringLiteral("hinge_label=Lado Activo: A2")};
    QTest::newRow("hinge count dash") << piece_row({{11, "L2"}, {12, "-"}})
                                      << QStringList{QStringLiteral("hinge=L2:2")};
    QTest::newRow("hinge count 3") << piece_row({{11, "L2"}, {12, "3"}}) << QStringList{QStringLiteral("hinge=L2:3")};
    // Only the distance is given, so depth and thickness fall back to 8 and 4 one by one instead
    // of the whole groove being reset.
    QTest::newRow("groove with empty values")
        << piece_row({{13, "A2"}, {14, "25"}})
        << QStringList{QStringLiteral("groove=A2:25/8/4"), QStringLiteral("groove_inputs=25/8/4"),
                       QStringLiteral("groove_label=Lado Activo: A2")};
    // MULTI is no side of the piece and "*" is no number, yet both have to come through loading
    // unchanged.
    QTest::newRow("MULTI") << piece_row({{13, "MULTI"}, {14, "*"}, {15, "*"}, {16, "*"}})
                           << QStringList{QStringLiteral("groove=MULTI:*/*/*"), QStringLiteral("groove_inputs=*/*/*"),
                                          QStringLiteral("groove_label=Lado Activo: MULTI")};
    // A row one value short lacks position 18. The label must then come out empty while position
    // 17 is still read.
    QStringList eighteen = piece_row({{0, "MDF"}, {17, "Curvo"}});
    eighteen.removeLast();
    QTest::newRow("18 values") << eighteen << QStringList{QStringLiteral("etiq="), QStringLiteral("desc=Curvo")};
}

void TestDrawerLoadSave::loading()
{
    QFETCH(QStringList, row);
    QFETCH(QStringList, expected);
    EditorHost h;
    // A previous piece leaves everything different, so each value is really loaded.
    h.open(4,
           piece_row({{0, "Old"},
                      {1, "9"},
                      {2, "1"},
                      {3, "1"},
                      {6, ""},
                      {7, "Z"},
                      {8, "Z"},
                      {9, "Z"},
                      {10, "Z"},
                      {11, "L1"},
                      {12, "7"},
                      {13, "L1"},
                      {14, "1"},
                      {15, "1"},
                      {16, "1"},
                      {17, "Bisagrado"},
                      {18, "Old"}}));
    // Leaves the groove page showing, so the checks at the end prove that loading goes back to the
    // band tool.
    h.drawer->btn_t_ranura->click();
    // An empty test row stands for a new piece, which is opened with index -1 and no row at all.
    h.open(row.isEmpty() ? -1 : 3, row.isEmpty() ? std::nullopt : std::optional<QStringList>(row));
    const QString diff = mismatches(h.fields(), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(h.drawer->row_idx(), row.isEmpty() ? -1 : 3);
    QCOMPARE(h.drawer->stack->currentIndex(), 0);
    QVERIFY(h.drawer->btn_t_canto->isChecked());
}

void TestDrawerLoadSave::loadingKeepsStoredHingeCount()
{
    // The sizes are set with their signals blocked: no recount replaces the row's count.
    EditorHost h;
    // By the hinge rule a length of 2400 would give 5 hinges, so finding 3 shows that the row's
    // own count won.
    h.open(0, piece_row({{2, "2400"}, {3, "500"}, {11, "L2"}, {12, "3"}}));
    QCOMPARE(h.drawer->inp_bis_cant->text(), QStringLiteral("3"));
    QCOMPARE_JSON(h.drawer->bisagra["cant"], Json(3));
    h.run({QStringLiteral("type largo 2000")}); // a keystroke recounts
    QCOMPARE(h.drawer->inp_bis_cant->text(), QStringLiteral("5"));
}

void TestDrawerLoadSave::loadingRefreshesPreviewWithoutToggle()
{
    // Grain on before and after: the switch does not toggle, the preview still follows.
    EditorHost h;
    h.open(0, piece_row({{2, "1000"}, {3, "500"}, {6, "LARGO"}}));
    // The scene is the piece with a margin of 6 percent of its longer side: 1000 gives 60, so the
    // width is 500 + 2 * 60 = 620 and the height 1000 + 2 * 60 = 1120.
    QCOMPARE(h.drawer->viewer->scene()->sceneRect(), QRectF(-60, -60, 620, 1120));
    h.open(1, piece_row({{2, "2000"}, {3, "600"}, {6, "LARGO"}}));
    // The margin grows with the piece: 6 percent of 2000 is 120, giving 600 + 240 = 840 by 2000 +
    // 240 = 2240.
    QCOMPARE(h.drawer->viewer->scene()->sceneRect(), QRectF(-120, -120, 840, 2240));
    // A length that is no number must clear the old preview, so that no clickable side of the
    // previous piece is left behind.
    h.open(2, piece_row({{2, "x"}, {3, "600"}}));
    QVERIFY(h.drawer->viewer->hitboxes().empty());
}

void TestDrawerLoadSave::saving_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("expected"); // non-empty values; the rest must be empty
    QTest::newRow("new piece saved at once")
        << QStringList() << QStringList() << QStringList{QStringLiteral("cant=1"), QStringLiteral("v=LARGO")};
    // A band alone on its axis is stored on the first side, L1 or A1, wherever it was clicked.
    QTest::newRow("lone L2 band moves to L1")
        << QStringList() << (kSized + QStringList{QStringLiteral("pick PVC"), QStringLiteral("side L2")})
        << (kSizes + QStringList{QStringLiteral("l1=PVC")});
    QTest::newRow("lone A2 band moves to A1")
        << QStringList() << (kSized + QStringList{QStringLiteral("pick PVC"), QStringLiteral("side A2")})
        << (kSizes + QStringList{QStringLiteral("a1=PVC")});
    // The axes are treated separately: L1 and L2 both have a band and stay, while the lone A2 band
    // still moves to A1.
    QTest::newRow("two bands on an axis stay")
        << QStringList()
        << (kSized
            + QStringList{QStringLiteral("pick A"), QStringLiteral("side L1"), QStringLiteral("pick B"),
                          QStringLiteral("side L2"), QStringLiteral("side A2")})
        << (kSizes + QStringList{QStringLiteral("l1=A"), QStringLiteral("l2=B"), QStringLiteral("a1=B")});
    // Hinges go the other way from bands and are stored on the second side. The length of 1800
    // lies between 1600 and 2000, which gives 4.
    QTest::newRow("hinge L1 saved as L2")
        << QStringList()
        << QStringList{QStringLiteral("type largo 1800"), QStringLiteral("type ancho 400"),
                       QStringLiteral("tool bisagra"), QStringLiteral("side L1")}
        << QStringList{QStringLiteral("cant=1"), QStringLiteral("v=LARGO"), QStringLiteral("l=1800"),
                       QStringLiteral("a=400"),  QStringLiteral("bl=L2"),   QStringLiteral("bc=4")};
    // Grooves, like hinges, are stored on the second side; the values are the defaults, since none
    // were typed.
    QTest::newRow("groove A1 saved as A2")
        << QStringList() << (kSized + QStringList{QStringLiteral("tool ranura"), QStringLiteral("side A1")})
        << (kSizes
            + QStringList{QStringLiteral("rl=A2"), QStringLiteral("rd=18"), QStringLiteral("rp=8"),
                          QStringLiteral("re=4")});
    // The typed 25 is dropped along with the rest of the groove, because the values have no
    // meaning without a side.
    QTest::newRow("groove inputs without a side are not saved")
        << QStringList() << QStringList{QStringLiteral("tool ranura"), QStringLiteral("type dist 25")}
        << QStringList{QStringLiteral("cant=1"), QStringLiteral("v=LARGO")};
    // Texts are neither trimmed nor checked. One blank after the field name separates it from the
    // value and a second belongs to the value, so the length is saved as " 600,5". The veta action
    // turns the grain off, which leaves v empty.
    QTest::newRow("texts as typed")
        << QStringList() << QStringList{QStringLiteral("type mat Otro 9mm"),  QStringLiteral("type cant 2,5"),
                                        QStringLiteral("type largo  600,5"),  QStringLiteral("type ancho -3"),
                                        QStringLiteral("type etiq  Puerta "), QStringLiteral("veta")}
        << QStringList{QStringLiteral("mat=Otro 9mm"), QStringLiteral("cant=2,5"), QStringLiteral("l= 600,5"),
                       QStringLiteral("a=-3"), QStringLiteral("etiq= Puerta ")};
    // The editor holds the grain as a switch, so the direction is not kept: on is written as
    // LARGO.
    QTest::newRow("grain ANCHO saved as LARGO") << piece_row({{1, "1"}, {6, "ANCHO"}}) << QStringList()
                                                << QStringList{QStringLiteral("cant=1"), QStringLiteral("v=LARGO")};
    QTest::newRow("label dash kept") << piece_row({{18, "-"}}) << QStringList()
                                     << QStringList{QStringLiteral("etiq=-")};
    // The tag is cut off on loading and is not put back, so only the description is saved.
    QTest::newRow("Ver Plano") << piece_row({{17, "[MEC-03] Ver Plano"}}) << QStringList()
                               << QStringList{QStringLiteral("corte=Ver Plano")};
    QTest::newRow("special cut off drops the description")
        << piece_row({{17, "Curvo"}}) << QStringList{QStringLiteral("corte")} << QStringList();
    // The loaded groove passes through untouched, asterisks included, as long as no side is
    // clicked to replace it.
    QTest::newRow("MULTI kept while no groove side is picked")
        << piece_row({{13, "MULTI"}, {14, "*"}, {15, "*"}, {16, "*"}}) << QStringList()
        << QStringList{QStringLiteral("rl=MULTI"), QStringLiteral("rd=*"), QStringLiteral("rp=*"),
                       QStringLiteral("re=*")};
    QTest::newRow("hinge A2 and empty count")
        << piece_row({{11, "A2"}}) << QStringList() << QStringList{QStringLiteral("bl=A2"), QStringLiteral("bc=2")};
    // Sides already in their stored form must survive a load and save without edits, and the count
    // must not be worked out again.
    QTest::newRow("stored L2 hinge and A2 groove unchanged")
        << piece_row({{11, "L2"}, {12, "3"}, {13, "A2"}, {14, "9"}, {15, "5"}, {16, "3"}}) << QStringList()
        << QStringList{QStringLiteral("bl=L2"), QStringLiteral("bc=3"), QStringLiteral("rl=A2"),
                       QStringLiteral("rd=9"),  QStringLiteral("rp=5"), QStringLiteral("re=3")};
}

void TestDrawerLoadSave::saving()
{
    QFETCH(QStringList, row);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, expected);
    EditorHost h;
    h.open(row.isEmpty() ? -1 : 5, row.isEmpty() ? std::nullopt : std::optional<QStringList>(row));
    h.run(actions);
    const PieceEditData data = h.save();
    // The whole map is compared, so values that should have been dropped are caught too.
    QCOMPARE_JSON(data, expected_map(expected));
    QCOMPARE(h.saved.size(), 1);
    // The index given on opening comes back with the data; it tells a new piece (-1) from an edit
    // of row 5.
    QCOMPARE(h.saved.first().first, row.isEmpty() ? -1 : 5);
}

void TestDrawerLoadSave::savedMapShape()
{
    EditorHost h;
    h.open(-1, piece_row({{2, "1800"}, {11, "L1"}, {12, "4"}}));
    const PieceEditData data = h.save();
    QStringList keys;
    // Values are strings throughout, even the hinge count, which the editor holds as a number.
    for (auto it = data.begin(); it != data.end(); ++it) {
        keys << QString::fromStdString(it.key());
        QVERIFY2(it->is_string(), it.key().c_str());
    }
    // The order of the keys is part of the contract. Row positions 4 and 5 have no key here, which
    // is why the map has 17 entries for 19 positions.
    QCOMPARE(keys.join(u','), QStringLiteral("mat,cant,l,a,v,l1,l2,a1,a2,bl,bc,rl,rd,rp,re,corte,etiq"));
    QCOMPARE_JSON(data["bc"], Json("4"));
}

void TestDrawerLoadSave::savedBeforeClosed()
{
    EditorHost h;
    h.open();
    QStringList order;
    QObject::connect(h.drawer, &PieceEditorDrawer::saved, [&] { order << QStringLiteral("saved"); });
    QObject::connect(h.drawer, &PieceEditorDrawer::closed, [&] { order << QStringLiteral("closed"); });
    h.save();
    // The data must go out before the drawer reports that it closed, so a listener that cleans up
    // on closed does not do so too early.
    QCOMPARE(order, (QStringList{QStringLiteral("saved"), QStringLiteral("closed")}));
    QVERIFY(!h.drawer->is_open());
    // Cancelling emits only closed.
    h.open();
    QTest::mouseClick(h.drawer->btn_cancel, Qt::LeftButton);
    // Two entries come from the save and one from the cancel, so no second saved was emitted.
    QCOMPARE(order.size(), 3);
    QCOMPARE(order.last(), QStringLiteral("closed"));
}

// Saving moves sides to their stored form, so a reopened piece shows other sides than were
// clicked: hinge L1 becomes L2, groove A1 becomes A2 and band L2 becomes L1. The hinge count of 4
// follows from the length of 1800.
void TestDrawerLoadSave::reopenShowsNormalisedSides()
{
    EditorHost h;
    h.open();
    h.run({QStringLiteral("type largo 1800"), QStringLiteral("type ancho 450"), QStringLiteral("tool bisagra"),
           QStringLiteral("side L1"), QStringLiteral("tool ranura"), QStringLiteral("side A1"),
           QStringLiteral("tool canto"), QStringLiteral("pick PVC-1"), QStringLiteral("side L2")});
    const PieceEditData data = h.save();
    // The table row the controller would build from that map.
    QStringList row = piece_row({});
    // Indexed by row position, with null where the map has no value. The order differs from the
    // map's: the grain is the fifth key but sits at position 6.
    const char *keys[] = {"mat", "cant", "l",  "a",  nullptr, nullptr, "v",  "l1",    "l2",  "a1",
                          "a2",  "bl",   "bc", "rl", "rd",    "rp",    "re", "corte", "etiq"};
    // The map is const, so a lookup cannot add a missing key; the names in the table have to match
    // the saved ones exactly.
    for (int i = 0; i < 19; ++i)
        row[i] = keys[i] ? QString::fromStdString(data[keys[i]].get<std::string>()) : QString();
    h.open(0, row);
    const QString diff = mismatches(h.fields(),
                                    {QStringLiteral("hinge=L2:4"), QStringLiteral("groove=A2:18/8/4"),
                                     QStringLiteral("bands=L1=PVC-1,L2=,A1=,A2=")});
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestDrawerLoadSave::slideOpenAndClose()
{
    EditorHost h;
    PieceEditorDrawer *d = h.drawer;
    // A closed drawer has both width limits at 0, so it takes no room in the layout.
    QCOMPARE(d->maximumWidth(), 0);
    QCOMPARE(d->minimumWidth(), 0);
    QVERIFY(!d->is_open());
    d->open_drawer();
    // The drawer counts as open from the start of the slide, not from its end.
    QVERIFY(d->is_open());
    QCOMPARE(d->anim->state(), QAbstractAnimation::Running);
    QCOMPARE(d->anim->duration(), 300);
    QCOMPARE(d->anim->startValue().toInt(), 0);
    QCOMPARE(d->anim->endValue().toInt(), PieceEditorDrawer::OPEN_WIDTH);
    QCOMPARE(d->anim->easingCurve().type(), QEasingCurve::OutCubic);
    // The slide moves the maximum width, and the layout then gives the drawer the room this
    // allows.
    QCOMPARE(d->anim->propertyName(), QByteArray("maximumWidth"));
    h.finish_slide();
    QCOMPARE(d->maximumWidth(), PieceEditorDrawer::OPEN_WIDTH);
    QCOMPARE(d->width(), PieceEditorDrawer::OPEN_WIDTH);

    d->close_drawer();
    QCOMPARE(h.closed, 1); // when closing starts
    QVERIFY(!d->is_open());
    QCOMPARE(d->anim->duration(), 250);
    QCOMPARE(d->anim->startValue().toInt(), PieceEditorDrawer::OPEN_WIDTH);
    QCOMPARE(d->anim->endValue().toInt(), 0);
    QCOMPARE(d->anim->easingCurve().type(), QEasingCurve::InCubic);
    // Closing again while the slide is still running must not emit closed a second time; the call
    // after the slide has ended checks the same for a drawer at rest.
    d->close_drawer();
    QCOMPARE(h.closed, 1);
    h.finish_slide();
    QCOMPARE(d->maximumWidth(), 0);
    QCOMPARE(d->minimumWidth(), 0);
    d->close_drawer();
    QCOMPARE(h.closed, 1);
}

void TestDrawerLoadSave::openWhileOpenOnlyReloads()
{
    EditorHost h;
    h.open(1, piece_row({{0, "A"}}));
    // Attached once the drawer is open, so a count of 0 at the end means that the second opening
    // ran no animation.
    QSignalSpy finished(h.drawer->anim, &QPropertyAnimation::finished);
    // Goes to the drawer directly with another index and row: the contents change, but there is no
    // slide and no closed signal for the piece being replaced.
    h.drawer->open_drawer(7, piece_row({{0, "B"}}));
    QCOMPARE(h.drawer->anim->state(), QAbstractAnimation::Stopped);
    QCOMPARE(h.drawer->row_idx(), 7);
    QCOMPARE(h.drawer->cb_mat->currentText(), QStringLiteral("B"));
    QCOMPARE(finished.count(), 0);
    QCOMPARE(h.closed, 0);
}

void TestDrawerLoadSave::reopenWhileClosingKeepsWidth()
{
    EditorHost h;
    h.open();
    PieceEditorDrawer *d = h.drawer;
    d->close_drawer();
    // At 150 of 250 ms the InCubic curve has covered 0.6 cubed, about 22 percent, so roughly 78
    // percent of the open width is left.
    d->anim->setCurrentTime(150); // half way out
    QCoreApplication::processEvents();
    // The animation changes only the width limit. The layout has to be applied before width()
    // gives the matching value.
    h.host.layout()->activate();
    const int midway = d->width();
    QVERIFY(midway > 0 && midway < PieceEditorDrawer::OPEN_WIDTH);
    d->open_drawer();
    // The new slide starts from the width on screen; starting from 0 would make the drawer jump
    // shut first.
    QCOMPARE(d->anim->startValue().toInt(), midway);
    QCOMPARE(d->anim->endValue().toInt(), PieceEditorDrawer::OPEN_WIDTH);
    h.finish_slide();
    // The closing run's handler is gone: the drawer stays open.
    QCOMPARE(d->maximumWidth(), PieceEditorDrawer::OPEN_WIDTH);
    QCOMPARE(d->width(), PieceEditorDrawer::OPEN_WIDTH);
    // This one was emitted when the closing began; the interrupted slide adds no other.
    QCOMPARE(h.closed, 1);
}
