#include "base/drawing/labels/page_grid.h"

#include "base/core/thread_scratch.h"
#include "base/drawing/canvas/page_canvas.h"

#include <cmath>

namespace drawing {

namespace {
// Tables and node arrays of grids gone, every list empty again, kept for the
// thread's next pages: a page's grids then cost what they hold, not the
// page's cells.
using SpareTables = std::vector<std::unique_ptr<int[]>>;
constexpr size_t kSpareTables = 8;
// Node arrays kept: a page's three grids, each of at most so many nodes (a
// heavy page's go).
constexpr size_t kSpareNodeArrays = 3, kSpareNodes = size_t(1) << 16;
} // namespace

std::vector<std::vector<PageGrid::Node>> &PageGrid::spare_nodes()
{
    return thread_scratch<std::vector<std::vector<Node>>>();
}

PageGrid::PageGrid() : m_cols(kCols), m_rows(kRows), m_cells(m_cols * m_rows), m_lists(m_cells + m_rows + m_cols)
{
    if (std::vector<std::vector<Node>> &spares = spare_nodes(); !spares.empty()) {
        m_nodes = std::move(spares.back());
        spares.pop_back();
    }
    if (SpareTables &tables = thread_scratch<SpareTables>(); !tables.empty()) {
        m_table = std::move(tables.back());
        tables.pop_back();
        return;
    }
    m_table.reset(new int[size_t(m_lists + 2 * m_rows)]);
    std::fill_n(m_table.get(), m_lists, -1); // no node
    std::fill_n(m_table.get() + m_lists, m_rows, m_cols); // no column held yet
    std::fill_n(m_table.get() + m_lists + m_rows, m_rows, -1);
}

PageGrid::~PageGrid()
{
    if (!m_table)
        return;
    SpareTables &tables = thread_scratch<SpareTables>();
    if (tables.size() >= kSpareTables)
        return;
    // Every list's head is one of the nodes: emptying their lists empties the table.
    for (const Node &n : m_nodes)
        m_table[size_t(n.list)] = -1;
    std::fill_n(m_table.get() + m_lists, m_rows, m_cols);
    std::fill_n(m_table.get() + m_lists + m_rows, m_rows, -1);
    tables.push_back(std::move(m_table));
    if (m_nodes.capacity() > kSpareNodes || spare_nodes().size() >= kSpareNodeArrays)
        return;
    m_nodes.clear(); // its room stays for the next grid
    spare_nodes().push_back(std::move(m_nodes));
}

void PageGrid::insert(int id, const QRectF &box)
{
    const Span s = span(box);
    int *const head = m_table.get();
    int node = int(m_nodes.size());
    switch (layout_of(s)) {
    case Layout::Rows:
        for (int row = s.r0; row <= s.r1; ++row)
            link(head, node++, id, m_cells + row, s.c0, s.c1);
        m_long += s.r1 - s.r0 + 1;
        return;
    case Layout::Columns:
        for (int col = s.c0; col <= s.c1; ++col)
            link(head, node++, id, m_cells + m_rows + col, s.r0, s.r1);
        m_long += s.c1 - s.c0 + 1;
        return;
    case Layout::Cells: break;
    }
    int *row_lo = head + m_lists, *row_hi = row_lo + m_rows;
    for (int row = s.r0; row <= s.r1; ++row) {
        row_lo[row] = std::min(row_lo[row], s.c0);
        row_hi[row] = std::max(row_hi[row], s.c1);
        for (int col = s.c0; col <= s.c1; ++col)
            link(head, node++, id, row * m_cols + col);
    }
}

void PageGrid::unlink(int id, int list)
{
    for (int *link = &m_table[size_t(list)]; *link >= 0; link = &m_nodes[size_t(*link)].next) {
        Node &n = m_nodes[size_t(*link)];
        if (n.id == id) {
            *link = n.next;
            n.id = -1;
            return;
        }
    }
}

void PageGrid::remove(int id, const QRectF &box)
{
    // Its nodes leave their lists and are marked removed, so that a label
    // counted many times (moved out and in again) keeps its lists short.
    const Span s = span(box);
    switch (layout_of(s)) {
    case Layout::Rows:
        for (int row = s.r0; row <= s.r1; ++row)
            unlink(id, m_cells + row);
        return;
    case Layout::Columns:
        for (int col = s.c0; col <= s.c1; ++col)
            unlink(id, m_cells + m_rows + col);
        return;
    case Layout::Cells: break;
    }
    for (int row = s.r0; row <= s.r1; ++row)
        for (int col = s.c0; col <= s.c1; ++col)
            unlink(id, row * m_cols + col);
}

size_t PageGrid::mark()
{
    ++m_open_marks;
    return m_nodes.size();
}

void PageGrid::undo(size_t mark)
{
    // Nodes come off in the reverse of their inserts: each one still in its
    // list is its list's newest (a removed one has left it already).
    while (m_nodes.size() > mark) {
        const Node &n = m_nodes.back();
        if (n.id >= 0)
            m_table[size_t(n.list)] = n.next;
        m_nodes.pop_back();
    }
    --m_open_marks;
}

} // namespace drawing
