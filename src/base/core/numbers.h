#pragma once
// Locale-independent number reading and Python-compatible number text.
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace numbers {

// Strict decimal reader: optional sign, digits with at most one '.', optional
// exponent; surrounding white space allowed. Refuses "inf", "nan", hex,
// digit separators ("1_000", "1,000") and empty text.
std::optional<double> parse_float(std::string_view text);
std::optional<double> parse_float(const QString &text);

// Like parse_float, but a single ',' is accepted as the decimal separator
// ("600,5" -> 600.5). Used where the user or a report may type a comma.
std::optional<double> parse_float_comma(std::string_view text);
std::optional<double> parse_float_comma(const QString &text);

// The largest amount a user may type (magnitude).
inline constexpr double kMaxTypedAmount = 999'999'999.99;

// An amount as the user types it, read as the program writes amounts
// ("8450.50", "8,450.50") and in the usual comma forms: a ',' followed by
// three digits separates thousands, a single ',' followed by one or two
// digits is the decimal sign, and with both marks the last one is the decimal
// sign (the other then separates groups of three digits). Optional sign,
// blanks around. Nothing for a text that reads as no number (empty, "abc",
// "1,5000", "1.234.567") and for an amount beyond kMaxTypedAmount.
std::optional<double> parse_amount(std::string_view text);
std::optional<double> parse_amount(const QString &text);

// Whole-number reader: optional sign and digits only (white space allowed).
std::optional<long long> parse_int(std::string_view text);
std::optional<long long> parse_int(const QString &text);

// Rounds half to even (Python's round()), to a whole number or to `digits` decimals.
double round_half_even(double value, int digits = 0);

// The exact value times 10^digits rounded half to even, as a whole number
// (a double, so that -0.04 at one decimal gives -0), for 1 to 15 digits and
// results below 2^50 in size; nothing otherwise. round_half_even(v, d) is it
// over 10^d.
std::optional<double> scaled_half_even(double value, int digits);

// The value with exactly `digits` decimals, correctly rounded from its binary
// value (ties to even, like "%.2f"), a point and no digit grouping, whatever
// the locale: 0.125 -> "0.12", 2.675 -> "2.67", 12.5 -> "12.50".
std::string fixed_decimals(double value, int digits);

// Python's repr() of a float: shortest round-trip digits, positional from
// 1e-4 up to (not including) 1e16, else exponent form ("1e+16", "1.5e-05");
// whole values keep ".0" ("18.0"); "nan", "inf", "-inf".
std::string python_float_repr(double value);
QString python_float_str(double value);

// JSON number text as Python's json.dumps writes it: python_float_repr, with
// "NaN", "Infinity", "-Infinity" for the non-finite values.
std::string python_json_float(double value);

} // namespace numbers
