#pragma once
// Generated workshop-drawing jobs for the benchmarks: items as the drawing
// documents take them, {"datos_plano", "id_mecanizado", "etiq"}.
#include "base/core/json.h"
#include "base/cutlist/pieza.h"

#include <memory>
#include <vector>

#include <QString>

namespace drawing_job {

// `pieces` machined pieces, always the same for the same count. Of every
// ten: six 600 x 400 panels with about 20 drills and two routes of 8 arcs,
// two doors with three hinge cups ("Bisagrado") and their screw holes, one
// back with a through and a blind groove, one worktop with a routed sink
// cut-out of 40 arcs.
Json generate(int pieces);

// The same job as pieces of `material` that need a drawing, for the drawings
// page.
std::vector<std::shared_ptr<Pieza>> pieces(int count, const QString &material);

// One heavy page: 2,000 drills, a route of 5,000 lines and 50 full circles.
Json worst_case_item();

} // namespace drawing_job
