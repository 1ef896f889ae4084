#pragma once
// Buckets over a drawing page, so that "what lies near this box" costs what
// lies near it, not the whole page. Each cell is 3 mm square and holds the
// numbers of the entries whose box meets it; boxes off the page land in the
// border cells. Page points, y up. A cell's entries are a list threaded
// through one array, the newest first, so a page costs no allocation per cell.
//
// Inserts can be taken back: between `mark()` and `undo(mark)` every insert
// is logged, and `undo` removes the inserts made since, last first (no
// `remove` may happen meanwhile).
#include <QRectF>

#include <algorithm>
#include <memory>
#include <vector>

namespace drawing {

class PageGrid
{
public:
    PageGrid();
    ~PageGrid(); // its emptied cell table goes back to the thread's spares
    PageGrid(PageGrid &&) = default;
    PageGrid &operator=(PageGrid &&) = default;

    void insert(int id, const QRectF &box);
    void remove(int id, const QRectF &box);

    // Calls f(id) for every entry whose cells meet `box` (an entry that spans
    // several of those cells comes once per cell) until f returns true;
    // true when it did.
    template <typename F>
    bool visit(const QRectF &box, F &&f) const
    {
        if (m_nodes.empty())
            return false;
        const Span s = span(box);
        for (int row = s.r0; row <= s.r1; ++row)
            for (int col = s.c0; col <= s.c1; ++col)
                for (int n = m_head[size_t(row * m_cols + col)]; n >= 0; n = m_nodes[size_t(n)].next)
                    if (m_nodes[size_t(n)].id >= 0 && f(m_nodes[size_t(n)].id))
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
    static int cell_of(double v, int count)
    {
        if (!(v > 0)) // NaN too
            return 0;
        const double c = v * (1 / kCell);
        return c >= count - 1 ? count - 1 : int(c);
    }
    Span span(const QRectF &box) const
    {
        const double x0 = box.x(), x1 = box.x() + box.width(), y0 = box.y(), y1 = box.y() + box.height();
        return {cell_of(std::min(x0, x1), m_cols), cell_of(std::max(x0, x1), m_cols), cell_of(std::min(y0, y1), m_rows),
                cell_of(std::max(y0, y1), m_rows)};
    }

    struct Node
    {
        int id; // -1: removed (and out of its cell's list)
        int next; // the cell's next node, -1 for none
        int cell;
    };
    int m_cols = 0, m_rows = 0;
    std::unique_ptr<int[]> m_head; // each cell's newest node, -1 for none
    std::vector<Node> m_nodes;
    int m_open_marks = 0;
};

} // namespace drawing
