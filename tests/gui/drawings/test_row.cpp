// One row of the drawings list: its texts, its tick and what presses do.
#include "test_drawings.h"

#include "drawings_fixture.h"
#include "gui/drawings/drawings_style.h"
#include "gui/drawings/pieza_item_widget.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace drawings_test;

namespace {

// The id, material and size are fixed, so tests vary only the piece and the label. The piece may
// be null, as in the "no piece" case of the subtitles. The caller owns the row.
std::unique_ptr<PiezaItemWidget> row_for(const std::shared_ptr<Pieza> &p,
                                         const QString &label = QStringLiteral("puerta"))
{
    return std::make_unique<PiezaItemWidget>(p, QStringLiteral("MEC-01"), QStringLiteral("Melamina Blanca 18mm"),
                                             QStringLiteral("600 x 450 mm"), label);
}

// The parts that are enabled and disabled with the tick; the tick box is left out because it must
// stay usable. The getters make the parts if they don't exist yet, so calling this ends the row's
// childless state.
QList<QWidget *> parts(const PiezaItemWidget &row)
{
    return {row.lbl_id(), row.lbl_titulo(), row.lbl_subtitulo(), row.lbl_etiqueta(), row.btn_preview_ind()};
}

// The darkest opaque colour a label paints: its text's own colour.
QColor ink(QWidget *label)
{
    // The format is converted so that each pixel carries its own alpha for the test below.
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QColor darkest = Qt::white;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pixels that are not fully opaque are skipped, as their colour is not the one seen.
            // If nothing darker is found the result stays white.
            if (c.alpha() == 255 && c.lightness() < darkest.lightness())
                darkest = c;
        }
    return darkest;
}

// Adds up the three channel differences, which leaves room for smoothed glyph edges. The two
// colours compared in the paint test, (81, 81, 80) and (156, 163, 175), are 75 + 82 + 95 = 252
// apart, so no colour can be near both.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

// The plano arguments are the counts of bores, grooves and routes; -1 leaves that key out, while 0
// keeps it with nothing in it.
void TestPiezaItemWidget::subtitles_data()
{
    QTest::addColumn<Json>("datos");
    QTest::addColumn<bool>("has_piece");
    QTest::addColumn<QString>("subtitle");
    const QString size = QStringLiteral("600 x 450 mm   ");
    // Grooves and routes share one figure: 1 groove + 1 route gives "2 Ranura/Corte(s)". The
    // separator appears only when bores and cuts are both present.
    QTest::newRow("bores, a groove and a route")
        << plano(2, 1, 1) << true << size + QStringLiteral("🕳️ 2 Taladro(s) | ➖ 2 Ranura/Corte(s)");
    QTest::newRow("cuts only: starts with the cut sign")
        << plano(0, 3, 0) << true << size + QStringLiteral("➖ 3 Ranura/Corte(s)");
    QTest::newRow("bores only: no separator")
        << plano(5, 0, 0) << true << size + QStringLiteral("🕳️ 5 Taladro(s)");
    // The three blanks belong to the size part, so they remain when nothing is appended.
    QTest::newRow("neither: three blanks at the end") << plano(0, 0, 0) << true << size;
    QTest::newRow("no rutas key: the grooves alone")
        << plano(0, 2, -1) << true << size + QStringLiteral("➖ 2 Ranura/Corte(s)");
    QTest::newRow("no taladros key: no bores")
        << plano(-1, 0, 1) << true << size + QStringLiteral("➖ 1 Ranura/Corte(s)");
    // Data of the wrong shape must give the bare size, just like an empty drawing or a missing
    // piece.
    QTest::newRow("drawing data not a map") << Json::array({1, 2}) << true << size;
    QTest::newRow("no piece") << Json() << false << size;
}

void TestPiezaItemWidget::subtitles()
{
    QFETCH(Json, datos);
    QFETCH(bool, has_piece);
    QFETCH(QString, subtitle);
    // A null piece is passed when has_piece is false, so the row must build its subtitle without
    // reading any drawing data.
    const auto row = row_for(has_piece ? pieza(QStringLiteral("MEC-01"), {}, datos) : nullptr);
    QCOMPARE(row->lbl_subtitulo()->text(), subtitle);
}

// The spies are in place before parts() makes the child widgets, so a signal sent while the
// initial tick is set up would be counted.
void TestPiezaItemWidget::buildingEmitsNothing()
{
    const auto p = pieza(QStringLiteral("MEC-01"));
    PiezaItemWidget row(p, QStringLiteral("MEC-01"), QStringLiteral("Melamina"), QStringLiteral("600 x 450 mm"),
                        QStringLiteral("puerta izq"));
    QSignalSpy toggled(&row, &PiezaItemWidget::sig_toggled);
    QSignalSpy preview(&row, &PiezaItemWidget::sig_preview_requested);
    // The row must hold the same shared object, not an equal copy: comparing two shared pointers
    // compares addresses.
    QCOMPARE(row.pieza, p);
    QVERIFY(row.is_selected());
    for (QWidget *part : parts(row))
        QVERIFY(part->isEnabled());
    QCOMPARE(row.lbl_id()->text(), QStringLiteral("MEC-01"));
    QCOMPARE(row.lbl_titulo()->text(), QStringLiteral("Melamina"));
    // The pill shows the label in capitals, although it was given as "puerta izq".
    QCOMPARE(row.lbl_etiqueta()->text(), QStringLiteral("PUERTA IZQ"));
    QCOMPARE(row.btn_preview_ind()->text(), QStringLiteral("👁️"));
    // Read after all the getters above, when every part has been made.
    QCOMPARE(toggled.count(), 0);
    QCOMPARE(preview.count(), 0);

    const auto empty = row_for(p, QString());
    QCOMPARE(empty->lbl_etiqueta()->text(), QString()); // the pill is there, empty
    QVERIFY(empty->lbl_etiqueta()->parentWidget() == empty.get());
}

// Each change of the tick must send exactly one signal and carry the other parts with it, in both
// directions.
void TestPiezaItemWidget::untickDisablesParts()
{
    const auto row = row_for(pieza(QStringLiteral("MEC-01")));
    QSignalSpy toggled(row.get(), &PiezaItemWidget::sig_toggled);
    row->chk_export()->setChecked(false);
    QCOMPARE(toggled.count(), 1);
    QVERIFY(!row->is_selected());
    for (QWidget *part : parts(*row))
        QVERIFY(!part->isEnabled());
    // A disabled row would also disable its tick box, and the user could not tick it again. That
    // is why the parts are switched one by one.
    QVERIFY(row->chk_export()->isEnabled());
    QVERIFY(row->isEnabled());

    row->chk_export()->setChecked(true);
    QCOMPARE(toggled.count(), 2);
    for (QWidget *part : parts(*row))
        QVERIFY(part->isEnabled());
}

// A row makes its parts at its first polish, or when one is asked for: until
// then it has no child widgets and answers for its texts and tick itself.
void TestPiezaItemWidget::partsMadeWhenFirstNeeded()
{
    const auto p = pieza(QStringLiteral("MEC-01"), QStringLiteral("puerta"), plano(3, 1, 0));
    const auto polished = row_for(p);
    // These checks come before any getter is called, because asking for a part would make the
    // parts and hide what is being tested.
    QVERIFY(!polished->parts_made());
    QVERIFY(polished->findChildren<QWidget *>().isEmpty());
    QVERIFY(polished->is_selected());
    // The two calls differ only in the label, so the second fails to match because of that one
    // text.
    QVERIFY(polished->shows(QStringLiteral("MEC-01"), QStringLiteral("Melamina Blanca 18mm"),
                            QStringLiteral("600 x 450 mm"), QStringLiteral("puerta")));
    QVERIFY(!polished->shows(QStringLiteral("MEC-01"), QStringLiteral("Melamina Blanca 18mm"),
                             QStringLiteral("600 x 450 mm"), QStringLiteral("cajón")));
    // Delivers the polish that a first show would bring, without needing a window on screen.
    polished->ensurePolished();
    QVERIFY(polished->parts_made());
    // The four labels are the badge, title, subtitle and pill.
    QCOMPARE(polished->findChildren<QLabel *>().size(), 4);
    QVERIFY(polished->chk_export()->isChecked());
    QCOMPARE(polished->lbl_subtitulo()->text(),
             QStringLiteral("600 x 450 mm   🕳️ 3 Taladro(s) | ➖ 1 Ranura/Corte(s)"));

    // Unticked before the row is shown, and ticked again by a reload.
    const auto asked = row_for(p);
    QSignalSpy toggled(asked.get(), &PiezaItemWidget::sig_toggled);
    // Asking for the tick box makes the parts first; the change then goes through the normal path
    // and is signalled once.
    asked->chk_export()->setChecked(false);
    QVERIFY(asked->parts_made());
    QCOMPARE(toggled.count(), 1);
    QVERIFY(!asked->is_selected());
    for (QWidget *part : parts(*asked))
        QVERIFY(!part->isEnabled());
    // Ticks the row again without sig_toggled: the count stays at 1 while the parts are enabled. A
    // caller that depends on the signal is therefore not told.
    asked->tick_quietly();
    QVERIFY(asked->is_selected());
    QCOMPARE(toggled.count(), 1);
    for (QWidget *part : parts(*asked))
        QVERIFY(part->isEnabled());
}

// The labels keep their laid-out text between paints: what they paint must
// still follow the tick, a new text and a narrower row.
void TestPiezaItemWidget::paintFollowsTickTextAndWidth()
{
    QWidget list;
    list.setStyleSheet(planos_panel_style_sheet()); // the rows' look, as in the panel
    // The row is declared after the list, so its unique_ptr deletes it first and it leaves its
    // parent. In the other order the list would delete the row and the pointer would do so a
    // second time.
    auto row = row_for(pieza(QStringLiteral("MEC-01")));
    row->setParent(&list);
    list.resize(700, 80);
    row->resize(700, 80);
    list.show();
    // Grabbing needs the style sheet and layout in effect, so the window has to be up first.
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const QColor dark(0x51, 0x51, 0x50), muted(0x9C, 0xA3, 0xAF);
    QVERIFY2(near(ink(row->lbl_titulo()), dark), qPrintable(ink(row->lbl_titulo()).name()));
    // The ticked eye is kept as the reference: it must differ when greyed, match pixel for pixel
    // when ticked again, and differ with the waiting sign.
    const QImage eye = row->btn_preview_ind()->grab().toImage();
    row->chk_export()->setChecked(false);
    QVERIFY2(near(ink(row->lbl_titulo()), muted), qPrintable(ink(row->lbl_titulo()).name()));
    QVERIFY2(near(ink(row->lbl_etiqueta()), muted), qPrintable(ink(row->lbl_etiqueta()).name()));
    QVERIFY(row->btn_preview_ind()->grab().toImage() != eye); // the eye greyed too
    row->chk_export()->setChecked(true);
    QVERIFY(near(ink(row->lbl_titulo()), dark));
    QCOMPARE(row->btn_preview_ind()->grab().toImage(), eye);

    // The old picture is taken before the text changes; a label that kept its laid-out text would
    // paint the same picture again.
    const QImage before = row->lbl_titulo()->grab().toImage();
    row->lbl_titulo()->setText(QStringLiteral("Melamina Roble"));
    QVERIFY(row->lbl_titulo()->grab().toImage() != before);
    row->btn_preview_ind()->setText(QStringLiteral("⏳")); // the waiting sign while a preview is written
    QVERIFY(row->btn_preview_ind()->grab().toImage() != eye);

    // Narrower than the subtitle: the painted text ends in "…", the whole text is the tooltip.
    QLabel *subtitle = row->lbl_subtitulo();
    const QImage whole = subtitle->grab().toImage();
    QVERIFY(subtitle->toolTip().isEmpty());
    row->resize(330, 80);
    // One turn of the event loop lets the layout hand the new width down to the labels.
    QTest::qWait(1);
    // Makes sure the text really is too wide at 330 pixels; without this the tooltip check would
    // prove nothing.
    QVERIFY(subtitle->width() < subtitle->fontMetrics().horizontalAdvance(subtitle->text()));
    QCOMPARE(subtitle->toolTip(), subtitle->text());
    // The old picture is cropped to the new label size, so the difference must come from the
    // painted text and not merely from the narrower image.
    QVERIFY(subtitle->grab().toImage() != whole.copy(subtitle->rect()));
}

void TestPiezaItemWidget::presses_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("start_ticked");
    QTest::addColumn<int>("toggles");
    QTest::addColumn<int>("previews");
    // The buttons are held as plain ints to match the column's type, and presses() casts them
    // back.
    const int left = Qt::LeftButton, right = Qt::RightButton, middle = Qt::MiddleButton;
    QTest::newRow("left on the title toggles") << "title" << left << true << 1 << 0;
    QTest::newRow("left on an unticked title ticks again") << "title" << left << false << 1 << 0;
    QTest::newRow("left on the subtitle") << "subtitle" << left << true << 1 << 0;
    QTest::newRow("left on the badge") << "badge" << left << true << 1 << 0;
    QTest::newRow("left on the pill") << "pill" << left << true << 1 << 0;
    QTest::newRow("left on free space") << "free" << left << true << 1 << 0;
    // A press handled by both the box and the row would toggle twice and leave the tick where it
    // was; the count of 1 catches that.
    QTest::newRow("left on the tick box toggles once") << "check" << left << true << 1 << 0;
    // The eye lies inside the row, so its click must not also count as a press on the row.
    QTest::newRow("eye click previews, never toggles") << "eye" << left << true << 0 << 1;
    QTest::newRow("right on the title") << "title" << right << true << 0 << 0;
    QTest::newRow("right on the tick box") << "check" << right << true << 0 << 0;
    QTest::newRow("middle on free space") << "free" << middle << true << 0 << 0;
    QTest::newRow("right on the eye") << "eye" << right << true << 0 << 0;
}

void TestPiezaItemWidget::presses()
{
    QFETCH(QString, target);
    QFETCH(int, button);
    QFETCH(bool, start_ticked);
    QFETCH(int, toggles);
    QFETCH(int, previews);
    const auto p = pieza(QStringLiteral("MEC-01"));
    const auto row = row_for(p);
    row->resize(900, row->sizeHint().height());
    row->show();
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    // The starting tick is set before the spies exist, so this change is not counted.
    row->chk_export()->setChecked(start_ticked);
    QSignalSpy toggled(row.get(), &PiezaItemWidget::sig_toggled);
    QSignalSpy preview(row.get(), &PiezaItemWidget::sig_preview_requested);

    QWidget *widget = row.get();
    QPoint at;
    if (target == QLatin1String("title"))
        widget = row->lbl_titulo();
    else if (target == QLatin1String("subtitle"))
        widget = row->lbl_subtitulo();
    else if (target == QLatin1String("badge"))
        widget = row->lbl_id();
    else if (target == QLatin1String("pill"))
        widget = row->lbl_etiqueta();
    else if (target == QLatin1String("check"))
        widget = row->chk_export();
    else if (target == QLatin1String("eye"))
        widget = row->btn_preview_ind();
    else
        at = QPoint(row->lbl_etiqueta()->x() - 20, row->height() / 2);
    // For free space the point, 20 pixels left of the pill, must hit no child, or the click would
    // test something else. The other targets are pressed at their own centre, in their own
    // coordinates.
    if (widget == row.get())
        QVERIFY(row->childAt(at) == nullptr);
    else
        at = widget->rect().center();
    QTest::mouseClick(widget, Qt::MouseButton(button), {}, at);

    QCOMPARE(toggled.count(), toggles);
    // An odd number of toggles flips the start state: one toggle from ticked gives unticked, none
    // leaves it as it was.
    QCOMPARE(row->is_selected(), toggles % 2 ? !start_ticked : start_ticked);
    QCOMPARE(preview.count(), previews);
    if (previews)
        QVERIFY(preview.first().first().value<std::shared_ptr<Pieza>>() == p); // the very object
}
