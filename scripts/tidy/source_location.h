// Read by clang-tidy only (scripts/check-tidy): clang 14 lacks the builtin
// that GCC 12's <source_location> is written on, so that header is empty
// there and the files that name std::source_location would not compile.
// This stand-in has the same members; nothing built includes it.
#pragma once
#if defined(__clang__) && !__has_builtin(__builtin_source_location)
#include <cstdint>
namespace std {
struct source_location
{
    static constexpr source_location current() noexcept { return {}; }
    constexpr uint_least32_t line() const noexcept { return 0; }
    constexpr uint_least32_t column() const noexcept { return 0; }
    constexpr const char *file_name() const noexcept { return ""; }
    constexpr const char *function_name() const noexcept { return ""; }
};
} // namespace std
#endif
