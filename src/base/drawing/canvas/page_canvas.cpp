#include "base/drawing/canvas/page_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <utility>

namespace drawing {
namespace {

// Page geometry beyond the limit is worked in long double: a point 1e300
// points away plus a translation must neither overflow nor lose the part
// that shows.
struct Far
{
    long double x, y;
};

// The square everything is cut to, a point inside the limit so that the
// round trip through the inverse transform cannot step past it.
constexpr long double kCut = kCoordinateLimit - 1.0;

Far to_page(const QTransform &t, long double x, long double y)
{
    return {t.m11() * x + t.m21() * y + t.dx(), t.m12() * x + t.m22() * y + t.dy()};
}

Far to_page(const QTransform &t, QPointF p)
{
    return to_page(t, p.x(), p.y());
}

bool within(Far p)
{
    return std::fabs(p.x) <= kCut && std::fabs(p.y) <= kCut;
}

// The same test in double, for the points of every shape: a result that
// overflows is not within.
bool within(const QTransform &t, QPointF p)
{
    const double x = t.m11() * p.x() + t.m21() * p.y() + t.dx();
    const double y = t.m12() * p.x() + t.m22() * p.y() + t.dy();
    return std::abs(x) <= double(kCut) && std::abs(y) <= double(kCut);
}

// Where the segment from `in` (inside the side) to `out` (beyond it)
// crosses the side `sign` * coordinate = kCut, worked from the inside end so
// that a far end loses no precision.
Far crossing(const Far &in, const Far &out, bool on_x, long double sign)
{
    if (on_x) {
        const long double t = (sign * kCut - in.x) / (out.x - in.x);
        return {sign * kCut, in.y + t * (out.y - in.y)};
    }
    const long double t = (sign * kCut - in.y) / (out.y - in.y);
    return {in.x + t * (out.x - in.x), sign * kCut};
}

bool inside_side(const Far &p, bool on_x, long double sign)
{
    return sign * (on_x ? p.x : p.y) <= kCut;
}

// The part of the segment a-b inside the square, cut one side at a time.
std::optional<std::pair<Far, Far>> cut_segment(Far a, Far b)
{
    for (int side = 0; side < 4; ++side) {
        const bool on_x = side < 2;
        const long double sign = side % 2 == 0 ? 1 : -1;
        const bool in_a = inside_side(a, on_x, sign), in_b = inside_side(b, on_x, sign);
        if (!in_a && !in_b)
            return std::nullopt;
        if (!in_a)
            a = crossing(b, a, on_x, sign);
        else if (!in_b)
            b = crossing(a, b, on_x, sign);
    }
    return std::make_pair(a, b);
}

// The polygon cut to the square, one side at a time (Sutherland-Hodgman);
// empty when nothing of it lies inside.
std::vector<Far> cut_polygon(std::vector<Far> poly)
{
    for (int side = 0; side < 4 && !poly.empty(); ++side) {
        const bool on_x = side < 2;
        const long double sign = side % 2 == 0 ? 1 : -1;
        std::vector<Far> out;
        out.reserve(poly.size() + 4);
        for (size_t i = 0; i < poly.size(); ++i) {
            const Far &cur = poly[i];
            const Far &prev = poly[(i + poly.size() - 1) % poly.size()];
            const bool in_cur = inside_side(cur, on_x, sign), in_prev = inside_side(prev, on_x, sign);
            if (in_cur && !in_prev)
                out.push_back(crossing(cur, prev, on_x, sign));
            else if (!in_cur && in_prev)
                out.push_back(crossing(prev, cur, on_x, sign));
            if (in_cur)
                out.push_back(cur);
        }
        poly = std::move(out);
    }
    return poly;
}

[[noreturn]] void not_finite()
{
    throw CanvasError(QStringLiteral("coordenada no finita"));
}

// Every drawing call checks its numbers: kept inline, the refusal out of line.
template <typename... Values>
void check_finite(Values... values)
{
    if (!(std::isfinite(values) && ...))
        not_finite();
}

// Each byte's value as a hex digit, -1 for none: colours are set at every
// line a page draws.
constexpr std::array<signed char, 256> kHexDigits = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    for (int c = 0; c < 10; ++c)
        t[size_t('0' + c)] = static_cast<signed char>(c);
    for (int c = 0; c < 6; ++c) {
        t[size_t('a' + c)] = static_cast<signed char>(10 + c);
        t[size_t('A' + c)] = static_cast<signed char>(10 + c);
    }
    return t;
}();

template <typename Values>
void check_dash(const Values &on_off)
{
    for (double v : on_off)
        if (!std::isfinite(v) || v < 0)
            throw CanvasError(QStringLiteral("patrón de trazos no válido"));
}

int hex_digit(char c)
{
    return kHexDigits[static_cast<unsigned char>(c)];
}

} // namespace

void CanvasPath::move_to(double x, double y)
{
    m_subpaths.push_back(SubPath{{QPointF(x, y)}, false});
}

void CanvasPath::line_to(double x, double y)
{
    if (m_subpaths.empty() || m_subpaths.back().closed)
        move_to(x, y);
    else
        m_subpaths.back().points.emplace_back(x, y);
}

void CanvasPath::close()
{
    if (!m_subpaths.empty())
        m_subpaths.back().closed = true;
}

size_t CanvasPath::point_count() const
{
    size_t n = 0;
    for (const SubPath &s : m_subpaths)
        n += s.points.size();
    return n;
}

QRgb parse_hex_color(QLatin1String hex)
{
    if (hex.size() != 7 || hex[0] != QLatin1Char('#'))
        throw CanvasError(QStringLiteral("color no válido: ") + QString(hex));
    QRgb rgb = 0;
    for (int i = 1; i < 7; ++i) {
        const int d = hex_digit(hex.data()[i]);
        if (d < 0)
            throw CanvasError(QStringLiteral("color no válido: ") + QString(hex));
        rgb = (rgb << 4) | QRgb(d);
    }
    return rgb | 0xff000000;
}

QString hex_color(QRgb rgb)
{
    return QStringLiteral("#%1").arg(rgb & 0xffffff, 6, 16, QLatin1Char('0')).toUpper();
}

QRgb PageCanvas::colour_of(QLatin1String hex)
{
    uint64_t key = 0;
    if (hex.size() == 7) {
        std::memcpy(&key, hex.data(), 7);
        for (const KnownColour &k : m_colours)
            if (k.hex == key)
                return k.rgb;
    }
    const QRgb rgb = parse_hex_color(hex); // throws on a text of another form
    KnownColour &k = m_colours[m_next_colour];
    m_next_colour = (m_next_colour + 1) % m_colours.size();
    k.hex = key;
    k.rgb = rgb;
    return rgb;
}

void PageCanvas::set_stroke_color(QLatin1String hex)
{
    m_state.stroke = colour_of(hex);
}

void PageCanvas::set_fill_color(QLatin1String hex)
{
    m_state.fill = colour_of(hex);
}

void PageCanvas::set_dash(std::vector<double> on_off)
{
    check_dash(on_off);
    m_state.dash = std::move(on_off);
}

void PageCanvas::set_dash(std::initializer_list<double> on_off)
{
    check_dash(on_off);
    m_state.dash.assign(on_off);
}

void PageCanvas::set_font(const QString &name, double size)
{
    if (name != QLatin1String("Helvetica") && name != QLatin1String("Helvetica-Bold"))
        throw CanvasError(QStringLiteral("fuente desconocida: ") + name);
    if (!std::isfinite(size) || size <= 0)
        throw CanvasError(QStringLiteral("tamaño de fuente no válido"));
    m_state.font = name;
    m_state.font_size = size;
}

void PageCanvas::save_state()
{
    // Copied into a slot kept from an earlier save, its dash list into that
    // slot's own room.
    if (m_levels == m_saved.size())
        m_saved.push_back(m_state);
    else
        m_saved[m_levels] = m_state;
    ++m_levels;
}

void PageCanvas::restore_state()
{
    if (m_levels == 0)
        throw CanvasError(QStringLiteral("restauración sin estado guardado"));
    // The slot takes the state left, to be written over at its next save.
    std::swap(m_state, m_saved[--m_levels]);
}

void PageCanvas::translate(double dx, double dy)
{
    check_finite(dx, dy);
    m_state.ctm.translate(dx, dy);
}

void PageCanvas::rotate(double degrees)
{
    check_finite(degrees);
    m_state.ctm.rotate(degrees);
    m_state.angle += degrees;
}

void PageCanvas::line(double x1, double y1, double x2, double y2)
{
    check_finite(x1, y1, x2, y2, m_state.line_width);
    if (within(m_state.ctm, QPointF(x1, y1)) && within(m_state.ctm, QPointF(x2, y2))) {
        paint_line(QPointF(x1, y1), QPointF(x2, y2));
        return;
    }
    CanvasPath path;
    path.move_to(x1, y1);
    path.line_to(x2, y2);
    paint_cut(path, true, false);
}

void PageCanvas::rect(double x, double y, double w, double h, bool stroke, bool fill)
{
    check_finite(x, y, w, h, m_state.line_width);
    const QTransform &t = m_state.ctm;
    if (within(t, QPointF(x, y)) && within(t, QPointF(x + w, y)) && within(t, QPointF(x + w, y + h))
        && within(t, QPointF(x, y + h))) {
        paint_rect(x, y, w, h, stroke, fill);
        return;
    }
    if (!stroke && !fill)
        return;
    // The far corners from sides that may not add up in double.
    const long double x2 = static_cast<long double>(x) + w, y2 = static_cast<long double>(y) + h;
    const std::vector<Far> cut =
        cut_polygon({to_page(t, x, y), to_page(t, x2, y), to_page(t, x2, y2), to_page(t, x, y2)});
    if (cut.empty())
        return;
    const QTransform back = t.inverted();
    CanvasPath path;
    for (const Far &p : cut) {
        const QPointF q = back.map(QPointF(double(p.x), double(p.y)));
        path.line_to(q.x(), q.y());
    }
    path.close();
    paint_path(path, stroke, fill);
}

void PageCanvas::circle(double cx, double cy, double r, bool stroke, bool fill)
{
    check_finite(cx, cy, r, m_state.line_width);
    const Far c = to_page(m_state.ctm, QPointF(cx, cy));
    const long double radius = std::fabs(static_cast<long double>(r));
    if (within(c) && radius <= kCut) {
        paint_circle(QPointF(cx, cy), r, stroke, fill);
        return;
    }
    if (!stroke && !fill)
        return;
    // Nearest and farthest points of the square from the centre.
    const long double nx = std::clamp(c.x, -kCut, kCut) - c.x, ny = std::clamp(c.y, -kCut, kCut) - c.y;
    const long double fx = std::fabs(c.x) + kCut, fy = std::fabs(c.y) + kCut;
    const long double reach = std::fabs(static_cast<long double>(m_state.line_width));
    if (std::sqrt(nx * nx + ny * ny) > radius + reach)
        return; // wholly beyond the limit
    CanvasPath path;
    if (std::sqrt(fx * fx + fy * fy) < radius - reach) {
        // The square lies inside the disc: only the fill shows.
        if (!fill)
            return;
        const QTransform back = m_state.ctm.inverted();
        for (const QPointF &p :
             {QPointF(-kCut, -kCut), QPointF(kCut, -kCut), QPointF(kCut, kCut), QPointF(-kCut, kCut)}) {
            const QPointF q = back.map(p);
            path.line_to(q.x(), q.y());
        }
        path.close();
        paint_path(path, false, true);
        return;
    }
    // The rim crosses the square: the circle as a polygon of short chords
    // (a turn looks the same in user space and on the page), cut there.
    constexpr int kChords = 4096;
    for (int i = 0; i < kChords; ++i) {
        const long double a = 2 * std::numbers::pi_v<long double> * i / kChords;
        path.line_to(double(cx + radius * std::cos(a)), double(cy + radius * std::sin(a)));
    }
    path.close();
    paint_cut(path, stroke, fill);
}

void PageCanvas::draw_path(const CanvasPath &path, bool stroke, bool fill)
{
    check_finite(m_state.line_width);
    bool inside = true;
    for (const CanvasPath::SubPath &s : path.subpaths())
        for (const QPointF &p : s.points) {
            check_finite(p.x(), p.y());
            inside = inside && within(m_state.ctm, p);
        }
    if (inside)
        paint_path(path, stroke, fill);
    else
        paint_cut(path, stroke, fill);
}

void PageCanvas::paint_cut(const CanvasPath &path, bool stroke, bool fill)
{
    if ((!stroke && !fill) || path.empty())
        return;
    const QTransform &t = m_state.ctm;
    const QTransform back = t.inverted();
    const auto add_ring = [&](CanvasPath &out, const std::vector<Far> &ring) {
        if (ring.empty())
            return;
        for (const Far &p : ring) {
            const QPointF u = back.map(QPointF(double(p.x), double(p.y)));
            out.line_to(u.x(), u.y());
        }
        out.close();
    };
    // A closed sub-path is cut as an area (its sides along the limit lie far
    // off the sheet); an open one is filled as an area and stroked piece by
    // piece, so that no side is stroked that it does not have.
    CanvasPath rings, areas, lines;
    bool open = false;
    for (const CanvasPath::SubPath &s : path.subpaths()) {
        std::vector<Far> page;
        page.reserve(s.points.size());
        for (const QPointF &p : s.points)
            page.push_back(to_page(t, p));
        if (s.closed) {
            add_ring(rings, cut_polygon(page));
            continue;
        }
        open = true;
        if (fill)
            add_ring(areas, cut_polygon(page));
        if (!stroke)
            continue;
        bool joined = false; // the last piece ends where this one begins
        for (size_t i = 0; i + 1 < page.size(); ++i) {
            const auto piece = cut_segment(page[i], page[i + 1]);
            if (!piece) {
                joined = false;
                continue;
            }
            const QPointF a = back.map(QPointF(double(piece->first.x), double(piece->first.y)));
            const QPointF b = back.map(QPointF(double(piece->second.x), double(piece->second.y)));
            if (!joined)
                lines.move_to(a.x(), a.y());
            lines.line_to(b.x(), b.y());
            joined = within(page[i + 1]);
        }
    }
    if (!open) {
        if (!rings.empty())
            paint_path(rings, stroke, fill);
        return;
    }
    const auto append = [](CanvasPath &to, const CanvasPath &from) {
        for (const CanvasPath::SubPath &s : from.subpaths()) {
            to.move_to(s.points.front().x(), s.points.front().y());
            for (size_t i = 1; i < s.points.size(); ++i)
                to.line_to(s.points[i].x(), s.points[i].y());
            if (s.closed)
                to.close();
        }
    };
    if (fill) {
        append(areas, rings);
        if (!areas.empty())
            paint_path(areas, false, true);
    }
    if (stroke) {
        append(lines, rings);
        if (!lines.empty())
            paint_path(lines, true, false);
    }
}

void PageCanvas::draw_string(double x, double y, const QString &text)
{
    check_finite(x, y);
    if (within(m_state.ctm, QPointF(x, y)))
        paint_text(QPointF(x, y), text, TextAlign::Left);
}

void PageCanvas::draw_centred_string(double x, double y, const QString &text)
{
    check_finite(x, y);
    if (within(m_state.ctm, QPointF(x, y)))
        paint_text(QPointF(x, y), text, TextAlign::Centre);
}

void PageCanvas::end_page()
{
    m_levels = 0; // the slots keep their room for the next page
    m_state = CanvasState();
    page_ended();
}

} // namespace drawing
