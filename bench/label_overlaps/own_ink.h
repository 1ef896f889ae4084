#pragma once
// A label's own feature's ink, told from a page's recording: what a reader
// would see around the label were it drawn with nothing but its feature.
//   dimension: the five lines drawn just before its text (extension lines,
//     dimension line, ticks), six for the short form (its leader too);
//   bore: the circles of the diameter it prints within its reach, their
//     centre lines, and a thin solid leader from it to one of them;
//   radius: its radius line (the line nearest its anchor) and the route
//     path that line ends on.
// Depths and other texts: none known (the text alone).
#include "label_check.h"

#include "base/drawing/canvas/page_canvas.h"
#include "base/drawing/canvas/recording_canvas.h"

#include <QRectF>

#include <optional>
#include <span>
#include <vector>

namespace own_ink {

// The indices of the records that are the label's own, or nothing when the
// recording does not show them the way the page draws them (a dimension
// text without its lines just before it).
std::optional<std::vector<size_t>> records_of(std::span<const drawing::CanvasRecord> records, size_t text,
                                              label_check::Kind kind, double points_per_mm);

// Draws one recorded operation again, in its recorded state.
void replay(drawing::PageCanvas &c, const drawing::CanvasRecord &r);

// The page box of a record's ink (its stroke's width taken in).
QRectF bounds(const drawing::CanvasRecord &r);

} // namespace own_ink
