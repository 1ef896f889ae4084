#include "base/core/json_depth.h"

#include "base/core/json_big_integer.h"

Result<Json> parse_json_text(std::string_view text)
{
    if (!json_text_depth_within(text))
        return Result<Json>::failure(json_depth_error());
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error &e) {
        // The library's "last read" may carry hundreds of digits: the text's own bytes instead.
        return Result<Json>::failure(json_parse_error_text(e, text));
    } catch (const Json::out_of_range &e) {
        if (e.id == 406) // "number overflow", with the whole number
            return Result<Json>::failure(QStringLiteral("un número es demasiado grande"));
        return Result<Json>::failure(QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        return Result<Json>::failure(QString::fromUtf8(e.what()));
    }
}
