#include "base/core/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace numbers {
namespace {

std::string_view trim(std::string_view s)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Checks the decimal grammar: [sign] (digits [. digits*] | . digits) [(e|E) [sign] digits]
bool validDecimal(std::string_view s, char point)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t intDigits = 0, fracDigits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++intDigits;
    }
    if (i < s.size() && s[i] == point) {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++fracDigits;
        }
    }
    if (intDigits + fracDigits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return i == s.size();
}

// The power of ten of the first significant digit of a valid decimal text
// ("123" 2, "0.05" -2, "1e-400" -400), saturated far beyond any double.
long long decimal_magnitude(std::string_view s)
{
    const size_t e = s.find_first_of("eE");
    long long exponent = 0;
    if (e != std::string_view::npos) {
        size_t i = e + 1;
        const bool minus = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            ++i;
        for (; i < s.size(); ++i)
            exponent = std::min(exponent * 10 + (s[i] - '0'), 1000000000LL);
        if (minus)
            exponent = -exponent;
        s = s.substr(0, e);
    }
    if (!s.empty() && (s.front() == '-' || s.front() == '+'))
        s.remove_prefix(1);
    const size_t point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
    const size_t first = whole.find_first_not_of('0');
    if (first != std::string_view::npos)
        return exponent + static_cast<long long>(whole.size() - first) - 1;
    const size_t leading = fraction.find_first_not_of('0');
    if (leading == std::string_view::npos)
        return std::numeric_limits<long long>::min(); // zero never overflows
    return exponent - static_cast<long long>(leading) - 1;
}

std::optional<double> convert(std::string s)
{
    if (!s.empty() && s.front() == '+')
        s.erase(0, 1);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ptr != s.data() + s.size())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity and underflow as zero, as Python's float()
        // does (not through the C locale's strtod).
        const bool negative = !s.empty() && s.front() == '-';
        if (decimal_magnitude(s) < 0)
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (ec != std::errc())
        return std::nullopt;
    return value;
}

// Digits grouped in threes by `sep` ("1,234,567"; the first group 1-3 digits),
// appended to `out` without the separators.
bool grouped_digits(std::string_view s, char sep, std::string &out)
{
    size_t group = 0;
    bool first = true;
    for (const char c : s) {
        if (c == sep) {
            if (group == 0 || group > 3 || (!first && group != 3))
                return false;
            first = false;
            group = 0;
        } else if (isDigit(c)) {
            out += c;
            ++group;
        } else {
            return false;
        }
    }
    return group > 0 && (first ? true : group == 3);
}

bool all_digits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

// The amount text as a plain decimal with a point, or nothing.
std::optional<std::string> plain_amount(std::string_view s)
{
    std::string out;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        out += s.front();
        s.remove_prefix(1);
    }
    const size_t comma = s.rfind(',');
    if (comma == std::string_view::npos)
        return std::string(out) + std::string(s); // the strict reader decides
    const size_t point = s.rfind('.');
    const bool comma_last = point == std::string_view::npos || comma > point;
    const size_t mark = comma_last ? comma : point;
    const std::string_view whole = s.substr(0, mark), fraction = s.substr(mark + 1);
    if (!all_digits(fraction))
        return std::nullopt;
    if (point == std::string_view::npos) {
        // Commas only: one comma before one or two digits is the decimal sign,
        // else every comma separates thousands.
        if (whole.find(',') == std::string_view::npos && fraction.size() <= 2) {
            if (!all_digits(whole))
                return std::nullopt;
            return out + std::string(whole) + '.' + std::string(fraction);
        }
        if (!grouped_digits(s, ',', out))
            return std::nullopt;
        return out;
    }
    // Both marks: the last one is the decimal sign and appears once.
    const char group_sep = comma_last ? '.' : ',';
    if (whole.find(comma_last ? ',' : '.') != std::string_view::npos || !grouped_digits(whole, group_sep, out))
        return std::nullopt;
    return out + '.' + std::string(fraction);
}

} // namespace

std::optional<double> parse_amount(std::string_view text)
{
    const std::optional<std::string> plain = plain_amount(trim(text));
    if (!plain)
        return std::nullopt;
    const std::optional<double> v = parse_float(*plain);
    if (!v || !std::isfinite(*v) || std::fabs(*v) > kMaxTypedAmount)
        return std::nullopt;
    return v;
}

std::optional<double> parse_amount(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return parse_amount(std::string_view(utf8.constData(), size_t(utf8.size())));
}

std::optional<double> parse_float(std::string_view text)
{
    const auto s = trim(text);
    if (!validDecimal(s, '.'))
        return std::nullopt;
    return convert(std::string(s));
}

std::optional<double> parse_float(const QString &text)
{
    return parse_float(std::string_view(text.toStdString()));
}

std::optional<double> parse_float_comma(std::string_view text)
{
    const auto s = trim(text);
    if (validDecimal(s, '.'))
        return convert(std::string(s));
    if (!validDecimal(s, ','))
        return std::nullopt;
    std::string copy(s);
    for (char &c : copy)
        if (c == ',')
            c = '.';
    return convert(copy);
}

std::optional<double> parse_float_comma(const QString &text)
{
    return parse_float_comma(std::string_view(text.toStdString()));
}

std::optional<long long> parse_int(std::string_view text)
{
    auto s = trim(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return value;
}

std::optional<long long> parse_int(const QString &text)
{
    return parse_int(std::string_view(text.toStdString()));
}

namespace {
// The powers of ten scaled_half_even works with, each exact.
constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
} // namespace

std::optional<double> scaled_half_even(double value, int digits)
{
    if (digits < 1 || digits > 15 || !std::isfinite(value))
        return std::nullopt;
    const double scale = kPowers[digits];
    const double p = value * scale;
    if (!(std::abs(p) < 0x1p50))
        return std::nullopt;
    // value * scale is p + error exactly. Below 2^50 the error (at most half
    // of p's last place) cannot carry p across a half, only off one: p and
    // the exact value round alike unless p is a half and the error is not 0.
    const double error = std::fma(value, scale, -p);
    if (std::abs(p - std::trunc(p)) == 0.5 && error != 0)
        return error > 0 ? std::ceil(p) : std::floor(p);
    return std::nearbyint(p); // default rounding mode: ties to even
}

double round_half_even(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    if (digits == 0)
        return std::nearbyint(value); // default rounding mode: ties to even
    // A whole number over a power of ten rounds to the nearest double of that
    // decimal, as reading its text does.
    if (const std::optional<double> whole = scaled_half_even(value, digits))
        return *whole / kPowers[digits];
    // Round the exact binary value in decimal, as Python's round(x, n) does.
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    if (res.ec != std::errc())
        return value;
    double out = value;
    std::from_chars(buf, res.ptr, out);
    return out;
}

std::string fixed_decimals(double value, int digits)
{
    if (!std::isfinite(value))
        return python_float_repr(value);
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    if (res.ec != std::errc())
        return python_float_repr(value);
    return std::string(buf, res.ptr);
}

std::string python_float_repr(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (value == 0.0)
        return std::signbit(value) ? "-0.0" : "0.0";

    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr); // e.g. "-1.2345e+03"
    bool negative = false;
    if (sci.front() == '-') {
        negative = true;
        sci.erase(0, 1);
    }
    const auto ePos = sci.find('e');
    std::string mantissa = sci.substr(0, ePos);
    const int exponent = std::stoi(sci.substr(ePos + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;

    std::string out;
    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            out = "0." + std::string(size_t(-exponent - 1), '0') + digits;
        } else if (size_t(exponent) + 1 >= digits.size()) {
            out = digits + std::string(size_t(exponent) + 1 - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        const int absExp = std::abs(exponent);
        if (absExp < 10)
            out += '0';
        out += std::to_string(absExp);
    }
    return negative ? "-" + out : out;
}

QString python_float_str(double value)
{
    return QString::fromStdString(python_float_repr(value));
}

std::string python_json_float(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    return python_float_repr(value);
}

} // namespace numbers
