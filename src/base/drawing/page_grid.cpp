#include "base/drawing/page_grid.h"

#include "base/core/thread_scratch.h"
#include "base/drawing/page_canvas.h"

#include <cmath>
#include <cstring>

namespace drawing {

namespace {
// Cell tables of grids gone, every cell empty again, kept for the thread's
// next pages: a page's grids then cost what they hold, not the page's cells.
using SpareHeads = std::vector<std::unique_ptr<int[]>>;
constexpr size_t kSpareHeads = 8;
} // namespace

PageGrid::PageGrid() : m_cols(int(std::ceil(kPageWidth / kCell))), m_rows(int(std::ceil(kPageHeight / kCell)))
{
    SpareHeads &spares = thread_scratch<SpareHeads>();
    if (!spares.empty()) {
        m_head = std::move(spares.back());
        spares.pop_back();
        return;
    }
    const size_t cells = size_t(m_cols * m_rows);
    m_head.reset(new int[cells]);
    std::memset(m_head.get(), 0xff, cells * sizeof(int)); // -1: no node
}

PageGrid::~PageGrid()
{
    if (!m_head)
        return;
    SpareHeads &spares = thread_scratch<SpareHeads>();
    if (spares.size() >= kSpareHeads)
        return;
    // Every list's head is one of the nodes: emptying their cells empties the table.
    for (const Node &n : m_nodes)
        m_head[size_t(n.cell)] = -1;
    spares.push_back(std::move(m_head));
}

void PageGrid::insert(int id, const QRectF &box)
{
    const Span s = span(box);
    for (int row = s.r0; row <= s.r1; ++row)
        for (int col = s.c0; col <= s.c1; ++col) {
            const int cell = row * m_cols + col;
            m_nodes.push_back({id, m_head[size_t(cell)], cell});
            m_head[size_t(cell)] = int(m_nodes.size()) - 1;
        }
}

void PageGrid::remove(int id, const QRectF &box)
{
    // Its nodes leave their lists and are marked removed, so that a label
    // counted many times (moved out and in again) keeps its cells short.
    const Span s = span(box);
    for (int row = s.r0; row <= s.r1; ++row)
        for (int col = s.c0; col <= s.c1; ++col)
            for (int *link = &m_head[size_t(row * m_cols + col)]; *link >= 0; link = &m_nodes[size_t(*link)].next) {
                Node &n = m_nodes[size_t(*link)];
                if (n.id == id) {
                    *link = n.next;
                    n.id = -1;
                    break;
                }
            }
}

size_t PageGrid::mark()
{
    ++m_open_marks;
    return m_nodes.size();
}

void PageGrid::undo(size_t mark)
{
    // Nodes come off in the reverse of their inserts: each one still in its
    // list is its cell's newest (a removed one has left it already).
    while (m_nodes.size() > mark) {
        const Node &n = m_nodes.back();
        if (n.id >= 0)
            m_head[size_t(n.cell)] = n.next;
        m_nodes.pop_back();
    }
    --m_open_marks;
}

} // namespace drawing
