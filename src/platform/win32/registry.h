#pragma once
// The current user's registry (HKEY_CURRENT_USER). Key paths are below that
// root ("Software\Boole & Partners\PolyBoard 8"); the registry compares them
// without regard to case. Each call opens the key for that call only.
// A missing key or value is the error ERROR_FILE_NOT_FOUND (2) with its text.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/error.h"

namespace platform::win32 {

enum class ValueKind { String, ExpandString, DWord, QWord, Binary, MultiString };

struct RegistryValue
{
    ValueKind kind = ValueKind::String;
    std::wstring text; // String, ExpandString (variables not expanded)
    std::uint64_t number = 0; // DWord, QWord
    std::vector<std::uint8_t> bytes; // Binary
    std::vector<std::wstring> strings; // MultiString (no empty entries: an empty one ends the list)

    bool operator==(const RegistryValue &) const = default;
};

RegistryValue string_value(std::wstring text, ValueKind kind = ValueKind::String);
RegistryValue number_value(std::uint64_t number, ValueKind kind = ValueKind::DWord);

// True when the key opens for reading, false when it does not exist, an error otherwise.
WinResult<bool> key_exists(const std::wstring &key);
// Value types the core does not know (REG_NONE, REG_LINK...) are ERROR_UNSUPPORTED_TYPE.
WinResult<RegistryValue> read_value(const std::wstring &key, const std::wstring &name);
// Creates the key (and its parents) when missing. A DWord above 0xFFFFFFFF is ERROR_INVALID_PARAMETER.
WinStatus write_value(const std::wstring &key, const std::wstring &name, const RegistryValue &value);
WinStatus create_key(const std::wstring &key);
WinStatus delete_value(const std::wstring &key, const std::wstring &name);
// The key with everything below it.
WinStatus delete_key(const std::wstring &key);
// The names of the key's direct sub-keys, as the registry spells them.
WinResult<std::vector<std::wstring>> subkeys(const std::wstring &key);

// The machine's installation GUID (HKLM\SOFTWARE\Microsoft\Cryptography,
// "MachineGuid", read from the 64-bit view), e.g. "e9691e65-7241-...".
WinResult<std::wstring> machine_guid();

} // namespace platform::win32
