#include "base/core/json_big_integer.h"

#include "base/core/numbers.h"

#include <cmath>
#include <vector>

namespace {

using Bytes = Json::binary_t::container_type;

// nlohmann's DOM builder, except that an integer too long for 64 bits, which
// its lexer hands over as a float with the token text, keeps its digits.
class KeepingIntegers : public nlohmann::detail::json_sax_dom_parser<Json>
{
public:
    using json_sax_dom_parser::json_sax_dom_parser;

    bool number_float(Json::number_float_t value, const Json::string_t &token)
    {
        if (token.find_first_of(".eE") == Json::string_t::npos) {
            Json::binary_t digits(Bytes(token.begin(), token.end()), kBigIntegerSubtype);
            return binary(digits);
        }
        return json_sax_dom_parser::number_float(value, token);
    }
};

} // namespace

std::optional<double> finite_float(const Json &value)
{
    std::optional<double> t;
    if (value.is_number())
        t = value.get<double>();
    else if (value.is_string())
        t = numbers::parse_float(std::string_view(value.get_ref<const std::string &>()));
    else
        t = big_integer_as_double(value);
    if (t && !std::isfinite(*t))
        return std::nullopt;
    return t;
}

bool holds_big_integer(const Json &value)
{
    std::vector<const Json *> pending{&value};
    while (!pending.empty()) {
        const Json *node = pending.back();
        pending.pop_back();
        if (big_integer_digits(*node))
            return true;
        if (node->is_object()) {
            for (const auto &member : node->get_ref<const Json::object_t &>())
                pending.push_back(&member.second);
        } else if (node->is_array()) {
            for (const Json &element : node->get_ref<const Json::array_t &>())
                pending.push_back(&element);
        }
    }
    return false;
}

namespace {

// indent < 0: the compact form, no line breaks.
void newline(std::string &out, int indent, int level)
{
    if (indent < 0)
        return;
    out += '\n';
    out.append(size_t(indent) * size_t(level), ' ');
}

// The layout of nlohmann's dump(indent), scalars by its own serializer.
void write(std::string &out, const Json &v, int indent, int level)
{
    if (const auto digits = big_integer_digits(v)) {
        out += *digits;
    } else if (v.is_object() && !v.empty()) {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : v.get_ref<const Json::object_t &>()) {
            if (!first)
                out += ',';
            first = false;
            newline(out, indent, level + 1);
            out += Json(key).dump(-1, ' ', false);
            out += indent < 0 ? ":" : ": ";
            write(out, member, indent, level + 1);
        }
        newline(out, indent, level);
        out += '}';
    } else if (v.is_array() && !v.empty()) {
        out += '[';
        bool first = true;
        for (const Json &element : v.get_ref<const Json::array_t &>()) {
            if (!first)
                out += ',';
            first = false;
            newline(out, indent, level + 1);
            write(out, element, indent, level + 1);
        }
        newline(out, indent, level);
        out += ']';
    } else {
        out += v.dump(-1, ' ', false);
    }
}

} // namespace

Json big_integer(std::string_view digits)
{
    return Json::binary(Bytes(digits.begin(), digits.end()), kBigIntegerSubtype);
}

std::optional<std::string_view> big_integer_digits(const Json &value)
{
    if (!value.is_binary())
        return std::nullopt;
    const Json::binary_t &bytes = value.get_binary();
    if (!bytes.has_subtype() || bytes.subtype() != kBigIntegerSubtype)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

std::optional<double> big_integer_as_double(const Json &value)
{
    const auto digits = big_integer_digits(value);
    if (!digits)
        return std::nullopt;
    return numbers::parse_float(*digits);
}

Json parse_json_keeping_integers(std::string_view text)
{
    Json result;
    KeepingIntegers builder(result, true);
    Json::sax_parse(text.begin(), text.end(), &builder);
    return result;
}

std::string dump_json_keeping_integers(const Json &value, int indent)
{
    if (!holds_big_integer(value))
        return value.dump(indent, ' ', false);
    std::string out;
    write(out, value, indent, 0);
    return out;
}

Json big_integers_as_numbers(const Json &value)
{
    if (const auto digits = big_integer_digits(value)) {
        const std::optional<double> nearest = numbers::parse_float(*digits);
        if (nearest && std::isfinite(*nearest))
            return Json(*nearest);
        return Json(std::string(*digits));
    }
    if (!holds_big_integer(value))
        return value;
    Json out = value.is_object() ? Json::object() : Json::array();
    if (value.is_object()) {
        for (const auto &[key, member] : value.get_ref<const Json::object_t &>())
            out.get_ref<Json::object_t &>().emplace_back(key, big_integers_as_numbers(member));
    } else {
        for (const Json &element : value.get_ref<const Json::array_t &>())
            out.push_back(big_integers_as_numbers(element));
    }
    return out;
}

QString json_message_text(const Json &value)
{
    return QString::fromStdString(dump_json_keeping_integers(value, -1));
}
