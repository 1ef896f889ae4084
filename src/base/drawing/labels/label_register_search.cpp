// The placement search: the tries of a label's moves, in order, until one
// fits, and what the register remembers to skip tries known to fail (the
// cells under texts, and per box size the cells where a failed try's
// corner stood).
#include "base/drawing/labels/label_register.h"

#include "base/drawing/labels/label_register_geometry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

namespace drawing {

using namespace label_geometry;

namespace {

constexpr double kCoverCell = 0.5 * mm;
const int kCoverCols = int(std::ceil(kPageWidth / kCoverCell));
const int kCoverRows = int(std::ceil(kPageHeight / kCoverCell));

} // namespace

void LabelRegister::cover(const QRectF &box)
{
    if (m_trials || !finite(box))
        return; // a trial's texts go again: they are not marked
    if (m_covered.empty()) {
        // Worth its cost on a crowded page only: kept from the 64th text on.
        if (m_texts.size() < 64)
            return;
        m_covered.assign(size_t(kCoverCols * kCoverRows), 0);
        for (const Text &t : m_texts)
            if (finite(t.box))
                cover(t.box);
    }
    mark_cells(box, 1);
}

void LabelRegister::uncover(const QRectF &box)
{
    // Always sound: a cell wrongly left free only costs a look at the grid.
    if (!m_covered.empty() && finite(box))
        mark_cells(box, 0);
}

void LabelRegister::mark_cells(const QRectF &box, unsigned char value)
{
    if (!finite(box))
        return;
    const int c0 = clamp_cell(std::ceil(box.left() / kCoverCell), 0, kCoverCols);
    const int c1 = clamp_cell(std::floor(box.right() / kCoverCell), 0, kCoverCols);
    const int r0 = clamp_cell(std::ceil(box.top() / kCoverCell), 0, kCoverRows);
    const int r1 = clamp_cell(std::floor(box.bottom() / kCoverCell), 0, kCoverRows);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            m_covered[size_t(r * kCoverCols + c)] = value;
}

double LabelRegister::covered_run(const QRectF &box, QPointF way) const
{
    if (m_covered.empty())
        return -1;
    const QPointF mid = box.center();
    if (!(mid.x() >= 0 && mid.y() >= 0 && mid.x() / kCoverCell < kCoverCols && mid.y() / kCoverCell < kCoverRows))
        return -1;
    int c = int(mid.x() / kCoverCell), r = int(mid.y() / kCoverCell);
    const int dc = way.x() > 0 ? 1 : way.x() < 0 ? -1 : 0, dr = way.y() > 0 ? 1 : way.y() < 0 ? -1 : 0;
    int n = 0;
    while (c >= 0 && r >= 0 && c < kCoverCols && r < kCoverRows && m_covered[size_t(r * kCoverCols + c)]) {
        ++n;
        if (dc == 0 && dr == 0)
            break;
        c += dc;
        r += dr;
    }
    if (n == 0)
        return -1;
    // The middle may lie anywhere in its first cell: count that one as not covered.
    return (n - 1) * kCoverCell;
}

namespace {

constexpr double kBlockedCell = 0.25 * mm;
const int kBlockedCols = int(std::ceil(kPageWidth / kBlockedCell));
const int kBlockedRows = int(std::ceil(kPageHeight / kBlockedCell));
const int kBlockedWords = (kBlockedCols + 63) / 64; // a row's cells, one bit each
// Texts a page holds before failed tries are remembered.
constexpr size_t kBlockedFrom = 64;

} // namespace

void LabelRegister::Blocked::mark_rect(double x0, double y0, double x1, double y1)
{
    // The cells wholly inside the open rectangle, kept a hair inside for rounding.
    const double e = 1e-6;
    x0 += e, y0 += e, x1 -= e, y1 -= e;
    if (!(x0 < x1 && y0 < y1))
        return;
    // Held to the table first: a first cell past its end, or a last before its start, marks nothing.
    const int c0 = clamp_cell(std::floor(x0 / kBlockedCell) + 1, 0, kBlockedCols);
    const int c1 = clamp_cell(std::ceil(x1 / kBlockedCell) - 2, -1, kBlockedCols - 1);
    const int r0 = clamp_cell(std::floor(y0 / kBlockedCell) + 1, 0, kBlockedRows);
    const int r1 = clamp_cell(std::ceil(y1 / kBlockedCell) - 2, -1, kBlockedRows - 1);
    if (c0 > c1)
        return;
    const int w0 = c0 / 64, w1 = c1 / 64;
    const uint64_t first = ~uint64_t(0) << (c0 % 64), last = ~uint64_t(0) >> (63 - c1 % 64);
    for (int r = r0; r <= r1; ++r) {
        uint64_t *row = cells.data() + size_t(r) * kBlockedWords;
        if (w0 == w1) {
            row[w0] |= first & last;
            continue;
        }
        row[w0] |= first;
        for (int w = w0 + 1; w < w1; ++w)
            row[w] = ~uint64_t(0);
        row[w1] |= last;
    }
}

void LabelRegister::Blocked::mark(const Blocker &b)
{
    // The corners (x, y) of a w x h box that meets what b is, or a part of them.
    switch (b.kind) {
    case Blocker::Kind::None: return;
    case Blocker::Kind::Text: {
        const QRectF &t = b.box;
        double gx = kHolgura, gy = kHolgura;
        if (b.dimensions)
            gx = gy = kHueco;
        else if (turned(angle) == turned(b.angle))
            (turned(angle) ? gy : gx) = kHueco;
        mark_rect(t.left() - w - gx, t.top() - h - gy, t.right() + gx, t.bottom() + gy);
        return;
    }
    case Blocker::Kind::Circle: {
        const double cx = b.a.x(), cy = b.a.y(), r = b.reach;
        mark_rect(cx - w, cy - h - r, cx, cy + r);
        mark_rect(cx - w - r, cy - h, cx + r, cy);
        return;
    }
    case Blocker::Kind::Line: {
        const double g = b.reach;
        if (b.a.x() == b.b.x() || b.a.y() == b.b.y()) {
            mark_rect(std::min(b.a.x(), b.b.x()) - w - g, std::min(b.a.y(), b.b.y()) - h - g,
                      std::max(b.a.x(), b.b.x()) + g, std::max(b.a.y(), b.b.y()) + g);
            return;
        }
        for (int i = 0; i <= 8; ++i) {
            const QPointF p = b.a + (b.b - b.a) * (i / 8.0);
            mark_rect(p.x() - w - g, p.y() - h - g, p.x() + g, p.y() + g);
        }
        return;
    }
    }
}

bool LabelRegister::Blocked::marked(int c, int r) const
{
    return (cells[size_t(r) * kBlockedWords + size_t(c / 64)] >> (c % 64)) & 1;
}

int LabelRegister::Blocked::run(QPointF corner, QPointF step, int most) const
{
    // A corner off the table (or not a number) lies in no marked cell.
    const auto on_table = [](QPointF p) {
        return p.x() >= 0 && p.y() >= 0 && p.x() / kBlockedCell < kBlockedCols && p.y() / kBlockedCell < kBlockedRows;
    };
    if (!on_table(corner) || most <= 0)
        return 0;
    const int c = int(corner.x() / kBlockedCell), r = int(corner.y() / kBlockedCell);
    if (!marked(c, r))
        return 0;
    if (step.y() != 0 || step.x() == 0) {
        // Across the rows: cell by cell at the moves.
        int n = 0;
        for (QPointF p = corner; n < most; p += step, ++n)
            if (!on_table(p) || !marked(int(p.x() / kBlockedCell), int(p.y() / kBlockedCell)))
                break;
        return n;
    }
    // Along a row: the marked cells from the corner's on, a word at a time,
    // then the moves whose corner stays before the first unmarked one.
    const uint64_t *row = cells.data() + size_t(r) * kBlockedWords;
    const bool up = step.x() > 0;
    int u = c; // the first unmarked cell that way (or one past the row's end: the page's edge)
    if (up) {
        int w = u / 64;
        uint64_t bitsfree = ~row[w] & (~uint64_t(0) << (u % 64));
        while (!bitsfree && ++w < kBlockedWords)
            bitsfree = ~row[w];
        u = bitsfree ? std::min(kBlockedCols, w * 64 + std::countr_zero(bitsfree)) : kBlockedCols;
    } else {
        int w = u / 64;
        uint64_t bitsfree = ~row[w] & (~uint64_t(0) >> (63 - u % 64));
        while (!bitsfree && --w >= 0)
            bitsfree = ~row[w];
        u = bitsfree ? w * 64 + 63 - std::countl_zero(bitsfree) : -1;
    }
    const double edge = up ? u * kBlockedCell : (u + 1) * kBlockedCell;
    const auto inside = [&](int j) {
        const double x = corner.x() + j * step.x();
        return up ? x < edge : x >= edge;
    };
    int n = int(std::clamp((edge - corner.x()) / step.x(), 0.0, double(most)));
    while (n > 0 && !inside(n - 1))
        --n;
    while (n < most && inside(n))
        ++n;
    return n;
}

LabelRegister::Blocked *LabelRegister::blocked_for(const QRectF &box, double angle, const Checks &checks)
{
    if (m_texts.size() < kBlockedFrom || checks.except >= 0 || !(box.width() >= 0 && box.height() >= 0))
        return nullptr;
    // What meets a box meets every larger one at that corner: boxes share the
    // cells of their size taken down to a quarter millimetre.
    const double w = std::floor(box.width() / kBlockedCell) * kBlockedCell;
    const double h = std::floor(box.height() / kBlockedCell) * kBlockedCell;
    for (Blocked &b : m_blocked)
        if (b.w == w && b.h == h && b.angle == angle && b.lines == checks.lines && b.contours == checks.contours
            && b.guides == checks.guides && b.dimension == checks.dimension)
            return &b;
    m_blocked.push_back({.w = w,
                         .h = h,
                         .angle = angle,
                         .lines = checks.lines,
                         .contours = checks.contours,
                         .guides = checks.guides,
                         .dimension = checks.dimension,
                         .cells = std::vector<uint64_t>(size_t(kBlockedWords * kBlockedRows), 0)});
    return &m_blocked.back();
}

// One search of place(): the label's tries in the order of its moves, and
// what the failed ones tell of the tries still to come. A try that fails
// tells which of the next moves of its row, going the same way, must fail
// too: those whose box still meets what it met (a text, a bore's circle, a
// line), those whose middle stays on texts, all of them once a try is held
// at the room's edge. For each row and way, `next` holds the first move
// number (counted outward) not known to fail.
struct LabelRegister::Search
{
    static constexpr int kRowsHere = 8;

    Search(LabelRegister &reg, const Label &l, const LabelMoves &m, const Shape &shape, const Rule &rule,
           const Checks &checks);
    Search(const Search &) = delete;
    Search &operator=(const Search &) = delete;

    // The move of the search's k-th step (0, then 1, -1 ... or 1, 2 ...).
    int move_of(int k) const
    {
        return m.one_way_first || !other_way ? (k <= reach ? k : reach - k) : (k % 2 ? 1 : -1) * ((k + 1) / 2);
    }
    std::optional<Try> at(int move, int row) const
    {
        if (shape)
            return shape(move, row);
        const QPointF d =
            listed ? (move == 0 ? QPointF() : m.places[size_t(move - 1)]) : move * m.step + row * m.row_step;
        return Try{l.anchor + d, own_box.translated(d), {}};
    }
    // The try of `move` and `row`, the search's try number `tries`: the
    // number of the text that tells the label when it was placed or counted
    // there, else -1.
    int attempt(int move, int row, std::pair<int, int> *chosen);
    // Whether the try's `box` is known to fail without a look at the page
    // (the boxes known not to stand, the cells under texts, what the row's
    // last try met); `first_free` moved past the moves known to fail with it.
    bool known_to_fail(const QRectF &box, size_t way, int n, bool held, bool looking, const Blocker &last,
                       int &first_free) const;
    // What a failed try met, kept for the tries to come.
    void learn(const Blocker &blocker, const QRectF &box, size_t way, int n, bool held, bool looking, int &first_free);
    // An equal label near the try's `box` that may tell this one.
    void look_for_equal(const QRectF &box);
    // After the search's k-th step: `k` moved on past the steps no row may
    // take; false when no step is left worth taking.
    bool skip(int &k);

    LabelRegister &reg;
    const Label &l;
    const LabelMoves &m;
    const Shape &shape;
    const Rule &rule;
    const Checks checks; // the caller's, with the label's kind told
    const QRectF own_box;
    const bool listed;
    const double step_len;
    const bool straight;
    const int reach;
    const int rows;
    const bool other_way;
    const bool along_x;
    const int moves;
    std::array<std::array<int, 2>, kRowsHere> next_here{};
    std::vector<std::array<int, 2>> next_far;
    std::array<int, 2> *next = nullptr;
    std::array<Blocker, 2> *met = nullptr;
    // Where a box of this size is known not to stand (a crowded page only).
    Blocked *memo = nullptr;
    int equal = -1; // an equal label a try met, that may tell this one
    // The page's equal labels, looked up at the first try that looks for one
    // (`maybe`: not looked up yet); once none are known, no try looks.
    QHash<QString, std::vector<int>>::const_iterator same;
    bool maybe = false;
    int tries = 0;
};

LabelRegister::Search::Search(LabelRegister &reg, const Label &l, const LabelMoves &m, const Shape &shape,
                              const Rule &rule, const Checks &checks)
    : reg(reg), l(l), m(m), shape(shape), rule(rule), checks(of_kind(checks, l.kind)), own_box(box_of(l)),
      listed(!shape && !m.places.empty()), step_len(std::hypot(m.step.x(), m.step.y())),
      straight(!shape && !listed && step_len > 0 && (m.step.x() == 0 || m.step.y() == 0)),
      reach(listed ? int(m.places.size()) : m.reach), rows(listed ? 1 : m.rows), other_way(!listed && m.other_way),
      along_x(m.step.y() == 0), moves(other_way ? 2 * reach + 1 : reach + 1)
{
    if (rows > kRowsHere)
        next_far.assign(size_t(rows), {0, 0});
    next = rows > kRowsHere ? next_far.data() : next_here.data();
    reg.m_met.assign(size_t(std::max(rows, 0)), {}); // the rows this search has
    met = reg.m_met.data();
    memo = straight && !rule ? reg.blocked_for(own_box, l.style.angle, checks) : nullptr;
    same = reg.m_countable.constEnd();
    maybe = m.count_within > 0 && l.count == 1;
    if (maybe && reg.m_texts.size() >= kBlockedFrom) {
        // A crowded page, where first tries mostly fail: looked up before them.
        same = reg.m_countable.constFind(l.text);
        maybe = same != reg.m_countable.constEnd();
    }
}

bool LabelRegister::Search::known_to_fail(const QRectF &box, size_t way, int n, bool held, bool looking,
                                          const Blocker &last, int &first_free) const
{
    if (memo) {
        const QPointF unit = way == 0 ? m.step / step_len : -m.step / step_len;
        if (const int marked = memo->run(box.topLeft(), unit * step_len, reach - n + 1); marked > 0) {
            if (!looking)
                first_free = held ? INT_MAX : n + marked;
            return true;
        }
    }
    // Listed places and shapes have no step: nothing to divide by.
    const QPointF unit = !straight ? QPointF() : way == 0 ? m.step / step_len : -m.step / step_len;
    if (!straight && last.meets(box, l.style.angle))
        return true;
    if (const double run = reg.covered_run(box, unit); run >= 0) {
        if (straight && !looking)
            first_free = held ? INT_MAX : n + 1 + int(run / step_len);
        return true;
    }
    return false;
}

void LabelRegister::Search::learn(const Blocker &blocker, const QRectF &box, size_t way, int n, bool held, bool looking,
                                  int &first_free)
{
    if (memo && (blocker.kind != Blocker::Kind::None))
        memo->mark(blocker);
    if (!straight || looking)
        return;
    if (held) {
        first_free = INT_MAX; // every further move on this way stands where this one did
    } else {
        // The moves whose box would still meet what this one met.
        const bool up = (way == 0) == ((along_x ? m.step.x() : m.step.y()) > 0);
        const double ahead = blocker.leave(box, l.style.angle, along_x, up);
        const double moves_ahead = std::ceil(ahead / step_len - 1e-9);
        first_free = std::max(first_free, n + clamp_cell(moves_ahead, 1, reach + 1));
    }
}

void LabelRegister::Search::look_for_equal(const QRectF &box)
{
    if (same == reg.m_countable.constEnd()) {
        same = reg.m_countable.constFind(l.text);
        maybe = same != reg.m_countable.constEnd();
    }
    if (!maybe)
        return;
    for (int id : *same) {
        const Text &o = reg.m_texts[size_t(id)];
        if (o.label.kind == l.kind && !o.drawn && too_close(box, l.style.angle, o.box, o.label.style.angle)) {
            equal = id;
            return;
        }
    }
}

int LabelRegister::Search::attempt(int move, int row, std::pair<int, int> *chosen)
{
    static const QRectF zone = room();
    const size_t way = move < 0 ? 1 : 0;
    const int n = std::abs(move);
    const bool looking = maybe && tries < m.count_within && equal < 0;
    int &first_free = next[row][way];
    // A try known to fail is not made, but it counts as a failed one.
    if (looking || n >= first_free) {
        std::optional<Try> t = at(move, row);
        if (!t)
            return -1;
        bool held = false; // moved back along its way by the room's edge
        if (m.into_room && !holds(zone, t->box)) {
            const QRectF inside = dentro_de(t->box, zone);
            const QPointF d = inside.topLeft() - t->box.topLeft();
            held = (along_x ? d.x() : d.y()) != 0;
            t->anchor += d;
            t->box = inside;
        }
        Blocker &last = met[row][way];
        // A try that looks for an equal label is made all the same,
        // but where it is known to fail, only the looking is done.
        if (!known_to_fail(t->box, way, n, held, looking, last, first_free)) {
            Blocker blocker;
            if (reg.fits(t->box, l.style.angle, t->lines, checks, &blocker) && (!rule || rule(*t, move, row))) {
                Label placed = l;
                placed.anchor = t->anchor;
                if (chosen)
                    *chosen = {move, row};
                const int id = reg.record(placed, t->box);
                reg.record_lines(t->lines);
                if (m.count_within > 0)
                    reg.m_countable[l.text].push_back(id);
                return id;
            }
            last = blocker;
            learn(blocker, t->box, way, n, held, looking, first_free);
        }
        if (looking)
            look_for_equal(t->box);
    }
    if (equal >= 0 && tries >= m.count_after) {
        if (reg.count(equal, m.count_slide))
            return equal;
        equal = -1; // the longer text found no room: this one goes on looking
        memo = straight && !rule ? reg.blocked_for(own_box, l.style.angle, checks) : nullptr;
    }
    return -1;
}

bool LabelRegister::Search::skip(int &k)
{
    if (!straight || equal >= 0 || tries < m.count_within)
        return true;
    // The first move each way that some row may still take.
    int low_up = INT_MAX, low_down = INT_MAX;
    for (int row = 0; row < rows; ++row) {
        low_up = std::min(low_up, next[row][0]);
        low_down = std::min(low_down, next[row][1]);
    }
    // The tries before the next one any row may take fail; they still
    // count. No such try, and no equal label to tell: done.
    const bool alternating = other_way && !m.one_way_first;
    const auto next_try = [&](bool up, int low) {
        // This way's first move that some row may take and whose try comes after this one: its try.
        if (alternating) {
            const int n = std::max(low, up ? (k + 3) / 2 : (k + 2) / 2);
            return n <= reach ? (up ? 2 * n - 1 : 2 * n) : INT_MAX;
        }
        const int n = std::max(low, up ? k + 1 : std::max(1, k + 1 - reach));
        return n <= reach ? (up ? n : reach + n) : INT_MAX;
    };
    const int skip_to = std::min(next_try(true, low_up), other_way ? next_try(false, low_down) : INT_MAX);
    if (skip_to >= moves)
        return false;
    if (skip_to > k + 1) {
        tries += rows * (skip_to - (k + 1));
        k = skip_to - 1;
    }
    return true;
}

int LabelRegister::place(const Label &l, const LabelMoves &m, const Shape &shape, const Rule &rule,
                         const Checks &checks, std::pair<int, int> *chosen)
{
    Search search(*this, l, m, shape, rule, checks);
    for (int k = 0; k < search.moves; ++k) {
        const int move = search.move_of(k);
        for (int row = 0; row < search.rows; ++row, ++search.tries) {
            if (const int id = search.attempt(move, row, chosen); id >= 0)
                return id;
        }
        if (!search.skip(k))
            break;
    }
    if (!m.stay)
        return -1;
    if (chosen)
        *chosen = {0, 0};
    std::optional<Try> own = search.at(0, 0);
    if (!own)
        return -1;
    Label placed = l;
    placed.anchor = own->anchor;
    const int id = record(placed, own->box);
    record_lines(own->lines);
    return id;
}

} // namespace drawing
