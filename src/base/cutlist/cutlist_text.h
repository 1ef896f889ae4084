#pragma once
// Text helpers shared by the cut-list readers.
#include <QString>

namespace cutlist {

// White space as Python's str.isspace() sees it.
inline bool is_space(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Trims white space at both ends (Python's str.strip()).
QString strip(const QString &s);
QStringView strip(QStringView s);

// Compares by Unicode code points (not UTF-16 units), as Python compares text.
int compare_code_points(const QString &a, const QString &b);

} // namespace cutlist
