#include "base/drawing/label_register.h"

#include "base/drawing/metricas_texto.h"

#include <algorithm>
#include <cmath>

namespace drawing {
namespace {

// Half the widest stroke a text keeps clear of (the panel outline's 1.5 pt).
constexpr double kHalfStroke = 0.75;

double half_width(LabelRegister::Line what)
{
    switch (what) {
    case LabelRegister::Line::Contour: return kHalfStroke;
    case LabelRegister::Line::Axis: return 0.2;
    default: return 0.2;
    }
}

// How far a text keeps from a line of this kind, beyond its stroke.
double air(LabelRegister::Line what)
{
    // A text stands 0.8 mm from its own dimension line, 0.2 mm from the next
    // level's; a short form's leader lies on its line or on its text's baseline.
    return what == LabelRegister::Line::DimensionLine || what == LabelRegister::Line::Leader ? 0.0 : kCruce;
}

bool is_contour(LabelRegister::Line what)
{
    return what == LabelRegister::Line::Contour || what == LabelRegister::Line::Axis;
}

QRectF bounds(const LabelRegister::Segment &s, double grow)
{
    return QRectF(s.a, s.b).normalized().adjusted(-grow, -grow, grow, grow);
}

// Whether the segment a-b meets the rectangle (Liang-Barsky clipping).
bool segment_meets(QPointF a, QPointF b, const QRectF &r)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

bool finite(const QRectF &r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right())
           && std::isfinite(r.bottom());
}

bool turned(double angle)
{
    return std::abs(angle - 90) < 1e-9;
}

// Whether two texts stand too close: see the header.
bool too_close(const QRectF &a, double angle_a, const QRectF &b, double angle_b)
{
    const double dx = std::max(b.left() - a.right(), a.left() - b.right());
    const double dy = std::max(b.top() - a.bottom(), a.top() - b.bottom());
    if (turned(angle_a) != turned(angle_b))
        return dx < kHolgura && dy < kHolgura;
    const double along = turned(angle_a) ? dy : dx, across = turned(angle_a) ? dx : dy;
    if (along >= 0)
        return along < kHueco && across < kPila;
    return across < kHolgura;
}

long long key_of(double v)
{
    return std::llround(v * 100);
}

} // namespace

QString LabelRegister::Label::final_text() const
{
    return count > 1 ? text + QStringLiteral(" ×") + QString::number(count) : text;
}

LabelRegister::LabelRegister() = default;

QRectF LabelRegister::room()
{
    // The frame's 1.2 pt line at 11 mm, the title block's top at 29 mm.
    const double m = 0.5 * mm;
    return QRectF(QPointF(11 * mm + m, 29 * mm + m), QPointF(kPageWidth - 11 * mm - m, kPageHeight - 11 * mm - m));
}

QRectF LabelRegister::box_of(const Label &l)
{
    return caja_texto(l.anchor.x(), l.anchor.y(), l.final_text(), l.style.bold, l.style.size, l.style.centred,
                      l.style.angle);
}

void LabelRegister::add_segment(const Segment &s)
{
    if (!std::isfinite(s.a.x()) || !std::isfinite(s.a.y()) || !std::isfinite(s.b.x()) || !std::isfinite(s.b.y()))
        return;
    const bool vertical = std::abs(s.a.x() - s.b.x()) < 1e-9;
    const bool horizontal = std::abs(s.a.y() - s.b.y()) < 1e-9;
    const double grow = half_width(s.what);
    if (!m_trials && s.what == Line::Tick) {
        const QPointF mid = (s.a + s.b) / 2;
        if (!m_collinear.try_emplace({-1, false, key_of(mid.x()), key_of(mid.y())}, int(m_segments.size()))
                 .second)
            return;   // one tick drawn twice is one tick
    } else if (!m_trials && (vertical || horizontal) && s.what != Line::Contour) {
        // Collinear lines from one end (a shared edge) are one line: the longest.
        const double line = vertical ? s.a.x() : s.a.y();
        const double lo = vertical ? std::min(s.a.y(), s.b.y()) : std::min(s.a.x(), s.b.x());
        const double hi = vertical ? std::max(s.a.y(), s.b.y()) : std::max(s.a.x(), s.b.x());
        for (const bool from_lo : {true, false}) {
            const auto key = std::make_tuple(int(s.what) * 2 + (from_lo ? 0 : 1), vertical, key_of(line),
                                             key_of(from_lo ? lo : hi));
            const auto it = m_collinear.find(key);
            if (it == m_collinear.end())
                continue;
            Segment &o = m_segments[size_t(it->second)];
            const double olo = vertical ? std::min(o.a.y(), o.b.y()) : std::min(o.a.x(), o.b.x());
            const double ohi = vertical ? std::max(o.a.y(), o.b.y()) : std::max(o.a.x(), o.b.x());
            if (olo <= lo + 0.005 && ohi >= hi - 0.005)
                return;
            const double nlo = std::min(lo, olo), nhi = std::max(hi, ohi);
            // The other end's key moves with the line.
            m_collinear.erase(std::make_tuple(int(s.what) * 2 + (from_lo ? 1 : 0), vertical, key_of(line),
                                              key_of(from_lo ? ohi : olo)));
            o.a = vertical ? QPointF(line, nlo) : QPointF(nlo, line);
            o.b = vertical ? QPointF(line, nhi) : QPointF(nhi, line);
            m_collinear[std::make_tuple(int(s.what) * 2 + (from_lo ? 1 : 0), vertical, key_of(line),
                                        key_of(from_lo ? nhi : nlo))] = it->second;
            m_segment_grid.insert(it->second, bounds(o, grow));
            return;
        }
        const int id = int(m_segments.size());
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
    m_circle_grid.insert(int(m_circles.size()), QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
    m_circles.push_back({centre, std::abs(r)});
}

bool LabelRegister::texts_clear(const QRectF &box, double angle, int except) const
{
    ++m_stamp;
    m_seen_text.resize(m_texts.size());
    const QRectF near = box.adjusted(-kPila, -kPila, kPila, kPila);
    return !m_text_grid.visit(near, [&](int id) {
        if (id == except || m_seen_text[size_t(id)] == m_stamp)
            return false;
        m_seen_text[size_t(id)] = m_stamp;
        const Text &t = m_texts[size_t(id)];
        return too_close(box, angle, t.box, t.label.style.angle);
    });
}

bool LabelRegister::circles_clear(const QRectF &box) const
{
    ++m_stamp;
    m_seen_circle.resize(m_circles.size());
    const QRectF near = box.adjusted(-kHolgura, -kHolgura, kHolgura, kHolgura);
    return !m_circle_grid.visit(near, [&](int id) {
        if (m_seen_circle[size_t(id)] == m_stamp)
            return false;
        m_seen_circle[size_t(id)] = m_stamp;
        const Circle &c = m_circles[size_t(id)];
        const double dx = std::max({box.left() - c.centre.x(), 0.0, c.centre.x() - box.right()});
        const double dy = std::max({box.top() - c.centre.y(), 0.0, c.centre.y() - box.bottom()});
        return std::hypot(dx, dy) < c.r + kHolgura;
    });
}

bool LabelRegister::lines_clear(const QRectF &box, const Checks &checks) const
{
    if (!checks.lines && !checks.contours)
        return true;
    ++m_stamp;
    m_seen_segment.resize(m_segments.size());
    const double reach = kCruce + kHalfStroke;
    const QRectF near = box.adjusted(-reach, -reach, reach, reach);
    return !m_segment_grid.visit(near, [&](int id) {
        if (m_seen_segment[size_t(id)] == m_stamp)
            return false;
        m_seen_segment[size_t(id)] = m_stamp;
        const Segment &s = m_segments[size_t(id)];
        if (is_contour(s.what) ? !checks.contours : !checks.lines)
            return false;
        if (s.what == Line::Guide && !checks.guides)
            return false;
        const double g = air(s.what) + half_width(s.what);
        return segment_meets(s.a, s.b, box.adjusted(-g, -g, g, g));
    });
}

namespace {

// The distance from p to the segment a-b.
double distance_to(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    const double t = len2 > 0 ? std::clamp(((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2, 0.0, 1.0) : 0.0;
    const QPointF q = a + t * d;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

} // namespace

bool LabelRegister::own_lines_clear(std::span<const Segment> own) const
{
    for (const Segment &s : own) {
        // A dimension's line through a bore circle would read as the bore's.
        ++m_stamp;
        m_seen_circle.resize(m_circles.size());
        const bool through = m_circle_grid.visit(bounds(s, kCruce), [&](int id) {
            if (m_seen_circle[size_t(id)] == m_stamp)
                return false;
            m_seen_circle[size_t(id)] = m_stamp;
            const Circle &c = m_circles[size_t(id)];
            return distance_to(c.centre, s.a, s.b) < c.r + kCruce;
        });
        if (through)
            return false;
        const double g = air(s.what) + half_width(s.what);
        ++m_stamp;
        m_seen_text.resize(m_texts.size());
        const bool met = m_text_grid.visit(bounds(s, g), [&](int id) {
            if (m_seen_text[size_t(id)] == m_stamp)
                return false;
            m_seen_text[size_t(id)] = m_stamp;
            return segment_meets(s.a, s.b, m_texts[size_t(id)].box.adjusted(-g, -g, g, g));
        });
        if (met)
            return false;
    }
    return true;
}

bool LabelRegister::fits(const QRectF &box, double angle, std::span<const Segment> own, const Checks &checks) const
{
    return finite(box) && room().contains(box) && texts_clear(box, angle, checks.except) && circles_clear(box)
           && lines_clear(box, checks) && (!checks.lines || own_lines_clear(own));
}

int LabelRegister::record(const Label &l, const QRectF &box)
{
    const int id = int(m_texts.size());
    m_texts.push_back({l, box, false});
    if (finite(box))
        m_text_grid.insert(id, box);
    return id;
}

void LabelRegister::record_lines(std::span<const Segment> lines)
{
    for (const Segment &s : lines)
        add_segment(s);
}

int LabelRegister::put(const Label &l, std::span<const Segment> lines)
{
    const int id = record(l, box_of(l));
    record_lines(lines);
    return id;
}

bool LabelRegister::count(int i, int slide)
{
    Label grown = m_texts[size_t(i)].label;
    ++grown.count;
    const QPointF at = grown.anchor;
    const bool up = turned(grown.style.angle);
    // Where the longer text no longer fits, it slides along its line by 0.5 mm steps, back first.
    for (int k = 0; k <= slide; ++k) {
        const double d = (k % 2 ? -1 : 1) * ((k + 1) / 2) * 0.5 * mm;
        grown.anchor = at + (up ? QPointF(0, d) : QPointF(d, 0));
        const QRectF b = box_of(grown);
        if (!fits(b, grown.style.angle, {}, {.except = i}))
            continue;
        Text &t = m_texts[size_t(i)];
        if (finite(t.box))
            m_text_grid.remove(i, t.box);
        t.label = grown;
        t.box = b;
        m_text_grid.insert(i, b);
        return true;
    }
    return false;
}

int LabelRegister::place(const Label &l, const LabelMoves &m, const Shape &shape, const Rule &rule,
                         const Checks &checks, std::pair<int, int> *chosen)
{
    const QRectF own_box = box_of(l);
    const QRectF zone = room();
    const Shape moved = shape ? shape : Shape([&](int move, int row) -> std::optional<Try> {
        const QPointF d = move * m.step + row * m.row_step;
        return Try{l.anchor + d, own_box.translated(d), {}};
    });
    int equal = -1;   // an equal label a try met, that may tell this one
    int tries = 0;
    const int moves = m.other_way ? 2 * m.reach + 1 : m.reach + 1;
    for (int k = 0; k < moves; ++k) {
        const int move = m.one_way_first || !m.other_way ? (k <= m.reach ? k : m.reach - k)
                                                         : (k % 2 ? 1 : -1) * ((k + 1) / 2);
        for (int row = 0; row < m.rows; ++row, ++tries) {
            std::optional<Try> t = moved(move, row);
            if (!t)
                continue;
            if (m.into_room) {
                const QRectF inside = dentro_de(t->box, zone);
                const QPointF d = inside.topLeft() - t->box.topLeft();
                t->anchor += d;
                t->box = inside;
                for (Segment &s : t->lines) {
                    s.a += d;
                    s.b += d;
                }
            }
            if (fits(t->box, l.style.angle, t->lines, checks) && (!rule || rule(*t, move, row))) {
                Label placed = l;
                placed.anchor = t->anchor;
                if (chosen)
                    *chosen = {move, row};
                const int id = record(placed, t->box);
                record_lines(t->lines);
                return id;
            }
            if (tries < m.count_within && equal < 0 && l.count == 1) {
                ++m_stamp;
                m_seen_text.resize(m_texts.size());
                const QRectF near = t->box.adjusted(-kPila, -kPila, kPila, kPila);
                m_text_grid.visit(near, [&](int id) {
                    const Text &o = m_texts[size_t(id)];
                    if (o.label.kind == l.kind && o.label.text == l.text && !o.drawn
                        && too_close(t->box, l.style.angle, o.box, o.label.style.angle)) {
                        equal = id;
                        return true;
                    }
                    return false;
                });
            }
            if (equal >= 0 && tries >= m.count_after) {
                if (count(equal, m.count_slide))
                    return equal;
                equal = -1;   // the longer text found no room: this one goes on looking
            }
        }
    }
    if (!m.stay)
        return -1;
    if (chosen)
        *chosen = {0, 0};
    std::optional<Try> own = moved(0, 0);
    if (!own)
        return -1;
    Label placed = l;
    placed.anchor = own->anchor;
    const int id = record(placed, own->box);
    record_lines(own->lines);
    return id;
}

void LabelRegister::draw(PageCanvas &c, const Label &l)
{
    const QString text = l.final_text();
    const QString font = l.style.bold ? QStringLiteral("Helvetica-Bold") : QStringLiteral("Helvetica");
    c.set_font(font, l.style.size);
    c.set_fill_color(l.style.colour);
    if (turned(l.style.angle)) {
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
    t.drawn = true;
}

LabelRegister::Mark LabelRegister::mark()
{
    ++m_trials;
    return {m_texts.size(), m_segments.size(), m_text_grid.mark(), m_segment_grid.mark()};
}

void LabelRegister::undo(const Mark &m)
{
    m_text_grid.undo(m.texts_grid);
    m_segment_grid.undo(m.segments_grid);
    m_texts.resize(m.texts);
    m_segments.resize(m.segments);
    --m_trials;
}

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
