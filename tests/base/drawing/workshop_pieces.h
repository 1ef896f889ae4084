#pragma once
// Machined pieces a furniture workshop meets, as the drawing renderer takes
// them: items {"datos_plano", "id_mecanizado", "etiq"}. Named cases that each
// hold one hard spot for the label layout, and pieces made at random from a
// seed (the same seed gives the same pieces on every platform).
#include "base/core/json.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace workshop_pieces {

struct Piece
{
    QString name; // what the piece shows ("shelf-pin side", "random 17: door")
    Json item; // {"datos_plano", "id_mecanizado", "etiq"}
    const Json &datos_plano() const { return item.at("datos_plano"); }
};

// The named cases:
//   "80 over 20"         dowels 20 and 80 from one edge (a short and a long form on one level)
//   "shelf-pin side"     a cabinet side: two 32 mm shelf-pin rows and dowels 9 mm from the edges
//   "hinge cups"         a door with three hinge cups and their screws
//   "six close bores"    six Ø5 bores 6 mm apart
//   "drawer front"       handle bores 30 and 88 from each end
//   "two-groove back"    grooves of depth 8.5 and 6 along the whole length
//   "five pockets"       five grooves of depth 8 side by side
//   "R97.5 corners"      a rounded contour and a rebate along it: R97.5 about centres 3 mm apart
//   "drills near edges"  dowels 9 mm from the top, right, left and bottom edges, one 120 mm outside the panel
//   "40-character label" a plain panel with a 40-character label in capitals
//   "route and drills"   a route of ten sides, dimensioned by its box, with Ø5 drills under and beside the box
//   "rounded slots"      three 60 mm slots with rounded ends (R30), routed 10 deep
//   "three close grooves" three sawn grooves (CUT_G) 15 mm apart, as the CIX reader reads them
//   "imported kitchen door", "imported wardrobe door"
//                        Ø35 hinge cups and their screws, read from a CIX file (no hinge special cut)
//   "desk top"           a Ø60 cable hole and Ø15 cam bores, read from a CIX file
//   "curve of arcs"      a worktop front of 30 arcs of different radii, read from a CIX file
//   "tall side shelf pins" a 2,400 mm side with two rows of 23 shelf pins 32 mm apart
//   "wardrobe side"      a 2,400 mm side: shelf-pin rows, a cam with its dowel and bolt hole
//                        near each corner, drawer-runner rows and an end pin
//   "wardrobe door"      a 2,096 mm door with four Ø35 hinge cups and their Ø8 screws
//   "kitchen side"       a 720 mm side drilled as the wardrobe side, no runners
std::vector<Piece> named();
// The named case called `name`; an empty piece when there is none.
Piece named(const QString &name);

// `count` pieces of the kinds above with sizes and positions drawn from `seed`.
std::vector<Piece> generated(int count, std::uint32_t seed);

// The machined pieces of the test fixtures under `fixtures_dir` (the
// drawing probe's pieces, the golden inputs and the cut-list outputs): every
// object holding a "datos_plano" map, named by file and piece code.
std::vector<Piece> fixtures(const QString &fixtures_dir);

// A closed contour from (x0, y0) to (x1, y1), panel mm, corners rounded by r,
// turning clockwise on the page, routed `dp` deep.
Json rounded_contour(double x0, double y0, double x1, double y1, double r, double dp);

} // namespace workshop_pieces
