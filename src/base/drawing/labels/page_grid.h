#pragma once
// Buckets over a drawing page, so that "what lies near this box" costs what
// lies near it, not the whole page. Each cell is 3 mm square and holds the
// numbers of the entries whose box meets it; boxes off the page land in the
// border cells. A long thin entry (a dimension line, a guide, a panel edge)
// is kept once in each row, or column, of cells it lies in, with the span of
// cells it covers along it, instead of once in every cell. Page points, y up.
// A cell's, row's or column's entries are a list threaded through one array,
// the newest first, so a page costs no allocation per cell.
//
// Inserts can be taken back: between `mark()` and `undo(mark)` every insert
// is logged, and `undo` removes the inserts made since, last first (no
// `remove` may happen meanwhile).
#include "base/drawing/canvas/page_canvas.h"

#include <QRectF>

#include <algorithm>
#include <memory>
#include <vector>

namespace drawing {

// How many cells of `cell` cover `length` (both positive): the quotient rounded up.
constexpr int grid_cells(double length, double cell)
{
    const double q = length / cell;
    const int whole = int(q);
    return q > whole ? whole + 1 : whole;
}

class PageGrid
{
public:
    PageGrid();
    ~PageGrid(); // its emptied tables go back to the thread's spares
    PageGrid(PageGrid &&) = default;
    PageGrid &operator=(PageGrid &&) = default;

    void insert(int id, const QRectF &box);
    void remove(int id, const QRectF &box);

    // Calls f(id) for every entry whose cells meet `box` (an entry that spans
    // several of those cells may come more than once) until f returns true;
    // true when it did.
    template <typename F>
    bool visit(const QRectF &box, F &&f) const
    {
        if (m_nodes.empty())
            return false;
        const Span s = span(box);
        const int *head = m_table.get();
        const int *row_lo = head + m_lists, *row_hi = row_lo + m_rows;
        for (int row = s.r0; row <= s.r1; ++row) {
            // Only the columns of the row that ever held an entry.
            const int c1 = std::min(s.c1, row_hi[row]);
            for (int col = std::max(s.c0, row_lo[row]); col <= c1; ++col)
                if (visit_list(head[row * m_cols + col], f))
                    return true;
        }
        if (m_long == 0)
            return false;
        for (int row = s.r0; row <= s.r1; ++row)
            if (visit_list(head[m_cells + row], f, s.c0, s.c1))
                return true;
        for (int col = s.c0; col <= s.c1; ++col)
            if (visit_list(head[m_cells + m_rows + col], f, s.r0, s.r1))
                return true;
        return false;
    }

    size_t mark();
    void undo(size_t mark);

private:
    struct Span
    {
        int c0, c1, r0, r1;
    };
    static constexpr double kCell = 3 * 72.0 / 25.4;
    // The page's columns and rows of cells, known when compiled: the lookups
    // at every insert and visit then use them as constants.
    static constexpr int kCols = grid_cells(kPageWidth, kCell), kRows = grid_cells(kPageHeight, kCell);
    // An entry longer than this many cells, and at most kThin across, is
    // kept by rows (or columns).
    static constexpr int kLong = 6, kThin = 2;
    static int cell_of(double v, int count)
    {
        // Below the page (and NaN) the first cell, beyond it the last: kept
        // as two min/max so that no lookup branches.
        const double c = std::min(std::max(0.0, v * (1 / kCell)), double(count - 1));
        return int(c);
    }
    Span span(const QRectF &box) const
    {
        const double x0 = box.x(), x1 = box.x() + box.width(), y0 = box.y(), y1 = box.y() + box.height();
        return {cell_of(std::min(x0, x1), kCols), cell_of(std::max(x0, x1), kCols), cell_of(std::min(y0, y1), kRows),
                cell_of(std::max(y0, y1), kRows)};
    }
    enum class Layout { Cells, Rows, Columns };
    static Layout layout_of(const Span &s)
    {
        const int cols = s.c1 - s.c0 + 1, rows = s.r1 - s.r0 + 1;
        if (cols > kLong && rows <= kThin)
            return Layout::Rows;
        if (rows > kLong && cols <= kThin)
            return Layout::Columns;
        return Layout::Cells;
    }

    struct Node
    {
        int id; // -1: removed (and out of its list)
        int next; // the list's next node, -1 for none
        int list; // a cell, or m_cells + row, or m_cells + m_rows + column
        int lo, hi; // in a row's list its columns, in a column's its rows; in a cell's 0 and kAll
    };
    static constexpr int kAll = 1 << 30;
    // The entries of one list that cover any of the cells `lo` to `hi` along
    // it (a cell's list: all of them).
    template <typename F>
    bool visit_list(int n, F &f, int lo = 0, int hi = 0) const
    {
        for (; n >= 0; n = m_nodes[size_t(n)].next) {
            const Node &node = m_nodes[size_t(n)];
            if (node.id >= 0 && node.lo <= hi && node.hi >= lo && f(node.id))
                return true;
        }
        return false;
    }
    static std::vector<std::vector<Node>> &spare_nodes();
    // Links the node `node` (the next one) into `list` of the table `head`:
    // both in the caller's hands, so that a node written does not make the
    // compiler read them again.
    void link(int *head, int node, int id, int list, int lo = 0, int hi = kAll)
    {
        m_nodes.push_back({id, head[list], list, lo, hi});
        head[list] = node;
    }
    void unlink(int id, int list);

    int m_cols = 0, m_rows = 0, m_cells = 0;
    int m_lists = 0; // cells, rows and columns
    // Each list's newest node (-1 for none), then for each row the lowest
    // and highest column any of its cells' lists ever held.
    std::unique_ptr<int[]> m_table;
    std::vector<Node> m_nodes;
    int m_long = 0; // nodes ever put in a row's or column's list
    int m_open_marks = 0;
};

} // namespace drawing
