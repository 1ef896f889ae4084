/*
 * Refuses JSON nested deeper than a limit, as raw text or as a built value. For outside text the
 * scan comes first and the library parses only what passes, with its exceptions turned into an
 * error text.
 */
#include "platform/json_nesting.h"

#include <vector>

namespace platform {

using Json = nlohmann::ordered_json;

bool json_text_depth_within(std::string_view text, int limit)
{
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i; // the escaped character never ends the string
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
        case '"': in_string = true; break;
        case '[':
        case '{':
            // With limit 2, "[[1],[2]]" never goes above depth 2 and passes, while "[[[" is
            // refused at its third bracket.
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            // A stray closing bracket must not take the depth below zero, or later opening
            // brackets could exceed the limit unnoticed.
            if (depth > 0)
                --depth;
            break;
        default: break;
        }
    }
    return true;
}

bool json_depth_within(const Json &value, int limit)
{
    if (!value.is_structured())
        return true;
    // Containers still to look at, with their level.
    std::vector<std::pair<const Json *, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        // Only arrays and objects are queued, so a plain value inside the deepest allowed
        // container adds no level.
        if (level > limit)
            return false;
        if (node->is_object()) {
            for (const auto &member : node->get_ref<const Json::object_t &>())
                if (member.second.is_structured())
                    pending.emplace_back(&member.second, level + 1);
        } else {
            for (const Json &element : node->get_ref<const Json::array_t &>())
                if (element.is_structured())
                    pending.emplace_back(&element, level + 1);
        }
    }
    return true;
}

QString json_depth_error(int limit)
{
    return QStringLiteral("anidamiento de más de %1 niveles").arg(limit);
}

// The error pointer is written without a null check, so it must be valid; it is left untouched on
// success.
std::optional<Json> parse_json_text(std::string_view text, QString *error)
{
    if (!json_text_depth_within(text)) {
        *error = json_depth_error();
        return std::nullopt;
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

} // namespace platform
