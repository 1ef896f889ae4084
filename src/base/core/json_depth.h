#pragma once
// One nesting limit for every JSON text the program reads from outside (project
// files, the settings and saved-modules stores, service replies) and for every
// JSON text it writes: a reader never recurses deeper than this, and a writer
// never writes what a reader would refuse. Real records nest fewer than ten levels.
#include "base/core/json.h"
#include "base/core/result.h"

#include <string_view>

// Levels of arrays and objects, the outermost counting as one: 64 nested
// arrays are accepted, 65 are not.
inline constexpr int kMaxJsonDepth = 64;

// Whether the containers of a JSON text nest at most `limit` levels (brackets
// inside strings do not count). One pass, no recursion; the text need not be valid.
bool json_text_depth_within(std::string_view text, int limit = kMaxJsonDepth);

// Whether a value nests at most `limit` levels, checked without recursion.
bool json_depth_within(const Json &value, int limit = kMaxJsonDepth);

// The error text of a refused nesting ("anidamiento de más de 64 niveles").
QString json_depth_error(int limit = kMaxJsonDepth);

// Parses outside JSON text with nlohmann's reader after the nesting check.
// Errors: the nesting text above, or the library's own text.
Result<Json> parse_json_text(std::string_view text);
