#pragma once
// The piece table's row type and the editor's record shapes.
#include "base/core/json.h"
#include "base/cutlist/pieza.h"

#include <QString>

#include <vector>

// PieceRow (base/cutlist/pieza.h): the 19 display texts of one piece in table
// order: mat, cant, l, a, l_corte, a_corte, v, l1, l2, a1, a2, bl, bc, rl, rd,
// rp, re, the special-cut text, etiq (Pieza::to_row). Shown by ZQTable.
inline constexpr int kPieceRowSize = 19;

// What the piece editor hands back: 17 texts keyed mat, cant, l, a, v, l1, l2,
// a1, a2, bl, bc, rl, rd, rp, re, corte, etiq.
using PieceEditData = Json;

// Edge-band renames, previous code -> new code.
using EdgeRenames = Json;

// The text of a JSON value: its own text (numbers in plain decimal form),
// empty for null.
QString piece_value_text(const Json &value);
