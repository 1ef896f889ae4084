#pragma once
// The piece table's row type and the editor's record shapes.
#include "base/core/json.h"

#include <QString>

#include <vector>

// The 19 display values of one piece in table order: mat, cant, l, a, l_corte,
// a_corte, v, l1, l2, a1, a2, bl, bc, rl, rd, rp, re, the special-cut text, etiq.
// Values keep the kinds of the piece's flat map: whole numbers or texts (null
// counts as empty). Built by the controller, shown by ZQTable.
using PieceRow = std::vector<Json>;

inline constexpr int kPieceRowSize = 19;

// What the piece editor hands back: 17 texts keyed mat, cant, l, a, v, l1, l2,
// a1, a2, bl, bc, rl, rd, rp, re, corte, etiq.
using PieceEditData = Json;

// Edge-band renames, previous code -> new code.
using EdgeRenames = Json;

// The text a value shows as: its own text (numbers in plain decimal form),
// empty for null. Blank handling ("-") is the grid's.
QString piece_value_text(const Json &value);
