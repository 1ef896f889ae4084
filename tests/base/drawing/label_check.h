#pragma once
// Reads a recorded workshop drawing page as a workshop reads it: every text's
// ink box from the font the page is printed with (Liberation Sans for
// Helvetica, rotation included), and the faults that make a label unreadable
// or misleading: two labels over each other (or run together on one line),
// labels side by side on one line closer than 1 mm, a text closer than
// 0.8 mm to another text or to the circle of a bore it does not label, a
// label outside the frame, over the title block, across the panel outline or
// any other drawn contour, a dimension line, tick or extension line through a
// label, a title-block text past its cell, a text the page's register did
// not draw, values the page should show but does not (a counted form
// "Ø5 ×6", "P=8mm ×5", "R97.5 ×2", or a pitch row "100 + 5×32", counts as
// the values it stands for), counts that add up to more marks than the page
// has, and bores whose centre cannot be read off the printed dimensions.
//
// Geometry is in page points, y up, as the recording canvas logs it. The
// frame, title block and panel outline are found from the rectangles and
// lines the renderer draws for them. Measuring text needs a QGuiApplication.
#include "base/core/json.h"
#include "base/drawing/canvas/recording_canvas.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace label_check {

using drawing::CanvasRecord;

enum class Kind { Dimension, Bore, Depth, Radius, TitleBlock, Other };

// "dimension", "bore", "depth", "radius", "title block", "other".
QString kind_name(Kind kind);

// A text's ink box: a rectangle in the text's own axes (x along the
// baseline, y up, origin at the left end of the baseline as printed) turned
// by the text's angle about its anchor.
struct InkBox
{
    QRectF local; // own axes; empty for a text with no ink
    QPointF origin; // page point of the local origin
    double angle = 0; // degrees counter-clockwise
    std::array<QPointF, 4> corners() const; // page points
    QRectF bounds() const; // page-aligned bounds of the corners
};

// The ink box of a text record, measured with the font the renderer prints
// it with (centred texts centred on their advance, as the painter does).
InkBox ink_box(const CanvasRecord &text);

// Whether two boxes overlap by more than `tolerance` points (separating axes
// of the two turned rectangles; boxes that only touch do not overlap).
bool overlap(const InkBox &a, const InkBox &b, double tolerance = 0.05);
// Whether two parallel boxes sit on one line (their extents across the line
// overlap) with less than `gap` points between them along it: "80" and "20"
// that close read as "8020". False for boxes that are not parallel.
bool run_together(const InkBox &a, const InkBox &b, double gap);

struct Label
{
    int record = -1; // index in the page's records
    QString text;
    Kind kind = Kind::Other;
    InkBox box;
};

// A value the page should show, as printed ("Ø5", "P=8mm", "R97.5", "164"),
// with the number of times it stands on the piece. Dimensions are wanted
// once each whatever `count` says (one value dimensions every point at that
// distance from its edge).
struct ExpectedValue
{
    Kind kind = Kind::Other;
    QString text;
    int count = 1;
};

// The values the renderer must show for a piece's `datos_plano`, read the
// way the renderer reads them: one bore label per drill, the depth labels of
// the side view's distinct blind pockets (see below), one radius label per
// arc (equal centre and radius count once), the point dimensions of every
// drill on the face (hinge cups and large holes included) and of simple
// routes (each value once), the overall length and width, and the
// thickness when the side view is drawn. Bounding-box dimensions of complex
// routes are not listed. Empty for an invalid panel.
//
// Pockets: every blind, unbevelled route with x points is one; a cut-out
// whose rectangle (±0.5 mm) holds the plan points of a route of the same
// printed depth is that route's groove, not a pocket of its own; pockets of
// equal x extent (to 0.1 mm) and printed depth count once.
std::vector<ExpectedValue> expected_values(const Json &datos_plano);

// A bore centre on the face, which the printed dimensions must locate: its
// x distance from the left or right edge among the values of horizontal
// dimension texts, its y distance from the top or bottom edge among those
// of vertical ones (a coordinate within 0.5 mm of an edge needs none).
struct BoreCentre
{
    double x = 0, y = 0; // panel mm, as the drawing data holds them
    double lpx = 0, lpy = 0; // the panel
    double tolerance = 0.05; // mm a printed value may be off (its rounding, the page's 0.5 pt)
    QString name; // "Ø35 at (22.5, 100)"
};

// The bores of `datos_plano` whose centre lies on the face, in list order.
std::vector<BoreCentre> bores_to_locate(const Json &datos_plano);
// A cut-out's strip on the face, which the printed dimensions must locate
// and measure: a flank's distance from its edge and the strip's width
// among the values of the dimension texts across it (horizontal texts for
// a strip over the panel's height, vertical ones for one along its length).
// A strip against an edge needs no distance; one of no width, or as wide
// as the panel, no width.
struct GrooveStrip
{
    bool vertical = false; // over the full height: located and measured along x
    double from = 0, to = 0; // its flanks, panel mm along that axis
    double length = 0; // the panel along that axis, mm
    double tolerance = 0.05; // mm a printed value may be off
    QString name; // "cut-out 8 wide at y 426"
};
// The strips of `datos_plano`'s cut-outs that read, in list order, then
// those its edge bevels take off the face (from the edge to the bevel's line).
std::vector<GrooveStrip> grooves_to_locate(const Json &datos_plano);

// A blind pocket of the side view on the page: its span along the band,
// the page y of its floor and the depth its label prints ("P=8mm"). A depth
// label must stand nearer a pocket of its own depth than any other pocket:
// first along the band, then (as near that way) up to the floor; a label
// joined by a thin solid leader is measured from the leader's far end.
struct SidePocket
{
    double x0 = 0, x1 = 0, floor = 0;
    QString depth;
};
// The blind, unbevelled pockets of `datos_plano`'s side view (none when
// the page has no side view).
std::vector<SidePocket> side_pockets(const Json &datos_plano);

// Page points per panel millimetre of the plan the renderer lays out for
// `datos_plano`; 0 for an invalid panel.
double plan_scale(const Json &datos_plano);

// A text as the page's register drew it: the text as printed (count
// included), the anchor handed to the canvas (left end of the baseline, or
// its middle when centred) in page points, the angle, font and size.
struct RegisteredText
{
    QString text;
    QPointF anchor;
    double angle = 0;
    QString font = QStringLiteral("Helvetica");
    double size = 6;
    bool centred = false;
};

// What a page must hold besides readable labels.
struct Wanted
{
    std::vector<ExpectedValue> values; // empty: no values looked for
    std::vector<BoreCentre> bores; // empty: no bore located
    std::vector<GrooveStrip> grooves; // empty: no cut-out located
    std::vector<SidePocket> pockets; // empty: no depth label tied to its pocket
    // The register's texts: every text of the page must be one of them.
    // None: not compared, unless `register_required`, which then is a fault.
    std::optional<std::vector<RegisteredText>> registered;
    bool register_required = false;
    // Page points per panel millimetre: when known, every bore label must
    // stand by a bore of the diameter it prints.
    double points_per_mm = 0;
};

struct Options
{
    double tolerance = 0.05; // points of overlap that still count as touching
    double line_gap = 1.0; // points: closer on one line, two labels run together
    double side_gap = 1.0 * drawing::mm; // least gap between two labels side by side on one line
    // And at least a character's width (a digit's, 0.556 em of the larger
    // text's size) between them: closer, "Ø8Ø8" reads as one word.
    double character_em = 0.556;
    double clearance = 0.8 * drawing::mm; // least gap from any other text and another bore's circle
    double anchor_tolerance = 0.05; // points a canvas text may lie from its register entry
    double label_reach = 3.0 * drawing::mm; // farthest a bore label may stand from a bore it labels
    double field = 1.5 * drawing::mm; // around a bore or radius label, no other ink
    bool check_fields = false; // whether `crowded_field` is looked for
};

struct PageReport
{
    std::vector<Label> labels;
    std::optional<QRectF> frame, title_block, panel;
    std::vector<std::pair<int, int>> overlaps; // label indices, first < second
    std::vector<std::pair<int, int>> side_by_side; // on one line, under `side_gap` apart
    std::vector<std::pair<int, int>> too_close; // under `clearance` apart otherwise
    std::vector<int> outside_frame;
    std::vector<int> over_title_block; // a plan or side-view label over the block
    std::vector<int> outside_cell; // a title-block text past its cell
    std::vector<int> on_outline; // a label the panel outline runs through
    std::vector<int> on_contour; // a label another stroked path or rectangle runs through
    std::vector<int> near_circle; // under `clearance` from a circle it does not label
    std::vector<int> far_from_bore; // a bore label past `label_reach` from every bore of its diameter
    // A bore label no nearer a circle of its diameter than one of another
    // diameter, and joined to none of its own by a leader: it is read as
    // the other bore's.
    std::vector<int> other_feature;
    // A label another drawn line runs through: a bore's centre line, a
    // dimensioned point's dashed guide, a leader (dimension marks and
    // extension lines are `crossed` and `extension_crossed`).
    std::vector<int> on_line;
    std::vector<int> crossed; // a label a dimension line, tick or leader runs through
    std::vector<int> extension_crossed; // a label an extension line runs through
    std::vector<int> unregistered; // a text the register did not draw
    bool register_missing = false; // a register was required and none handed over
    QStringList missing; // "Ø5: 6 wanted, 4 shown"
    QStringList miscounted; // "bore \"Ø5\": 6 drawn, 8 counted"
    QStringList unlocated; // "Ø35 at (22.5, 100): x not printed"
    QStringList grooves_unlocated; // "cut-out 8 wide at y 426: not located"
    std::vector<int> depth_astray; // a depth label nearer another pocket than its own
    // Two dimension texts under a character's width apart (of the smaller
    // text) whichever way they stand to each other, turned ones included,
    // and not told above: texts of neighbouring levels read as one number.
    std::vector<std::pair<int, int>> dimensions_close;
    // A dimension text of a chain (dimensions on one line that meet along
    // it) not alone between two ticks of the chain within its own line:
    // across a tick, in another's stretch, or sharing a stretch.
    std::vector<int> stretch_astray;
    // A bore or radius label with other ink (its own circle's rim, a centre
    // line, any line or text; a leader ending there excepted) within
    // `Options::field` of its ink: read with it, "Ø8" becomes "98".
    std::vector<int> crowded_field;

    int fault_count() const;
    bool clean() const { return fault_count() == 0; }
    // The faults, one per line: `over each other: "80" (dimension) and "20" (dimension)`.
    QString describe() const;
    // "bore–dimension" style keys (kind names in sorted order) with the
    // number of overlapping pairs of those kinds.
    std::map<QString, int> pairs_by_kind() const;
};

// Checks one page (records from one {"op": "page"} to the next; a leading
// page record is allowed).
PageReport check_page(std::span<const CanvasRecord> records, const Wanted &wanted, const Options &options = {});
// `expected` empty: no values are looked for.
PageReport check_page(std::span<const CanvasRecord> records, const std::vector<ExpectedValue> &expected = {},
                      const Options &options = {});

// The records of each page of a recording (split at the page records; the
// records before the first page record, if any, form a page of their own).
std::vector<std::span<const CanvasRecord>> split_pages(const std::vector<CanvasRecord> &records);

// Draws a drawing item {"datos_plano", "id_mecanizado", "etiq"} on a fresh
// recording canvas, as one page, and checks it with the values its
// datos_plano must show, the bores it must locate and the register's texts.
// A page that fails to draw sets `error` (when given) and is checked as far
// as it was drawn.
PageReport check_item(const Json &item, QString *error = nullptr, const Options &options = {});

// The kind of a text by its form, or TitleBlock for a text of the title
// block (one drawn after the block's rectangle, inside it).
Kind classify(const CanvasRecord &text, bool in_title_block);

// The values a printed text stands for, with their counts: "Ø5 ×6" is six
// "Ø5", "100 + 5×32" the six values 100, 132 ... 260, any other text itself.
std::vector<std::pair<QString, int>> values_shown(const QString &text);

} // namespace label_check
