// The writers of python_json.h: json.dumps's canonical and indented forms.
#include "base/settings/python_json.h"

#include "base/core/json_big_integer.h"
#include "base/core/json_depth.h"
#include "base/core/numbers.h"
#include "base/settings/python_json_text.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace pyjson {
namespace {

using detail::decode_utf8;
using detail::fail;
using detail::JsonError;

const char kHex[] = "0123456789abcdef";

// Emits one UTF-16 code unit as four lowercase hex digits, highest nibble first, so 0x7F ends in
// 007f. Only the low 16 bits are used; a code point above U+FFFF must be split into surrogates
// before it gets here.
void append_u_escape(std::string &out, unsigned unit)
{
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

// Alternates between copying a run of plain bytes in one append and handling the single byte or
// sequence that ended the run. Invalid UTF-8 leaves through fail() with `out` half written, so the
// text is usable only after a normal return.
void write_string(std::string &out, std::string_view s, bool ensureAscii)
{
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        const size_t runStart = i;
        while (i < s.size()) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b == '"' || b == '\\' || b < 0x20 || b >= 0x7F)
                break;
            ++i;
        }
        out.append(s.data() + runStart, i - runStart);
        if (i >= s.size())
            break;
        const auto b = static_cast<unsigned char>(s[i]);
        switch (b) {
        case '"':
            out += "\\\"";
            ++i;
            continue;
        case '\\':
            out += "\\\\";
            ++i;
            continue;
        case '\n':
            out += "\\n";
            ++i;
            continue;
        case '\r':
            out += "\\r";
            ++i;
            continue;
        case '\t':
            out += "\\t";
            ++i;
            continue;
        case '\b':
            out += "\\b";
            ++i;
            continue;
        case '\f':
            out += "\\f";
            ++i;
            continue;
        default: break;
        }
        // Control characters without a short form land here: byte 0x01 becomes the escape for
        // 0001. This is done in both modes, since JSON allows no raw control characters inside a
        // string.
        if (b < 0x20) {
            append_u_escape(out, b);
            ++i;
            continue;
        }
        if (b == 0x7F) {
            if (ensureAscii)
                append_u_escape(out, b);
            else
                out += char(b);
            ++i;
            continue;
        }
        // decode_utf8 moves `i` past the whole sequence, so the start is kept for copying the
        // original bytes. Decoding happens even when nothing is escaped, because it is also the
        // validity check.
        const size_t start = i;
        char32_t cp = 0;
        if (!decode_utf8(s, i, cp))
            fail(QStringLiteral("texto con UTF-8 no válido"));
        if (!ensureAscii) {
            out.append(s.data() + start, i - start);
        } else if (cp < 0x10000) {
            append_u_escape(out, unsigned(cp));
        } else {
            // Code points above U+FFFF need a surrogate pair. For U+1F600, v is 0xF600; its upper
            // bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
            const char32_t v = cp - 0x10000;
            append_u_escape(out, unsigned(0xD800 + (v >> 10)));
            append_u_escape(out, unsigned(0xDC00 + (v & 0x3FF)));
        }
    }
    out += '"';
}

void write_scalar(std::string &out, const Json &v, bool ensureAscii)
{
    switch (v.type()) {
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); return;
    case Json::value_t::number_float: out += numbers::python_json_float(v.get<double>()); return;
    case Json::value_t::string: write_string(out, v.get_ref<const std::string &>(), ensureAscii); return;
    // A binary value is accepted only when big_integer_digits finds digits in it; these are
    // written bare, as a JSON number. Any other binary value is refused, and fail() does not
    // return, so control cannot run on into the next case.
    case Json::value_t::binary:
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
    // The container itself counts as one more level, hence the + 1. At level kMaxJsonDepth a
    // scalar still passes, while even an empty array is refused.
    if (v.is_structured() && level + 1 > kMaxJsonDepth)
        fail(json_depth_error());
}

// Compact form: sorted keys, no blanks, and everything outside ASCII escaped. `omit` is not passed
// on to the recursive calls, so it drops a member of the outermost object only; the same key
// deeper down is kept.
void write_canonical(std::string &out, const Json &v, int level, std::string_view omit = {})
{
    check_level(v, level);
    if (v.is_object()) {
        // Pointers are sorted instead of members, which avoids copying keys and subtrees; they
        // point into `v`, which must stay unchanged meanwhile. Keys are checked for valid UTF-8
        // only later, in write_string, where a bad one ends the whole dump.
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
            if (!first)
                out += ',';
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
            if (!first)
                out += ',';
            first = false;
            write_canonical(out, e, level + 1);
        }
        out += ']';
    } else {
        write_scalar(out, v, true);
    }
}

// Breaks the line and pads it: indent 2 at level 3 gives six blanks. `indent` must not be
// negative, as it is converted to an unsigned size.
void newline(std::string &out, int indent, int level)
{
    out += '\n';
    out.append(size_t(indent) * size_t(level), ' ');
}

// Members keep the object's own iteration order here, unlike in write_canonical, which sorts them.
// `omit` again affects the outermost object alone.
void write_indented(std::string &out, const Json &v, int indent, bool ensureAscii, int level,
                    std::string_view omit = {})
{
    check_level(v, level);
    if (v.is_object()) {
        const auto &members = v.get_ref<const Json::object_t &>();
        // Emptiness is judged after the omission and before the brace is written. An object whose
        // sole member is the omitted one thus gives {} and not two braces on separate lines.
        const bool anyLeft =
            std::any_of(members.begin(), members.end(), [&](const auto &m) { return omit.empty() || m.first != omit; });
        if (!anyLeft) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto &[key, value] : members) {
            // Skipping comes before `first` is touched, so an omitted leading member does not
            // cause a comma before the next one.
            if (!omit.empty() && key == omit)
                continue;
            if (!first)
                out += ',';
            first = false;
            newline(out, indent, level + 1);
            write_string(out, key, ensureAscii);
            out += ": ";
            write_indented(out, value, indent, ensureAscii, level + 1);
        }
        // The closing brace goes back to the container's own level, one step left of its members.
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
            if (!first)
                out += ',';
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

// Turns the JsonError thrown anywhere in the recursion into a failed Result. The partial text is a
// local of the try block and is dropped with it, so a caller gets the complete text or an error.
Result<std::string> dump_canonical(const Json &value, std::string_view omit_key)
{
    try {
        std::string out;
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
        write_indented(out, value, indent, ensure_ascii, 0, omit_key);
        return out;
    } catch (const JsonError &e) {
        return Result<std::string>::failure(e.text);
    }
}

} // namespace pyjson
