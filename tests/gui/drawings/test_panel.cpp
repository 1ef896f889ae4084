// The drawings manager panel: which pieces become rows, the counts, the
// selection and its one signal per change, and the rows following the view.
#include "test_drawings.h"

#include "base/theme/theme.h"
#include "drawings_fixture.h"
#include "gui/drawings/gestor_planos_widget.h"
#include "gui/drawings/pieza_item_widget.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QWheelEvent>

using namespace drawings_test;

namespace {

QColor count_colour(const GestorPlanosWidget &panel)
{
    panel.lbl_count_num->ensurePolished();
    return panel.lbl_count_num->palette().color(QPalette::WindowText);
}

// The pieces whose requiere_plano is set: the 2nd, 5th and 9th of ten.
PiezaList ten_with_three()
{
    PiezaList list;
    for (int i = 1; i <= 10; ++i)
        list.push_back(pieza(QStringLiteral("MEC-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("p%1").arg(i),
                             plano(i, 0, 0), i == 2 || i == 5 || i == 9));
    return list;
}

// Every row is its item's widget and is shown exactly while its item reaches
// into the view, where it sits on the item's place (inside the item's
// padding and bottom border, the full item height but that border).
void check_rows_follow_view(const GestorPlanosWidget &panel)
{
    const QListWidget &list = *panel.list_widget;
    const QRect view = list.viewport()->rect();
    int shown = 0;
    for (int i = 0; i < list.count(); ++i) {
        const PiezaItemWidget *row = panel.widgets_visuales[size_t(i)];
        QCOMPARE(list.itemWidget(list.item(i)), static_cast<const QWidget *>(row));
        const QRect place = list.visualItemRect(list.item(i));
        const bool in_view = place.intersects(view);
        if (row->isVisible() != in_view)
            QFAIL(qPrintable(QStringLiteral("row %1 at %2..%3 of a view of %4: shown %5")
                                 .arg(i)
                                 .arg(place.top())
                                 .arg(place.bottom())
                                 .arg(view.height())
                                 .arg(row->isVisible())));
        if (!in_view)
            continue;
        ++shown;
        const QRect at = row->geometry();
        QVERIFY2(place.contains(at), qPrintable(QStringLiteral("row %1 off its place").arg(i)));
        QCOMPARE(at.top(), place.top());
        QVERIFY(at.height() >= place.height() - 1);
        QCOMPARE(at.left() - place.left(), place.right() - at.right()); // as wide as its item, centred
    }
    QVERIFY(shown > 0);
    QVERIFY(shown < list.count()); // the list is longer than its view
}

// The row whose item holds the middle of the view.
PiezaItemWidget *row_in_middle(const GestorPlanosWidget &panel)
{
    const QListWidget &list = *panel.list_widget;
    const int row = list.row(list.itemAt(list.viewport()->rect().center()));
    return row >= 0 ? panel.widgets_visuales[size_t(row)] : nullptr;
}

// A click where the user sees `target`, delivered to whatever widget of the
// window is under that point.
void click_on_screen(QWidget &window, const QWidget &target)
{
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, target.mapTo(&window, target.rect().center()));
}

enum class ViewMove { BarToEnd, BarToMiddle, Wheel, EndKey, PageDownKey, TallerWindow, ReloadAfterScrolling };

} // namespace

Q_DECLARE_METATYPE(ViewMove)

void TestGestorPlanos::tenPiecesThreeDrawable()
{
    PanelFixture f;
    QCOMPARE(f.state_spy->count(), 0); // nothing at construction
    const PiezaList all = ten_with_three();
    f.load(all, QStringLiteral("/obra/reporte general zq.txt"));

    QCOMPARE(f.state_spy->count(), 1);
    QCOMPARE(f.state_spy->first().first().toBool(), true);
    QCOMPARE(f.panel->list_widget->count(), 3);
    QCOMPARE(f.panel->widgets_visuales.size(), size_t(3));
    QCOMPARE(f.panel->piezas_complejas, (PiezaList{all[1], all[4], all[8]}));
    for (int i = 0; i < 3; ++i) {
        PiezaItemWidget *row = f.panel->widgets_visuales[size_t(i)];
        QCOMPARE(f.panel->list_widget->itemWidget(f.panel->list_widget->item(i)), static_cast<QWidget *>(row));
        QCOMPARE(row->pieza, f.panel->piezas_complejas[size_t(i)]);
        QVERIFY(row->is_selected());
    }
    QCOMPARE(f.panel->widgets_visuales[1]->lbl_id()->text(), QStringLiteral("MEC-05"));
    QCOMPARE(f.panel->widgets_visuales[1]->lbl_titulo()->text(), QStringLiteral("Melamina Blanca 18mm"));
    QVERIFY(f.panel->widgets_visuales[1]->lbl_subtitulo()->text().startsWith(QStringLiteral("600 x 450 mm   ")));
    QCOMPARE(f.panel->widgets_visuales[1]->lbl_etiqueta()->text(), QStringLiteral("P5"));
    QCOMPARE(f.panel->lbl_badge->text(), QStringLiteral("3 Piezas detectadas"));
    QCOMPARE(f.panel->lbl_count_num->text(), QStringLiteral("3"));
    QCOMPARE(count_colour(*f.panel), QColor(QString(C_VERDE_OSCURO)));
    QCOMPARE(f.panel->progress_bar->value(), 3);
    QCOMPARE(f.panel->progress_bar->maximum(), 3);
    QCOMPARE(f.panel->base_path, QStringLiteral("/obra/reporte general zq.txt"));
}

void TestGestorPlanos::noneDrawable()
{
    PanelFixture f;
    f.load({pieza(QStringLiteral("MEC-01"), {}, plano(1, 0, 0), false)}, QString());
    QCOMPARE(f.state_spy->count(), 1);
    QCOMPARE(f.state_spy->first().first().toBool(), false);
    QCOMPARE(f.panel->list_widget->count(), 0);
    QCOMPARE(f.panel->lbl_badge->text(), QStringLiteral("0 Piezas detectadas"));
    QCOMPARE(f.panel->lbl_count_num->text(), QStringLiteral("0"));
    QCOMPARE(count_colour(*f.panel), QColor(QStringLiteral("#9CA3AF")));
    QCOMPARE(f.panel->progress_bar->value(), 0);
    QCOMPARE(f.panel->progress_bar->maximum(), 1);
    QCOMPARE(f.panel->base_path, QString());
}

void TestGestorPlanos::twoLoadsInARow()
{
    PanelFixture f;
    f.load(piezas(3));
    f.panel->widgets_visuales[0]->chk_export()->setChecked(false);
    QList<QPointer<PiezaItemWidget>> first_rows;
    for (PiezaItemWidget *row : f.panel->widgets_visuales)
        first_rows << row;
    f.state_spy->clear();

    const PiezaList second = piezas(2);
    f.load(second);
    QCOMPARE(f.state_spy->count(), 1);
    QCOMPARE(f.state_spy->first().first().toBool(), true);
    QCOMPARE(f.panel->list_widget->count(), 2);
    QCOMPARE(f.panel->piezas_complejas, second);
    for (PiezaItemWidget *row : f.panel->widgets_visuales) {
        QVERIFY(row->is_selected()); // every row ticked again
        QVERIFY(!first_rows.contains(row));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<PiezaItemWidget> &old : first_rows)
        QVERIFY(old.isNull()); // no row of the first load remains
    QCOMPARE(f.panel->lbl_count_num->text(), QStringLiteral("2"));
}

// The same pieces loaded again keep their rows, ticked again and whole;
// a piece whose texts changed gets a new row in its place.
void TestGestorPlanos::sameListKeepsRows()
{
    PanelFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const PiezaList list = piezas(40);
    f.load(list);
    QList<QPointer<PiezaItemWidget>> first;
    for (PiezaItemWidget *row : f.panel->widgets_visuales)
        first << row;
    f.panel->widgets_visuales[1]->chk_export()->setChecked(false);
    f.panel->widgets_visuales[3]->chk_export()->setChecked(false);
    list[2]->etiq = QStringLiteral("Cambiada");
    list[2]->datos_plano = plano(0, 3, 0);
    f.state_spy->clear();

    f.load(list);
    QCOMPARE(f.state_spy->count(), 1);
    QCOMPARE(f.state_spy->first().first().toBool(), true);
    QCOMPARE(f.panel->lbl_count_num->text(), QStringLiteral("40"));
    QCOMPARE(f.panel->list_widget->count(), 40);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = 0; i < 40; ++i) {
        PiezaItemWidget *row = f.panel->widgets_visuales[size_t(i)];
        QCOMPARE(row->pieza, list[size_t(i)]);
        QCOMPARE(f.panel->list_widget->itemWidget(f.panel->list_widget->item(i)), static_cast<QWidget *>(row));
        QVERIFY(row->is_selected());
        for (QWidget *part : {static_cast<QWidget *>(row->lbl_id()), static_cast<QWidget *>(row->lbl_titulo()),
                              static_cast<QWidget *>(row->lbl_subtitulo()), static_cast<QWidget *>(row->lbl_etiqueta()),
                              static_cast<QWidget *>(row->btn_preview_ind())})
            QVERIFY(part->isEnabled());
        if (i == 2) {
            QVERIFY(first[i].isNull()); // replaced, and the old one gone
            QCOMPARE(row->lbl_etiqueta()->text(), QStringLiteral("CAMBIADA"));
            QVERIFY(row->lbl_subtitulo()->text().endsWith(QStringLiteral("➖ 3 Ranura/Corte(s)")));
        } else {
            QCOMPARE(row, first[i].data());
        }
    }
    QTest::qWait(20);
    check_rows_follow_view(*f.panel); // the new row shown in its place
    // Each kept row still reports its own tick, once.
    f.state_spy->clear();
    f.panel->widgets_visuales[0]->chk_export()->setChecked(false);
    QCOMPARE(f.state_spy->count(), 1);
    QCOMPARE(f.panel->lbl_count_num->text(), QStringLiteral("39"));

    // Another order is another list: every row built anew.
    const PiezaList reversed(list.rbegin(), list.rend());
    f.load(reversed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<PiezaItemWidget> &old : first)
        QVERIFY(old.isNull());
    QCOMPARE(f.panel->widgets_visuales.front()->pieza, list.back());
}

void TestGestorPlanos::selectionKeepsObjectsAndOrder()
{
    PanelFixture f;
    const PiezaList list = piezas(3);
    f.load(list);
    f.panel->widgets_visuales[2]->chk_export()->setChecked(false);
    f.panel->widgets_visuales[1]->chk_export()->setChecked(false);
    f.panel->widgets_visuales[2]->chk_export()->setChecked(true); // ticked last, still listed in row order
    QCOMPARE(f.panel->_get_selected_piezas(), (PiezaList{list[0], list[2]}));
}

void TestGestorPlanos::emptyIdShowsPlaceholder()
{
    PanelFixture f;
    f.load({pieza(QString()), pieza(QStringLiteral("MEC-02"))});
    QCOMPARE(f.panel->widgets_visuales[0]->lbl_id()->text(), QStringLiteral("M-XX"));
    QCOMPARE(f.panel->widgets_visuales[1]->lbl_id()->text(), QStringLiteral("MEC-02"));
}

void TestGestorPlanos::eachTickChangeEmitsOnce()
{
    PanelFixture f;
    f.load(piezas(2));
    f.state_spy->clear();
    f.panel->widgets_visuales[0]->chk_export()->setChecked(false);
    f.panel->widgets_visuales[1]->chk_export()->setChecked(false);
    QCOMPARE(f.state_spy->count(), 2);
    QCOMPARE(f.state_spy->at(0).first().toBool(), true);
    QCOMPARE(f.state_spy->at(1).first().toBool(), false);
    QCOMPARE(f.panel->lbl_count_num->text(), QStringLiteral("0"));
    QCOMPARE(count_colour(*f.panel), QColor(QStringLiteral("#9CA3AF")));

    f.panel->widgets_visuales[1]->chk_export()->setChecked(true);
    QCOMPARE(f.state_spy->count(), 3);
    QCOMPARE(f.state_spy->at(2).first().toBool(), true);
    QCOMPARE(f.panel->lbl_count_num->text(), QStringLiteral("1"));
    QCOMPARE(count_colour(*f.panel), QColor(QString(C_VERDE_OSCURO)));
    QCOMPARE(f.panel->progress_bar->value(), 1);
}

void TestGestorPlanos::rowsFollowTheView_data()
{
    QTest::addColumn<ViewMove>("move");
    QTest::newRow("scroll bar to the end") << ViewMove::BarToEnd;
    QTest::newRow("scroll bar to the middle") << ViewMove::BarToMiddle;
    QTest::newRow("mouse wheel") << ViewMove::Wheel;
    QTest::newRow("End key") << ViewMove::EndKey;
    QTest::newRow("Page Down key") << ViewMove::PageDownKey;
    QTest::newRow("taller window") << ViewMove::TallerWindow;
    QTest::newRow("reload after scrolling") << ViewMove::ReloadAfterScrolling;
}

void TestGestorPlanos::rowsFollowTheView()
{
    QFETCH(ViewMove, move);
    PanelFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.load(piezas(120));
    QTest::qWait(20);
    check_rows_follow_view(*f.panel);
    if (QTest::currentTestFailed())
        return;

    QListWidget &list = *f.panel->list_widget;
    QScrollBar &bar = *list.verticalScrollBar();
    switch (move) {
    case ViewMove::BarToEnd: bar.setValue(bar.maximum()); break;
    case ViewMove::BarToMiddle: bar.setValue(bar.maximum() / 2); break;
    case ViewMove::Wheel:
        for (int i = 0; i < 5; ++i) {
            const QPointF at = list.viewport()->rect().center();
            QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list.viewport(), &wheel);
        }
        break;
    case ViewMove::EndKey:
        list.setCurrentRow(0); // as a click on the first row leaves it
        QTest::keyClick(&list, Qt::Key_End);
        break;
    case ViewMove::PageDownKey:
        list.setCurrentRow(0);
        QTest::keyClick(&list, Qt::Key_PageDown);
        QTest::keyClick(&list, Qt::Key_PageDown);
        break;
    case ViewMove::TallerWindow:
        bar.setValue(bar.maximum() / 3);
        QTest::qWait(20);
        f.window.resize(f.window.width(), f.window.height() + 300);
        break;
    case ViewMove::ReloadAfterScrolling:
        bar.setValue(bar.maximum() / 2);
        QTest::qWait(20);
        f.load(piezas(90));
        QCOMPARE(list.count(), 90);
        break;
    }
    QTest::qWait(20);
    if (move != ViewMove::ReloadAfterScrolling && move != ViewMove::TallerWindow)
        QVERIFY(bar.value() > 0);
    check_rows_follow_view(*f.panel);
    if (QTest::currentTestFailed())
        return;

    // What the user sees there takes the clicks: the tick and the eye.
    PiezaItemWidget *row = row_in_middle(*f.panel);
    QVERIFY(row);
    QSignalSpy preview_requests(row, &PiezaItemWidget::sig_preview_requested);
    f.state_spy->clear();
    click_on_screen(f.window, *row->chk_export());
    QVERIFY(!row->is_selected());
    QCOMPARE(f.state_spy->count(), 1);
    QVERIFY(!row->btn_preview_ind()->isEnabled());
    click_on_screen(f.window, *row->chk_export());
    QVERIFY(row->is_selected());
    QVERIFY(row->btn_preview_ind()->isEnabled());
    click_on_screen(f.window, *row->btn_preview_ind());
    QCOMPARE(preview_requests.count(), 1);
    QCOMPARE(preview_requests.first().first().value<std::shared_ptr<Pieza>>(), row->pieza);
    QVERIFY(row->is_selected());
    QVERIFY(f.wait_preview());
    QCOMPARE(f.desktop.opened().size(), 1);
    QVERIFY(f.desktop.opened().first().toLocalFile().endsWith(QStringLiteral("/Preview_") + row->pieza->id_mecanizado
                                                              + QStringLiteral(".pdf")));
}

// The controller loads the page before it first shows it: the rows take
// the places of the size the list shows at, not of the size it had hidden.
void TestGestorPlanos::rowsPlacedWhenFirstShown()
{
    TestEnv env;
    QStackedWidget stack;
    stack.addWidget(new QWidget);
    auto *panel = new GestorPlanosWidget;
    stack.addWidget(panel);
    stack.resize(1200, 700);
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    panel->load_piezas(piezas(120), QString());
    stack.setCurrentWidget(panel);
    QTest::qWait(20);
    check_rows_follow_view(*panel);
}

// A long list makes and styles only the rows the user sees: a row out of
// view has no parts and no style yet, and gets both, whole and styled as the
// rows at the top, when it scrolls into view. Its tick counts all along.
void TestGestorPlanos::rowsOutOfViewWaitForTheirParts()
{
    PanelFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.load(piezas(120));
    QTest::qWait(20);
    // The rows shown, or -1 when one is not whole and styled, or (with
    // `none_hidden`) when a hidden row has parts or style.
    const auto check_rows = [&f](bool none_hidden) {
        int made = 0;
        for (const PiezaItemWidget *row : f.panel->widgets_visuales) {
            if (!row->isVisible()) {
                if (none_hidden && (row->parts_made() || row->testAttribute(Qt::WA_WState_Polished)))
                    return -1;
                continue;
            }
            ++made;
            for (const QWidget *part : row->findChildren<QWidget *>())
                if (!part->isVisible() || !part->testAttribute(Qt::WA_WState_Polished))
                    return -1;
        }
        return made;
    };
    const int top_rows = check_rows(true);
    QVERIFY(top_rows > 0 && top_rows < 40);
    const PiezaItemWidget &top = *f.panel->widgets_visuales[0];
    QCOMPARE(f.panel->_get_selected_piezas().size(), size_t(120));

    f.panel->widgets_visuales[119]->chk_export()->setChecked(false); // out of view
    QCOMPARE(f.panel->lbl_count_num->text(), QStringLiteral("119"));
    QScrollBar &bar = *f.panel->list_widget->verticalScrollBar();
    bar.setValue(bar.maximum());
    QTest::qWait(20);
    QVERIFY(check_rows(false) > 0);
    const PiezaItemWidget &last = *f.panel->widgets_visuales[119];
    QVERIFY(last.isVisible());
    QVERIFY(!last.chk_export()->isChecked());
    QCOMPARE(last.lbl_id()->font(), top.lbl_id()->font());
    QCOMPARE(last.lbl_id()->palette().color(QPalette::Window), top.lbl_id()->palette().color(QPalette::Window));
    QCOMPARE(last.chk_export()->geometry(), top.chk_export()->geometry());
    QCOMPARE(last.lbl_titulo()->pos(), top.lbl_titulo()->pos());
    QCOMPARE(last.lbl_subtitulo()->pos(), top.lbl_subtitulo()->pos());
    QVERIFY(last.lbl_titulo()->palette().color(QPalette::WindowText)
            != top.lbl_titulo()->palette().color(QPalette::WindowText)); // greyed: unticked
}

// A tick that has the keyboard focus keeps it when its row scrolls out of
// view: the next Space toggles that row, not one that happens to be shown.
void TestGestorPlanos::focusedRowStays()
{
    PanelFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.load(piezas(120));
    QTest::qWait(20);
    PiezaItemWidget *first = f.panel->widgets_visuales[0];
    first->chk_export()->setFocus(Qt::MouseFocusReason);
    QVERIFY(first->chk_export()->hasFocus());

    QScrollBar &bar = *f.panel->list_widget->verticalScrollBar();
    bar.setValue(bar.maximum());
    QTest::qWait(20);
    QVERIFY(first->chk_export()->hasFocus());
    QCOMPARE(first->geometry().top(), f.panel->list_widget->visualItemRect(f.panel->list_widget->item(0)).top());
    QTest::keyClick(f.window.windowHandle(), Qt::Key_Space); // to the focus, wherever it is
    QVERIFY(!first->is_selected());
    QCOMPARE(f.panel->_get_selected_piezas().size(), size_t(119));

    // Once the focus has gone elsewhere, the row leaves with the view.
    f.panel->list_widget->setFocus();
    bar.setValue(bar.maximum() - 1);
    QTest::qWait(20);
    QVERIFY(!first->isVisible());
}
