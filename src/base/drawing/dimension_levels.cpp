/*
 * Keeps, for each level, the spans of the dimension texts and the positions of their ticks along
 * one axis, and tells whether one more dimension would stand clear of them. Levels are cut into 3
 * mm cells, so fits looks only near the candidate. It changes nothing: a dimension counts against
 * later ones once add has recorded it. While a mark is open, add logs what it appends, and undo
 * takes that back newest first.
 */
#include "base/drawing/dimension_levels.h"

#include "base/drawing/label_register.h"

#include <algorithm>
#include <cmath>

namespace drawing {
namespace {

constexpr double kCell = 3 * mm;
constexpr int kCells = int(kPageHeight / kCell) + 2;   // the longer side of the page
constexpr double kTick = DimensionLevels::kTick;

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
    // Written as a negation so that NaN goes to cell 0 with zero and negatives. 10 mm falls in
    // cell 3, and the last cell takes everything beyond.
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
        l.texts.resize(kCells);
        l.ticks.resize(kCells);
    }
    return l;
}

bool DimensionLevels::fits(const Entry &e) const
{
    const Level *l = level(e.nivel);
    if (!l || l->texts.empty())
        return true;
    // Two ticks extend kTick towards each other and need kHueco between them, so no clash lies
    // further away than this.
    const double reach = 2 * kTick + kHueco;
    // The other texts near this one's text or ticks.
    const double lo = std::min({e.desde, e.p1, e.p2}) - reach, hi = std::max({e.hasta, e.p1, e.p2}) + reach;
    for (int cell = cell_of(lo); cell <= cell_of(hi); ++cell) {
        for (int id : l->texts[size_t(cell)]) {
            const Entry &o = m_entries[size_t(id)];
            if (separacion(e.desde, e.hasta, o.desde, o.hasta) < kHueco)
                return false;
            // An end within 0.5 of one of the other's ends counts as the same tick, as when both
            // measure from one panel edge.
            for (double t : {e.p1, e.p2})
                if (!compartido(t, o.p1, o.p2) && separacion(t - kTick, t + kTick, o.desde, o.hasta) < kHueco)
                    return false;
        }
        for (double u : l->ticks[size_t(cell)]) {
            if (!compartido(u, e.p1, e.p2) && separacion(e.desde, e.hasta, u - kTick, u + kTick) < kHueco)
                return false;
            for (double t : {e.p1, e.p2})
                if (std::abs(t - u) >= 0.5 && std::abs(t - u) < reach)
                    return false;
        }
    }
    return true;
}

void DimensionLevels::add(const Entry &e)
{
    Level &l = level_for(e.nivel);
    const int id = int(m_entries.size());
    m_entries.push_back(e);
    const int before = m_max_level;
    m_max_level = std::max(m_max_level, e.nivel);
    for (int cell = cell_of(std::min(e.desde, e.hasta)); cell <= cell_of(std::max(e.desde, e.hasta)); ++cell) {
        l.texts[size_t(cell)].push_back(id);
        if (m_open_marks)
            m_log.push_back({e.nivel, false, cell, before});
    }
    for (double t : {e.p1, e.p2}) {
        std::vector<double> &ticks = l.ticks[size_t(cell_of(t))];
        // A tick skipped here is not logged either, so undo leaves the earlier dimension's tick
        // standing.
        if (std::any_of(ticks.begin(), ticks.end(), [&](double u) { return std::abs(u - t) < 0.01; }))
            continue;   // one tick drawn twice is one tick
        ticks.push_back(t);
        if (m_open_marks)
            m_log.push_back({e.nivel, true, cell_of(t), before});
    }
}

DimensionLevels::Mark DimensionLevels::mark()
{
    ++m_open_marks;
    return {m_log.size(), m_entries.size()};
}

// Nested marks must be undone innermost first: each pop relies on the last element of its cell
// being the one its log record added.
void DimensionLevels::undo(const Mark &mark)
{
    while (m_log.size() > mark.log) {
        const Undo &u = m_log.back();
        Level &l = m_levels[size_t(u.nivel)];
        if (u.tick)
            l.ticks[size_t(u.cell)].pop_back();
        else
            l.texts[size_t(u.cell)].pop_back();
        m_max_level = u.max_level;
        m_log.pop_back();
    }
    m_entries.resize(mark.entries);
    if (--m_open_marks == 0)
        m_log.clear();
}

} // namespace drawing
