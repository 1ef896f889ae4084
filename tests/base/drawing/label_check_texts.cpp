// The texts of a page as the check reads them: each text's ink box, from
// the font the page is printed with, whether two boxes overlap or run
// together, a text's kind by its form, the values it stands for, and whether
// the page's register drew it.
#include "label_check.h"
#include "label_check_parts.h"

#include "base/exports/pdf_fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <utility>

namespace label_check {

using namespace detail;

namespace {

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
    // A blind bore's depth after its count: "Ø5 ×23 P=12mm" is 23 "Ø5 P=12mm".
    static const QRegularExpression re(QStringLiteral("^(.*\\S)\\s*\\x{00D7}\\s*(\\d+)( P=\\S+)?$"));
    return re;
}

} // namespace

namespace detail {

QPointF turn(QPointF p, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    return {p.x() * c - p.y() * s, p.x() * s + p.y() * c};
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

} // namespace detail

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
        return {{counted.captured(1) + counted.captured(3), counted.captured(2).toInt()}};
    return {{text, 1}};
}

} // namespace label_check
