#pragma once
// The workshop drawing of one machined piece on one A4-portrait page.
#include "base/core/json.h"
#include "base/core/result.h"
#include "base/drawing/canvas/page_canvas.h"
#include "base/drawing/labels/recorded_text.h"

#include <QString>

#include <vector>

namespace drawing {

// Draws the piece's `datos_plano` (`cid_data`) on the current page of `c`:
// frame, plan view with cut-outs, routed contours and drills and their
// dimensions, the side view when some machining is blind or bevelled, and
// the title block with `id_mecanizado`, `etiq` and the scale. A panel whose
// length or width is missing, not a finite number or not positive gets the
// data-error notice instead, and that still succeeds. It never ends the page
// or touches the document.
//
// Fails, with an error naming the piece code and the reason, when
// `cid_data` or one of its lists, entries or route commands has the wrong
// kind, or when the canvas fails. What was drawn until then stays on the
// page and the graphics states saved meanwhile stay saved; ending the page
// drops them. No exception leaves it. No global state: any thread, one
// canvas per thread; a painting canvas needs a QGuiApplication.
VoidResult dibujar_plano_en_canvas(PageCanvas &c, const Json &cid_data, const QString &id_mecanizado,
                                   const QString &etiq = {});
// The same, handing over in `recorded` (when given) every text the page
// drew, in drawing order, as its register recorded it: the page writes no
// text but through its register.
VoidResult dibujar_plano_en_canvas(PageCanvas &c, const Json &cid_data, const QString &id_mecanizado,
                                   const QString &etiq, std::vector<RecordedText> *recorded);

} // namespace drawing
