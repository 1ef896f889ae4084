#pragma once
// The point dimensions of one side of the panel, level by level, for the
// rule of a level: a dimension's text (with a short form's leader) and its
// two ticks keep kHueco along the line from the texts and ticks of the
// other dimensions of its level, and two ticks of a level read as one cross
// closer than two ticks' reach and kHueco (one tick drawn twice, the edge
// both measure from, is one mark); dimensions of a level that share a
// line are a chain, each text in its own stretch. Positions are page points along the
// side: x for the sides above and below, y for the left and right ones.
// What lies near a dimension is found in 3 mm buckets along the side, each a
// list threaded through one array. Inserts between `mark()` and
// `undo(mark)` are taken back, last first.
#include <cstddef>
#include <vector>

namespace drawing {

class DimensionLevels
{
public:
    // Half the reach of a tick along the line.
    static constexpr double kTick = 1.2 * 72.0 / 25.4;

    struct Entry
    {
        int nivel = 1;
        double desde = 0, hasta = 0; // the text, with a short form's leader
        double p1 = 0, p2 = 0; // the ticks
    };

    bool fits(const Entry &e) const;
    void add(const Entry &e);
    // The outermost level used, 0 for none.
    int max_level() const { return m_max_level; }

    struct Mark
    {
        size_t texts, ticks, entries;
        int max_level;
    };
    Mark mark();
    void undo(const Mark &mark);

private:
    struct Level
    {
        std::vector<int> texts, ticks; // each cell's newest node, -1 for none
    };
    struct TextNode
    {
        int entry, next, nivel, cell;
    };
    struct TickNode
    {
        double at;
        int next, nivel, cell;
    };
    static int cell_of(double v);
    const Level *level(int nivel) const;
    Level &level_for(int nivel);

    std::vector<Entry> m_entries;
    std::vector<Level> m_levels; // index nivel
    std::vector<TextNode> m_text_nodes;
    std::vector<TickNode> m_tick_nodes;
    int m_max_level = 0;
};

} // namespace drawing
