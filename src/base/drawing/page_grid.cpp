#include "base/drawing/page_grid.h"

#include "base/drawing/page_canvas.h"

#include <cmath>
#include <cstring>

namespace drawing {

PageGrid::PageGrid() : m_cols(int(std::ceil(kPageWidth / kCell))), m_rows(int(std::ceil(kPageHeight / kCell)))
{
    const size_t cells = size_t(m_cols * m_rows);
    m_head.reset(new int[cells]);
    std::memset(m_head.get(), 0xff, cells * sizeof(int));   // -1: no node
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
    // The nodes stay in their lists, marked removed (an undo pops nodes in order).
    const Span s = span(box);
    for (int row = s.r0; row <= s.r1; ++row)
        for (int col = s.c0; col <= s.c1; ++col)
            for (int n = m_head[size_t(row * m_cols + col)]; n >= 0; n = m_nodes[size_t(n)].next)
                if (m_nodes[size_t(n)].id == id) {
                    m_nodes[size_t(n)].id = -1;
                    break;
                }
}

size_t PageGrid::mark()
{
    ++m_open_marks;
    return m_nodes.size();
}

void PageGrid::undo(size_t mark)
{
    // Nodes come off in the reverse of their inserts: each is its cell's newest.
    while (m_nodes.size() > mark) {
        const Node &n = m_nodes.back();
        m_head[size_t(n.cell)] = n.next;
        m_nodes.pop_back();
    }
    --m_open_marks;
}

} // namespace drawing
