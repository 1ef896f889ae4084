#pragma once
// Machined pieces whose grooves, cut-outs, pockets, bevels and routes the
// drawing must tie down, as a workshop's jobs hold them: most read by the
// CIX reader from programs written the way the CNC post-processor writes
// them. Items {"datos_plano", "id_mecanizado", "etiq"}, as workshop_pieces.
#include "workshop_pieces.h"

#include <cstdint>
#include <vector>

namespace workshop_machining {

using workshop_pieces::Piece;

// The named cases:
//   "TV top Ranura groove"   a TV unit's top, 1200 x 450: an 8 mm groove routed on a "Ranura" layer
//                            12 mm from the back edge, Ø15 cams near the corners
//   "back four depths"       a back 800 x 600 with four sawn grooves 8 mm wide, 8, 5, 10 and 6 deep,
//                            two down its height 12 and 16 mm from the sides, two along it
//   "side two close grooves" a wardrobe side 580 x 2100: two 10 mm grooves 16 and 50 mm from the
//                            back edge, 8 and 5 deep, routed on a "Ranura" layer
//   "drawer back two close grooves"  a drawer back 562 x 150: two 8 mm grooves along its length, centres
//                            16 mm apart (14 and 30 from the lower edge), 8 and 5 deep, on a "Ranura" layer
//   "top with cut-outs"      a desk top 1400 x 700 with cut-outs as a hand-made project holds
//                            them: a through slot, a blind rebate at the edge, a strip near the right edge
//   "open route R75"         a shelf 600 x 450 whose front corner is cut through by a line and an
//                            R75 quarter arc that do not close
//   "edge bevel front"       a drawer front 596 x 176, bevelled 45 degrees 6 mm along its top edge
//                            on a "Chaflan" layer
//   "edge bevel side"        a door 446 x 716, bevelled 45 degrees 6 mm along its right edge
std::vector<Piece> named();
Piece named(const QString &name);

// `count` pieces of those kinds with sizes drawn from `seed`.
std::vector<Piece> generated(int count, std::uint32_t seed);

} // namespace workshop_machining
