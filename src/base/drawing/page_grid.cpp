#include "base/drawing/page_grid.h"

#include "base/drawing/page_canvas.h"

#include <algorithm>
#include <cmath>

namespace drawing {
PageGrid::PageGrid()
    : m_cols(int(std::ceil(kPageWidth / kCell))), m_rows(int(std::ceil(kPageHeight / kCell))),
      m_cells(size_t(m_cols * m_rows))
{
}

void PageGrid::insert(int id, const QRectF &box)
{
    const Span s = span(box);
    for (int row = s.r0; row <= s.r1; ++row)
        for (int col = s.c0; col <= s.c1; ++col) {
            const int cell = row * m_cols + col;
            m_cells[size_t(cell)].push_back(id);
            if (m_open_marks)
                m_log.push_back(cell);
        }
}

void PageGrid::remove(int id, const QRectF &box)
{
    const Span s = span(box);
    for (int row = s.r0; row <= s.r1; ++row)
        for (int col = s.c0; col <= s.c1; ++col) {
            std::vector<int> &cell = m_cells[size_t(row * m_cols + col)];
            const auto it = std::find(cell.begin(), cell.end(), id);
            if (it != cell.end())
                cell.erase(it);
        }
}

size_t PageGrid::mark()
{
    ++m_open_marks;
    return m_log.size();
}

void PageGrid::undo(size_t mark)
{
    while (m_log.size() > mark) {
        m_cells[size_t(m_log.back())].pop_back();
        m_log.pop_back();
    }
    if (--m_open_marks == 0)
        m_log.clear();
}

} // namespace drawing
