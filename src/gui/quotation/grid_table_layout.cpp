// Taking lines out of a section, closing the gaps and the row stripes.
#include "gui/quotation/grid_table_section.h"

#include "base/theme/theme.h"
#include "gui/quotation/internal_costs_tab.h"
#include "gui/quotation/no_scroll_inputs.h"
#include "gui/quotation/repaint_pause.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>
#include <string_view>

namespace {

// Marks the kind of a cell and the stripe of its row for the grid's style
// sheet; a cell already styled is styled again for a new stripe.
void mark(QWidget *cell, const char *name, const QVariant &value)
{
    if (!cell || cell->property(name) == value)
        return;
    cell->setProperty(name, value);
    if (cell->testAttribute(Qt::WA_WState_Polished)) {
        cell->style()->unpolish(cell);
        cell->style()->polish(cell);
    }
}

const char *cell_kind(const QWidget *w)
{
    if (qobject_cast<const QCheckBox *>(w))
        return "check";
    if (qobject_cast<const QLabel *>(w))
        return "text";
    if (qobject_cast<const QDoubleSpinBox *>(w) || qobject_cast<const QLineEdit *>(w))
        return "input";
    return "picker";
}

} // namespace

// One style sheet for every line of the grid: parsed once, where a sheet of
// each cell's own would be parsed once per cell. The first declarations are
// the grid's own and reach every cell, as declarations without a selector do.
QString GridTableSection::grid_style_sheet()
{
    const QString input = QStringLiteral("border: 1px solid %1; border-radius: 6px; padding: 0px 8px; font-size: %2;"
                                         " font-family: %3; color: %4; background: %5;")
                              .arg(C_BORDER, METRICS.FONT_SIZE_BODY, APP_FONT_PRIMARY, C_TEXT_DARK, C_BLANCO);
    return QStringLiteral("* { background: %1; border: 1px solid %2; border-radius: 0; }").arg(C_BLANCO, C_BORDER)
        // text cells: the row colour
        + QStringLiteral(" QLabel[cell=\"text\"] { padding: 0px 8px; font-size: %1; font-family: %2;"
                         " border-bottom: 1px solid %3; background: %4; color: %5; }"
                         " QLabel[cell=\"text\"][stripe=\"1\"] { background: %6; }")
              .arg(METRICS.FONT_SIZE_BODY, APP_FONT_PRIMARY, C_SURFACE_HOVER, C_BLANCO, C_TEXT_DARK, C_SURFACE_ALT)
        // inputs: white on every row, no spin arrows
        + QStringLiteral(
              " QDoubleSpinBox[cell=\"input\"], QLineEdit[cell=\"input\"] { %1 }"
              " QDoubleSpinBox[cell=\"input\"]:focus, QLineEdit[cell=\"input\"]:focus { border: 2px solid %2; }"
              " QDoubleSpinBox[cell=\"input\"]::up-button, QDoubleSpinBox[cell=\"input\"]::down-button"
              " { width: 0px; height: 0px; }")
              .arg(input, C_TEXT_PRIMARY)
        // the tick box
        + QStringLiteral(
              " QCheckBox[cell=\"check\"] { background: %1; border-bottom: 1px solid %2; padding-left: 10px; }"
              " QCheckBox[cell=\"check\"][stripe=\"1\"] { background: %3; }"
              " QCheckBox[cell=\"check\"]::indicator { width: 16px; height: 16px; border-radius: 4px;"
              " border: 1px solid %4; background: %1; }"
              " QCheckBox[cell=\"check\"]::indicator:checked { background: %5; border: 1px solid %5; }")
              .arg(C_BLANCO, C_SURFACE_HOVER, C_SURFACE_ALT, C_BORDER_DARK, C_TEXT_PRIMARY)
        // the catalogue picker: its own look, the same on every row
        + QStringLiteral(" QComboBox[cell=\"picker\"] { border: 1px solid %1; border-radius: 4px; padding: 0px 8px;"
                         " color: %2; font-size: %3; font-weight: 500; font-family: %4; background: %5; }"
                         " QComboBox[cell=\"picker\"]::drop-down { border: none; }")
              .arg(C_BORDER_MID, C_TEXT_PRIMARY, METRICS.FONT_SIZE_BODY, APP_FONT_PRIMARY, C_BLANCO);
}

void GridTableSection::place_row(RowWidgets &row, int grid_row)
{
    const bool moving = row.grid_row != 0;
    QWidget *const cells[6] = {row.chk,    row.cant, is_labor() ? row.und : row.desc, is_labor() ? row.desc : row.und,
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
    if (main_tab) {
        main_tab->rows_changed();
        main_tab->_recalculate_totals();
    }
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
    // Only what changed: a new row's cells, and the rows whose stripe moved.
    for (size_t i = 0; i < rows_data.size(); ++i) {
        RowWidgets &row = *rows_data[i];
        const int stripe = int(i % 2);
        if (row.stripe == stripe)
            continue;
        for (QWidget *w : {static_cast<QWidget *>(row.chk), row.desc.data(), static_cast<QWidget *>(row.cant),
                           row.und.data(), static_cast<QWidget *>(row.p_unit), static_cast<QWidget *>(row.sub)}) {
            if (!w)
                continue;
            const char *kind = cell_kind(w);
            mark(w, "cell", QString::fromLatin1(kind));
            // Inputs and the picker are white on every row.
            if (kind == std::string_view("text") || kind == std::string_view("check"))
                mark(w, "stripe", stripe);
        }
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
