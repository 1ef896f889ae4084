#include "gui/drawings/planos_list_widget.h"

#include "gui/theme/polish_hold.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QStyleOptionViewItem>

#include <algorithm>

PlanosListWidget::PlanosListWidget(QWidget *parent) : QListWidget(parent) {}

void PlanosListWidget::add_row(QWidget *row, QSize size_hint)
{
    auto *item = new QListWidgetItem;
    item->setSizeHint(size_hint);
    addItem(item);
    hold_polish(row); // styled when first in view
    setItemWidget(item, row); // shows the row (Qt's way with item widgets)
    row->hide();
}

void PlanosListWidget::replace_row(int r, QWidget *row, QSize size_hint)
{
    QListWidgetItem *it = item(r);
    it->setSizeHint(size_hint);
    hold_polish(row);
    setItemWidget(it, row); // deletes the previous row later; shows this one
    row->hide();
}

// Qt's own version shows and places every item widget. Layouts are rare (a
// load, a resize), so this pass also hides any row shown outside view,
// whoever showed it (setItemWidget shows every row it is given).
void PlanosListWidget::updateEditorGeometries()
{
    place_rows(true);
}

void PlanosListWidget::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy); // moves the shown rows with the contents
    place_rows(false);
}

std::pair<int, int> PlanosListWidget::rows_in_view() const
{
    const int n = count();
    const int height = viewport()->height();
    if (n == 0 || height <= 0)
        return {0, -1};
    const auto rect_of = [this](int row) { return visualRect(model()->index(row, 0)); };
    int lo = 0, hi = n;
    while (lo < hi) { // the first row that ends at or below the top
        const int mid = (lo + hi) / 2;
        if (rect_of(mid).bottom() < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const int first = lo;
    hi = n;
    while (lo < hi) { // the first row that starts below the bottom
        const int mid = (lo + hi) / 2;
        if (rect_of(mid).top() < height)
            lo = mid + 1;
        else
            hi = mid;
    }
    return {first, lo - 1};
}

// The focus can only be in a row that is shown, so one this list has shown.
int PlanosListWidget::focused_row() const
{
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || !viewport()->isAncestorOf(focus))
        return -1;
    while (focus->parentWidget() != viewport())
        focus = focus->parentWidget();
    for (const auto &[r, row] : m_shown)
        if (row == focus && r < count() && itemWidget(item(r)) == focus)
            return r;
    return -1;
}

void PlanosListWidget::place_rows(bool all)
{
    const auto [first, last] = rows_in_view();
    std::vector<int> rows;
    for (int r = first; r <= last; ++r)
        rows.push_back(r);
    // A row holding the keyboard focus stays, out of view too: hiding it
    // would hand the focus to some other row's tick.
    if (const int focused = focused_row(); focused >= 0 && (focused < first || focused > last))
        rows.push_back(focused);

    std::vector<std::pair<int, QPointer<QWidget>>> shown;
    shown.reserve(rows.size());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int r : rows) {
        QWidget *row = itemWidget(item(r));
        if (!row)
            continue;
        // Placed as Qt places an item widget: by the item's delegate, inside the item's padding.
        const QModelIndex index = model()->index(r, 0);
        option.rect = visualRect(index);
        if (QAbstractItemDelegate *delegate = itemDelegateForIndex(index))
            delegate->updateEditorGeometry(row, option, index);
        else
            row->setGeometry(option.rect);
        if (row->isHidden()) {
            release_polish(row); // its style, and what it makes then, before it shows
            row->show();
        }
        shown.emplace_back(r, row);
    }
    const auto kept = [&shown](const QWidget *row) {
        return std::any_of(shown.begin(), shown.end(), [row](const auto &entry) { return entry.second == row; });
    };
    if (all) {
        for (int r = 0; r < count(); ++r)
            if (QWidget *row = itemWidget(item(r)); row && !row->isHidden() && !kept(row))
                row->hide();
    } else {
        for (const auto &[r, row] : m_shown)
            if (row && !row->isHidden() && !kept(row))
                row->hide();
    }
    m_shown = std::move(shown);
}
