/*
 * Converts between JSON text and Json values in both directions. Reading is a recursive descent
 * over a string view with one cursor: parse() starts a Reader, whose parse_value() picks the
 * routine for the next character and calls itself through objects and arrays. Writing walks the
 * value recursively and appends to one string, either in canonical form with sorted keys or
 * indented in member order, both sharing the same string and scalar writers. Errors on either side
 * are thrown as JsonError from any depth and become a failed Result in the three public functions,
 * so that exception does not leave them.
 */
#include "base/settings/python_json.h"

#include "base/core/json_big_integer.h"
#include "base/core/json_depth.h"
#include "base/core/numbers.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace pyjson {
namespace {

// Carries a ready message from any recursion depth to the public function that catches it. Kept as
// its own type so that the catch there takes nothing else, such as a failed allocation.
struct JsonError
{
    QString text;
};

[[noreturn]] void fail(const QString &text) { throw JsonError{text}; }

// ---------------------------------------------------------------- UTF-8

// Decodes one UTF-8 sequence starting at s[i]; advances i. Refuses overlong
// forms, encoded surrogates and code points beyond U+10FFFF.
bool decode_utf8(std::string_view s, size_t &i, char32_t &cp)
{
    // The caller must make sure that i is inside s. On failure i stays on the lead byte, so an
    // error position points at the start of the bad sequence, and cp may hold a partial value.
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    // Smallest code point that needs this many bytes. Anything lower is an overlong form: C0 80
    // decodes to 0, which is under 0x80, and is refused.
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1; cp = b0 & 0x1F; min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2; cp = b0 & 0x0F; min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3; cp = b0 & 0x07; min = 0x10000;
    } else {
        // A continuation byte with no lead before it (80 to BF), or F8 and above.
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        // The text ends inside the sequence.
        if (i + size_t(k) >= s.size())
            return false;
        const auto b = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((b & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds six bits. E2 82 AC starts with 2, becomes 0x82 and then
        // 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    i += size_t(extra) + 1;
    return true;
}

void append_utf8(std::string &out, char32_t cp)
{
    // Does no checking of its own: the caller has already refused lone surrogates and joined the
    // pairs, which cannot exceed U+10FFFF. U+1F600 takes the last branch and gives F0 9F 98 80.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// ---------------------------------------------------------------- reader

// Members of an object being read. ordered_json's own lookup walks the
// members, which makes a large object (the price store holds tens of
// thousands of keys) quadratic to read; past a few members a side index of
// positions answers instead.
class MemberIndex
{
public:
    // Holds a reference to the caller's member list, which must outlive this object and must not
    // be changed by anyone else meanwhile, since the index stores positions in it.
    explicit MemberIndex(Json::object_t &members) : m_members(members) {}

    void put(std::string key, Json value)
    {
        // A repeated key overwrites the value in place, so neither the order nor the stored
        // positions change.
        if (Json *existing = find(key)) {
            *existing = std::move(value);
            return;
        }
        // The first 16 distinct keys are found by scanning. The 17th finds 16 members, so
        // positions 0 to 15 are indexed first and the new key then gets 16; from there on the
        // index is never empty and stays in use.
        if (!m_index.empty() || m_members.size() >= kLinearLimit) {
            if (m_index.empty())
                for (size_t i = 0; i < m_members.size(); ++i)
                    m_index.emplace((m_members.begin() + std::ptrdiff_t(i))->first, i);
            // Must come before the append: the key is moved away there, and the current size is
            // the position it is about to take.
            m_index.emplace(key, m_members.size());
        }
        // Appends straight to the underlying list. find() has already shown that the key is new,
        // so no second lookup is needed.
        m_members.emplace_back(std::move(key), std::move(value));
    }

private:
    static constexpr size_t kLinearLimit = 16;

    Json *find(const std::string &key)
    {
        if (m_index.empty()) {
            for (auto &member : m_members)
                if (member.first == key)
                    return &member.second;
            return nullptr;
        }
        const auto it = m_index.find(key);
        // Positions are stored instead of pointers because the list moves its members when it
        // grows.
        return it == m_index.end() ? nullptr : &(m_members.begin() + std::ptrdiff_t(it->second))->second;
    }

    Json::object_t &m_members;
    std::unordered_map<std::string, size_t> m_index;
};

// Recursive-descent parser over a text it does not own, which must outlive it. m_i is the only
// state: each routine starts with it on the first character of its construct and leaves it just
// past the last one. It never goes beyond the end of the text, which the substr() calls rely on.
class Reader
{
public:
    explicit Reader(std::string_view text) : m_s(text) {}

    Json document()
    {
        skip_ws();
        Json value = parse_value(0);
        skip_ws();
        // One value must fill the whole text, apart from white space around it.
        if (m_i != m_s.size())
            error(QStringLiteral("datos sobrantes"));
        return value;
    }

private:
    [[noreturn]] void error(const QString &what) const
    {
        // Line and column as a position only: the content may be private.
        int line = 1;
        size_t lineStart = 0;
        for (size_t k = 0; k < m_i && k < m_s.size(); ++k) {
            if (m_s[k] == '\n') {
                ++line;
                lineStart = k + 1;
            }
        }
        fail(QStringLiteral("JSON no válido: %1 (línea %2, columna %3)")
                 .arg(what).arg(line).arg(qulonglong(m_i - lineStart + 1)));
    }

    bool at_end() const { return m_i >= m_s.size(); }
    // The NUL returned at the end matches none of the characters the callers look for, so they
    // need no end check of their own. A real NUL in the text is refused in the same way.
    char peek() const { return at_end() ? '\0' : m_s[m_i]; }

    void skip_ws()
    {
        while (!at_end()) {
            const char c = m_s[m_i];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_i;
        }
    }

    bool consume_word(std::string_view word)
    {
        // substr() shortens near the end of the text, so a cut word simply compares unequal. What
        // follows the word is not looked at: in "nullx" the x is left for the caller, which
        // rejects it.
        if (m_s.substr(m_i, word.size()) == word) {
            m_i += word.size();
            return true;
        }
        return false;
    }

    // `depth`: the containers around the value. Recursion stops at the shared limit.
    Json parse_value(int depth)
    {
        if (at_end())
            error(QStringLiteral("se esperaba un valor"));
        const char c = peek();
        // Checked before the container is entered. The outermost one has depth 0 and counts as one
        // level, so exactly kMaxJsonDepth nested containers are accepted; check_level() counts the
        // same way for the writers.
        if ((c == '{' || c == '[') && depth + 1 > kMaxJsonDepth)
            error(json_depth_error());
        // A word that does not match breaks out to the error at the end with the cursor still on
        // its first letter. -Infinity starts with a minus sign and so is handled by
        // parse_number().
        switch (c) {
        case '{': return parse_object(depth);
        case '[': return parse_array(depth);
        case '"': return Json(parse_string());
        case 'n': if (consume_word("null")) return Json(nullptr); break;
        case 't': if (consume_word("true")) return Json(true); break;
        case 'f': if (consume_word("false")) return Json(false); break;
        case 'N': if (consume_word("NaN")) return Json(std::numeric_limits<double>::quiet_NaN()); break;
        case 'I': if (consume_word("Infinity")) return Json(std::numeric_limits<double>::infinity()); break;
        default:
            if (c == '-' || (c >= '0' && c <= '9'))
                return parse_number();
        }
        error(QStringLiteral("se esperaba un valor"));
    }

    Json parse_object(int depth)
    {
        ++m_i; // '{'
        Json obj = Json::object();
        // Writes directly into obj's own storage, so obj must not be replaced while members is in
        // use.
        MemberIndex members(obj.get_ref<Json::object_t &>());
        skip_ws();
        // An empty object is recognised only here, right after the brace. After a comma the loop
        // insists on a quote, so a trailing comma is an error.
        if (peek() == '}') {
            ++m_i;
            return obj;
        }
        for (;;) {
            skip_ws();
            if (peek() != '"')
                error(QStringLiteral("se esperaba una clave entre comillas"));
            std::string key = parse_string();
            skip_ws();
            if (peek() != ':')
                error(QStringLiteral("se esperaba ':'"));
            ++m_i;
            skip_ws();
            Json value = parse_value(depth + 1);
            members.put(std::move(key), std::move(value)); // a repeated key keeps its first place, last value
            skip_ws();
            if (peek() == ',') {
                ++m_i;
                continue;
            }
            if (peek() == '}') {
                ++m_i;
                return obj;
            }
            error(QStringLiteral("se esperaba ',' o '}'"));
        }
    }

    Json parse_array(int depth)
    {
        ++m_i; // '['
        Json arr = Json::array();
        skip_ws();
        if (peek() == ']') {
            ++m_i;
            return arr;
        }
        for (;;) {
            skip_ws();
            // After a comma a value is required, so a closing bracket there makes parse_value()
            // fail and a trailing comma is refused.
            arr.push_back(parse_value(depth + 1));
            skip_ws();
            if (peek() == ',') {
                ++m_i;
                continue;
            }
            if (peek() == ']') {
                ++m_i;
                return arr;
            }
            error(QStringLiteral("se esperaba ',' o ']'"));
        }
    }

    unsigned read_hex4()
    {
        if (m_i + 4 > m_s.size())
            error(QStringLiteral("escape \\u incompleto"));
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = m_s[m_i + size_t(k)];
            // Makes room for the next four bits: 20ac grows as 2, 0x20, 0x20A, 0x20AC.
            v <<= 4;
            if (h >= '0' && h <= '9') v |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f') v |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') v |= unsigned(h - 'A' + 10);
            else error(QStringLiteral("escape \\u no válido"));
        }
        m_i += 4;
        return v;
    }

    // Returns the text between the quotes as UTF-8 with its escapes resolved. Each turn of the
    // loop copies a plain run and then deals with the one byte that stopped it: the closing quote,
    // a control character, a multi-byte sequence or a backslash.
    std::string parse_string()
    {
        ++m_i; // opening quote
        std::string out;
        for (;;) {
            // Copy a run of plain bytes at once (large base64 texts).
            const size_t runStart = m_i;
            while (m_i < m_s.size()) {
                // Unsigned, because where char is signed the bytes from 0x80 up would be negative
                // and be taken for control characters.
                const auto b = static_cast<unsigned char>(m_s[m_i]);
                if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80)
                    break;
                ++m_i;
            }
            out.append(m_s.data() + runStart, m_i - runStart);
            if (at_end())
                error(QStringLiteral("texto sin cerrar"));
            const auto b = static_cast<unsigned char>(m_s[m_i]);
            if (b == '"') {
                ++m_i;
                return out;
            }
            if (b < 0x20)
                error(QStringLiteral("carácter de control dentro de un texto"));
            if (b >= 0x80) {
                const size_t start = m_i;
                char32_t cp = 0;
                if (!decode_utf8(m_s, m_i, cp))
                    error(QStringLiteral("UTF-8 no válido"));
                // Decoding serves only as a check here; the original bytes are copied as they are.
                out.append(m_s.data() + start, m_i - start);
                continue;
            }
            // backslash
            ++m_i;
            if (at_end())
                error(QStringLiteral("texto sin cerrar"));
            const char e = m_s[m_i++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                char32_t cp = read_hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (m_s.substr(m_i, 2) != "\\u")
                        error(QStringLiteral("suplente UTF-16 sin pareja"));
                    m_i += 2;
                    const unsigned low = read_hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        error(QStringLiteral("suplente UTF-16 sin pareja"));
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    error(QStringLiteral("suplente UTF-16 sin pareja"));
                }
                append_utf8(out, cp);
                break;
            }
            default:
                error(QStringLiteral("escape no válido"));
            }
        }
    }

    Json parse_number()
    {
        // Finds the end of the number by the grammar first and converts the token afterwards. The
        // token therefore holds only an optional minus, digits, and at most one point and one
        // exponent, a shape to_double() depends on.
        const size_t start = m_i;
        if (peek() == '-') {
            ++m_i;
            if (consume_word("Infinity"))
                return Json(-std::numeric_limits<double>::infinity());
        }
        auto digit = [this] { return !at_end() && m_s[m_i] >= '0' && m_s[m_i] <= '9'; };
        if (!digit())
            error(QStringLiteral("se esperaba un valor"));
        if (m_s[m_i] == '0')
            ++m_i; // a leading zero stands alone; "01" leaves "1" as trailing data
        else
            while (digit()) ++m_i;
        // The spelling decides the kind, not the value: 100 is an integer while 1e2 and 100.0 are
        // floats. For the same reason -0 becomes the integer 0 and -0.0 keeps its sign.
        bool isFloat = false;
        // A point counts only with a digit behind it. In "1." the number ends at 1 and the point
        // is left over, which the caller refuses.
        if (peek() == '.' && m_i + 1 < m_s.size() && m_s[m_i + 1] >= '0' && m_s[m_i + 1] <= '9') {
            isFloat = true;
            ++m_i;
            while (digit()) ++m_i;
        }
        if (peek() == 'e' || peek() == 'E') {
            // Looks ahead with a separate index, so that m_i stays before the letter when no digit
            // follows. "1e+" is read as 1 and the rest is refused by the caller.
            size_t j = m_i + 1;
            if (j < m_s.size() && (m_s[j] == '+' || m_s[j] == '-'))
                ++j;
            if (j < m_s.size() && m_s[j] >= '0' && m_s[j] <= '9') {
                isFloat = true;
                m_i = j;
                while (digit()) ++m_i;
            }
        }
        const std::string_view token = m_s.substr(start, m_i - start);
        if (isFloat)
            return Json(to_double(token));
        // Tries signed 64 bits, then unsigned, then the digits themselves. 9223372036854775807 is
        // still signed, 9223372036854775808 is unsigned, and 18446744073709551616 fits neither. A
        // negative number skips the unsigned step.
        long long v = 0;
        auto res = std::from_chars(token.data(), token.data() + token.size(), v);
        if (res.ec == std::errc() && res.ptr == token.data() + token.size())
            return Json(v);
        if (token.front() != '-') {
            unsigned long long u = 0;
            res = std::from_chars(token.data(), token.data() + token.size(), u);
            if (res.ec == std::errc() && res.ptr == token.data() + token.size())
                return Json(u);
        }
        return big_integer(token);   // Python's int has no bound: the digits are kept
    }

    // Python's float(): overflow gives an infinity, underflow a zero.
    static double to_double(std::string_view token)
    {
        double v = 0.0;
        // An out-of-range result leaves v untouched and does not say whether the number was too
        // large or too small, so the rest of the function works that out from the digits.
        const auto res = std::from_chars(token.data(), token.data() + token.size(), v);
        if (res.ec == std::errc())
            return v;
        const bool negative = token.front() == '-';
        // Out of range: find the decimal exponent of the first significant digit.
        long long pos = 0;   // exponent of the first non-zero digit, before the 'e' part
        bool seenPoint = false, seenDigit = false;
        long long intDigits = 0, leadingFracZeros = 0;
        size_t k = negative ? 1 : 0;
        for (; k < token.size() && token[k] != 'e' && token[k] != 'E'; ++k) {
            const char c = token[k];
            if (c == '.') { seenPoint = true; continue; }
            // Zeros before the first significant digit are not counted as integer digits, but
            // those after the point are, since each lowers the exponent by one.
            if (!seenDigit && c == '0') {
                if (seenPoint) ++leadingFracZeros;
                continue;
            }
            if (!seenPoint) ++intDigits;
            seenDigit = true;
            if (seenPoint) break;
        }
        // 123.4 has three integer digits, so its first digit stands for 10^2. 0.001 has two zeros
        // after the point, which gives -3.
        pos = seenDigit ? (intDigits > 0 ? intDigits - 1 : -(leadingFracZeros + 1)) : 0;
        long long exp = 0;
        const auto ePos = token.find_first_of("eE");
        if (ePos != std::string_view::npos) {
            size_t j = ePos + 1;
            bool expNeg = false;
            // The token is known to have a digit after the letter and its optional sign, so these
            // reads stay inside it.
            if (token[j] == '+' || token[j] == '-') expNeg = token[j++] == '-';
            // Capped on each step so that a very long exponent cannot overflow the sum.
            for (; j < token.size(); ++j)
                exp = std::min<long long>(exp * 10 + (token[j] - '0'), 1'000'000'000LL);
            if (expNeg) exp = -exp;
        }
        // The sign of the sum is enough, because only values far from 1 get here. 12.5e400 gives 1
        // + 400 and so an infinity; 0.001e-400 gives -3 - 400 and so a zero.
        const double magnitude = (seenDigit && pos + exp > 0) ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -magnitude : magnitude;
    }

    std::string_view m_s;
    size_t m_i = 0;
};

// ---------------------------------------------------------------- writers

const char kHex[] = "0123456789abcdef";

void append_u_escape(std::string &out, unsigned unit)
{
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

// Works like parse_string() in reverse: plain runs are copied whole, and the byte that ends a run
// is escaped, copied or decoded. Input that is not valid UTF-8 throws, whichever form is asked
// for.
void write_string(std::string &out, std::string_view s, bool ensureAscii)
{
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        const size_t runStart = i;
        while (i < s.size()) {
            const auto b = static_cast<unsigned char>(s[i]);
            // 0x7F ends a run here although it does not when reading, because the ASCII-only form
            // escapes it.
            if (b == '"' || b == '\\' || b < 0x20 || b >= 0x7F)
                break;
            ++i;
        }
        out.append(s.data() + runStart, i - runStart);
        if (i >= s.size())
            break;
        const auto b = static_cast<unsigned char>(s[i]);
        switch (b) {
        // The continue statements belong to the outer loop, so the short escapes never reach the
        // general handling below.
        case '"': out += "\\\""; ++i; continue;
        case '\\': out += "\\\\"; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        case '\b': out += "\\b"; ++i; continue;
        case '\f': out += "\\f"; ++i; continue;
        default: break;
        }
        if (b < 0x20) {
            append_u_escape(out, b);
            ++i;
            continue;
        }
        if (b == 0x7F) {
            if (ensureAscii) append_u_escape(out, b); else out += char(b);
            ++i;
            continue;
        }
        const size_t start = i;
        char32_t cp = 0;
        if (!decode_utf8(s, i, cp))
            fail(QStringLiteral("texto con UTF-8 no válido"));
        // The sequence is decoded even when it is copied unchanged, so that invalid bytes are
        // refused in both forms.
        if (!ensureAscii) {
            out.append(s.data() + start, i - start);
        } else if (cp < 0x10000) {
            append_u_escape(out, unsigned(cp));
        } else {
            // Splits into a surrogate pair of ten bits each. U+1F600 leaves 0xF600, whose halves
            // 0x3D and 0x200 give d83d and de00.
            const char32_t v = cp - 0x10000;
            append_u_escape(out, unsigned(0xD800 + (v >> 10)));
            append_u_escape(out, unsigned(0xDC00 + (v & 0x3FF)));
        }
    }
    out += '"';
}

// Handles the values that contain no others; both writers take objects and arrays out beforehand.
// fail() does not return, so no case runs into the next.
void write_scalar(std::string &out, const Json &v, bool ensureAscii)
{
    switch (v.type()) {
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); return;
    case Json::value_t::number_float: out += numbers::python_json_float(v.get<double>()); return;
    case Json::value_t::string: write_string(out, v.get_ref<const std::string &>(), ensureAscii); return;
    case Json::value_t::binary:
        // Integers beyond 64 bits travel inside Json as binary values. If this one is such a
        // number its digits are written without quotes; other binary data has no JSON form.
        if (const auto digits = big_integer_digits(v)) {
            out += *digits;
            return;
        }
        fail(QStringLiteral("un valor binario no se puede escribir como JSON"));
    case Json::value_t::discarded: fail(QStringLiteral("un valor descartado no se puede escribir como JSON"));
    default: fail(QStringLiteral("valor no admitido"));
    }
}

// `level`: the containers around `v`. A value nested deeper than any reader
// accepts is refused, so the writers never recurse without a bound.
void check_level(const Json &v, int level)
{
    if (v.is_structured() && level + 1 > kMaxJsonDepth)
        fail(json_depth_error());
}

// omit applies to the members of this object only. The recursive calls leave it at its default, so
// a member of the same name deeper down is still written.
void write_canonical(std::string &out, const Json &v, int level, std::string_view omit = {})
{
    check_level(v, level);
    if (v.is_object()) {
        // Sorts pointers, so the values are not copied and the caller's object keeps its own
        // order.
        std::vector<const std::pair<const std::string, Json> *> members;
        members.reserve(v.size());
        for (const auto &member : v.get_ref<const Json::object_t &>())
            if (omit.empty() || member.first != omit)
                members.push_back(&member);
        // Byte order of valid UTF-8 equals code-point order.
        std::sort(members.begin(), members.end(), [](auto *a, auto *b) { return a->first < b->first; });
        out += '{';
        bool first = true;
        for (const auto *m : members) {
            if (!first) out += ',';
            first = false;
            write_string(out, m->first, true);
            out += ':';
            write_canonical(out, m->second, level + 1);
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const auto &e : v) {
            if (!first) out += ',';
            first = false;
            write_canonical(out, e, level + 1);
        }
        out += ']';
    } else {
        write_scalar(out, v, true);
    }
}

void newline(std::string &out, int indent, int level)
{
    // With an indent of 2, level 2 starts the line with four spaces; an indent of 0 gives bare
    // line breaks. The indent must not be negative, since the cast would turn it into a huge
    // count.
    out += '\n';
    out.append(size_t(indent) * size_t(level), ' ');
}

void write_indented(std::string &out, const Json &v, int indent, bool ensureAscii, int level,
                    std::string_view omit = {})
{
    check_level(v, level);
    if (v.is_object()) {
        const auto &members = v.get_ref<const Json::object_t &>();
        // Asked before the brace is written: an object whose only member is omitted must come out
        // as {} on one line, just like an empty one.
        const bool anyLeft = std::any_of(members.begin(), members.end(),
                                         [&](const auto &m) { return omit.empty() || m.first != omit; });
        if (!anyLeft) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto &[key, value] : members) {
            if (!omit.empty() && key == omit)
                continue;
            // The comma is written ahead of the line break, so it ends the previous line and the
            // last member has none. Skipped members are passed over before this point and leave no
            // stray comma.
            if (!first) out += ',';
            first = false;
            newline(out, indent, level + 1);
            write_string(out, key, ensureAscii);
            out += ": ";
            write_indented(out, value, indent, ensureAscii, level + 1);
        }
        // Back to the container's own level, so the closing brace lines up with the line that
        // opened it.
        newline(out, indent, level);
        out += '}';
    } else if (v.is_array()) {
        if (v.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto &e : v) {
            if (!first) out += ',';
            first = false;
            newline(out, indent, level + 1);
            write_indented(out, e, indent, ensureAscii, level + 1);
        }
        newline(out, indent, level);
        out += ']';
    } else {
        write_scalar(out, v, ensureAscii);
    }
}

} // namespace

Result<Json> parse(std::string_view text)
{
    try {
        // The Reader only looks at the text during this call, so the view need not stay valid
        // afterwards.
        return Reader(text).document();
    } catch (const JsonError &e) {
        return Result<Json>::failure(e.text);
    }
}

Result<std::string> dump_canonical(const Json &value, std::string_view omit_key)
{
    try {
        std::string out;
        // On a failure the part already written is discarded with out, so the caller gets either
        // the whole text or an error.
        write_canonical(out, value, 0, omit_key);
        return out;
    } catch (const JsonError &e) {
        return Result<std::string>::failure(e.text);
    }
}

Result<std::string> dump_indented(const Json &value, int indent, bool ensure_ascii, std::string_view omit_key)
{
    try {
        std::string out;
        // Level 0 means no containers around the value, and omit_key is handed to this outermost
        // call alone.
        write_indented(out, value, indent, ensure_ascii, 0, omit_key);
        return out;
    } catch (const JsonError &e) {
        return Result<std::string>::failure(e.text);
    }
}

} // namespace pyjson
