#pragma once
// The one register of a drawing page's texts. Every text of the page is
// placed, recorded and drawn through it: a section says what a label labels
// (its kind and text), where it stands and how it may move to find room
// (`LabelMoves`), and the register searches, records and draws it. Nothing
// else of the page writes a text, so every label can avoid every other one.
//
// What a label keeps clear of, besides the other texts: the room's edges
// (the frame and the title block), the bore circles, the contours drawn on
// the page (panel outline, cut-outs, routes, the side view) and the
// dimensions' ticks, lines and extension lines. The register learns those
// from the sections before their labels are placed. It answers "what does
// this box meet" from a grid of buckets over the page, so a try costs what
// lies near it.
//
// The gaps: texts side by side keep kHueco along their line (also texts of
// neighbouring rows or levels that stand side by side, less than kPila
// across); texts one over the other, and texts of another direction, keep
// kHolgura, but two dimensions' texts keep kHueco every way, and a
// dimension's text kHueco along its line from an extension line across it;
// a text keeps kHolgura from a bore circle and kCruce from a line (a
// dimension line only may run 0.2 mm past a text of the next level).
// Page points, y up.
#include "base/drawing/canvas/page_canvas.h"
#include "base/drawing/labels/page_grid.h"
#include "base/drawing/labels/recorded_text.h"

#include <QHash>
#include <QLatin1String>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

namespace drawing {

// Along a line between texts side by side, and a level's texts and ticks: a
// character's width (a 6.5 pt digit is 1.27 mm), so that "Ø8" and "Ø8" never
// read as "Ø8Ø8".
inline constexpr double kHueco = 1.3 * mm;
inline constexpr double kHolgura = 0.8 * mm; // between texts one over the other, and from a bore circle
inline constexpr double kPila = 1.5 * mm; // across: texts closer than this and side by side keep kHueco
inline constexpr double kCruce = 0.3 * mm; // from a contour, tick, extension line or leader
// Around a bore's or a radius's label nothing else is drawn this near: a
// short label is read by its shape, and an arc or a dash beside it turns
// "Ø8" into "98" (leaders excepted, which end short of it).
inline constexpr double kCampo = 1.6 * mm;

struct TextStyle
{
    bool bold = false;
    double size = 6;
    bool centred = false; // the anchor is the middle of the baseline
    double angle = 0; // 0, or 90 (reading up the page)
    QLatin1String colour = QLatin1String("#111827");
};

// How a label may move from its own place to find room. The tries: at each
// move (none first), each row (its own first); moves go by `step`, `reach`
// of them each way, alternately (+1, -1, +2 ...) or all one way first, or
// only one way.
struct LabelMoves
{
    QPointF step{};
    int reach = 0;
    bool one_way_first = false;
    bool other_way = true;
    QPointF row_step{};
    int rows = 1;
    // Or the label's other places, as offsets from its own, tried in turn
    // (then `step`, `reach` and the rows are not used).
    std::vector<QPointF> places{};
    // An equal label (same kind and text) met by one of the first
    // `count_within` tries may tell this one too, as a count ("Ø5 ×2"),
    // once `count_after` tries have failed; a counted label that grows may
    // slide `count_slide` steps of 0.5 mm along its line to stay clear.
    int count_within = 0;
    int count_after = 0;
    int count_slide = 0;
    bool into_room = true; // a try that leaves the room is moved inside it (else refused)
    bool stay = true; // no room anywhere: it stands at its own place all the same
};

// What a search or a fit looks at.
struct LabelChecks
{
    bool lines = true; // dimensions' lines and extension lines
    bool contours = true; // contours and axes
    bool guides = false; // guides and pending extension lines (a dimension's text keeps off them)
    int except = -1; // a text of the register left out
    // The text is a dimension's: it keeps kHueco from every other
    // dimension's text in every direction, as neighbouring levels' texts
    // one over the other read run together closer than that.
    bool dimension = false;
};

class LabelRegister
{
public:
    using Checks = LabelChecks;
    struct Label
    {
        QString text{}; // without its count
        LabelKind kind = LabelKind::Dimension;
        TextStyle style{};
        QPointF anchor{};
        int count = 1;
        int count_at = -1; // where the count goes in the text ("Ø5| P=12mm"); -1: at its end
        QString final_text() const; // "Ø5", or "Ø5 ×3" for three ("Ø5 ×3 P=12mm")
    };

    // The lines texts keep clear of.
    // Guide: the dashed line from a dimensioned point to the panel edge.
    // Pending: where a point's extension line will run beyond the edge, until
    // its dimension is drawn (`remove_line` then).
    enum class Line { Contour, DimensionLine, Tick, Extension, Leader, Axis, Guide, Pending };
    struct Segment
    {
        QPointF a{}, b{};
        Line what = Line::Contour;
    };

    // One try of a search: the label's anchor, its box and the lines it
    // would draw with it (a dimension's), which may not cross a text either.
    // The lines stay the shape's until the search ends; a shape with lines
    // is not moved into the room (`into_room` false).
    struct Try
    {
        QPointF anchor{};
        QRectF box{};
        std::span<const Segment> lines{};
    };
    // The try of `move` (0, 1, -1 ... as the moves order them) and `row`;
    // nothing when that try is not possible at all. A caller's lambda goes
    // in by `std::cref`, so that a search costs no allocation for it.
    using Shape = std::function<std::optional<Try>(int move, int row)>;
    // A kind's own rule for the try of `move` and `row`, besides the register's.
    using Rule = std::function<bool(const Try &, int move, int row)>;

    LabelRegister();
    ~LabelRegister(); // its emptied arrays go back to the thread's spares
    LabelRegister(LabelRegister &&) = default;
    LabelRegister &operator=(LabelRegister &&) = default;

    // The room a label may use: inside the 11 mm frame and above the title
    // block, with a little margin from both lines.
    static QRectF room();
    // The box of a text at its anchor.
    static QRectF box_of(const Label &l);

    void add_line(QPointF a, QPointF b, Line what);
    // A pending line, kept apart: its number for `remove_line`.
    int add_pending(QPointF a, QPointF b);
    void remove_line(int id);
    void add_rect(const QRectF &r, Line what);
    void add_circle(QPointF centre, double r);

    // Places `l` by its moves and records it; the number of the text that
    // tells it (its own, or the equal one it was counted on), -1 when it
    // found no room and may not stay. `shape` gives the tries (default: the
    // label's box moved), `rule` a kind's own condition; `chosen` gets the
    // move and row it took.
    int place(const Label &l, const LabelMoves &m, const Shape &shape = {}, const Rule &rule = {},
              const Checks &checks = {}, std::pair<int, int> *chosen = nullptr);
    // One more mark on the recorded label `i` ("Ø8" becomes "Ø8 ×2"), when
    // its longer text still fits (sliding up to `slide` 0.5 mm steps along its
    // line); false, and nothing changed, when it does not.
    bool add_count(int i, int slide = 0) { return count(i, slide); }
    // Records `l` where it is, with the lines it draws.
    int put(const Label &l, std::span<const Segment> lines = {});
    // Whether a text box may stand: in the room, clear of texts, circles and lines.
    bool fits(const QRectF &box, double angle, std::span<const Segment> own = {}, const Checks &checks = {}) const;
    // Whether nothing recorded (a text's box, a circle with its fill, a line
    // with its stroke) comes inside `box` grown by `gap` each way: a label
    // that small a reader's eye takes in alone, nothing else in its field.
    // `except`: a text left out (the label itself).
    bool clear_by(const QRectF &box, double gap, int except = -1) const;

    // Draws the recorded texts not drawn yet, in the order they were placed.
    void draw_pending(PageCanvas &c);
    // Records a text outside the page's room (the title block's, a notice)
    // and draws it now, in the caller's graphics state (font and fill set).
    void draw_now(PageCanvas &c, const Label &l);
    // Draws the recorded text `i` now, as draw_now does.
    void draw_recorded(PageCanvas &c, int i);

    const Label &label(int i) const { return m_texts[size_t(i)].label; }
    const QRectF &box(int i) const { return m_texts[size_t(i)].box; }
    int size() const { return int(m_texts.size()); }
    // Every text drawn, in drawing order.
    const std::vector<RecordedText> &drawn() const { return m_drawn; }

    // A trial: what is recorded after `mark()` goes again at `undo(mark)`.
    struct Mark
    {
        size_t texts, segments, texts_grid, segments_grid;
    };
    Mark mark();
    void undo(const Mark &m);
    // Keeps what was recorded since `mark` (a trial that worked).
    void keep(const Mark &m);

private:
    struct Text
    {
        Label label;
        QRectF box;
        bool drawn = false;
    };
    struct Circle
    {
        QPointF centre;
        double r;
    };

    int record(const Label &l, const QRectF &box);
    void record_lines(std::span<const Segment> lines);
    bool count(int i, int slide);
    void draw(PageCanvas &c, const Label &l);
    // What a failed try met, so that the moves that would still meet it are
    // not tried: a text (its box and angle), a circle (centre and the reach
    // a box keeps from it) or a line (its ends and the reach a box keeps).
    struct Blocker
    {
        enum class Kind { None, Text, Circle, Line } kind = Kind::None;
        QRectF box{};
        double angle = 0;
        bool dimensions = false; // a dimension's text that met another: kHueco every way
        QPointF a{}, b{};
        double reach = 0;
        // Whether a box of that angle, moved along x (or y), still meets it.
        bool meets(const QRectF &candidate, double candidate_angle) const;
        // How far `candidate` must move that way (`up`: towards larger x or
        // y) to leave it, as far as it is known; 0 when it does not meet it.
        double leave(const QRectF &candidate, double candidate_angle, bool along_x, bool up) const;
    };
    bool fits(const QRectF &box, double angle, std::span<const Segment> own, const Checks &checks,
              Blocker *blocker) const;
    bool texts_clear(const QRectF &box, double angle, const Checks &checks, Blocker *blocker = nullptr) const;
    bool lines_clear(const QRectF &box, double angle, const Checks &checks, Blocker *blocker = nullptr) const;
    bool own_lines_clear(std::span<const Segment> own) const;
    bool circles_clear(const QRectF &box, Blocker *blocker = nullptr) const;
    void add_segment(const Segment &s);

    std::vector<Text> m_texts;
    // The labels that may be counted, by their text: an equal label is looked for among these.
    QHash<QString, std::vector<int>> m_countable;
    std::vector<Segment> m_segments;
    std::vector<Circle> m_circles;
    QRectF m_circle_bounds; // every circle's box
    PageGrid m_text_grid, m_segment_grid, m_circle_grid;
    // Lines drawn twice (a tick, an extension line or dimension line from a
    // shared edge) are kept once on a crowded page: by kind, direction, line
    // and start.
    std::map<std::tuple<int, bool, long long, long long>, int> m_collinear;
    int m_trials = 0;
    std::vector<RecordedText> m_drawn;
    // Half-millimetre cells wholly under a text's box: a try whose middle
    // lies in one meets that text, known without a look at the grid.
    std::vector<unsigned char> m_covered;
    void cover(const QRectF &box);
    void uncover(const QRectF &box);
    void mark_cells(const QRectF &box, unsigned char value);
    // How far from the box's middle, along `way` (a unit step along x or y),
    // the cells stay wholly under texts; -1 when its middle is not under one.
    double covered_run(const QRectF &box, QPointF way) const;

    // Where a box of one size may not stand, known from earlier failed tries
    // on a crowded page: quarter-millimetre cells of its lower-left corner,
    // marked when every corner in them meets what a try met. Forgotten when
    // anything is taken away.
    struct Blocked
    {
        double w, h, angle;
        bool lines, contours, guides, dimension;
        std::vector<uint64_t> cells; // a bit a cell, rows of whole words
        bool marked(int c, int r) const;
        void mark(const Blocker &b);
        void mark_rect(double x0, double y0, double x1, double y1);
        // How many of the corners `corner`, `corner` + `step` ... (up to
        // `most`) lie in marked cells, counted until the first that does not.
        int run(QPointF corner, QPointF step, int most) const;
    };
    std::vector<Blocked> m_blocked;
    // A search's own: what each row's last failed try met, either way
    // (kept here so that a search does not set up room for rows it lacks;
    // a shape or rule never places a label meanwhile).
    std::vector<std::array<Blocker, 2>> m_met;
    Blocked *blocked_for(const QRectF &box, double angle, const Checks &checks);
    // The steps of place(): its tries, made and skipped (label_register_search.cpp).
    struct Search;

    mutable std::vector<unsigned> m_seen_text, m_seen_segment, m_seen_circle;
    mutable unsigned m_stamp = 0;
};

// A box moved the least so that it lies inside `zona` (when it fits).
QRectF dentro_de(const QRectF &caja, const QRectF &zona);

} // namespace drawing
