#pragma once
// JSON text exactly as Python's json module reads and writes it, for files
// that other tools sign or compare byte for byte. nlohmann's own reader
// refuses NaN/Infinity and its writer formats floats differently, so the
// stores use these instead.
#include "base/core/json.h"
#include "base/core/result.h"

#include <string>
#include <string_view>

namespace pyjson {

// Parses like json.loads: NaN, Infinity and -Infinity are numbers, a number
// with a point or an exponent is a float and any other an integer, a key given
// twice keeps its last value at its first position, members keep the text's
// order; an integer beyond 64 bits keeps its digits (json_big_integer.h). A
// byte-order mark, trailing data, control characters inside strings, lone
// surrogates and nesting deeper than kMaxJsonDepth (json_depth.h) are errors. Error texts give the position only,
// never the content.
Result<Json> parse(std::string_view text);

// json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=True):
// keys ordered by code point at every level, every non-ASCII character as
// \uXXXX (surrogate pairs beyond U+FFFF), big integers as their digits. Fails
// on other binary values, on discarded ones, on strings that are not valid
// UTF-8 and on nesting deeper than kMaxJsonDepth (nothing is written that parse() would refuse). A non-empty `omit_key` leaves
// that member of the top-level object out (no copy of the value needed).
Result<std::string> dump_canonical(const Json &value, std::string_view omit_key = {});

// json.dumps(value, indent=indent, ensure_ascii=ensure_ascii): members in the
// value's own order, "," ending each line but the last of its container,
// ": " between key and value, {} and [] for empty containers, "\n" line
// breaks and none after the final bracket. Fails as dump_canonical does;
// `omit_key` as there.
Result<std::string> dump_indented(const Json &value, int indent, bool ensure_ascii, std::string_view omit_key = {});

} // namespace pyjson
