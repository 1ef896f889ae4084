/*
 * Trims white space from both ends of a text and orders texts by code point, working directly on
 * the UTF-16 units.
 */
#include "base/cutlist/cutlist_text.h"

namespace cutlist {

QStringView strip(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && is_space(s[b].unicode()))
        ++b;
    while (e > b && is_space(s[e - 1].unicode()))
        --e;
    return s.mid(b, e - b);
}

QString strip(const QString &s)
{
    const QStringView v = strip(QStringView(s));
    // Nothing was trimmed, so the string itself goes back, sharing its data instead of allocating
    // a copy.
    if (v.size() == s.size())
        return s;
    return v.toString();
}

int compare_code_points(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *pa = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *pb = reinterpret_cast<const char16_t *>(b.constData());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = pa[i], y = pb[i];
        if (x == y)
            continue;
        // Surrogates (astral code points) sort after every BMP unit above them.
        auto fix = [](char16_t u) -> int { return u >= 0xE000 ? u - 0x800 : (u >= 0xD800 ? u + 0x2000 : u); };
        // 0xFFFF maps to 0xF7FF and the lowest surrogate, 0xD800, to 0xF800, so the two ranges
        // trade places without overlapping.
        return fix(x) < fix(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace cutlist
