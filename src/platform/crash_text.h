#pragma once
// A number as decimal text without allocation, for the crash report's handlers.

namespace platform {

// Writes `value` into the end of `digits` and gives where its text starts.
inline const char *decimal_text(long value, char (&digits)[24])
{
    int i = int(sizeof digits) - 1;
    digits[i] = '\0';
    const bool negative = value < 0;
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[--i] = char('0' + v % 10);
        v /= 10;
    } while (v && i > 1);
    if (negative)
        digits[--i] = '-';
    return digits + i;
}

} // namespace platform
