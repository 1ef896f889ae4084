// The register's records: the lines and circles a page hands over, the
// texts placed or put, a counted label's growth, trials and their undoing,
// and the drawing of every text it holds.
#include "base/drawing/labels/label_register.h"

#include "base/core/thread_scratch.h"
#include "base/drawing/labels/label_register_geometry.h"
#include "base/drawing/labels/text_metrics.h"

#include <algorithm>
#include <cmath>

namespace drawing {

using namespace label_geometry;

namespace {

// Segments a page holds before lines drawn twice are looked for.
constexpr size_t kMergeFrom = 1024;

// Coordinates become whole hundredths of a point, so that ends differing only by rounding noise
// can meet as equal map keys: 31.184 and 31.1841 both give 3118. The value must be finite, which
// `add_segment` checks before it asks for a key.
long long key_of(double v)
{
    return std::llround(v * 100);
}

// Arrays of registers gone, emptied but keeping their room, for the
// thread's next pages: a page then pays for what it holds, not for growing.
template <typename T>
std::vector<std::vector<T>> &spares()
{
    return thread_scratch<std::vector<std::vector<T>>>();
}

// The array taken arrives empty, as `give_back` clears it before keeping it, but with its old
// capacity. Without a spare, `v` stays as it was.
template <typename T>
void take_spare(std::vector<T> &v)
{
    std::vector<std::vector<T>> &kept = spares<T>();
    if (kept.empty())
        return;
    v = std::move(kept.back());
    kept.pop_back();
}

template <typename T>
void give_back(std::vector<T> &v)
{
    // A page at a time a thread, and a heavy page's arrays are let go.
    constexpr size_t kKept = 2, kMostKept = size_t(1) << 15;
    std::vector<std::vector<T>> &kept = spares<T>();
    // An array without capacity has no room worth keeping. One above 32768 elements, or a third of
    // its type, is left to be freed with its register.
    if (v.capacity() == 0 || v.capacity() > kMostKept || kept.size() >= kKept)
        return;
    v.clear();
    kept.push_back(std::move(v));
}

} // namespace

// The count shows from two upwards. With "Ø5 P=12mm", a count of 3 and `count_at` 2, the parts
// "Ø5", " ×3" and " P=12mm" join to "Ø5 ×3 P=12mm".
QString LabelRegister::Label::final_text() const
{
    if (count <= 1)
        return text;
    const QString mark = QStringLiteral(" ×") + QString::number(count);
    if (count_at < 0 || count_at >= text.size())
        return text + mark;
    return text.left(count_at) + mark + text.mid(count_at);
}

LabelRegister::LabelRegister()
{
    take_spare(m_texts);
    take_spare(m_segments);
}

LabelRegister::~LabelRegister()
{
    give_back(m_texts);
    give_back(m_segments);
}

QRectF LabelRegister::room()
{
    // The frame's 1.2 pt line at 11 mm, the title block's top at 29 mm.
    const double m = 0.5 * mm;
    // With y up the page, the rectangle's `top()` is its smaller y, the edge by the title block,
    // and `bottom()` the edge by the upper frame line. `dentro_de` relies on the same order.
    return QRectF(QPointF(11 * mm + m, 29 * mm + m), QPointF(kPageWidth - 11 * mm - m, kPageHeight - 11 * mm - m));
}

// Measured with the count included, so a label's box must be taken again whenever its count
// changes.
QRectF LabelRegister::box_of(const Label &l)
{
    return caja_texto(l.anchor.x(), l.anchor.y(), l.final_text(), l.style.bold, l.style.size, l.style.centred,
                      l.style.angle);
}

void LabelRegister::add_segment(const Segment &s)
{
    // A line with an end that is not finite is dropped here, before it can reach the keys or the
    // grid.
    if (!std::isfinite(s.a.x()) || !std::isfinite(s.a.y()) || !std::isfinite(s.b.x()) || !std::isfinite(s.b.y()))
        return;
    const bool vertical = std::abs(s.a.x() - s.b.x()) < 1e-9;
    const bool horizontal = std::abs(s.a.y() - s.b.y()) < 1e-9;
    const double grow = half_width(s.what);
    // Lines drawn twice are merged once the page holds many (few pages do).
    const bool merge = !m_trials && m_segments.size() >= kMergeFrom;
    if (merge && s.what == Line::Tick) {
        const QPointF mid = (s.a + s.b) / 2;
        // The -1 keeps ticks apart from the line keys below, whose first part is never negative.
        // The index stored is the one the tick gets when it is appended at the end.
        if (!m_collinear.try_emplace({-1, false, key_of(mid.x()), key_of(mid.y())}, int(m_segments.size())).second)
            return; // one tick drawn twice is one tick
    } else if (merge && (vertical || horizontal) && s.what != Line::Contour && s.what != Line::Pending) {
        // Collinear lines from one end (a shared edge) are one line: the longest.
        const double line = vertical ? s.a.x() : s.a.y();
        const double lo = vertical ? std::min(s.a.y(), s.b.y()) : std::min(s.a.x(), s.b.x());
        const double hi = vertical ? std::max(s.a.y(), s.b.y()) : std::max(s.a.x(), s.b.x());
        // A stored line can share either end with the new one, so both are looked up, the low end
        // first.
        for (const bool from_lo : {true, false}) {
            const auto key =
                std::make_tuple(int(s.what) * 2 + (from_lo ? 0 : 1), vertical, key_of(line), key_of(from_lo ? lo : hi));
            const auto it = m_collinear.find(key);
            if (it == m_collinear.end())
                continue;
            Segment &o = m_segments[size_t(it->second)];
            const double olo = vertical ? std::min(o.a.y(), o.b.y()) : std::min(o.a.x(), o.b.x());
            const double ohi = vertical ? std::max(o.a.y(), o.b.y()) : std::max(o.a.x(), o.b.x());
            // The stored line already covers the new one, within half a key unit: with 0 to 50
            // stored, 0 to 30 adds nothing.
            if (olo <= lo + 0.005 && ohi >= hi - 0.005)
                return;
            // Otherwise the stored line is stretched in place and keeps its index. With 0 to 50
            // stored and 0 to 80 new, it becomes 0 to 80, and its high-end key moves from 5000 to
            // 8000. The key erased differs from the one `it` points to in its first part, so `it`
            // stays valid.
            const double nlo = std::min(lo, olo), nhi = std::max(hi, ohi);
            // The other end's key moves with the line.
            m_collinear.erase(std::make_tuple(int(s.what) * 2 + (from_lo ? 1 : 0), vertical, key_of(line),
                                              key_of(from_lo ? ohi : olo)));
            o.a = vertical ? QPointF(line, nlo) : QPointF(nlo, line);
            o.b = vertical ? QPointF(line, nhi) : QPointF(nhi, line);
            m_collinear[std::make_tuple(int(s.what) * 2 + (from_lo ? 1 : 0), vertical, key_of(line),
                                        key_of(from_lo ? nhi : nlo))] = it->second;
            // The same index goes in again without a removal, as the longer bounds contain the
            // earlier ones.
            m_segment_grid.insert(it->second, bounds(o, grow));
            return;
        }
        const int id = int(m_segments.size());
        // Each line is filed under both its ends, the low one with an even first part and the high
        // one with an odd, so a low end never matches a high end.
        m_collinear[std::make_tuple(int(s.what) * 2, vertical, key_of(line), key_of(lo))] = id;
        m_collinear[std::make_tuple(int(s.what) * 2 + 1, vertical, key_of(line), key_of(hi))] = id;
    }
    m_segment_grid.insert(int(m_segments.size()), bounds(s, grow));
    m_segments.push_back(s);
}

void LabelRegister::add_line(QPointF a, QPointF b, Line what)
{
    add_segment({a, b, what});
}

// Pending lines are never merged, so a growth of the array means this line got its own number. It
// is -1 when the line was refused.
int LabelRegister::add_pending(QPointF a, QPointF b)
{
    const size_t before = m_segments.size();
    add_segment({a, b, Line::Pending});
    return m_segments.size() > before ? int(before) : -1;
}

void LabelRegister::remove_line(int id)
{
    // The -1 of a refused pending line passes through harmlessly. During a trial nothing is
    // removed.
    if (id < 0 || size_t(id) >= m_segments.size() || m_trials)
        return;
    m_blocked.clear();
    const Segment &s = m_segments[size_t(id)];
    // Only the grid forgets the line. Its segment stays in the array, so the numbers of later
    // lines remain valid.
    m_segment_grid.remove(id, bounds(s, half_width(s.what)));
}

void LabelRegister::add_rect(const QRectF &r, Line what)
{
    const QRectF n = r.normalized();
    add_segment({n.topLeft(), n.topRight(), what});
    add_segment({n.topRight(), n.bottomRight(), what});
    add_segment({n.bottomRight(), n.bottomLeft(), what});
    add_segment({n.bottomLeft(), n.topLeft(), what});
}

void LabelRegister::add_circle(QPointF centre, double r)
{
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()) || !std::isfinite(r))
        return;
    const double a = std::abs(r);
    const QRectF box(centre.x() - a, centre.y() - a, 2 * a, 2 * a);
    m_circle_grid.insert(int(m_circles.size()), box);
    m_circle_bounds = m_circles.empty() ? box : m_circle_bounds.united(box);
    m_circles.push_back({centre, a});
}

// A text whose box is not finite still gets its number and is drawn later, but it enters neither
// the grid nor the covered cells.
int LabelRegister::record(const Label &l, const QRectF &box)
{
    const int id = int(m_texts.size());
    m_texts.push_back({l, box, false});
    if (finite(box)) {
        m_text_grid.insert(id, box);
        cover(box);
    }
    return id;
}

void LabelRegister::record_lines(std::span<const Segment> lines)
{
    for (const Segment &s : lines)
        add_segment(s);
}

// Nothing is checked for room here: the caller has already decided the place.
int LabelRegister::put(const Label &l, std::span<const Segment> lines)
{
    const int id = record(l, box_of(l));
    record_lines(lines);
    return id;
}

bool LabelRegister::count(int i, int slide)
{
    // The work is done on a copy, so a failed search leaves the recorded label as it was.
    Label grown = m_texts[size_t(i)].label;
    ++grown.count;
    const QPointF at = grown.anchor;
    const bool up = turned(grown.style.angle);
    // Where the longer text no longer fits, it slides along its line by 0.5 mm steps, back first.
    for (int k = 0; k <= slide; ++k) {
        // The offsets run 0, -0.5, +0.5, -1, +1 mm, so a `slide` of 4 reaches 1 mm each way.
        const double d = (k % 2 ? -1 : 1) * ((k + 1) / 2) * 0.5 * mm;
        grown.anchor = at + (up ? QPointF(0, d) : QPointF(d, 0));
        const QRectF b = box_of(grown);
        // The label's own recorded box is left out, or the longer text would collide with itself.
        if (!fits(b, grown.style.angle, {}, of_kind({.except = i}, grown.kind)))
            continue;
        Text &t = m_texts[size_t(i)];
        m_blocked.clear();
        if (finite(t.box)) {
            // The old box must leave the grid before `t.box` is overwritten, as the removal needs
            // it.
            m_text_grid.remove(i, t.box);
            uncover(t.box); // it may slide off cells it covered
        }
        t.label = grown;
        t.box = b;
        m_text_grid.insert(i, b);
        cover(b);
        return true;
    }
    return false;
}

void LabelRegister::draw(PageCanvas &c, const Label &l)
{
    const QString text = l.final_text();
    const QString font = l.style.bold ? QStringLiteral("Helvetica-Bold") : QStringLiteral("Helvetica");
    c.set_font(font, l.style.size);
    c.set_fill_color(l.style.colour);
    if (turned(l.style.angle)) {
        // The origin moves to the anchor before the turn, so the text is drawn at 0, 0. The saved
        // state keeps the turn from later drawing.
        c.save_state();
        c.translate(l.anchor.x(), l.anchor.y());
        c.rotate(90);
        if (l.style.centred)
            c.draw_centred_string(0, 0, text);
        else
            c.draw_string(0, 0, text);
        c.restore_state();
    } else if (l.style.centred) {
        c.draw_centred_string(l.anchor.x(), l.anchor.y(), text);
    } else {
        c.draw_string(l.anchor.x(), l.anchor.y(), text);
    }
    m_drawn.push_back({.text = text,
                       .anchor = l.anchor,
                       .angle = l.style.angle,
                       .font = font,
                       .size = l.style.size,
                       .centred = l.style.centred,
                       .kind = l.kind,
                       .count = l.count});
}

void LabelRegister::draw_pending(PageCanvas &c)
{
    bool any = false;
    // The state is saved at the first undrawn text only, so a call with nothing to draw writes
    // nothing to the canvas. Texts recorded later are picked up by another call.
    for (Text &t : m_texts) {
        if (t.drawn)
            continue;
        if (!any)
            c.save_state();
        any = true;
        draw(c, t.label);
        t.drawn = true;
    }
    if (any)
        c.restore_state();
}

// The text enters the list of drawn texts but not `m_texts`, so it has no number and
// `draw_pending` does not meet it.
void LabelRegister::draw_now(PageCanvas &c, const Label &l)
{
    draw(c, l);
}

void LabelRegister::draw_recorded(PageCanvas &c, int i)
{
    Text &t = m_texts[size_t(i)];
    if (t.drawn)
        return;
    draw(c, t.label);
    // The flag keeps `draw_pending` from drawing this text a second time.
    t.drawn = true;
}

// Trials may nest, and each mark needs one `undo` or `keep` to bring the counter back. While it is
// above zero, lines are neither merged nor removed, so cutting the arrays back to their marked
// sizes is enough to take lines back.
LabelRegister::Mark LabelRegister::mark()
{
    ++m_trials;
    return {m_texts.size(), m_segments.size(), m_text_grid.mark(), m_segment_grid.mark()};
}

void LabelRegister::undo(const Mark &m)
{
    m_blocked.clear();
    // The countable lists are cleaned while the labels going away can still be read, so this must
    // come before the resize. With a mark at 5 texts, a list of 3, 7 and 9 keeps only 3.
    for (size_t i = m.texts; i < m_texts.size(); ++i) {
        const auto it = m_countable.find(m_texts[i].label.text);
        if (it == m_countable.end())
            continue;
        std::erase_if(*it, [&](int id) { return size_t(id) >= m.texts; });
        if (it->empty())
            m_countable.erase(it);
    }
    m_text_grid.undo(m.texts_grid);
    m_segment_grid.undo(m.segments_grid);
    m_texts.resize(m.texts);
    m_segments.resize(m.segments);
    --m_trials;
}

void LabelRegister::keep(const Mark &m)
{
    --m_trials;
    // Cells are covered only when the outermost trial ends, as an inner one could still be undone
    // with it. The outer mark's range includes the texts of the inner trials.
    for (size_t i = m.texts; i < m_texts.size() && !m_trials; ++i)
        if (finite(m_texts[i].box))
            cover(m_texts[i].box);
}

// Each direction is handled alone and the size never changes. In a zone from 0 to 100, a box from
// 95 to 115 moves to 80 to 100. A box longer than the zone in one direction is not moved in that
// direction.
QRectF dentro_de(const QRectF &caja, const QRectF &zona)
{
    QRectF r = caja;
    if (r.width() <= zona.width()) {
        if (r.left() < zona.left())
            r.moveLeft(zona.left());
        else if (r.right() > zona.right())
            r.moveRight(zona.right());
    }
    if (r.height() <= zona.height()) {
        if (r.top() < zona.top())
            r.moveTop(zona.top());
        else if (r.bottom() > zona.bottom())
            r.moveBottom(zona.bottom());
    }
    return r;
}

} // namespace drawing
