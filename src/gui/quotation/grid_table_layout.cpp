// Taking lines out of a section, closing the gaps and the row stripes.
#include "gui/quotation/grid_table_section.h"

#include "base/theme/theme.h"
#include "gui/quotation/internal_costs_tab.h"
#include "gui/quotation/no_scroll_inputs.h"
#include "gui/quotation/repaint_pause.h"

#include <QGridLayout>

#include <algorithm>

namespace {

struct RowStyles
{
    QString cell;      // text cells, without the row colour
    QString spin;
    QString edit;
};

RowStyles row_styles()
{
    const QString input = QStringLiteral("border: 1px solid %1; border-radius: 6px; padding: 0px 8px; font-size: %2;"
                                             " font-family: %3; color: %4; background: %5;")
                                  .arg(C_BORDER, METRICS.FONT_SIZE_BODY, APP_FONT_PRIMARY, C_TEXT_DARK, C_BLANCO);
    const QString focus = QStringLiteral("border: 2px solid %1;").arg(C_TEXT_PRIMARY);
    RowStyles s;
    s.cell = QStringLiteral("padding: 0px 8px; font-size: %1; font-family: %2; border-bottom: 1px solid %3;")
                 .arg(METRICS.FONT_SIZE_BODY, APP_FONT_PRIMARY, C_SURFACE_HOVER);
    s.spin = QStringLiteral("QDoubleSpinBox { %1 } QDoubleSpinBox:focus { %2 }"
                            " QDoubleSpinBox::up-button, QDoubleSpinBox::down-button { width: 0px; height: 0px; }")
                 .arg(input, focus);
    s.edit = QStringLiteral("QLineEdit { %1 } QLineEdit:focus { %2 }").arg(input, focus);
    return s;
}

QString check_style(QLatin1String bg)
{
    return QStringLiteral("QCheckBox { background: %1; border-bottom: 1px solid %2; padding-left: 10px; }"
                          " QCheckBox::indicator { width: 16px; height: 16px; border-radius: 4px;"
                          " border: 1px solid %3; background: %4; }"
                          " QCheckBox::indicator:checked { background: %5; border: 1px solid %5; }")
        .arg(bg, C_SURFACE_HOVER, C_BORDER_DARK, C_BLANCO, C_TEXT_PRIMARY);
}

QString label_style(const RowStyles &styles, QLatin1String bg)
{
    return styles.cell + QStringLiteral(" background: %1; color: %2;").arg(bg, C_TEXT_DARK);
}

} // namespace

void GridTableSection::place_row(RowWidgets &row, int grid_row)
{
    const bool moving = row.grid_row != 0;
    QWidget *const cells[6] = {row.chk, row.cant, is_labor() ? row.und : row.desc, is_labor() ? row.desc : row.und,
                               row.p_unit, row.sub};
    for (int col = 0; col < 6; ++col) {
        if (!cells[col])
            continue;
        if (moving)
            grid_layout->removeWidget(cells[col]);
        grid_layout->addWidget(cells[col], grid_row, col);
    }
    row.grid_row = grid_row;
}

void GridTableSection::remove_selected_rows()
{
    std::vector<RowPtr> ticked;
    for (const RowPtr &r : rows_data)
        if (r->chk && r->chk->isChecked())
            ticked.push_back(r);
    if (ticked.empty())
        return;
    remove_rows(ticked);
}

void GridTableSection::remove_row_at(const RowPtr &row_widgets)
{
    if (std::find(rows_data.begin(), rows_data.end(), row_widgets) == rows_data.end())
        return;
    remove_rows({row_widgets});
}

void GridTableSection::remove_rows(const std::vector<RowPtr> &rows)
{
    {
        const RepaintPause pause(this);
        for (const RowPtr &r : rows)
            _delete_row_widgets(r);
        _reposition_all_rows();
    }
    if (main_tab)
        main_tab->_recalculate_totals();
}

void GridTableSection::_delete_row_widgets(const RowPtr &row_widgets)
{
    for (QWidget *w : {static_cast<QWidget *>(row_widgets->chk), row_widgets->desc.data(),
                       static_cast<QWidget *>(row_widgets->cant), row_widgets->und.data(),
                       static_cast<QWidget *>(row_widgets->p_unit), static_cast<QWidget *>(row_widgets->sub)}) {
        if (!w)
            continue;
        grid_layout->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    const auto it = std::find(rows_data.begin(), rows_data.end(), row_widgets);
    if (it != rows_data.end())
        rows_data.erase(it);
}

void GridTableSection::_reposition_all_rows()
{
    for (size_t i = 0; i < rows_data.size(); ++i)
        if (rows_data[i]->grid_row != int(i) + 1)
            place_row(*rows_data[i], int(i) + 1);
    _style_stripes();
}

void GridTableSection::_style_stripes()
{
    const RowStyles styles = row_styles();
    for (size_t i = 0; i < rows_data.size(); ++i) {
        RowWidgets &row = *rows_data[i];
        const int stripe = int(i % 2);
        if (row.stripe == stripe)
            continue;
        const QLatin1String bg = stripe == 0 ? C_BLANCO : C_SURFACE_ALT;
        // The inputs are white on every row: they need styling once.
        const bool first = row.stripe < 0;
        if (row.chk)
            row.chk->setStyleSheet(check_style(bg));
        for (QWidget *w : {row.desc.data(), row.und.data(), static_cast<QWidget *>(row.sub)}) {
            if (qobject_cast<QLabel *>(w))
                w->setStyleSheet(label_style(styles, bg));
            else if (first && qobject_cast<QLineEdit *>(w))
                w->setStyleSheet(styles.edit);
        }
        for (QWidget *w : {static_cast<QWidget *>(row.cant), static_cast<QWidget *>(row.p_unit), row.und.data()})
            if (first && qobject_cast<QDoubleSpinBox *>(w))
                w->setStyleSheet(styles.spin);
        row.stripe = stripe;
    }
}

void GridTableSection::clear_all_rows()
{
    const RepaintPause pause(this);
    const std::vector<RowPtr> rows = std::move(rows_data);
    rows_data.clear();
    for (const RowPtr &r : rows)
        _delete_row_widgets(r);
}
