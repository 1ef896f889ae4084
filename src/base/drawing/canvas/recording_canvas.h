#pragma once
// A page canvas that logs every drawing operation with its geometry in page
// coordinates (after translate and rotate) and the state in force. Used by
// the tests and by the drawing tool's --record output. Needs no GUI.
#include "base/core/json.h"
#include "base/drawing/canvas/page_canvas.h"

#include <QByteArray>

#include <array>
#include <memory>
#include <vector>

namespace drawing {

// The one or two points of a record, held in place: a page logs thousands
// of records, and a list of its own for each would cost an allocation.
class RecordPoints
{
public:
    RecordPoints() = default;
    RecordPoints(QPointF a) : m_points{a, QPointF()}, m_size(1) {}
    RecordPoints(QPointF a, QPointF b) : m_points{a, b}, m_size(2) {}
    const QPointF &operator[](size_t i) const { return m_points[i]; }
    QPointF &operator[](size_t i) { return m_points[i]; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const QPointF *begin() const { return m_points.data(); }
    const QPointF *end() const { return m_points.data() + m_size; }

private:
    std::array<QPointF, 2> m_points{};
    size_t m_size = 0;
};

// A record's dash pattern, shared by the records drawn with it: a page logs
// thousands of dashed lines, and a list of each one's own would cost an
// allocation.
class RecordDash
{
public:
    RecordDash() = default;
    explicit RecordDash(std::shared_ptr<const std::vector<double>> values) : m_values(std::move(values)) {}
    const std::vector<double> &values() const { return m_values ? *m_values : none(); }
    bool empty() const { return values().empty(); }
    size_t size() const { return values().size(); }
    double operator[](size_t i) const { return values()[i]; }
    std::vector<double>::const_iterator begin() const { return values().begin(); }
    std::vector<double>::const_iterator end() const { return values().end(); }
    friend bool operator==(const RecordDash &a, const std::vector<double> &b) { return a.values() == b; }

private:
    static const std::vector<double> &none()
    {
        static const std::vector<double> empty;
        return empty;
    }
    std::shared_ptr<const std::vector<double>> m_values;
};

struct CanvasRecord
{
    enum class Op { Page, Line, Rect, Circle, Path, Text };
    Op op = Op::Page;
    // Line: the two ends. Rect: its first corner (x, y), then w, h in its own
    // axes, turned by `angle`. Circle and text: the centre or the anchor.
    RecordPoints points;
    double w = 0, h = 0, r = 0;
    std::vector<CanvasPath::SubPath> subpaths; // Path, page coordinates
    bool stroke = false, fill = false;
    QRgb stroke_color = 0, fill_color = 0;
    double line_width = 0;
    RecordDash dash;
    QString text;
    TextAlign align = TextAlign::Left;
    double angle = 0; // degrees counter-clockwise
    QString font;
    double font_size = 0;

    // One JSON object: "op", then the geometry rounded to 0.01 pt and the
    // state that matters for the op (see recording_canvas.cpp).
    Json to_json() const;
};

class RecordingCanvas final : public PageCanvas
{
public:
    RecordingCanvas() = default;

    // Logs {"op": "page"}: the tool calls it before each page.
    void begin_page();
    const std::vector<CanvasRecord> &records() const { return m_records; }
    void clear() { m_records.clear(); }
    // One JSON text per line, each ending in "\n".
    QByteArray jsonl() const;

    // Test seam: the drawing operation number `n` (0-based, counted from
    // now) throws CanvasError instead of being logged; -1 never.
    void fail_at(int n)
    {
        m_fail_at = n;
        m_count = 0;
    }

protected:
    void paint_line(QPointF a, QPointF b) override;
    void paint_rect(double x, double y, double w, double h, bool stroke, bool fill) override;
    void paint_circle(QPointF centre, double r, bool stroke, bool fill) override;
    void paint_path(const CanvasPath &path, bool stroke, bool fill) override;
    void paint_text(QPointF anchor, const QString &text, TextAlign align) override;
    void page_ended() override {}

private:
    CanvasRecord &add(CanvasRecord::Op op, bool stroke, bool fill);

    std::vector<CanvasRecord> m_records;
    // The dash patterns logged so far, the last one used first (a page uses a few).
    std::vector<std::shared_ptr<const std::vector<double>>> m_dashes;
    int m_fail_at = -1;
    int m_count = 0;
};

} // namespace drawing
