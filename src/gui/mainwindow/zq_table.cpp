/*
 * Fills a read-only grid of pieces with a tick column in front and keeps the tick in step with the
 * selected row. The constructor sets up headers, widths and style, then connects the selection
 * signal. An update replaces all rows with signals blocked, measures the longest text of each
 * column and widens columns to fit. A selection change moves the tick and then reports the row, or
 * -1 for none. Both paths share _last_checked_row, which must refer to a row of the present fill.
 */
#include "gui/mainwindow/zq_table.h"

#include "gui/mainwindow/color_group_header.h"
#include "gui/mainwindow/theme_access.h"

#include <QHeaderView>

#include <algorithm>
#include <array>
#include <cmath>

// Pixel widths by column, with the tick column first. The loops index this array and headers by
// the same column number, so the two must keep 20 entries in the same order.
const int ZQTable::kDefaultWidths[20] = {40, 140, 40, 50, 50, 50, 50, 45, 30,  30,
                                         30, 30,  50, 40, 40, 40, 40, 40, 130, 220};

namespace {

// Cell text: "-" for a null or blank value, else the value's text as it is.
QString display_text(const QString &text)
{
    bool blank = true;
    for (QChar c : std::as_const(text)) {
        if (!c.isSpace()) {
            blank = false;
            break;
        }
    }
    return blank ? QStringLiteral("-") : text;
}

// The flags leave out editing but let the user toggle the box. The explicit state is what makes
// the view draw a check box at all.
QTableWidgetItem *new_tick_item()
{
    auto *item = new QTableWidgetItem(QString());
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

} // namespace

ZQTable::ZQTable(QWidget *parent) : QTableWidget(parent)
{
    setup_table();
    connect(this, &QTableWidget::itemSelectionChanged, this, &ZQTable::_sync_checkbox_with_selection);
}

void ZQTable::setup_table()
{
    headers = {QStringLiteral("✔"),
               QStringLiteral("Material/Espesor"),
               QStringLiteral("Cant"),
               QStringLiteral("L Total"),
               QStringLiteral("A Total"),
               QStringLiteral("Largo"),
               QStringLiteral("Ancho"),
               QStringLiteral("Veta"),
               QStringLiteral("L1"),
               QStringLiteral("L2"),
               QStringLiteral("A1"),
               QStringLiteral("A2"),
               QStringLiteral("Lado"),
               QStringLiteral("Cant."),
               QStringLiteral("Lado"),
               QStringLiteral("Dist"),
               QStringLiteral("Prof"),
               QStringLiteral("Esp"),
               QStringLiteral("Corte Especial"),
               QStringLiteral("Etiqueta / Referencia")};
    // The columns must exist before they are labelled, and the custom header must be in place
    // before the height and resize modes below are set on it.
    setColumnCount(int(headers.size()));
    setHorizontalHeader(new ColorGroupHeader(this));
    setHorizontalHeaderLabels(headers);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);

    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(METRICS.TABLE_ROW_HEIGHT);
    horizontalHeader()->setMinimumHeight(METRICS.HEADER_HEIGHT);
    setAlternatingRowColors(true);

    for (int c = 0; c < columnCount(); ++c) {
        setColumnWidth(c, kDefaultWidths[c]);
        // The user can drag every column except the tick column.
        horizontalHeader()->setSectionResizeMode(c, c == 0 ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    // Several default widths are narrower than their header ("L Total" in 50 px):
    // an empty grid is sized as an update without rows would size it.
    fit_widths(header_lengths());

    setStyleSheet(QStringLiteral("QTableWidget { outline: 0; font-family: %1; font-size: %2; }"
                                 "QTableWidget::item:selected { background-color: %3; color: %4; }")
                      .arg(theme_text(APP_FONT_PRIMARY), theme_text(METRICS.FONT_SIZE_BODY),
                           theme_text(C_SURFACE_HOVER), theme_text(C_TEXT_PRIMARY)));
}

void ZQTable::update_table(const std::vector<PieceRow> &rows)
{
    // Clearing the rows may drop a selection. With signals blocked that does not reach
    // _sync_checkbox_with_selection, so listeners of sig_row_selected are not told.
    const bool was_blocked = blockSignals(true);
    // The old number would point into the new rows, and the next selection would untick an
    // unrelated one.
    _last_checked_row = -1;
    // Going through zero rows discards the old items, and their ticks and selection with them.
    setRowCount(0);
    setRowCount(int(rows.size()));

    // Starting from the header lengths keeps a column wide enough for its title even if its cells
    // are short.
    std::array<qsizetype, 20> max_lens = header_lengths();

    // The rows are new and none is shown yet: one repaint after the fill stands
    // in for a change notice per cell (100,000 of them for 5,000 pieces).
    const bool model_was_blocked = model()->blockSignals(true);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    for (int r = 0; r < int(rows.size()); ++r) {
        setItem(r, 0, new_tick_item());
        const PieceRow &row = rows[size_t(r)];
        // Text i goes to column i + 1, since column 0 holds the tick: the 19 texts fill columns 1
        // to 19. The second test stops a longer row from running past the grid.
        for (int i = 0; i < int(row.size()) && i + 1 < columnCount(); ++i) {
            const QString text = display_text(row[size_t(i)]);
            auto *item = new QTableWidgetItem(text);
            // Material, special cut and label are left-aligned; the short values are centred.
            item->setTextAlignment(i == 0 || i == 17 || i == 18 ? left : Qt::AlignCenter);
            setItem(r, i + 1, item);
            max_lens[i + 1] = std::max(max_lens[i + 1], text.size());
        }
    }

    model()->blockSignals(model_was_blocked);
    viewport()->update();

    fit_widths(max_lens);
    // Restores the earlier state instead of plain false, so a caller that had blocked signals
    // keeps them blocked.
    blockSignals(was_blocked);
}

void ZQTable::fit_widths(const std::array<qsizetype, 20> &max_lens)
{
    setColumnWidth(0, 40);
    for (int c = 1; c < columnCount(); ++c) {
        // Estimates 7.5 px per character plus 30 px of margin. "L Total" has 7 characters: 52 + 30
        // = 82, which beats its default of 50.
        const int computed = int(std::floor(double(max_lens[size_t(c)]) * 7.5)) + 30;
        const int target = std::max(kDefaultWidths[c], computed);
        // Columns only grow here, so a width the user enlarged survives an update, and shorter
        // rows do not narrow a column.
        if (target > columnWidth(c))
            setColumnWidth(c, target);
    }
}

std::array<qsizetype, 20> ZQTable::header_lengths() const
{
    std::array<qsizetype, 20> lens{};
    for (int c = 0; c < 20; ++c)
        lens[size_t(c)] = headers.value(c).size();
    return lens;
}

void ZQTable::_sync_checkbox_with_selection()
{
    // Changing a check state would emit the table's item signals; only the row signal at the end
    // should go out.
    const bool was_blocked = blockSignals(true);
    if (_last_checked_row != -1) {
        // The item may be absent, so it is tested before use.
        if (QTableWidgetItem *previous = item(_last_checked_row, 0))
            previous->setCheckState(Qt::Unchecked);
    }
    const QList<QTableWidgetItem *> selected = selectedItems();
    int target = -1;
    if (!selected.isEmpty()) {
        // Whole rows are selected and only one at a time, so any selected item gives the row.
        target = selected.first()->row();
        if (QTableWidgetItem *tick = item(target, 0)) {
            tick->setCheckState(Qt::Checked);
            _last_checked_row = target;
        }
    } else {
        _last_checked_row = -1;
    }
    blockSignals(was_blocked);
    // Sent after the signal state is restored, or the block above would swallow it. The tick is
    // already in place when listeners run.
    emit sig_row_selected(target);
}

// Reads the ticks themselves, not the selection, and gives the row numbers in ascending order;
// empty when nothing is ticked.
QList<int> ZQTable::get_checked_rows() const
{
    QList<int> rows;
    for (int r = 0; r < rowCount(); ++r) {
        const QTableWidgetItem *tick = item(r, 0);
        if (tick && tick->checkState() == Qt::Checked)
            rows.append(r);
    }
    return rows;
}
