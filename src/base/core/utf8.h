#pragma once
// Byte-level text checks shared by the readers and writers of files.
#include <string_view>

namespace core {

// Whether the whole of `text` is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool is_valid_utf8(std::string_view text);

} // namespace core
