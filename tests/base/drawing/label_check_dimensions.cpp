// The dimensions' own faults: two dimension texts a reader runs together
// whichever way they stand to each other, and a chain whose stretches do not
// each carry their own text.
#include "label_check.h"
#include "label_check_parts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace label_check::detail {

namespace {

constexpr double kTick = 2.4 * drawing::mm; // a tick's reach along x and along y

bool is_tick(const CanvasRecord &r)
{
    const QPointF d = r.points[1] - r.points[0];
    return r.op == Op::Line && r.line_width == 0.4 && near(std::abs(d.x()), kTick, 0.05)
        && near(std::abs(d.y()), kTick, 0.05);
}

// A dimension's line: a straight 0.4 pt line, across the page or up it, with
// a tick at each end.
struct DimensionLine
{
    size_t record = 0;
    bool horizontal = true;
    double across = 0; // page y of a horizontal line, x of a vertical one
    double from = 0, to = 0; // its ticks along the line, from < to
};

std::vector<DimensionLine> dimension_lines(std::span<const CanvasRecord> records)
{
    std::set<std::pair<long long, long long>> ticks; // middles, to the hundredth of a point
    const auto key = [](QPointF p) { return std::pair{std::llround(p.x() * 100), std::llround(p.y() * 100)}; };
    for (const CanvasRecord &r : records)
        if (is_tick(r))
            ticks.insert(key((r.points[0] + r.points[1]) / 2));
    const auto ticked = [&](QPointF p) {
        const auto [x, y] = key(p);
        for (long long dx = -5; dx <= 5; ++dx)
            for (long long dy = -5; dy <= 5; ++dy)
                if (ticks.count({x + dx, y + dy}))
                    return true;
        return false;
    };
    std::vector<DimensionLine> out;
    for (size_t i = 0; i < records.size(); ++i) {
        const CanvasRecord &r = records[i];
        if (r.op != Op::Line || r.line_width != 0.4 || is_tick(r))
            continue;
        const QPointF a = r.points[0], b = r.points[1];
        const bool horizontal = near(a.y(), b.y(), 0.01), vertical = near(a.x(), b.x(), 0.01);
        if (horizontal == vertical || !ticked(a) || !ticked(b))
            continue;
        const double u0 = horizontal ? a.x() : a.y(), u1 = horizontal ? b.x() : b.y();
        out.push_back({i, horizontal, horizontal ? a.y() : a.x(), std::min(u0, u1), std::max(u0, u1)});
    }
    return out;
}

// The extent of a label's ink along a line of that direction.
std::pair<double, double> along(const Label &l, bool horizontal)
{
    const QRectF b = l.box.bounds();
    return horizontal ? std::pair{b.left(), b.right()} : std::pair{b.top(), b.bottom()};
}

} // namespace

void dimensions_apart(PageReport &report, std::span<const CanvasRecord> records, const Options &options)
{
    std::set<std::pair<int, int>> told(report.overlaps.begin(), report.overlaps.end());
    told.insert(report.side_by_side.begin(), report.side_by_side.end());
    told.insert(report.too_close.begin(), report.too_close.end());
    for (size_t i = 0; i < report.labels.size(); ++i) {
        const Label &a = report.labels[i];
        if (a.kind != Kind::Dimension)
            continue;
        const auto ca = a.box.corners();
        const QRectF bounds_a = a.box.bounds();
        for (size_t j = i + 1; j < report.labels.size(); ++j) {
            const Label &b = report.labels[j];
            if (b.kind != Kind::Dimension || told.count({int(i), int(j)}))
                continue;
            // A character of the smaller text: the gap a reader takes for a space.
            const double character = options.character_em
                * std::min(records[size_t(a.record)].font_size, records[size_t(b.record)].font_size);
            const double gap = character - options.tolerance;
            if (!bounds_a.adjusted(-gap, -gap, gap, gap).intersects(b.box.bounds()))
                continue;
            if (distance(ca, b.box.corners()) < gap)
                report.dimensions_close.emplace_back(int(i), int(j));
        }
    }
}

void chain_stretches(PageReport &report, std::span<const CanvasRecord> records)
{
    std::map<size_t, int> label_of; // record -> label
    for (size_t i = 0; i < report.labels.size(); ++i)
        label_of[size_t(report.labels[i].record)] = int(i);
    // Each line with its text: the first text drawn after it, when it runs along the line.
    struct Told
    {
        DimensionLine line;
        int label = -1;
    };
    std::vector<Told> lines;
    for (const DimensionLine &d : dimension_lines(records)) {
        Told t{d};
        for (size_t k = d.record + 1; k < records.size(); ++k) {
            if (records[k].op != Op::Text)
                continue;
            const auto it = label_of.find(k);
            const bool runs_along = near(records[k].angle, d.horizontal ? 0 : 90, 0.5);
            if (it != label_of.end() && report.labels[size_t(it->second)].kind == Kind::Dimension && runs_along)
                t.label = it->second;
            break;
        }
        lines.push_back(t);
    }
    // The chains: lines of one direction on one line that meet along it.
    std::vector<bool> done(lines.size(), false);
    std::set<int> astray;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (done[i])
            continue;
        std::vector<size_t> chain{i};
        done[i] = true;
        for (size_t n = 0; n < chain.size(); ++n) {
            const DimensionLine &c = lines[chain[n]].line;
            for (size_t j = 0; j < lines.size(); ++j) {
                const DimensionLine &o = lines[j].line;
                if (!done[j] && o.horizontal == c.horizontal && near(o.across, c.across, 0.05) && o.from <= c.to + 0.05
                    && c.from <= o.to + 0.05) {
                    done[j] = true;
                    chain.push_back(j);
                }
            }
        }
        if (chain.size() < 2)
            continue;
        std::vector<double> ticks;
        for (size_t m : chain)
            for (double t : {lines[m].line.from, lines[m].line.to})
                if (std::none_of(ticks.begin(), ticks.end(), [&](double u) { return near(u, t, 0.05); }))
                    ticks.push_back(t);
        std::sort(ticks.begin(), ticks.end());
        // The stretch each text of the long form stands in; a short form's
        // text stands past its own line, on its leader.
        std::map<size_t, std::vector<int>> by_stretch;
        for (size_t m : chain) {
            const Told &t = lines[m];
            if (t.label < 0)
                continue;
            const auto [t0, t1] = along(report.labels[size_t(t.label)], t.line.horizontal);
            if (t1 <= t.line.from || t0 >= t.line.to)
                continue; // the short form
            const auto s = std::upper_bound(ticks.begin(), ticks.end(), t0) - ticks.begin();
            const bool in_one = s > 0 && size_t(s) < ticks.size() && t1 < ticks[size_t(s)];
            const bool own =
                in_one && ticks[size_t(s) - 1] >= t.line.from - 0.05 && ticks[size_t(s)] <= t.line.to + 0.05;
            if (!own)
                astray.insert(t.label);
            else
                by_stretch[size_t(s)].push_back(t.label);
        }
        for (const auto &[s, texts] : by_stretch)
            if (texts.size() > 1)
                astray.insert(texts.begin(), texts.end());
    }
    report.stretch_astray.assign(astray.begin(), astray.end());
}

} // namespace label_check::detail
