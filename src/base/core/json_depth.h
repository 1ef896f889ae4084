#pragma once
// The nesting-limited JSON reading of the ground floor (platform/json_nesting.h:
// one limit for every JSON text read or written), returning vd_base's Result.
#include "base/core/json.h"
#include "base/core/result.h"
#include "platform/json_nesting.h"

#include <string_view>

using platform::json_depth_error;
using platform::json_depth_within;
using platform::json_text_depth_within;
using platform::kMaxJsonDepth;

// Parses outside JSON text with nlohmann's reader after the nesting check.
// Errors: the nesting text, or the library's own text with the text's own
// bytes before the error as what it last read (json_parse_error_text); a
// number no double holds is named without its digits.
Result<Json> parse_json_text(std::string_view text);
