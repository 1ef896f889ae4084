#pragma once
// Reads a recorded workshop drawing page as a workshop reads it: every text's
// ink box from the font the page is printed with (Liberation Sans for
// Helvetica, rotation included), and the faults that make a label unreadable
// or misleading: two labels over each other (or run together on one line),
// a label outside the frame, over the title block, across the panel outline,
// a dimension line or tick through a label, a title-block text past its
// cell, and values the page should show but does
// not (a counted form "Ø5 ×6", "P=8mm ×5", "R97.5 ×2", or a pitch row
// "100 + 5×32", counts as the values it stands for).
//
// Geometry is in page points, y up, as the recording canvas logs it. The
// frame, title block and panel outline are found from the rectangles and
// lines the renderer draws for them. Measuring text needs a QGuiApplication.
#include "base/core/json.h"
#include "base/drawing/recording_canvas.h"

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
    QRectF local;          // own axes; empty for a text with no ink
    QPointF origin;        // page point of the local origin
    double angle = 0;      // degrees counter-clockwise
    std::array<QPointF, 4> corners() const;   // page points
    QRectF bounds() const;                    // page-aligned bounds of the corners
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
    int record = -1;       // index in the page's records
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
// way the renderer reads them: one bore label per drill, one depth label per
// blind pocket of the side view, one radius label per arc (equal centre and
// radius count once), the point dimensions of drills and of simple routes
// (each value once; a hinge cup only on a piece marked for hinges), the overall length and
// width, and the thickness when the side view is drawn. Bounding-box
// dimensions of complex routes are not listed. Empty for an invalid panel.
std::vector<ExpectedValue> expected_values(const Json &datos_plano);

struct Options
{
    double tolerance = 0.05;   // points of overlap that still count as touching
    double line_gap = 1.0;     // least gap between two labels on one line, points
};

struct PageReport
{
    std::vector<Label> labels;
    std::optional<QRectF> frame, title_block, panel;
    std::vector<std::pair<int, int>> overlaps;   // label indices, first < second
    std::vector<int> outside_frame;
    std::vector<int> over_title_block;            // a plan or side-view label over the block
    std::vector<int> outside_cell;                // a title-block text past its cell
    std::vector<int> on_outline;                  // a label the panel outline runs through
    std::vector<int> crossed;                     // a label a dimension line, tick or leader runs through
    QStringList missing;                          // "Ø5: 6 wanted, 4 shown"

    int fault_count() const;
    bool clean() const { return fault_count() == 0; }
    // The faults, one per line: `"80" (dimension) × "20" (dimension)`.
    QString describe() const;
    // "bore–dimension" style keys (kind names in sorted order) with the
    // number of overlapping pairs of those kinds.
    std::map<QString, int> pairs_by_kind() const;
};

// Checks one page (records from one {"op": "page"} to the next; a leading
// page record is allowed). `expected` empty: no values are looked for.
PageReport check_page(std::span<const CanvasRecord> records, const std::vector<ExpectedValue> &expected = {},
                      const Options &options = {});

// The records of each page of a recording (split at the page records; the
// records before the first page record, if any, form a page of their own).
std::vector<std::span<const CanvasRecord>> split_pages(const std::vector<CanvasRecord> &records);

// Draws a drawing item {"datos_plano", "id_mecanizado", "etiq"} on a fresh
// recording canvas, as one page, and checks it with the values its
// datos_plano must show. A page that fails to draw sets `error` (when given)
// and is checked as far as it was drawn.
PageReport check_item(const Json &item, QString *error = nullptr, const Options &options = {});

// The kind of a text by its form, or TitleBlock for a text of the title
// block (one drawn after the block's rectangle, inside it).
Kind classify(const CanvasRecord &text, bool in_title_block);

// The values a printed text stands for, with their counts: "Ø5 ×6" is six
// "Ø5", "100 + 5×32" the six values 100, 132 ... 260, any other text itself.
std::vector<std::pair<QString, int>> values_shown(const QString &text);

} // namespace label_check
