#include "base/core/json_depth.h"

Result<Json> parse_json_text(std::string_view text)
{
    QString error;
    std::optional<Json> parsed = platform::parse_json_text(text, &error);
    if (!parsed)
        return Result<Json>::failure(error);
    return std::move(*parsed);
}
