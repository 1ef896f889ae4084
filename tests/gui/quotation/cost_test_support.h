#pragma once
// Helpers of the cost estimate's widget tests: an isolated user folder with
// the engine and its store, a scripted Prompts, row texts and grid places.
#include "base/pricing/quotation_engine.h"
#include "base/region/app_country.h"
#include "gui/mainwindow/scripted_prompts.h"
#include "gui/quotation/grid_table_section.h"
#include "gui/quotation/internal_costs_tab.h"
#include "gui/quotation/no_scroll_inputs.h"
#include "support/test_env.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

inline QString S(const char *text)
{
    return QString::fromUtf8(text);
}

#define QCOMPARE_JSON(actual, expected)                                                                                \
    QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

// Creation order matters: the store reads the isolated folder.
struct CostFixture
{
    CostFixture() { region_testing::reset_session_country(); }
    ~CostFixture() { region_testing::reset_session_country(); }
    TestEnv env;
    QuotationEngine engine;
    ScriptedPrompts prompts;
};

// "item|quantity|unit|price|subtotal" as shown.
inline QString row_text(const RowWidgets &r)
{
    QString desc;
    if (r.picker())
        desc = r.picker()->currentText();
    else if (r.name_edit())
        desc = r.name_edit()->text();
    QString und;
    if (auto *label = qobject_cast<QLabel *>(r.und.data()))
        und = label->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(r.und.data()))
        und = edit->text();
    else if (r.days())
        und = r.days()->text();
    return QStringList{desc, r.cant->text(), und, r.p_unit->text(), r.sub->text()}.join(QLatin1Char('|'));
}

inline QStringList rows_text(const GridTableSection &s)
{
    QStringList out;
    for (const RowPtr &r : s.rows_data)
        out << row_text(*r);
    return out;
}

// The picker's entry texts.
inline QStringList entries(const QComboBox *picker)
{
    QStringList out;
    for (int i = 0; i < picker->count(); ++i)
        out << picker->itemText(i);
    return out;
}

inline QString picked(const RowWidgets &r)
{
    return r.picker() ? r.picker()->currentData().toString() : QString();
}

// Grid row and column of a widget, (-1, -1) when it is not in the grid.
inline QPair<int, int> place(const GridTableSection &s, QWidget *w)
{
    const int i = s.grid_layout->indexOf(w);
    if (i < 0)
        return {-1, -1};
    int row = 0, col = 0, rs = 0, cs = 0;
    s.grid_layout->getItemPosition(i, &row, &col, &rs, &cs);
    return {row, col};
}

// A piece for the engine.
inline PiezaPtr piece(const QString &mat, double l, double a, int cant)
{
    auto p = std::make_shared<Pieza>();
    p->mat = mat;
    p->l_num = l;
    p->a_num = a;
    p->l = l;
    p->a = a;
    p->cant = std::to_string(cant);
    return p;
}

// Types into a number box and presses Return (which finishes the edit).
inline void type_number(QAbstractSpinBox *box, const QString &text)
{
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Fails every write of the store (when `fail`), counting the attempts.
inline void failing_writes(PriceManager &pm, int &attempts, const bool &fail)
{
    pm.set_writer([&attempts, &fail](const QString &, const QByteArray &) {
        ++attempts;
        return fail ? VoidResult::failure(QStringLiteral("disco lleno")) : success();
    });
}
