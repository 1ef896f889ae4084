/*
 * Keeps drawing operations as records and writes them out as JSON lines. The paint overrides go
 * through add(), which appends a record with the current state, and then fill in the geometry of
 * their own kind, mapped to page coordinates by the current matrix. Records hold full values;
 * rounding and the choice of fields wait until to_json(), which jsonl() calls for each record in
 * drawing order.
 */
#include "base/drawing/canvas/recording_canvas.h"

#include <algorithm>
#include <cmath>

namespace drawing {
namespace {

double r2(double v)
{
    // Rounds to two decimals: 2.678 gives 2.68, while -0.004 rounds to a negative zero that the
    // next line replaces.
    const double r = std::round(v * 100.0) / 100.0;
    return r == 0 ? 0.0 : r; // no "-0.0"
}

Json xy(QPointF p)
{
    return Json::array({r2(p.x()), r2(p.y())});
}

Json dash_json(const RecordDash &dash)
{
    Json out = Json::array();
    for (double d : dash)
        out.push_back(r2(d));
    return out;
}

void add_stroke_state(Json &j, const CanvasRecord &r)
{
    j["stroke_color"] = hex_color(r.stroke_color).toStdString();
    j["width"] = r2(r.line_width);
    j["dash"] = dash_json(r.dash);
}

// Both flags are written in any case, but a colour, width or dash only when its flag is set, so
// state that had no effect on the shape does not show up as a difference.
void add_paint_state(Json &j, const CanvasRecord &r)
{
    j["stroke"] = r.stroke;
    j["fill"] = r.fill;
    if (r.stroke)
        add_stroke_state(j, r);
    if (r.fill)
        j["fill_color"] = hex_color(r.fill_color).toStdString();
}

} // namespace

Json CanvasRecord::to_json() const
{
    Json j = Json::object();
    // Each case reads just the points its paint method stored: two for a line, one for a
    // rectangle, circle or text.
    switch (op) {
    case Op::Page: j["op"] = "page"; break;
    case Op::Line:
        j["op"] = "line";
        j["from"] = xy(points[0]);
        j["to"] = xy(points[1]);
        add_stroke_state(j, *this);
        break;
    case Op::Rect:
        j["op"] = "rect";
        j["at"] = xy(points[0]);
        j["w"] = r2(w);
        j["h"] = r2(h);
        // Tested before rounding, so a turn of 0.001 is still written, as 0.0.
        if (angle != 0)
            j["angle"] = r2(angle);
        add_paint_state(j, *this);
        break;
    case Op::Circle:
        j["op"] = "circle";
        j["at"] = xy(points[0]);
        j["r"] = r2(r);
        add_paint_state(j, *this);
        break;
    case Op::Path: {
        j["op"] = "path";
        Json subs = Json::array();
        for (const CanvasPath::SubPath &s : subpaths) {
            Json pts = Json::array();
            for (const QPointF &p : s.points)
                pts.push_back(xy(p));
            subs.push_back(Json{{"points", std::move(pts)}, {"closed", s.closed}});
        }
        j["subpaths"] = std::move(subs);
        add_paint_state(j, *this);
        break;
    }
    case Op::Text:
        j["op"] = "text";
        j["text"] = text.toStdString();
        j["at"] = xy(points[0]);
        j["align"] = align == TextAlign::Centre ? "centre" : "left";
        j["angle"] = r2(angle);
        j["font"] = font.toStdString();
        j["size"] = r2(font_size);
        j["fill_color"] = hex_color(fill_color).toStdString();
        break;
    }
    return j;
}

void RecordingCanvas::begin_page()
{
    // A default record already has Op::Page and needs nothing more.
    m_records.emplace_back();
}

QByteArray RecordingCanvas::jsonl() const
{
    QByteArray out;
    for (const CanvasRecord &r : m_records) {
        out += QByteArray::fromStdString(r.to_json().dump());
        out += '\n';
    }
    return out;
}

CanvasRecord &RecordingCanvas::add(CanvasRecord::Op op, bool stroke, bool fill)
{
    // Throws before a record is added, so a failed operation leaves no trace in the log. The count
    // runs only while a failure is set and moves on past it: after fail_at(2) the third operation
    // throws and the fourth is logged. Page records are not counted.
    if (m_fail_at >= 0 && m_count++ == m_fail_at)
        throw CanvasError(QStringLiteral("fallo simulado del lienzo"));
    const CanvasState &s = state();
    CanvasRecord &r = m_records.emplace_back();
    r.op = op;
    r.stroke = stroke;
    r.fill = fill;
    r.stroke_color = s.stroke;
    r.fill_color = s.fill;
    r.line_width = s.line_width;
    if (!s.dash.empty()) {
        // Patterns are compared by value, and a match is moved to the front: with A, B, C in the
        // list, using C gives C, A, B. An empty pattern skips all this and leaves the record's
        // dash empty.
        auto known = std::find_if(m_dashes.begin(), m_dashes.end(), [&](const auto &d) { return *d == s.dash; });
        if (known == m_dashes.end()) {
            constexpr size_t kKept = 8;
            // The last one is the least recently used. Records that hold it keep it alive through
            // their shared pointer.
            if (m_dashes.size() == kKept)
                m_dashes.pop_back();
            m_dashes.insert(m_dashes.begin(), std::make_shared<const std::vector<double>>(s.dash));
        } else if (known != m_dashes.begin()) {
            std::rotate(m_dashes.begin(), known, known + 1);
        }
        r.dash = RecordDash(m_dashes.front());
    }
    r.angle = s.angle;
    // The reference points into m_records, so it is good only until the next record is added.
    return r;
}

void RecordingCanvas::paint_line(QPointF a, QPointF b)
{
    CanvasRecord &r = add(CanvasRecord::Op::Line, true, false);
    r.points = {state().ctm.map(a), state().ctm.map(b)};
}

void RecordingCanvas::paint_rect(double x, double y, double w, double h, bool stroke, bool fill)
{
    CanvasRecord &r = add(CanvasRecord::Op::Rect, stroke, fill);
    // Only the corner is mapped. The size stays in the rectangle's own axes, and the angle that
    // add() stored tells how it is turned.
    r.points = {state().ctm.map(QPointF(x, y))};
    r.w = w;
    r.h = h;
}

void RecordingCanvas::paint_circle(QPointF centre, double radius, bool stroke, bool fill)
{
    CanvasRecord &r = add(CanvasRecord::Op::Circle, stroke, fill);
    r.points = {state().ctm.map(centre)};
    r.r = radius;
}

void RecordingCanvas::paint_path(const CanvasPath &path, bool stroke, bool fill)
{
    CanvasRecord &r = add(CanvasRecord::Op::Path, stroke, fill);
    // A copy, so the mapping below leaves the caller's path untouched.
    r.subpaths = path.subpaths();
    if (!state().ctm.isIdentity())
        for (CanvasPath::SubPath &s : r.subpaths)
            for (QPointF &p : s.points)
                p = state().ctm.map(p);
}

void RecordingCanvas::paint_text(QPointF anchor, const QString &text, TextAlign align)
{
    // Text counts as filled and never stroked. The font is stored only here; for other operations
    // it stays empty.
    CanvasRecord &r = add(CanvasRecord::Op::Text, false, true);
    r.points = {state().ctm.map(anchor)};
    r.text = text;
    r.align = align;
    r.font = state().font;
    r.font_size = state().font_size;
}

} // namespace drawing
