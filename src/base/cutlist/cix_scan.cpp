#include "base/cutlist/cix_scan.h"

#include "base/core/utf8.h"

#include <QChar>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <charconv>
#include <cstring>
#include <limits>

namespace cix {
namespace {

// Powers of ten exact in a double. A mantissa of up to 15 digits is exact too, so
// one division gives the correctly rounded value of a short decimal run.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

inline bool is_ascii_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
inline bool is_ascii_word(unsigned char c)
{
    return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
}

// Decodes the UTF-8 sequence that starts at `s` (the text is known to be valid).
char32_t decode_utf8_at(const unsigned char *s)
{
    if (s[0] < 0x80)
        return s[0];
    if (s[0] < 0xE0)
        return char32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
    if (s[0] < 0xF0)
        return char32_t(s[0] & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
    return char32_t(s[0] & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6 | (s[3] & 0x3F);
}

// A word character as a Unicode regular expression sees it: letters, numbers, '_'.
bool is_word_cp(char32_t cp)
{
    return cp == U'_' || QChar::isLetterOrNumber(cp);
}

class Scanner
{
public:
    Scanner(std::string_view text, ScanResult &out)
        : m_p(reinterpret_cast<const unsigned char *>(text.data())), m_n(text.size()), m_text(text), m_out(out)
    {
    }

    void run()
    {
        m_out.blocks.emplace_back();
        // Visit every '=' and every 'B' in file order, 64 bytes at a time.
        for (size_t base = 0; base < m_n; base += 64) {
            uint64_t mask = candidates(base);
            while (mask) {
                const size_t i = base + size_t(__builtin_ctzll(mask));
                mask &= mask - 1;
                if (m_p[i] == '=')
                    on_equals(i);
                else if (i + 6 <= m_n && std::memcmp(m_p + i + 1, "EGIN ", 5) == 0)
                    begin_block();
            }
        }
    }

private:
    enum class Form { Direct, Value, ValueAnyCase }; // "KEY=", "KEY,VALUE=", "KEY,value=" (LAY only)

    // A block that holds none of the texts and values the steps look for changes
    // nothing in any step, so its slot is reused for the next one.
    void begin_block()
    {
        const Block &b = m_out.blocks.back();
        bool used = b.flags != 0 || b.dir != ArcDir::None || b.name_length != 0 || b.other_keys != 0
            || b.nrp.state != Value::Absent;
        for (const Value &v : b.values)
            used = used || v.state != Value::Absent;
        if (used)
            m_out.blocks.emplace_back();
    }

    // Bit k set: byte base + k is '=' or 'B'.
    uint64_t candidates(size_t base) const
    {
        const unsigned char *s = m_p + base;
        unsigned char tail[64];
        if (m_n - base < 64) {
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, s, m_n - base);
            s = tail;
        }
#if defined(__SSE2__)
        const __m128i eq = _mm_set1_epi8('=');
        const __m128i b = _mm_set1_epi8('B');
        uint64_t mask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 16 * k));
            const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, eq), _mm_cmpeq_epi8(v, b));
            mask |= uint64_t(uint32_t(_mm_movemask_epi8(hit))) << (16 * k);
        }
        return mask;
#else
        uint64_t mask = 0;
        for (int k = 0; k < 64; ++k)
            mask |= uint64_t(s[k] == '=' || s[k] == 'B') << k;
        return mask;
#endif
    }

    bool utf8()
    {
        if (m_utf8 < 0)
            m_utf8 = core::is_valid_utf8(m_text) ? 1 : 0;
        return m_utf8 == 1;
    }

    bool starts_with(size_t at, std::string_view s) const
    {
        return at + s.size() <= m_n && std::memcmp(m_p + at, s.data(), s.size()) == 0;
    }

    // A NAME value that is `name` whole: "ROUTG" is no "ROUT", nor "CUT_GEO" a "CUT_G".
    bool name_is(size_t at, std::string_view name) const
    {
        return starts_with(at, name) && !(at + name.size() < m_n && is_ascii_word(m_p[at + name.size()]));
    }

    // Case-insensitive match of a lower-case ASCII pattern at `at`; on success `at`
    // moves past the match. Under UTF-8 the dotless i and the dotted capital I
    // also match an 'i', as they do in a case-insensitive Unicode search.
    bool match_any_case(size_t &at, std::string_view pattern)
    {
        size_t i = at;
        for (const char pc : pattern) {
            if (i >= m_n)
                return false;
            const unsigned char t = m_p[i];
            const bool letter = pc >= 'a' && pc <= 'z';
            if (letter ? (t | 0x20) == pc : t == static_cast<unsigned char>(pc)) {
                ++i;
                continue;
            }
            if (pc == 'i' && t == 0xC4 && i + 1 < m_n && (m_p[i + 1] == 0xB0 || m_p[i + 1] == 0xB1) && utf8()) {
                i += 2;
                continue;
            }
            return false;
        }
        at = i;
        return true;
    }

    // Whether the key that starts at `k` is preceded by a word boundary.
    bool boundary_before(size_t k)
    {
        if (k == 0)
            return true;
        const unsigned char c = m_p[k - 1];
        if (c < 0x80)
            return !is_ascii_word(c);
        if (!utf8())
            return !is_word_cp(c); // Latin-1: the byte is the code point
        size_t j = k - 1;
        while (j > 0 && (m_p[j] & 0xC0) == 0x80 && k - 1 - j < 3)
            --j;
        return !is_word_cp(decode_utf8_at(m_p + j));
    }

    bool digit_at(size_t i)
    {
        if (i >= m_n)
            return false;
        const unsigned char c = m_p[i];
        if (c < 0x80)
            return is_ascii_digit(c);
        if (!utf8() || (c & 0xC0) == 0x80)
            return false; // no Latin-1 character is a decimal digit
        return QChar::isDigit(decode_utf8_at(m_p + i));
    }

    // Notes the number run after the '=' at `q` in `slot` unless it already holds
    // one. A value that does not start with a run is passed over: false then.
    bool note(Value &slot, size_t q)
    {
        if (slot.state != Value::Absent)
            return true;
        size_t i = q + 1;
        const size_t start = i;
        const bool negative = i < m_n && m_p[i] == '-';
        i += negative;
        const size_t run = i;
        // Short runs are read on the way (see read_run); the rest by read_run.
        uint64_t mantissa = 0;
        int digits = 0, points = 0, decimals = 0;
        for (; i < m_n; ++i) {
            const unsigned char c = m_p[i];
            if (is_ascii_digit(c)) {
                mantissa = mantissa * 10 + (c - '0');
                ++digits;
                decimals += points;
            } else if (c == '.') {
                ++points;
            } else {
                break;
            }
        }
        if (i == run)
            return false;
        slot.begin = uint32_t(start);
        slot.length = uint32_t(i - start);
        if (points <= 1 && digits >= 1 && digits <= 15) {
            const double v = double(mantissa) / kPow10[decimals];
            slot.number = negative ? -v : v;
            slot.state = Value::Number;
            return true;
        }
        slot.state = read_run(m_text.substr(start, i - start), slot.number) ? Value::Number : Value::Unreadable;
        return true;
    }

    // A value of the block's key `k` after the '=' at `q`; one that is no
    // number is remembered for the list of what the reading left out.
    void note_key(Block &b, Key k, size_t q)
    {
        if (note(b.values[k], q))
            return;
        if (b.other_keys == 0) {
            b.other_begin = uint32_t(q);
            b.other_key = k;
        }
        b.other_keys |= uint16_t(1u << k);
    }

    void on_equals(size_t q)
    {
        if (q == 0)
            return;
        Block &b = m_out.blocks.back();
        on_key(b, q, q, Form::Direct);
        if (q >= 7 && (m_p[q - 1] | 0x20) == 'e') {
            if (std::memcmp(m_p + q - 6, ",VALUE", 6) == 0) {
                on_key(b, q - 6, q, Form::Value);
            } else {
                size_t at = q - 6;
                if (match_any_case(at, ",value"))
                    on_key(b, q - 6, q, Form::ValueAnyCase);
            }
        }
    }

    // A key ending just before `ke`; its value follows the '=' at `q`.
    void on_key(Block &b, size_t ke, size_t q, Form form)
    {
        const unsigned char c = m_p[ke - 1];
        if (form == Form::ValueAnyCase) {
            if ((c | 0x20) == 'y')
                on_layer(b, ke, q, form);
            return;
        }
        const bool direct = form == Form::Direct;
        switch (c) {
        case 'X':
            if (direct && ke >= 3 && m_p[ke - 3] == 'L' && m_p[ke - 2] == 'P' && !note(m_out.lpx, q))
                m_out.panel_forms |= LpxOther;
            if (boundary_before(ke - 1))
                note_key(b, KeyX, q);
            break;
        case 'Y':
            if (direct && ke >= 3 && m_p[ke - 3] == 'L' && m_p[ke - 2] == 'P' && !note(m_out.lpy, q))
                m_out.panel_forms |= LpyOther;
            if (boundary_before(ke - 1))
                note_key(b, KeyY, q);
            else if (ke >= 3 && m_p[ke - 3] == 'R' && m_p[ke - 2] == 'T' && boundary_before(ke - 3))
                on_repeat(b, q);
            on_layer(b, ke, q, form);
            break;
        case 'y': on_layer(b, ke, q, form); break;
        case 'E':
            if (ke >= 2 && (m_p[ke - 2] == 'X' || m_p[ke - 2] == 'Y') && boundary_before(ke - 2))
                note_key(b, m_p[ke - 2] == 'X' ? KeyXE : KeyYE, q);
            if (direct && ke >= 4 && std::memcmp(m_p + ke - 4, "NAME", 4) == 0)
                on_name(b, ke - 4, q + 1);
            break;
        case 'C':
            if (ke >= 2 && (m_p[ke - 2] == 'X' || m_p[ke - 2] == 'Y') && boundary_before(ke - 2))
                note_key(b, m_p[ke - 2] == 'X' ? KeyXC : KeyYC, q);
            break;
        case 'R':
            if (b.dir == ArcDir::None && ke >= 3 && m_p[ke - 3] == 'D' && m_p[ke - 2] == 'I'
                && boundary_before(ke - 3)) {
                if (starts_with(q + 1, "dirCCW"))
                    b.dir = ArcDir::CCW;
                else if (starts_with(q + 1, "dirCW"))
                    b.dir = ArcDir::CW;
            }
            break;
        case 'Z':
            if (ke >= 2 && m_p[ke - 2] == 'A' && boundary_before(ke - 2))
                note_key(b, KeyAZ, q);
            break;
        case 'P':
            // DP and DIA are read without a word boundary; only a key of
            // its own counts as a value left out.
            if (ke >= 2 && m_p[ke - 2] == 'D' && !note(b.values[KeyDP], q) && boundary_before(ke - 2))
                note_key(b, KeyDP, q);
            else if (ke >= 3 && m_p[ke - 3] == 'N' && m_p[ke - 2] == 'R' && boundary_before(ke - 3))
                note(b.nrp, q);
            break;
        case 'A':
            if (ke >= 3 && m_p[ke - 3] == 'D' && m_p[ke - 2] == 'I') {
                if (!note(b.values[KeyDIA], q) && boundary_before(ke - 3))
                    note_key(b, KeyDIA, q);
                if (starts_with(q + 1, "35") && !digit_at(q + 3))
                    b.flags |= HasDia35;
            }
            break;
        default: break;
        }
    }

    // LAY=".." / LAY,VALUE="..": the four named layers in any case, the bore
    // layer in its exact spelling only.
    void on_layer(Block &b, size_t ke, size_t q, Form form)
    {
        if (ke < 3 || q + 1 >= m_n || m_p[q + 1] != '"')
            return;
        size_t at = ke - 3;
        if (!match_any_case(at, "lay"))
            return;
        if (form != Form::ValueAnyCase && std::memcmp(m_p + ke - 3, "LAY", 3) == 0
            && starts_with(q + 1, "\"Taladro\"")) {
            b.flags |= HasTaladro;
            return;
        }
        if (q + 2 >= m_n)
            return;
        at = q + 2;
        uint32_t flag = 0;
        const uint32_t none = 0;
        switch (m_p[q + 2] | 0x20) {
        case 'p': flag = match_any_case(at, "perfilar\"") ? uint32_t(LayPerfilar) : none; break;
        case 'm': flag = match_any_case(at, "mecanizado interior\"") ? uint32_t(LayMecInt) : none; break;
        case 'c': flag = match_any_case(at, "chaflan\"") ? uint32_t(LayChaflan) : none; break;
        case 'r': flag = match_any_case(at, "ranura\"") ? uint32_t(LayRanura) : none; break;
        default: break;
        }
        b.flags |= flag;
        m_out.layer_flags |= flag;
    }

    // RTY=rpX, rpY, rpXY...: a drill repeated; rpNO is none.
    void on_repeat(Block &b, size_t q)
    {
        if (starts_with(q + 1, "rp") && !starts_with(q + 1, "rpNO"))
            b.flags |= HasRepeat;
    }

    // A "NAME=" at `k` with its value at `s`: the block's own name when it
    // starts its line, and the names the steps look for anywhere, each
    // matched as the whole value.
    void on_name(Block &b, size_t k, size_t s)
    {
        if (s >= m_n)
            return;
        if (b.name_length == 0
            && (k == 0 || m_p[k - 1] == '\n' || m_p[k - 1] == '\r' || m_p[k - 1] == ' ' || m_p[k - 1] == '\t')) {
            size_t e = s;
            while (e < m_n && e - s < 64 && is_ascii_word(m_p[e]))
                ++e;
            b.name_begin = uint32_t(s);
            b.name_length = uint16_t(e - s);
        }
        switch (m_p[s]) {
        case 'R':
            if (name_is(s, "ROUT"))
                b.flags |= HasRout;
            break;
        case 'S':
            if (name_is(s, "START_POINT"))
                b.flags |= HasStartPoint;
            break;
        case 'L':
            if (name_is(s, "LINE_EP"))
                b.flags |= HasLineEp;
            else if (name_is(s, "LPX"))
                m_out.panel_forms |= LpxOther;
            else if (name_is(s, "LPY"))
                m_out.panel_forms |= LpyOther;
            break;
        case 'A':
            if (name_is(s, "ARC_EPCE")) {
                b.flags |= HasArcEpce;
                ++m_out.arc_epce_count;
            }
            break;
        case 'E':
            if (name_is(s, "ENDPATH"))
                b.flags |= HasEndPath;
            break;
        case 'C':
            if (name_is(s, "CUT_G"))
                b.flags |= HasCutG;
            break;
        case 'B':
            if (name_is(s, "BORE"))
                b.flags |= HasBore;
            else if (name_is(s, "BG"))
                b.flags |= HasBg;
            break;
        default: break;
        }
    }

    const unsigned char *m_p;
    size_t m_n;
    std::string_view m_text;
    ScanResult &m_out;
    int m_utf8 = -1; // not yet known
};

} // namespace

void scan(std::string_view text, ScanResult &out)
{
    out.blocks.clear();
    out.lpx = Value();
    out.lpy = Value();
    out.arc_epce_count = 0;
    out.layer_flags = 0;
    out.panel_forms = 0;
    Scanner(text, out).run();
}

bool read_run(std::string_view run, double &out)
{
    const char *first = run.data();
    const char *last = run.data() + run.size();
    const size_t sign = first < last && *first == '-' ? 1 : 0;
    // Fast path: up to 15 digits are exact in a double, and so is a power of ten up to
    // 1e22, so one division gives the correctly rounded value.
    uint64_t mantissa = 0;
    int digits = 0, points = 0, decimals = 0;
    for (const char *c = first + sign; c < last; ++c) {
        if (*c == '.') {
            ++points;
            continue;
        }
        mantissa = mantissa * 10 + uint64_t(*c - '0');
        ++digits;
        decimals += points;
    }
    if (points > 1 || digits == 0)
        return false;
    if (digits <= 15) {
        const double v = double(mantissa) / kPow10[decimals];
        out = sign ? -v : v;
        return true;
    }
    const auto [ptr, ec] = std::from_chars(first, last, out, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        // Only digits and a point: a value with a whole part overflows and does
        // not read (an infinity must never reach a piece); a smaller one is zero.
        bool whole_part = false;
        for (const char *c = first + sign; c < last && *c != '.'; ++c)
            whole_part = whole_part || *c != '0';
        if (whole_part)
            return false;
        out = sign ? -0.0 : 0.0;
        return true;
    }
    return ec == std::errc() && ptr == last;
}

} // namespace cix
