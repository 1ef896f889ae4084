#pragma once
// The list of the drawings panel: one item per piece, each with its row
// widget set as the item's widget. Qt shows every item widget and places it,
// in view or not, and keeps it shown; with hundreds of rows of seven widgets
// each, every change of the window's enabled state (an export disables it)
// then updates every one of them, and the paint that follows walks them all.
// This list shows only the rows whose items are in view, each on its item's
// place, and keeps the others hidden. The rows stay the items' widgets
// (itemWidget), alive and connected; a hidden row keeps and changes its tick
// and its enabled parts as a shown one does. A row takes its style when it
// is first in view (polish_hold.h).
#include <QListWidget>
#include <QPointer>

#include <utility>
#include <vector>

class PlanosListWidget : public QListWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanosListWidget)

public:
    explicit PlanosListWidget(QWidget *parent = nullptr);

    // Appends an item of `size_hint` with `row` as its widget; the row shows
    // once the list has been laid out with its item in view.
    void add_row(QWidget *row, QSize size_hint);
    // Sets `row` as the widget of item `r` in place of its row, which is
    // deleted later.
    void replace_row(int r, QWidget *row, QSize size_hint);

protected:
    void updateEditorGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The first and last rows whose items reach into the viewport; first >
    // last when none does. Items are laid out top to bottom in row order.
    std::pair<int, int> rows_in_view() const;
    // The row that holds the keyboard focus, or -1.
    int focused_row() const;
    // Shows and places the rows in view (and the focused one) and hides the
    // others this list has shown, or with `all` every other row. Run by every
    // layout of the list (after a load, a resize) and every scroll.
    void place_rows(bool all);

    std::vector<std::pair<int, QPointer<QWidget>>> m_shown; // the rows this list shows, by row number
};
