#pragma once
// One nesting limit for every JSON text the program reads from outside (project
// files, the settings and saved-modules stores, the registry stand-in, service
// replies) and for every JSON text it writes: a reader never recurses deeper than
// this, and a writer never writes what a reader would refuse. Real records nest
// fewer than ten levels. The ground floor has it so that every floor reads alike;
// vd_base wraps it with its Result type (base/core/json_depth.h).
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace platform {

// Levels of arrays and objects, the outermost counting as one: 64 nested
// arrays are accepted, 65 are not.
inline constexpr int kMaxJsonDepth = 64;

// Whether the containers of a JSON text nest at most `limit` levels (brackets
// inside strings do not count). One pass, no recursion; the text need not be valid.
bool json_text_depth_within(std::string_view text, int limit = kMaxJsonDepth);

// Whether a value nests at most `limit` levels, checked without recursion.
bool json_depth_within(const nlohmann::ordered_json &value, int limit = kMaxJsonDepth);

// The error text of a refused nesting ("anidamiento de más de 64 niveles").
QString json_depth_error(int limit = kMaxJsonDepth);

// Parses outside JSON text with nlohmann's reader after the nesting check.
// On failure: nothing, and `*error` is the nesting text above or the library's own text.
std::optional<nlohmann::ordered_json> parse_json_text(std::string_view text, QString *error);

} // namespace platform
