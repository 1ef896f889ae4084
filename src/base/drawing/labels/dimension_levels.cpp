#include "base/drawing/labels/dimension_levels.h"

#include "base/drawing/labels/label_register.h"

#include <algorithm>
#include <cmath>

namespace drawing {
namespace {

constexpr double kCell = 3 * mm;
constexpr int kCells = int(kPageHeight / kCell) + 2; // the longer side of the page

double separacion(double a0, double a1, double b0, double b1)
{
    return std::max(b0 - a1, a0 - b1);
}

bool compartido(double t, double a, double b)
{
    return std::abs(t - a) < 0.5 || std::abs(t - b) < 0.5;
}

} // namespace

int DimensionLevels::cell_of(double v)
{
    if (!(v > 0))
        return 0;
    const double c = std::floor(v / kCell);
    return c >= kCells - 1 ? kCells - 1 : int(c);
}

const DimensionLevels::Level *DimensionLevels::level(int nivel) const
{
    return nivel >= 0 && size_t(nivel) < m_levels.size() ? &m_levels[size_t(nivel)] : nullptr;
}

DimensionLevels::Level &DimensionLevels::level_for(int nivel)
{
    if (size_t(nivel) >= m_levels.size())
        m_levels.resize(size_t(nivel) + 1);
    Level &l = m_levels[size_t(nivel)];
    if (l.texts.empty()) {
        l.texts.assign(kCells, -1);
        l.ticks.assign(kCells, -1);
    }
    return l;
}

bool DimensionLevels::fits(const Entry &e) const
{
    const Level *l = level(e.nivel);
    if (!l || l->texts.empty())
        return true;
    const double reach = 2 * kTick + kHueco;
    // The other texts near this one's text or ticks.
    const double lo = std::min({e.desde, e.p1, e.p2}) - reach, hi = std::max({e.hasta, e.p1, e.p2}) + reach;
    for (int cell = cell_of(lo), last = cell_of(hi); cell <= last; ++cell) {
        for (int n = l->texts[size_t(cell)]; n >= 0; n = m_text_nodes[size_t(n)].next) {
            const Entry &o = m_entries[size_t(m_text_nodes[size_t(n)].entry)];
            if (separacion(e.desde, e.hasta, o.desde, o.hasta) < kHueco)
                return false;
            for (double t : {e.p1, e.p2})
                if (!compartido(t, o.p1, o.p2) && separacion(t - kTick, t + kTick, o.desde, o.hasta) < kHueco)
                    return false;
        }
        for (int n = l->ticks[size_t(cell)]; n >= 0; n = m_tick_nodes[size_t(n)].next) {
            const double u = m_tick_nodes[size_t(n)].at;
            if (!compartido(u, e.p1, e.p2) && separacion(e.desde, e.hasta, u - kTick, u + kTick) < kHueco)
                return false;
            for (double t : {e.p1, e.p2})
                if (std::abs(t - u) >= 0.5 && std::abs(t - u) < reach)
                    return false;
        }
    }
    // Each stretch of a chain carries its own text: dimensions of one level
    // that share a line read as a chain, each text between its own tick and
    // the next one in, never in a shorter dimension's stretch ("20" and "32"
    // both between the 0 and 20 ticks read as one stretch of two values).
    const auto inside = [](double a0, double a1, double p1, double p2) {
        const double lo = std::min(p1, p2) + kTick, hi = std::max(p1, p2) - kTick;
        return lo < hi && separacion(a0, a1, lo, hi) < 0;
    };
    const auto holds = [](const Entry &a, const Entry &b) { // a's line covers b's
        return std::min(a.p1, a.p2) <= std::min(b.p1, b.p2) + 0.5 && std::max(a.p1, a.p2) >= std::max(b.p1, b.p2) - 0.5;
    };
    for (const Entry &o : m_entries) {
        if (o.nivel != e.nivel)
            continue;
        const bool e_in_o = inside(e.desde, e.hasta, o.p1, o.p2), o_in_e = inside(o.desde, o.hasta, e.p1, e.p2);
        if (holds(e, o) ? e_in_o : holds(o, e) ? o_in_e : e_in_o || o_in_e)
            return false;
    }
    return true;
}

void DimensionLevels::add(const Entry &e)
{
    Level &l = level_for(e.nivel);
    const int id = int(m_entries.size());
    m_entries.push_back(e);
    m_max_level = std::max(m_max_level, e.nivel);
    for (int cell = cell_of(std::min(e.desde, e.hasta)), last = cell_of(std::max(e.desde, e.hasta)); cell <= last;
         ++cell) {
        m_text_nodes.push_back({id, l.texts[size_t(cell)], e.nivel, cell});
        l.texts[size_t(cell)] = int(m_text_nodes.size()) - 1;
    }
    for (double t : {e.p1, e.p2}) {
        const int cell = cell_of(t);
        bool drawn = false; // one tick drawn twice is one tick
        for (int n = l.ticks[size_t(cell)]; n >= 0 && !drawn; n = m_tick_nodes[size_t(n)].next)
            drawn = std::abs(m_tick_nodes[size_t(n)].at - t) < 0.01;
        if (drawn)
            continue;
        m_tick_nodes.push_back({t, l.ticks[size_t(cell)], e.nivel, cell});
        l.ticks[size_t(cell)] = int(m_tick_nodes.size()) - 1;
    }
}

DimensionLevels::Mark DimensionLevels::mark()
{
    return {m_text_nodes.size(), m_tick_nodes.size(), m_entries.size(), m_max_level};
}

void DimensionLevels::undo(const Mark &mark)
{
    // Nodes come off in the reverse of their inserts: each is its cell's newest.
    while (m_text_nodes.size() > mark.texts) {
        const TextNode &n = m_text_nodes.back();
        m_levels[size_t(n.nivel)].texts[size_t(n.cell)] = n.next;
        m_text_nodes.pop_back();
    }
    while (m_tick_nodes.size() > mark.ticks) {
        const TickNode &n = m_tick_nodes.back();
        m_levels[size_t(n.nivel)].ticks[size_t(n.cell)] = n.next;
        m_tick_nodes.pop_back();
    }
    m_entries.resize(mark.entries);
    m_max_level = mark.max_level;
}

} // namespace drawing
