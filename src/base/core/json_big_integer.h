#pragma once
// Integers beyond 64 bits, as Python's json module reads them. nlohmann's
// number kinds stop at 64 bits (its reader turns a longer integer into a
// rounded float), so such an integer is held as its own digits in a binary
// value tagged kBigIntegerSubtype, and the program's writers emit the digits
// unchanged. No JSON text ever reads as a binary value otherwise.
#include "base/core/json.h"

#include <QString>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

inline constexpr std::uint64_t kBigIntegerSubtype = 0x42;

// The value holding `digits` (an optional '-' and decimal digits, as read).
Json big_integer(std::string_view digits);

// The digits of a value made by big_integer(); nothing for any other value.
std::optional<std::string_view> big_integer_digits(const Json &value);

// The nearest double of a big integer's digits (Python's float() of it); nothing for any other value.
std::optional<double> big_integer_as_double(const Json &value);

// A number, a text as Python's float() reads it or a big integer's nearest
// double; nothing for any other value, or for one that is not finite.
std::optional<double> finite_float(const Json &value);

// Whether `value` or anything inside it is a big integer.
bool holds_big_integer(const Json &value);

// A copy of `value` in which every big integer is its nearest double (as a
// float value), or its digits as text where no double reaches it. Records that
// compute with their numbers read them so.
Json big_integers_as_numbers(const Json &value);

// The compact JSON text of `value` for a message: big integers as their digits.
QString json_message_text(const Json &value);

// What parse_json_keeping_integers throws for a number no double holds
// ("1e400"), in place of the library's words: `byte` is the number's first
// byte counted from 1, as a parse error counts.
struct JsonNumberTooLarge : std::runtime_error
{
    explicit JsonNumberTooLarge(std::size_t at) : std::runtime_error("número demasiado grande"), byte(at) {}
    std::size_t byte;
};

// The library's message of a parse error of `text` for the log. Its "last
// read" (which may hold the stand-in parse_json_keeping_integers reads in
// place of a huge integer, or hundreds of digits) becomes the text's own
// bytes before the error, at most kErrorQuoteBytes of them.
inline constexpr std::size_t kErrorQuoteBytes = 32;
QString json_parse_error_text(const Json::parse_error &error, std::string_view text);

// Json::parse with integers of any size kept (big_integer beyond 64 bits),
// also those no double reaches. Throws what Json::parse throws, at the same
// byte positions, except JsonNumberTooLarge for any other number too large.
Json parse_json_keeping_integers(std::string_view text);

// value.dump(indent) with big integers as their digits. Other values are
// written by nlohmann's own serializer, so the text is the same as dump()'s
// wherever no big integer occurs. Throws what dump() throws.
std::string dump_json_keeping_integers(const Json &value, int indent);
