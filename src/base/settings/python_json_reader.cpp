// The reader of python_json.h: json.loads's grammar and number kinds.
#include "base/settings/python_json.h"

#include "base/core/json_big_integer.h"
#include "base/core/json_depth.h"
#include "base/settings/python_json_text.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_map>

namespace pyjson {
namespace {

using detail::append_utf8;
using detail::decode_utf8;
using detail::fail;
using detail::JsonError;

// Members of an object being read. ordered_json's own lookup walks the
// members, which makes a large object (the price store holds tens of
// thousands of keys) quadratic to read; past a few members a side index of
// positions answers instead.
class MemberIndex
{
public:
    // The list is only borrowed. Between calls to put() nothing else may insert, remove or reorder
    // members, or the positions kept in m_index would point at the wrong ones.
    explicit MemberIndex(Json::object_t &members) : m_members(members) {}

    void put(std::string key, Json value)
    {
        // Finding the key first is what keeps keys unique, since the append at the end does not
        // check.
        if (Json *existing = find(key)) {
            *existing = std::move(value);
            return;
        }
        // Up to 16 members there is no index and find() scans. When a 17th key arrives, the 16
        // present are entered once and the index is then kept up with each new key, so it is used
        // from that point on.
        if (!m_index.empty() || m_members.size() >= kLinearLimit) {
            if (m_index.empty())
                for (size_t i = 0; i < m_members.size(); ++i)
                    m_index.emplace((m_members.begin() + std::ptrdiff_t(i))->first, i);
            // Recorded before the append because size() is still the new member's position and the
            // key has not been moved away yet.
            m_index.emplace(key, m_members.size());
        }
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
        // The pointer is good only until the next append, which may move the members; put() uses
        // it at once.
        return it == m_index.end() ? nullptr : &(m_members.begin() + std::ptrdiff_t(it->second))->second;
    }

    Json::object_t &m_members;
    std::unordered_map<std::string, size_t> m_index;
};

// Parses a borrowed text with a single cursor and one routine per JSON construct. document()
// starts parse_value(), which objects and arrays call again for their contents. Each routine
// consumes exactly its own construct, and any mistake leaves the whole parse through error().
class Reader
{
public:
    explicit Reader(std::string_view text) : m_s(text) {}

    Json document()
    {
        skip_ws();
        Json value = parse_value(0);
        skip_ws();
        // Catches whatever a value leaves behind, such as the second 1 in "1 1" or the x in
        // "truex".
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
        // Counts lines only when something has failed. With the cursor at 7 and the last line
        // break at 4, the line starts at 5 and the column is 3. The count is in bytes, so an
        // accented letter earlier in the line takes two columns.
        for (size_t k = 0; k < m_i && k < m_s.size(); ++k) {
            if (m_s[k] == '\n') {
                ++line;
                lineStart = k + 1;
            }
        }
        fail(QStringLiteral("JSON no válido: %1 (línea %2, columna %3)")
                 .arg(what)
                 .arg(line)
                 .arg(qulonglong(m_i - lineStart + 1)));
    }

    bool at_end() const { return m_i >= m_s.size(); }
    // At the end of the text this gives a NUL, which is no JSON punctuation, digit or quote, so
    // comparisons in the callers fail by themselves.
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
        // Near the end of the text substr() returns fewer characters and the comparison fails,
        // with no read past the end. The cursor moves only on a match.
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
        // Refuses the container before recursing into it, so hostile or broken nesting cannot
        // exhaust the stack. Scalars are not limited: one may sit inside the deepest container
        // allowed.
        if ((c == '{' || c == '[') && depth + 1 > kMaxJsonDepth)
            error(json_depth_error());
        switch (c) {
        case '{': return parse_object(depth);
        case '[': return parse_array(depth);
        case '"': return Json(parse_string());
        // The words must match in exactly this case. A failed match leaves the switch for the
        // common error below.
        case 'n':
            if (consume_word("null"))
                return Json(nullptr);
            break;
        case 't':
            if (consume_word("true"))
                return Json(true);
            break;
        case 'f':
            if (consume_word("false"))
                return Json(false);
            break;
        case 'N':
            if (consume_word("NaN"))
                return Json(std::numeric_limits<double>::quiet_NaN());
            break;
        case 'I':
            if (consume_word("Infinity"))
                return Json(std::numeric_limits<double>::infinity());
            break;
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
        // Refers to the list inside obj, so each put() fills the object that is returned.
        MemberIndex members(obj.get_ref<Json::object_t &>());
        skip_ws();
        // The only place where a closing brace may come without a member before it; after a comma
        // a quoted key is required.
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
            // The key is held apart until its value is complete, because the nested parse uses the
            // same cursor and builds objects of its own.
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
            // depth + 1 counts this array, so the value knows how many containers surround it.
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
        // Checks the length once, which makes the four reads below stay inside the text.
        if (m_i + 4 > m_s.size())
            error(QStringLiteral("escape \\u incompleto"));
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = m_s[m_i + size_t(k)];
            // Shifts the digits so far up by one hex place: 00e9 goes 0, 0, 0xE, 0xE9.
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f')
                v |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                v |= unsigned(h - 'A' + 10);
            else
                error(QStringLiteral("escape \\u no válido"));
        }
        m_i += 4;
        return v;
    }

    // Builds the unescaped UTF-8 text and leaves the cursor after the closing quote. Used for keys
    // and for values alike.
    std::string parse_string()
    {
        ++m_i; // opening quote
        std::string out;
        for (;;) {
            // Copy a run of plain bytes at once (large base64 texts).
            const size_t runStart = m_i;
            while (m_i < m_s.size()) {
                // The cast matters where char is signed: without it, a lead byte such as 0xC3
                // would be negative and pass for a control character.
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
                // Moves the cursor past the sequence on success and leaves it in place on failure,
                // so the reported column is that of the bad sequence.
                if (!decode_utf8(m_s, m_i, cp))
                    error(QStringLiteral("UTF-8 no válido"));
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
            default: error(QStringLiteral("escape no válido"));
            }
        }
    }

    Json parse_number()
    {
        // Marks where the token starts, sign included; the steps below only move the cursor over
        // what the grammar allows.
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
            while (digit())
                ++m_i;
        bool isFloat = false;
        // Needs a digit after the point, so "5.x" stops at the integer 5 and leaves ".x" for the
        // caller to refuse.
        if (peek() == '.' && m_i + 1 < m_s.size() && m_s[m_i + 1] >= '0' && m_s[m_i + 1] <= '9') {
            isFloat = true;
            ++m_i;
            while (digit())
                ++m_i;
        }
        if (peek() == 'e' || peek() == 'E') {
            // Tries the exponent with a second index and moves the cursor only if a digit is
            // there. "2e5" is taken whole; "2e" yields 2 with the e left over.
            size_t j = m_i + 1;
            if (j < m_s.size() && (m_s[j] == '+' || m_s[j] == '-'))
                ++j;
            if (j < m_s.size() && m_s[j] >= '0' && m_s[j] <= '9') {
                isFloat = true;
                m_i = j;
                while (digit())
                    ++m_i;
            }
        }
        const std::string_view token = m_s.substr(start, m_i - start);
        // A point or an exponent makes the number a float even when its value is whole, so 2e0
        // does not turn into an integer.
        if (isFloat)
            return Json(to_double(token));
        long long v = 0;
        auto res = std::from_chars(token.data(), token.data() + token.size(), v);
        // The whole token must have been used. If it does not fit in signed 64 bits, a number
        // without a minus sign gets a second chance as unsigned, up to 18446744073709551615.
        if (res.ec == std::errc() && res.ptr == token.data() + token.size())
            return Json(v);
        if (token.front() != '-') {
            unsigned long long u = 0;
            res = std::from_chars(token.data(), token.data() + token.size(), u);
            if (res.ec == std::errc() && res.ptr == token.data() + token.size())
                return Json(u);
        }
        return big_integer(token); // Python's int has no bound: the digits are kept
    }

    // Python's float(): overflow gives an infinity, underflow a zero.
    static double to_double(std::string_view token)
    {
        double v = 0.0;
        // For a number beyond the range of double this reports an error and leaves v alone,
        // without telling overflow from underflow.
        const auto res = std::from_chars(token.data(), token.data() + token.size(), v);
        if (res.ec == std::errc())
            return v;
        const bool negative = token.front() == '-';
        // Out of range: find the decimal exponent of the first significant digit.
        long long pos = 0; // exponent of the first non-zero digit, before the 'e' part
        bool seenPoint = false, seenDigit = false;
        long long intDigits = 0, leadingFracZeros = 0;
        size_t k = negative ? 1 : 0;
        for (; k < token.size() && token[k] != 'e' && token[k] != 'E'; ++k) {
            const char c = token[k];
            if (c == '.') {
                seenPoint = true;
                continue;
            }
            // Skips zeros ahead of the first significant digit, counting only those after the
            // point.
            if (!seenDigit && c == '0') {
                if (seenPoint)
                    ++leadingFracZeros;
                continue;
            }
            if (!seenPoint)
                ++intDigits;
            seenDigit = true;
            // With an integer part of zero, the first non-zero decimal settles the position;
            // otherwise the integer digits have done so already.
            if (seenPoint)
                break;
        }
        // The exponent the first digit has in plain notation: 45.6 gives 1 and 0.07 gives -2.
        pos = seenDigit ? (intDigits > 0 ? intDigits - 1 : -(leadingFracZeros + 1)) : 0;
        long long exp = 0;
        const auto ePos = token.find_first_of("eE");
        if (ePos != std::string_view::npos) {
            size_t j = ePos + 1;
            bool expNeg = false;
            if (token[j] == '+' || token[j] == '-')
                expNeg = token[j++] == '-';
            // The cap keeps exp * 10 well inside long long however many digits the exponent has.
            for (; j < token.size(); ++j)
                exp = std::min<long long>(exp * 10 + (token[j] - '0'), 1'000'000'000LL);
            if (expNeg)
                exp = -exp;
        }
        // Adds both exponents and looks at the sign only. 45.6e999 gives 1000 and becomes
        // infinite; 0.07e-999 gives -1001 and becomes zero.
        const double magnitude = (seenDigit && pos + exp > 0) ? std::numeric_limits<double>::infinity() : 0.0;
        // Keeps the sign in both cases, so -1e-999 gives -0.0.
        return negative ? -magnitude : magnitude;
    }

    std::string_view m_s;
    size_t m_i = 0;
};

} // namespace

Result<Json> parse(std::string_view text)
{
    try {
        // The one place where the reader's JsonError is caught, so callers get a bad text as a
        // failed Result with its position.
        return Reader(text).document();
    } catch (const JsonError &e) {
        return Result<Json>::failure(e.text);
    }
}

} // namespace pyjson
