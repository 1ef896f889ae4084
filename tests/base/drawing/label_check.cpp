#include "label_check.h"

#include "base/drawing/cotas.h"
#include "base/drawing/plano_taller.h"
#include "base/exports/pdf_fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <tuple>
#include <utility>

namespace label_check {
namespace {

using Op = CanvasRecord::Op;

// Text measured at ten times its size on a 72-dpi device: hinting then no
// longer rounds the outlines to whole points.
constexpr double kMeasureScale = 10.0;

struct Measure
{
    QRectF tight; // y down from the baseline, at the text's own size
    double advance;
};

Measure measure(const QString &font, double size, const QString &text)
{
    static QMutex mutex;
    static std::map<std::pair<bool, double>, std::unique_ptr<QFontMetricsF>> metrics;
    static QImage device = [] {
        QImage image(8, 8, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(72 / 0.0254));
        image.setDotsPerMeterY(qRound(72 / 0.0254));
        return image;
    }();
    const QMutexLocker lock(&mutex);
    const bool bold = font == QLatin1String("Helvetica-Bold");
    auto &fm = metrics[{bold, size}];
    if (!fm) {
        QFont f = exports::pdf_font(size * kMeasureScale, bold);
        f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoFontMerging));
        fm = std::make_unique<QFontMetricsF>(f, &device);
    }
    const QRectF big = fm->tightBoundingRect(text);
    return {QRectF(big.x() / kMeasureScale, big.y() / kMeasureScale, big.width() / kMeasureScale,
                   big.height() / kMeasureScale),
            fm->horizontalAdvance(text) / kMeasureScale};
}

QPointF turn(QPointF p, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    return {p.x() * c - p.y() * s, p.x() * s + p.y() * c};
}

// The extent of the corners along the unit direction `axis`.
std::pair<double, double> project(const std::array<QPointF, 4> &corners, QPointF axis)
{
    double lo = INFINITY, hi = -INFINITY;
    for (const QPointF &p : corners) {
        const double d = p.x() * axis.x() + p.y() * axis.y();
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return {lo, hi};
}

std::array<QPointF, 4> rect_corners(const QRectF &r)
{
    return {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
}

// The overlap of two convex quadrilaterals along the separating axes given
// by their edges: the least depth, negative when they are apart.
double penetration(const std::array<QPointF, 4> &a, const std::array<QPointF, 4> &b)
{
    double least = INFINITY;
    for (const auto *poly : {&a, &b}) {
        for (int i = 0; i < 2; ++i) {
            const QPointF e = (*poly)[size_t(i + 1)] - (*poly)[size_t(i)];
            const double len = std::hypot(e.x(), e.y());
            if (len <= 0)
                continue;
            const QPointF axis(-e.y() / len, e.x() / len);
            const auto [alo, ahi] = project(a, axis);
            const auto [blo, bhi] = project(b, axis);
            least = std::min(least, std::min(ahi, bhi) - std::max(alo, blo));
        }
    }
    return least;
}

bool inside(const InkBox &box, const QRectF &rect, double tolerance)
{
    const QRectF r = rect.adjusted(-tolerance, -tolerance, tolerance, tolerance);
    for (const QPointF &p : box.corners())
        if (p.x() < r.left() || p.x() > r.right() || p.y() < r.top() || p.y() > r.bottom())
            return false;
    return true;
}

bool near(double a, double b, double tol = 0.5)
{
    return std::abs(a - b) <= tol;
}

QRectF rect_of(const CanvasRecord &r)
{
    return QRectF(r.points[0].x(), r.points[0].y(), r.w, r.h).normalized();
}

// The frame: the first plain stroked rectangle of the page.
std::optional<QRectF> find_frame(std::span<const CanvasRecord> records)
{
    for (const CanvasRecord &r : records)
        if (r.op == Op::Rect && r.stroke && !r.fill && r.angle == 0)
            return rect_of(r);
    return std::nullopt;
}

// The title block: a filled, stroked rectangle standing on the frame's bottom
// edge across its whole width; with the index of its record (the renderer
// draws it last, its texts after it).
std::optional<std::pair<QRectF, size_t>> find_title_block(std::span<const CanvasRecord> records,
                                                          const std::optional<QRectF> &frame)
{
    if (!frame)
        return std::nullopt;
    for (size_t i = 0; i < records.size(); ++i) {
        const CanvasRecord &r = records[i];
        if (r.op != Op::Rect || !r.stroke || !r.fill || r.angle != 0)
            continue;
        const QRectF b = rect_of(r);
        if (near(b.top(), frame->top()) && near(b.left(), frame->left()) && near(b.width(), frame->width()))
            return std::make_pair(b, i);
    }
    return std::nullopt;
}

// The plan view's panel outline: the rectangle stroked 1.5 pt wide.
std::optional<QRectF> find_panel(std::span<const CanvasRecord> records)
{
    for (const CanvasRecord &r : records)
        if (r.op == Op::Rect && r.stroke && r.line_width == 1.5 && r.angle == 0)
            return rect_of(r);
    return std::nullopt;
}

// The title block's cells: split by the lines that cross it whole.
std::vector<QRectF> find_cells(std::span<const CanvasRecord> records, const QRectF &block)
{
    std::set<double> xs{block.left(), block.right()}, ys{block.top(), block.bottom()};
    for (const CanvasRecord &r : records) {
        if (r.op != Op::Line)
            continue;
        const QPointF a = r.points[0], b = r.points[1];
        if (near(a.x(), b.x(), 0.01) && a.x() > block.left() + 0.5 && a.x() < block.right() - 0.5
            && near(std::min(a.y(), b.y()), block.top()) && near(std::max(a.y(), b.y()), block.bottom()))
            xs.insert(a.x());
        if (near(a.y(), b.y(), 0.01) && a.y() > block.top() + 0.5 && a.y() < block.bottom() - 0.5
            && near(std::min(a.x(), b.x()), block.left()) && near(std::max(a.x(), b.x()), block.right()))
            ys.insert(a.y());
    }
    std::vector<QRectF> cells;
    for (auto x = xs.begin(); std::next(x) != xs.end(); ++x)
        for (auto y = ys.begin(); std::next(y) != ys.end(); ++y)
            cells.emplace_back(QPointF(*x, *y), QPointF(*std::next(x), *std::next(y)));
    return cells;
}

// The four sides of a stroked rectangle as bands of the stroke's width.
std::vector<QRectF> outline_bands(const QRectF &r, double width)
{
    const double h = width / 2;
    return {QRectF(r.left() - h, r.top() - h, r.width() + width, width),
            QRectF(r.left() - h, r.bottom() - h, r.width() + width, width),
            QRectF(r.left() - h, r.top() - h, width, r.height() + width),
            QRectF(r.right() - h, r.top() - h, width, r.height() + width)};
}

std::array<QPointF, 4> band(QPointF a, QPointF b, double width)
{
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    const QPointF n = len > 0 ? QPointF(-d.y(), d.x()) * (width / 2 / len) : QPointF(0, 0);
    return {a + n, b + n, b - n, a - n};
}

// The dimension marks of the page as bands of their stroke: the 45° ticks
// at a dimension line's ends, the dimension lines between them and the
// short forms' leaders (a line from a tick's middle). Extension lines run
// through a tick's middle, not from it, and are left out.
std::vector<std::array<QPointF, 4>> dimension_marks(std::span<const CanvasRecord> records)
{
    constexpr double tick = 2.4 * drawing::mm;
    std::vector<QPointF> middles;
    std::vector<const CanvasRecord *> lines;
    std::vector<std::array<QPointF, 4>> marks;
    for (const CanvasRecord &r : records) {
        if (r.op != Op::Line || r.line_width != 0.4)
            continue;
        const QPointF d = r.points[1] - r.points[0];
        if (near(std::abs(d.x()), tick, 0.05) && near(std::abs(d.y()), tick, 0.05)) {
            middles.push_back((r.points[0] + r.points[1]) / 2);
            marks.push_back(band(r.points[0], r.points[1], r.line_width));
        } else {
            lines.push_back(&r);
        }
    }
    const auto at_middle = [&](QPointF p) {
        return std::any_of(middles.begin(), middles.end(),
                           [&](QPointF m) { return near(m.x(), p.x(), 0.05) && near(m.y(), p.y(), 0.05); });
    };
    for (const CanvasRecord *r : lines)
        if (at_middle(r->points[0]) || at_middle(r->points[1]))
            marks.push_back(band(r->points[0], r->points[1], r->line_width));
    return marks;
}

const QRegularExpression &number_form()
{
    static const QRegularExpression re(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    return re;
}

// "100 + 5×32": the first value, then the count and the pitch of the rest.
const QRegularExpression &row_form()
{
    static const QRegularExpression re(
        QStringLiteral("^(-?\\d+(?:\\.\\d+)?)\\s*\\+\\s*(\\d+)\\s*\\x{00D7}\\s*(\\d+(?:\\.\\d+)?)$"));
    return re;
}

// "Ø5 ×6": a label standing for several equal ones.
const QRegularExpression &counted_form()
{
    static const QRegularExpression re(QStringLiteral("^(.*\\S)\\s*\\x{00D7}\\s*(\\d+)$"));
    return re;
}

QString printed(double value)
{
    const auto text = drawing::limpiar_cota_str(value);
    return text ? text.value() : QString();
}

QString quoted(const Label &l)
{
    return QStringLiteral("\"%1\" (%2)").arg(l.text, kind_name(l.kind));
}

} // namespace

QString kind_name(Kind kind)
{
    switch (kind) {
    case Kind::Dimension: return QStringLiteral("dimension");
    case Kind::Bore: return QStringLiteral("bore");
    case Kind::Depth: return QStringLiteral("depth");
    case Kind::Radius: return QStringLiteral("radius");
    case Kind::TitleBlock: return QStringLiteral("title block");
    case Kind::Other: break;
    }
    return QStringLiteral("other");
}

std::array<QPointF, 4> InkBox::corners() const
{
    std::array<QPointF, 4> out = rect_corners(local);
    for (QPointF &p : out)
        p = origin + turn(p, angle);
    return out;
}

QRectF InkBox::bounds() const
{
    const auto c = corners();
    double l = INFINITY, r = -INFINITY, t = INFINITY, b = -INFINITY;
    for (const QPointF &p : c) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
}

InkBox ink_box(const CanvasRecord &text)
{
    InkBox box;
    box.angle = text.angle;
    const Measure m = measure(text.font, text.font_size, text.text);
    const double dx = text.align == drawing::TextAlign::Centre ? -m.advance / 2 : 0.0;
    box.origin = text.points[0] + turn(QPointF(dx, 0), text.angle);
    // Qt's rectangle runs down from the baseline; the page runs up.
    if (!m.tight.isEmpty())
        box.local = QRectF(QPointF(m.tight.left(), -m.tight.bottom()), QPointF(m.tight.right(), -m.tight.top()));
    return box;
}

bool overlap(const InkBox &a, const InkBox &b, double tolerance)
{
    if (a.local.isEmpty() || b.local.isEmpty())
        return false;
    return penetration(a.corners(), b.corners()) > tolerance;
}

bool run_together(const InkBox &a, const InkBox &b, double gap)
{
    if (a.local.isEmpty() || b.local.isEmpty())
        return false;
    const double turn_between = std::fmod(std::abs(a.angle - b.angle), 180.0);
    if (std::min(turn_between, 180.0 - turn_between) > 0.5)
        return false;
    const QPointF along = turn(QPointF(1, 0), a.angle), across = turn(QPointF(0, 1), a.angle);
    const auto ca = a.corners(), cb = b.corners();
    const auto [a0, a1] = project(ca, across);
    const auto [b0, b1] = project(cb, across);
    if (std::min(a1, b1) - std::max(a0, b0) <= 0)
        return false; // one above the other
    const auto [p0, p1] = project(ca, along);
    const auto [q0, q1] = project(cb, along);
    return std::max(p0, q0) - std::min(p1, q1) < gap;
}

Kind classify(const CanvasRecord &text, bool in_title_block)
{
    const QString &t = text.text;
    if (in_title_block)
        return Kind::TitleBlock;
    if (t.startsWith(QChar(0x00D8)))
        return Kind::Bore;
    if (t.startsWith(QLatin1String("P=")))
        return Kind::Depth;
    if (t.size() > 1 && t[0] == QLatin1Char('R') && t[1].isDigit())
        return Kind::Radius;
    if (number_form().match(t).hasMatch() || row_form().match(t).hasMatch())
        return Kind::Dimension;
    return Kind::Other;
}

std::vector<std::pair<QString, int>> values_shown(const QString &text)
{
    if (const auto row = row_form().match(text); row.hasMatch()) {
        const double first = row.captured(1).toDouble();
        const int count = row.captured(2).toInt();
        const double pitch = row.captured(3).toDouble();
        std::vector<std::pair<QString, int>> out{{printed(first), 1}};
        for (int i = 1; i <= count; ++i)
            out.emplace_back(printed(first + i * pitch), 1);
        return out;
    }
    if (const auto counted = counted_form().match(text); counted.hasMatch())
        return {{counted.captured(1), counted.captured(2).toInt()}};
    return {{text, 1}};
}

int PageReport::fault_count() const
{
    return int(overlaps.size() + side_by_side.size() + too_close.size() + outside_frame.size() + over_title_block.size()
               + outside_cell.size() + on_outline.size() + on_contour.size() + near_circle.size() + far_from_bore.size()
               + crossed.size() + extension_crossed.size() + unregistered.size() + (register_missing ? 1 : 0)
               + missing.size() + miscounted.size() + unlocated.size());
}

QString PageReport::describe() const
{
    QStringList lines;
    const auto pairs = [&](const char *what, const std::vector<std::pair<int, int>> &list) {
        for (const auto &[a, b] : list)
            lines << QLatin1String(what)
                    + QStringLiteral(": %1 and %2").arg(quoted(labels[size_t(a)]), quoted(labels[size_t(b)]));
    };
    const auto singles = [&](const char *what, const std::vector<int> &list) {
        for (int i : list)
            lines << QLatin1String(what) + QStringLiteral(": ") + quoted(labels[size_t(i)]);
    };
    const auto texts = [&](const char *what, const QStringList &list) {
        for (const QString &m : list)
            lines << QLatin1String(what) + QStringLiteral(": ") + m;
    };
    pairs("over each other", overlaps);
    pairs("side by side under 1 mm apart", side_by_side);
    pairs("under 0.8 mm apart", too_close);
    singles("outside the frame", outside_frame);
    singles("over the title block", over_title_block);
    singles("past its title-block cell", outside_cell);
    singles("on the panel outline", on_outline);
    singles("on a contour", on_contour);
    singles("under 0.8 mm from another bore's circle", near_circle);
    singles("far from every bore of its diameter", far_from_bore);
    singles("a dimension line or tick through", crossed);
    singles("an extension line through", extension_crossed);
    singles("not in the register", unregistered);
    if (register_missing)
        lines << QStringLiteral("no register handed over");
    texts("missing", missing);
    texts("miscounted", miscounted);
    texts("not located", unlocated);
    return lines.join(QLatin1Char('\n'));
}

std::map<QString, int> PageReport::pairs_by_kind() const
{
    std::map<QString, int> out;
    for (const auto &[a, b] : overlaps) {
        QString ka = kind_name(labels[size_t(a)].kind), kb = kind_name(labels[size_t(b)].kind);
        if (kb < ka)
            std::swap(ka, kb);
        ++out[ka + QStringLiteral("–") + kb];
    }
    return out;
}

namespace {

// Counts shown against counts wanted: fewer is a value missing, more (of
// counted marks: bores, depths, radii) a count that stands for marks the
// page does not have.
void look_for_values(PageReport &report, const std::vector<ExpectedValue> &expected)
{
    std::map<std::pair<Kind, QString>, int> shown;
    for (const Label &l : report.labels)
        for (const auto &[value, count] : values_shown(l.text))
            shown[{l.kind, value}] += count;
    std::map<std::pair<Kind, QString>, int> wanted;
    for (const ExpectedValue &e : expected) {
        int &n = wanted[{e.kind, e.text}];
        n = e.kind == Kind::Dimension ? 1 : n + e.count;
    }
    for (const auto &[key, count] : wanted) {
        const auto it = shown.find(key);
        const int have = it == shown.end() ? 0 : it->second;
        if (have < count)
            report.missing << QStringLiteral("%1 \"%2\": %3 wanted, %4 shown")
                                  .arg(kind_name(key.first), key.second)
                                  .arg(count)
                                  .arg(have);
    }
    for (const auto &[key, have] : shown) {
        if (key.first != Kind::Bore && key.first != Kind::Depth && key.first != Kind::Radius)
            continue;
        const auto it = wanted.find(key);
        const int count = it == wanted.end() ? 0 : it->second;
        if (have > count)
            report.miscounted << QStringLiteral("%1 \"%2\": %3 drawn, %4 counted")
                                     .arg(kind_name(key.first), key.second)
                                     .arg(count)
                                     .arg(have);
    }
}

// The values of the dimension texts along each axis: horizontal texts
// dimension x, vertical ones y.
struct AxisValues
{
    std::vector<double> along_x, along_y;
};

AxisValues dimension_values(const PageReport &report)
{
    AxisValues out;
    for (const Label &l : report.labels) {
        if (l.kind != Kind::Dimension)
            continue;
        const double a = l.box.angle * std::numbers::pi / 180.0;
        std::vector<double> *axis = std::abs(std::sin(a)) < 0.01 ? &out.along_x
            : std::abs(std::cos(a)) < 0.01                       ? &out.along_y
                                                                 : nullptr;
        if (!axis)
            continue;
        for (const auto &[value, count] : values_shown(l.text)) {
            bool ok = false;
            const double v = value.toDouble(&ok);
            if (ok)
                axis->push_back(v);
        }
    }
    return out;
}

void locate_bores(PageReport &report, const std::vector<BoreCentre> &bores)
{
    if (bores.empty())
        return;
    const AxisValues values = dimension_values(report);
    const auto printed_near = [](const std::vector<double> &list, double a, double b, double tol) {
        return std::any_of(list.begin(), list.end(),
                           [&](double v) { return std::abs(v - a) <= tol || std::abs(v - b) <= tol; });
    };
    for (const BoreCentre &bore : bores) {
        const bool x_ok = bore.x <= 0.5 || bore.x >= bore.lpx - 0.5
            || printed_near(values.along_x, bore.x, bore.lpx - bore.x, bore.tolerance);
        const bool y_ok = bore.y <= 0.5 || bore.y >= bore.lpy - 0.5
            || printed_near(values.along_y, bore.y, bore.lpy - bore.y, bore.tolerance);
        if (!x_ok || !y_ok)
            report.unlocated << bore.name + QStringLiteral(": ")
                    + (!x_ok && !y_ok ? QStringLiteral("x and y")
                           : !x_ok    ? QStringLiteral("x")
                                      : QStringLiteral("y"))
                    + QStringLiteral(" not printed");
    }
}

// Every text of the page drawn by the register: one entry each.
void compare_register(PageReport &report, std::span<const CanvasRecord> records,
                      const std::vector<RegisteredText> &registered, const Options &options)
{
    std::multimap<QString, size_t> by_text;
    for (size_t i = 0; i < registered.size(); ++i)
        by_text.emplace(registered[i].text, i);
    std::vector<bool> used(registered.size(), false);
    const auto same_angle = [](double a, double b) {
        const double d = std::fmod(std::abs(a - b), 360.0);
        return std::min(d, 360.0 - d) <= 0.01;
    };
    for (size_t li = 0; li < report.labels.size(); ++li) {
        const CanvasRecord &r = records[size_t(report.labels[li].record)];
        const bool centred = r.align == drawing::TextAlign::Centre;
        bool found = false;
        const auto [from, to] = by_text.equal_range(r.text);
        for (auto it = from; it != to && !found; ++it) {
            const RegisteredText &e = registered[it->second];
            const QPointF off = e.anchor - r.points[0];
            const bool same = e.font == r.font && std::abs(e.size - r.font_size) <= 0.01 && e.centred == centred
                && same_angle(e.angle, r.angle) && std::hypot(off.x(), off.y()) <= options.anchor_tolerance;
            if (same && !used[it->second]) {
                used[it->second] = true;
                found = true;
            }
        }
        if (!found)
            report.unregistered.push_back(int(li));
    }
}

// The least distance between two convex quadrilaterals (0 when they meet).
double distance(const std::array<QPointF, 4> &a, const std::array<QPointF, 4> &b)
{
    if (penetration(a, b) > 0)
        return 0;
    const auto point_segment = [](QPointF p, QPointF s0, QPointF s1) {
        const QPointF d = s1 - s0;
        const double len2 = d.x() * d.x() + d.y() * d.y();
        const double t =
            len2 > 0 ? std::clamp(((p.x() - s0.x()) * d.x() + (p.y() - s0.y()) * d.y()) / len2, 0.0, 1.0) : 0.0;
        return std::hypot(p.x() - s0.x() - t * d.x(), p.y() - s0.y() - t * d.y());
    };
    double least = INFINITY;
    for (const auto *poly : {&a, &b}) {
        const auto &other = poly == &a ? b : a;
        for (const QPointF &p : *poly)
            for (size_t i = 0; i < 4; ++i)
                least = std::min(least, point_segment(p, other[i], other[(i + 1) % 4]));
    }
    return least;
}

// Distance from a quadrilateral to a disc's rim (0 when they meet).
double distance_to_circle(const std::array<QPointF, 4> &box, QPointF centre, double r)
{
    const std::array<QPointF, 4> dot{centre, centre, centre, centre};
    const bool centre_inside = penetration(box, dot) >= 0;
    if (centre_inside)
        return 0;
    return std::max(0.0, distance(box, dot) - r);
}

struct Circle
{
    QPointF centre;
    double r = 0;
};

struct Band
{
    std::array<QPointF, 4> corners;
    QRectF bounds;
};

Band band_of(QPointF a, QPointF b, double width)
{
    Band out{band(a, b, std::max(width, 0.1)), QRectF()};
    double l = INFINITY, r = -INFINITY, t = INFINITY, bt = -INFINITY;
    for (const QPointF &p : out.corners) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        bt = std::max(bt, p.y());
    }
    out.bounds = QRectF(QPointF(l, t), QPointF(r, bt));
    return out;
}

// The stroked contours of the page other than the frame, the title block
// and the panel outline: path segments and rectangle sides.
std::vector<Band> contour_bands(std::span<const CanvasRecord> records, const std::set<size_t> &skip)
{
    std::vector<Band> out;
    for (size_t i = 0; i < records.size(); ++i) {
        const CanvasRecord &r = records[i];
        if (!r.stroke || skip.count(i))
            continue;
        if (r.op == Op::Path) {
            for (const drawing::CanvasPath::SubPath &s : r.subpaths) {
                for (size_t k = 0; k + 1 < s.points.size(); ++k)
                    out.push_back(band_of(s.points[k], s.points[k + 1], r.line_width));
                if (s.closed && s.points.size() > 2)
                    out.push_back(band_of(s.points.back(), s.points.front(), r.line_width));
            }
        } else if (r.op == Op::Rect) {
            const QPointF o = r.points[0];
            const std::array<QPointF, 4> c{o, o + turn(QPointF(r.w, 0), r.angle), o + turn(QPointF(r.w, r.h), r.angle),
                                           o + turn(QPointF(0, r.h), r.angle)};
            for (size_t k = 0; k < 4; ++k)
                out.push_back(band_of(c[k], c[(k + 1) % 4], r.line_width));
        }
    }
    return out;
}

// Extension lines: the dimensions' 0.4 lines that run through a tick's
// middle (the dimension lines and leaders start there instead).
std::vector<Band> extension_lines(std::span<const CanvasRecord> records)
{
    constexpr double tick = 2.4 * drawing::mm;
    std::vector<QPointF> middles;
    std::set<QRgb> colours;
    for (const CanvasRecord &r : records) {
        if (r.op != Op::Line || r.line_width != 0.4)
            continue;
        const QPointF d = r.points[1] - r.points[0];
        if (near(std::abs(d.x()), tick, 0.05) && near(std::abs(d.y()), tick, 0.05)) {
            middles.push_back((r.points[0] + r.points[1]) / 2);
            colours.insert(r.stroke_color);
        }
    }
    std::vector<Band> out;
    for (const CanvasRecord &r : records) {
        if (r.op != Op::Line || r.line_width != 0.4 || !colours.count(r.stroke_color))
            continue;
        const QPointF a = r.points[0], b = r.points[1], d = b - a;
        const double len = std::hypot(d.x(), d.y());
        if (len <= 0 || (near(std::abs(d.x()), tick, 0.05) && near(std::abs(d.y()), tick, 0.05)))
            continue;
        const bool through = std::any_of(middles.begin(), middles.end(), [&](QPointF m) {
            const double t = ((m.x() - a.x()) * d.x() + (m.y() - a.y()) * d.y()) / (len * len);
            const double off = std::abs((m.x() - a.x()) * d.y() - (m.y() - a.y()) * d.x()) / len;
            return off < 0.05 && t * len > 0.05 && (1 - t) * len > 0.05;
        });
        if (through)
            out.push_back(band_of(a, b, r.line_width));
    }
    return out;
}

bool touches(const Label &l, const std::vector<Band> &bands, double tol)
{
    const QRectF bounds = l.box.bounds();
    const auto corners = l.box.corners();
    return std::any_of(bands.begin(), bands.end(), [&](const Band &b) {
        return b.bounds.intersects(bounds) && penetration(corners, b.corners) > tol;
    });
}

} // namespace

PageReport check_page(std::span<const CanvasRecord> records, const std::vector<ExpectedValue> &expected,
                      const Options &options)
{
    Wanted wanted;
    wanted.values = expected;
    return check_page(records, wanted, options);
}

PageReport check_page(std::span<const CanvasRecord> records, const Wanted &wanted, const Options &options)
{
    PageReport report;
    report.frame = find_frame(records);
    const auto block = find_title_block(records, report.frame);
    if (block)
        report.title_block = block->first;
    report.panel = find_panel(records);
    const std::vector<QRectF> cells =
        report.title_block ? find_cells(records, *report.title_block) : std::vector<QRectF>{};
    std::set<size_t> not_contours; // the frame, the title block and the panel outline
    std::vector<Circle> circles;
    for (size_t i = 0; i < records.size(); ++i) {
        const CanvasRecord &r = records[i];
        if (r.op == Op::Rect && r.angle == 0
            && ((report.frame && rect_of(r) == *report.frame && !r.fill) || (block && i == block->second)
                || (report.panel && r.line_width == 1.5 && rect_of(r) == *report.panel)))
            not_contours.insert(i);
        if (r.op == Op::Circle)
            circles.push_back({r.points[0], std::abs(r.r)});
        if (r.op != Op::Text || r.text.trimmed().isEmpty())
            continue;
        const bool title = block && i > block->second && block->first.contains(r.points[0]);
        Label l{int(i), r.text, classify(r, title), ink_box(r)};
        if (!l.box.local.isEmpty())
            report.labels.push_back(std::move(l));
    }

    const double tol = options.tolerance;
    const auto marks = dimension_marks(records);
    const auto extensions = extension_lines(records);
    const auto contours = contour_bands(records, not_contours);
    std::vector<QRectF> bounds;
    bounds.reserve(report.labels.size());
    for (const Label &l : report.labels)
        bounds.push_back(l.box.bounds());
    const double reach = std::max(options.side_gap, options.clearance);
    for (size_t i = 0; i < report.labels.size(); ++i) {
        const Label &a = report.labels[i];
        const auto ca = a.box.corners();
        const QRectF near_a = bounds[i].adjusted(-reach, -reach, reach, reach);
        for (size_t j = i + 1; j < report.labels.size(); ++j) {
            const Label &b = report.labels[j];
            if (!near_a.intersects(bounds[j]))
                continue; // farther apart than any gap asked for
            if (overlap(a.box, b.box, tol) || run_together(a.box, b.box, options.line_gap))
                report.overlaps.emplace_back(int(i), int(j));
            else if (run_together(a.box, b.box, options.side_gap - tol))
                report.side_by_side.emplace_back(int(i), int(j));
            else if ((a.kind != Kind::TitleBlock || b.kind != Kind::TitleBlock)
                     && distance(ca, b.box.corners()) < options.clearance - tol)
                report.too_close.emplace_back(int(i), int(j));
        }
        if (report.frame && !inside(a.box, *report.frame, tol))
            report.outside_frame.push_back(int(i));
        if (a.kind == Kind::TitleBlock) {
            const QPointF at = records[size_t(a.record)].points[0];
            const auto cell = std::find_if(cells.begin(), cells.end(), [&](const QRectF &c) { return c.contains(at); });
            if (cell != cells.end() && !inside(a.box, *cell, tol))
                report.outside_cell.push_back(int(i));
            continue;
        }
        if (report.title_block && penetration(ca, rect_corners(*report.title_block)) > tol)
            report.over_title_block.push_back(int(i));
        if (report.panel) {
            for (const QRectF &band : outline_bands(*report.panel, 1.5))
                if (penetration(ca, rect_corners(band)) > tol) {
                    report.on_outline.push_back(int(i));
                    break;
                }
        }
        if (touches(a, contours, tol))
            report.on_contour.push_back(int(i));
        // A bore label's own circle is the nearest one; every other keeps its distance.
        std::vector<double> gaps;
        gaps.reserve(circles.size());
        for (const Circle &c : circles)
            gaps.push_back(distance_to_circle(ca, c.centre, c.r));
        if (a.kind == Kind::Bore && !gaps.empty())
            *std::min_element(gaps.begin(), gaps.end()) = INFINITY;
        if (std::any_of(gaps.begin(), gaps.end(), [&](double g) { return g < options.clearance - tol; }))
            report.near_circle.push_back(int(i));
        if (a.kind == Kind::Bore && wanted.points_per_mm > 0) {
            // "Ø5" and "Ø5 ×23" stand by a circle of radius 2.5 mm on the plan's scale,
            // unless such a bore lies beyond the frame (its label is kept inside).
            const double r = values_shown(a.text).front().first.mid(1).toDouble() / 2 * wanted.points_per_mm;
            bool by_its_bore = false;
            for (const Circle &c : circles) {
                if (std::abs(c.r - r) > 0.05 * wanted.points_per_mm + 0.01)
                    continue;
                by_its_bore = by_its_bore || distance_to_circle(ca, c.centre, c.r) <= options.label_reach
                    || (report.frame && !report.frame->contains(c.centre));
            }
            if (!by_its_bore)
                report.far_from_bore.push_back(int(i));
        }
        if (std::any_of(marks.begin(), marks.end(), [&](const auto &m) { return penetration(ca, m) > tol; }))
            report.crossed.push_back(int(i));
        if (touches(a, extensions, tol))
            report.extension_crossed.push_back(int(i));
    }
    if (!wanted.values.empty())
        look_for_values(report, wanted.values);
    locate_bores(report, wanted.bores);
    if (wanted.registered)
        compare_register(report, records, *wanted.registered, options);
    else
        report.register_missing = wanted.register_required;
    return report;
}

std::vector<std::span<const CanvasRecord>> split_pages(const std::vector<CanvasRecord> &records)
{
    std::vector<std::span<const CanvasRecord>> pages;
    size_t start = 0;
    for (size_t i = 0; i <= records.size(); ++i) {
        if (i == records.size() || (records[i].op == Op::Page && i > 0)) {
            if (i > start)
                pages.emplace_back(records.data() + start, i - start);
            start = i;
        }
    }
    return pages;
}

} // namespace label_check

// ---- The values a piece's drawing must show ---------------------------------

namespace label_check {
namespace {

const Json &value_at(const Json &map, const char *key, const Json &fallback)
{
    const auto it = map.find(key);
    return it == map.end() ? fallback : *it;
}

const Json &list_at(const Json &map, const char *key)
{
    static const Json empty = Json::array();
    const auto it = map.find(key);
    return it != map.end() && it->is_array() ? *it : empty;
}

double read(const Json &map, const char *key, double fallback = 0)
{
    static const Json null;
    return drawing::_safe_float(value_at(map, key, null), fallback);
}

struct Values
{
    double lpx = 0, lpy = 0;
    std::vector<ExpectedValue> out;
    std::set<std::tuple<double, double, double>> radii; // one label per centre and radius on the page

    std::set<QString> dimensions; // a value is dimensioned once, however many points it measures
    // Page points per panel millimetre, and the page positions dimensioned
    // on each axis: a point within 0.5 pt of one of them is not dimensioned
    // again (it could not be told apart).
    double k = 0;
    std::vector<double> xs, ys;

    void add(Kind kind, const QString &text)
    {
        if (text.isEmpty() || (kind == Kind::Dimension && !dimensions.insert(text).second))
            return;
        out.push_back({kind, text, 1});
    }
    static bool fresh(std::vector<double> &seen, double at)
    {
        for (double s : seen)
            if (std::abs(s - at) < 0.5)
                return false;
        seen.push_back(at);
        return true;
    }
    // The point dimensions of one panel point, from its nearest edges, in
    // the order the renderer draws them. `wanted` false: the point takes
    // its place but its values are not listed.
    void point(double x, double y, bool wanted = true)
    {
        if (0.5 < x && x < lpx - 0.5 && fresh(xs, x * k) && wanted)
            add(Kind::Dimension, printed(x <= lpx / 2 ? x : lpx - x));
        if (0.5 < y && y < lpy - 0.5 && fresh(ys, y * k) && wanted)
            add(Kind::Dimension, printed(y >= lpy / 2 ? lpy - y : y));
    }
};

// The plan's scale as the renderer lays the page out.
double page_points_per_mm(double lpx, double lpy, bool side_view)
{
    using drawing::mm;
    const double y_start = 35 * mm + (side_view ? 45 * mm : 0);
    const double max_w = drawing::kPageWidth - 2 * 15 * mm - 2 * 22 * mm;
    const double max_h = (drawing::kPageHeight - 15 * mm - y_start) - 2 * 22 * mm;
    return std::min(max_w / (lpx * mm), max_h / (lpy * mm)) * mm;
}

bool side_view_drawn(const Json &datos, double lpz)
{
    for (const Json &ruta : list_at(datos, "rutas"))
        if (ruta.is_object() && (read(ruta, "dp", lpz) < lpz || read(ruta, "az") != 0))
            return true;
    for (const Json &t : list_at(datos, "taladros"))
        if (t.is_object() && read(t, "dp", lpz) < lpz)
            return true;
    return false;
}

void route_values(Values &v, const Json &ruta)
{
    const auto it = ruta.find("paths");
    if (it == ruta.end() || !it->is_array())
        return;
    int arcs = 0, lines = 0;
    for (const Json &cmd : *it) {
        if (!cmd.is_object())
            return;
        const Json type = value_at(cmd, "type", Json());
        arcs += type == "arc";
        lines += type == "line";
    }
    const bool complex = arcs > 4 || lines > 8;
    if (complex) {
        // The box of a complex route that is not centred on the panel
        // dimensions its centre point.
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        for (const Json &cmd : *it) {
            if (cmd.contains("x")) {
                x0 = std::min(x0, read(cmd, "x"));
                x1 = std::max(x1, read(cmd, "x"));
            }
            if (cmd.contains("y")) {
                y0 = std::min(y0, read(cmd, "y"));
                y1 = std::max(y1, read(cmd, "y"));
            }
        }
        const bool centred = std::abs(x0 - (v.lpx - x1)) <= 1 && std::abs(y0 - (v.lpy - y1)) <= 1 && x0 > 5 && y0 > 5;
        if (std::isfinite(x0) && std::isfinite(y0) && !centred)
            v.point((x0 + x1) / 2, (y0 + y1) / 2, false);
    }
    double px = 0, py = 0;
    for (const Json &cmd : *it) {
        const Json type = value_at(cmd, "type", Json());
        const double x = read(cmd, "x"), y = read(cmd, "y");
        if (type == "arc") {
            const double xc = read(cmd, "xc"), yc = read(cmd, "yc");
            const double r = std::hypot(px - xc, py - yc);
            const auto tenth = [](double d) { return std::round(d * 10) / 10 + 0.0; };
            if (v.radii.insert({tenth(xc), tenth(yc), tenth(r)}).second)
                v.add(Kind::Radius, QStringLiteral("R") + printed(r));
        } else if (!complex) {
            v.point(x, y);
        }
        if (type == "start" || type == "line" || type == "arc") {
            px = x;
            py = y;
        }
    }
}

// A blind pocket of the side view: its x extent (panel mm) and printed depth.
struct Pocket
{
    double from = 0, to = 0;
    QString depth;
};

// The plan points of a route's commands that carry both coordinates.
std::vector<QPointF> plan_points(const Json &paths)
{
    std::vector<QPointF> out;
    for (const Json &c : paths)
        if (c.is_object() && c.contains("x") && c.contains("y"))
            out.emplace_back(read(c, "x"), read(c, "y"));
    return out;
}

// The side view's distinct blind pockets: every blind, unbevelled route
// with x points; a cut-out holding the plan points of such a route of its
// depth is that route's groove; equal extents and depths count once.
std::vector<Pocket> pockets(const Json &datos, double lpz)
{
    struct Route
    {
        Pocket pocket;
        std::vector<QPointF> points;
    };
    std::vector<Route> routes;
    for (const Json &ruta : list_at(datos, "rutas")) {
        if (!ruta.is_object() || read(ruta, "az") != 0)
            continue;
        const auto paths = ruta.find("paths");
        if (paths == ruta.end() || !paths->is_array() || paths->empty())
            continue;
        double from = INFINITY, to = -INFINITY;
        for (const Json &c : *paths)
            if (c.is_object() && c.contains("x")) {
                from = std::min(from, read(c, "x"));
                to = std::max(to, read(c, "x"));
            }
        const double dp = read(ruta, "dp");
        if (!std::isfinite(from) || !std::isfinite(dp) || dp >= lpz)
            continue;
        routes.push_back({{from, to, QStringLiteral("P=") + printed(dp) + QStringLiteral("mm")}, plan_points(*paths)});
    }
    std::vector<Pocket> out;
    for (const Json &corte : list_at(datos, "cortes")) {
        if (!corte.is_object() || corte.contains("paths") || read(corte, "az") != 0)
            continue;
        const double x = read(corte, "x"), y = read(corte, "y"), w = read(corte, "w"), h = read(corte, "h");
        const double dp = read(corte, "dp");
        if (!(std::isfinite(x) && std::isfinite(w) && std::isfinite(dp)) || dp >= lpz)
            continue;
        const QString depth = QStringLiteral("P=") + printed(dp) + QStringLiteral("mm");
        const QRectF area = QRectF(x, y, w, h).normalized().adjusted(-0.5, -0.5, 0.5, 0.5);
        const bool groove_of_a_route = std::any_of(routes.begin(), routes.end(), [&](const Route &r) {
            return r.pocket.depth == depth && !r.points.empty()
                && std::all_of(r.points.begin(), r.points.end(), [&](QPointF p) { return area.contains(p); });
        });
        if (!groove_of_a_route)
            out.push_back({std::min(x, x + w), std::max(x, x + w), depth});
    }
    for (const Route &r : routes)
        out.push_back(r.pocket);
    std::vector<Pocket> distinct;
    const auto tenth = [](double v) { return std::llround(v * 10); };
    for (const Pocket &p : out)
        if (std::none_of(distinct.begin(), distinct.end(), [&](const Pocket &q) {
                return q.depth == p.depth && tenth(q.from) == tenth(p.from) && tenth(q.to) == tenth(p.to);
            }))
            distinct.push_back(p);
    return distinct;
}

} // namespace

std::vector<ExpectedValue> expected_values(const Json &datos)
{
    if (!datos.is_object())
        return {};
    Values v;
    v.lpx = read(datos, "lpx");
    v.lpy = read(datos, "lpy");
    if (!(std::isfinite(v.lpx) && v.lpx > 0 && std::isfinite(v.lpy) && v.lpy > 0))
        return {};
    double lpz = read(datos, "lpz", 18);
    if (!std::isfinite(lpz))
        lpz = 18;
    const bool side_view = side_view_drawn(datos, lpz);
    v.k = page_points_per_mm(v.lpx, v.lpy, side_view);
    // Routes first, then drills, as they are drawn.
    for (const Json &ruta : list_at(datos, "rutas"))
        if (ruta.is_object())
            route_values(v, ruta);
    for (const Json &t : list_at(datos, "taladros")) {
        if (!t.is_object())
            continue;
        const double x = read(t, "x"), y = read(t, "y"), dia = read(t, "dia");
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(dia))
            continue;
        v.add(Kind::Bore, QString(QChar(0x00D8)) + printed(dia));
        v.point(x, y);
    }
    v.add(Kind::Dimension, printed(v.lpx));
    v.add(Kind::Dimension, printed(v.lpy));
    if (side_view) {
        v.add(Kind::Dimension, printed(lpz));
        std::map<QString, int> depths;
        for (const Pocket &p : pockets(datos, lpz))
            ++depths[p.depth];
        for (const auto &[depth, count] : depths)
            v.out.push_back({Kind::Depth, depth, count});
    }
    return v.out;
}

double plan_scale(const Json &datos)
{
    if (!datos.is_object())
        return 0;
    const double lpx = read(datos, "lpx"), lpy = read(datos, "lpy");
    if (!(std::isfinite(lpx) && lpx > 0 && std::isfinite(lpy) && lpy > 0))
        return 0;
    double lpz = read(datos, "lpz", 18);
    if (!std::isfinite(lpz))
        lpz = 18;
    const double k = page_points_per_mm(lpx, lpy, side_view_drawn(datos, lpz));
    return std::isfinite(k) && k > 0 ? k : 0;
}

std::vector<BoreCentre> bores_to_locate(const Json &datos)
{
    std::vector<BoreCentre> out;
    if (!datos.is_object())
        return out;
    const double lpx = read(datos, "lpx"), lpy = read(datos, "lpy");
    if (!(std::isfinite(lpx) && lpx > 0 && std::isfinite(lpy) && lpy > 0))
        return out;
    double lpz = read(datos, "lpz", 18);
    if (!std::isfinite(lpz))
        lpz = 18;
    // Printed to the tenth, and one value stands for the points within
    // 0.5 pt of its own on the page.
    const double tolerance = 0.05 + 1e-9 + 0.5 / page_points_per_mm(lpx, lpy, side_view_drawn(datos, lpz));
    for (const Json &t : list_at(datos, "taladros")) {
        if (!t.is_object())
            continue;
        const double x = read(t, "x"), y = read(t, "y"), dia = read(t, "dia");
        if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(dia)) || x < 0 || x > lpx || y < 0 || y > lpy)
            continue;
        out.push_back(
            {x, y, lpx, lpy, tolerance,
             QString(QChar(0x00D8)) + printed(dia) + QStringLiteral(" at (%1, %2)").arg(printed(x), printed(y))});
    }
    return out;
}

namespace {

// Draws the page and takes the register's texts, every one the page drew.
VoidResult draw_registered(drawing::PageCanvas &c, const Json &datos, const QString &id, const QString &etiq,
                           Wanted &wanted)
{
    std::vector<drawing::RecordedText> recorded;
    const VoidResult drawn = drawing::dibujar_plano_en_canvas(c, datos, id, etiq, &recorded);
    std::vector<RegisteredText> texts;
    texts.reserve(recorded.size());
    for (const drawing::RecordedText &t : recorded)
        texts.push_back({t.text, t.anchor, t.angle, t.font, t.size, t.centred});
    wanted.registered = std::move(texts);
    return drawn;
}

} // namespace

PageReport check_item(const Json &item, QString *error, const Options &options)
{
    const auto text = [&](const char *key, const char *fallback) {
        const auto it = item.find(key);
        if (it == item.end() || it->is_null())
            return QString::fromUtf8(fallback);
        return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
    };
    static const Json nothing;
    const auto datos = item.find("datos_plano");
    const Json &plano = datos == item.end() ? nothing : *datos;
    drawing::RecordingCanvas canvas;
    canvas.begin_page();
    Wanted wanted;
    wanted.values = expected_values(plano);
    wanted.bores = bores_to_locate(plano);
    wanted.register_required = true;
    wanted.points_per_mm = plan_scale(plano);
    const VoidResult drawn = draw_registered(canvas, plano, text("id_mecanizado", "S/D"), text("etiq", ""), wanted);
    if (error)
        *error = drawn.ok() ? QString() : drawn.error();
    return check_page(canvas.records(), wanted, options);
}

} // namespace label_check
