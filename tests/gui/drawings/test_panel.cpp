// The drawings manager panel: which pieces become rows, the counts, the
// selection and its one signal per change.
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
#include <QTest>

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

} // namespace

void TestGestorPlanos::tenPiecesThreeDrawable()
{
    PanelFixture f;
    QCOMPARE(f.state_spy->count(), 0);   // nothing at construction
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
    QCOMPARE(f.panel->widgets_visuales[1]->lbl_id->text(), QStringLiteral("MEC-05"));
    QCOMPARE(f.panel->widgets_visuales[1]->lbl_titulo->text(), QStringLiteral("Melamina Blanca 18mm"));
    QVERIFY(f.panel->widgets_visuales[1]->lbl_subtitulo->text().startsWith(QStringLiteral("600 x 450 mm   ")));
    QCOMPARE(f.panel->widgets_visuales[1]->lbl_etiqueta->text(), QStringLiteral("P5"));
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
    f.panel->widgets_visuales[0]->chk_export->setChecked(false);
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
        QVERIFY(row->is_selected());   // every row ticked again
        QVERIFY(!first_rows.contains(row));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<PiezaItemWidget> &old : first_rows)
        QVERIFY(old.isNull());   // no row of the first load remains
    QCOMPARE(f.panel->lbl_count_num->text(), QStringLiteral("2"));
}

void TestGestorPlanos::selectionKeepsObjectsAndOrder()
{
    PanelFixture f;
    const PiezaList list = piezas(3);
    f.load(list);
    f.panel->widgets_visuales[2]->chk_export->setChecked(false);
    f.panel->widgets_visuales[1]->chk_export->setChecked(false);
    f.panel->widgets_visuales[2]->chk_export->setChecked(true);   // ticked last, still listed in row order
    QCOMPARE(f.panel->_get_selected_piezas(), (PiezaList{list[0], list[2]}));
}

void TestGestorPlanos::emptyIdShowsPlaceholder()
{
    PanelFixture f;
    f.load({pieza(QString()), pieza(QStringLiteral("MEC-02"))});
    QCOMPARE(f.panel->widgets_visuales[0]->lbl_id->text(), QStringLiteral("M-XX"));
    QCOMPARE(f.panel->widgets_visuales[1]->lbl_id->text(), QStringLiteral("MEC-02"));
}

void TestGestorPlanos::eachTickChangeEmitsOnce()
{
    PanelFixture f;
    f.load(piezas(2));
    f.state_spy->clear();
    f.panel->widgets_visuales[0]->chk_export->setChecked(false);
    f.panel->widgets_visuales[1]->chk_export->setChecked(false);
    QCOMPARE(f.state_spy->count(), 2);
    QCOMPARE(f.state_spy->at(0).first().toBool(), true);
    QCOMPARE(f.state_spy->at(1).first().toBool(), false);
    QCOMPARE(f.panel->lbl_count_num->text(), QStringLiteral("0"));
    QCOMPARE(count_colour(*f.panel), QColor(QStringLiteral("#9CA3AF")));

    f.panel->widgets_visuales[1]->chk_export->setChecked(true);
    QCOMPARE(f.state_spy->count(), 3);
    QCOMPARE(f.state_spy->at(2).first().toBool(), true);
    QCOMPARE(f.panel->lbl_count_num->text(), QStringLiteral("1"));
    QCOMPARE(count_colour(*f.panel), QColor(QString(C_VERDE_OSCURO)));
    QCOMPARE(f.panel->progress_bar->value(), 1);
}
