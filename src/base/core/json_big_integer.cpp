/*
 * Reads and writes JSON without losing the digits of integers beyond 64 bits. Parsing runs
 * nlohmann's reader with a builder that stores such integers as tagged binary values. If the
 * reader stops on a number overflow, a second pass reads a copy in which integers beyond a double
 * are written over, and the builder takes their digits back from a queue in text order. Dumping,
 * converting and searching recognise the tagged value through big_integer_digits, and values
 * without one are dumped by the library itself.
 */
#include "base/core/json_big_integer.h"

#include "base/core/numbers.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace {

using Bytes = Json::binary_t::container_type;

// An integer that no double reaches stops nlohmann's reader before any
// handler sees it ("number overflow"). Such a token is written over, in a
// copy of the text, with kStandIn and blanks (the same length, so every later
// byte keeps its position), and its digits wait in `digits`, in text order;
// a kStandIn already in the text waits there as itself.
constexpr std::string_view kStandIn = "1000000000000000000000000"; // beyond 64 bits: a float token

struct StandIns
{
    std::string text;
    std::deque<std::string> digits;
    std::optional<std::size_t> float_too_large; // first byte (from 1) of a float token no double holds
};

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t skip_digits(std::string_view text, std::size_t i)
{
    while (i < text.size() && is_digit(text[i]))
        ++i;
    return i;
}

// A light scan, not a parser: it finds strings and number tokens and leaves malformed text as it
// is, so that the reader reports the error itself.
StandIns stand_in_huge_integers(std::string_view text)
{
    StandIns out{std::string(text), {}, std::nullopt};
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Digits inside a string are not numbers. A backslash skips the byte after it, so an
        // escaped quote does not end the string.
        if (c == '"') {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '"')
                    break;
            }
            ++i;
            continue;
        }
        if (c != '-' && !is_digit(c)) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        const std::size_t first_digit = c == '-' ? i + 1 : i;
        i = skip_digits(text, first_digit);
        const std::size_t int_end = i;
        if (i < text.size() && text[i] == '.')
            i = skip_digits(text, i + 1);
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < text.size() && (text[i] == '+' || text[i] == '-'))
                ++i;
            i = skip_digits(text, i);
        }
        const std::string_view token = text.substr(start, i - start);
        const std::string_view digits = text.substr(first_digit, int_end - first_digit);
        // A malformed token such as "1e" gives no value here and counts as not too large; "1e400"
        // gives infinity.
        const std::optional<double> value = numbers::parse_float(token);
        const bool too_large = value && !std::isfinite(*value);
        if (int_end != i) { // a fraction or an exponent
            // Only the first is kept, because the reader goes in text order and stops there.
            if (too_large && !out.float_too_large)
                out.float_too_large = start + 1;
            continue;
        }
        // JSON's own integers only: "0123" stays the error it is.
        if (digits.empty() || (digits.size() > 1 && digits[0] == '0'))
            continue;
        if (digits == kStandIn) {
            out.digits.emplace_back(token);
        } else if (too_large) {
            out.digits.emplace_back(token);
            std::string replacement(c == '-' ? "-" : "");
            replacement += kStandIn;
            replacement.resize(token.size(), ' ');
            out.text.replace(start, token.size(), replacement);
        }
    }
    return out;
}

// nlohmann's DOM builder, except that an integer too long for 64 bits, which
// its lexer hands over as a float with the token text, keeps its digits.
class KeepingIntegers : public nlohmann::detail::json_sax_dom_parser<Json>
{
public:
    KeepingIntegers(Json &result, std::deque<std::string> *stood_in)
        : json_sax_dom_parser(result, true), m_stood_in(stood_in)
    {
    }

    bool number_float(Json::number_float_t value, const Json::string_t &token)
    {
        // A point or an exponent marks a real float. A token with neither, such as
        // 18446744073709551616, is an integer that did not fit 64 bits.
        if (token.find_first_of(".eE") != Json::string_t::npos)
            return json_sax_dom_parser::number_float(value, token);
        const std::string_view unsigned_token = std::string_view(token).substr(token.starts_with('-') ? 1 : 0);
        if (m_stood_in && !m_stood_in->empty() && unsigned_token == kStandIn) {
            const std::string digits = std::move(m_stood_in->front());
            m_stood_in->pop_front();
            Json::binary_t kept(Bytes(digits.begin(), digits.end()), kBigIntegerSubtype);
            return binary(kept);
        }
        Json::binary_t kept(Bytes(token.begin(), token.end()), kBigIntegerSubtype);
        return binary(kept);
    }

private:
    std::deque<std::string> *m_stood_in;
};

Json parse_with(std::string_view text, std::deque<std::string> *stood_in)
{
    Json result;
    KeepingIntegers builder(result, stood_in);
    // sax_parse is a template on the builder's type, which is how number_float above replaces the
    // base's non-virtual one. Its result can be ignored because the builder was constructed to
    // throw on errors.
    Json::sax_parse(text.begin(), text.end(), &builder);
    return result;
}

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
    // parse_float reads "1e400" as infinity, so a value that was read may still have to be
    // dropped.
    if (t && !std::isfinite(*t))
        return std::nullopt;
    return t;
}

bool holds_big_integer(const Json &value)
{
    // An explicit stack keeps deep nesting off the call stack. It points into `value`, so nothing
    // is copied.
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
    // Tested first, since the library would dump the binary value as an object of bytes. Empty
    // objects and arrays fall through to the last branch, which gives {} and [].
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
            // Dumping the key as a JSON string gives it the library's own quoting and escaping.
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

// The view points into the value's own bytes: it must not outlive `value` or be used after a
// change to it. The subtype test keeps other binary values out.
std::optional<std::string_view> big_integer_digits(const Json &value)
{
    if (!value.is_binary())
        return std::nullopt;
    const Json::binary_t &bytes = value.get_binary();
    if (!bytes.has_subtype() || bytes.subtype() != kBigIntegerSubtype)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// The result can be infinite, as for 400 digits; finite_float filters that out.
std::optional<double> big_integer_as_double(const Json &value)
{
    const auto digits = big_integer_digits(value);
    if (!digits)
        return std::nullopt;
    return numbers::parse_float(*digits);
}

Json parse_json_keeping_integers(std::string_view text)
{
    // The first pass reads the text as it stands, so the scan and the copy cost nothing unless a
    // number overflows.
    try {
        return parse_with(text, nullptr);
    } catch (const Json::out_of_range &e) {
        if (e.id != 406) // "number overflow": the one the stand-ins answer
            throw;
    }
    StandIns prepared = stand_in_huge_integers(text);
    try {
        return parse_with(prepared.text, &prepared.digits);
    } catch (const Json::out_of_range &e) {
        // With the huge integers written over, an overflow that remains comes from a float token,
        // and the scan has noted the first one's position.
        if (e.id != 406 || !prepared.float_too_large)
            throw;
        throw JsonNumberTooLarge(*prepared.float_too_large);
    }
}

QString json_parse_error_text(const Json::parse_error &error, std::string_view text)
{
    const std::string_view what = error.what();
    constexpr std::string_view kLastRead = "; last read: '";
    const std::size_t from = what.find(kLastRead);
    if (from == std::string_view::npos)
        return QString::fromUtf8(what.data(), qsizetype(what.size()));
    // The library's quote ends the message or comes before "; expected ...".
    std::size_t to = what.rfind("'; expected ");
    // Here `to` stands on the closing quote, which stays in the message. A match before the quoted
    // part is not its end, so the end of the message serves instead.
    if (to == std::string_view::npos || to < from + kLastRead.size())
        to = what.size() - (what.ends_with('\'') ? 1 : 0);
    // The error's byte counts from 1, so as an end index it includes the offending byte; at the
    // end of input it can pass the text's size. With byte 50 of 100, the quote covers indexes 18
    // to 49 and gets leading dots.
    const std::size_t end = std::min(text.size(), std::size_t(error.byte));
    std::size_t start = end > kErrorQuoteBytes ? end - kErrorQuoteBytes : 0;
    while (start < end && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        ++start; // no character cut in half
    QString quote = QString::fromUtf8(text.data() + start, qsizetype(end - start));
    // Line breaks and other control characters become blanks, so the quote stays on one line.
    for (QChar &c : quote)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    if (start > 0)
        quote.prepend(QStringLiteral("..."));
    return QString::fromUtf8(what.data(), qsizetype(from + kLastRead.size())) + quote
        + QString::fromUtf8(what.data() + to, qsizetype(what.size() - to));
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
        // 18446744073709551616 becomes the float 1.8446744073709552e19, while an integer of 400
        // digits reads as infinity and is returned as text.
        if (nearest && std::isfinite(*nearest))
            return Json(*nearest);
        return Json(std::string(*digits));
    }
    // Copies a part without big integers whole. What gets past this line is an object or an array,
    // since a lone scalar has returned by now; the choice of container below relies on that.
    if (!holds_big_integer(value))
        return value;
    Json out = value.is_object() ? Json::object() : Json::array();
    if (value.is_object()) {
        // Appends directly to the ordered map, without its search for an equal key: the source
        // object already holds each key once, and its order is kept.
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
