/*
 * Converts between the registry's raw bytes and RegistryValue, and wraps the Windows calls that
 * open, create, list and delete keys. A read opens the key, lets query fetch the bytes and their
 * type, and hands both to decode. A write goes the other way: encode turns the value into bytes
 * and a type before the registry is touched. System failures come back as results built from the
 * Windows error code. Where a call needs an open handle, a local Key holds it and closes it on
 * return, so nothing is kept between calls.
 */
#include "platform/win32/registry.h"

#include <windows.h>

namespace platform::win32 {
namespace {

// Closes the key when it goes out of scope.
class Key
{
public:
    Key() = default;
    ~Key()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    // A copy would make two objects close the same handle.
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;
    // Windows writes the opened handle through this pointer. Use it on an empty Key: a handle
    // already held would be overwritten without being closed.
    HKEY *out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Callers must check the returned code before they use key.get(), which is a usable handle only
// after ERROR_SUCCESS.
LSTATUS open(Key &key, HKEY root, const std::wstring &path, REGSAM access)
{
    return RegOpenKeyExW(root, path.c_str(), 0, access, key.out());
}

std::wstring text_of(const std::vector<std::uint8_t> &data)
{
    // The size is in bytes and a wchar_t takes two on Windows, so an odd last byte is dropped: 7
    // bytes give 3 characters.
    std::wstring text(reinterpret_cast<const wchar_t *>(data.data()), data.size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') // stored with or without its terminator
        text.pop_back();
    return text;
}

std::vector<std::wstring> strings_of(const std::vector<std::uint8_t> &data)
{
    const std::wstring all(reinterpret_cast<const wchar_t *>(data.data()), data.size() / sizeof(wchar_t));
    std::vector<std::wstring> out;
    // For the characters a 0 b 0 0, start moves from 0 to 2 to 4, and the empty item at 4 ends the
    // list after "a" and "b". Data without its closing terminators is accepted too: what is left
    // becomes the last item.
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = all.find(L'\0', start);
        const std::wstring item = all.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (item.empty())
            break;
        out.push_back(item);
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return out;
}

std::uint64_t number_of(const std::vector<std::uint8_t> &data, size_t width)
{
    std::uint64_t n = 0;
    // The number is stored low byte first, so the loop runs from the highest byte down: 34 12 00
    // 00 gives 0x1234. Data shorter than width is read as far as it goes, and empty data gives 0.
    for (size_t i = std::min(width, data.size()); i-- > 0;)
        n = (n << 8) | data[i];
    return n;
}

WinResult<RegistryValue> decode(DWORD type, const std::vector<std::uint8_t> &data)
{
    RegistryValue v;
    switch (type) {
    // The kind stays at its default, String.
    case REG_SZ: v.text = text_of(data); break;
    case REG_EXPAND_SZ:
        v.kind = ValueKind::ExpandString;
        v.text = text_of(data);
        break;
    case REG_DWORD:
        v.kind = ValueKind::DWord;
        v.number = number_of(data, 4);
        break;
    case REG_QWORD:
        v.kind = ValueKind::QWord;
        v.number = number_of(data, 8);
        break;
    case REG_BINARY:
        v.kind = ValueKind::Binary;
        v.bytes = data;
        break;
    case REG_MULTI_SZ:
        v.kind = ValueKind::MultiString;
        v.strings = strings_of(data);
        break;
    default: return error_from(ERROR_UNSUPPORTED_TYPE);
    }
    return v;
}

void append_text(std::vector<std::uint8_t> &data, const std::wstring &text)
{
    // c_str() has a terminator after the last character, and the + 1 below copies it along: "ab"
    // adds 6 bytes.
    const auto *p = reinterpret_cast<const std::uint8_t *>(text.c_str());
    data.insert(data.end(), p, p + (text.size() + 1) * sizeof(wchar_t)); // with its terminator
}

// Use type only when the result holds data; after an error it may or may not have been set.
WinResult<std::vector<std::uint8_t>> encode(const RegistryValue &v, DWORD &type)
{
    std::vector<std::uint8_t> data;
    switch (v.kind) {
    case ValueKind::String:
    case ValueKind::ExpandString:
        type = v.kind == ValueKind::String ? REG_SZ : REG_EXPAND_SZ;
        append_text(data, v.text);
        break;
    case ValueKind::DWord:
    case ValueKind::QWord: {
        const size_t width = v.kind == ValueKind::DWord ? 4 : 8;
        // Without this check the loop below would cut 0x100000001 down to 1.
        if (width == 4 && v.number > 0xFFFFFFFFull)
            return error_from(ERROR_INVALID_PARAMETER);
        type = width == 4 ? REG_DWORD : REG_QWORD;
        // Low byte first, the order in which number_of reads it back.
        for (size_t i = 0; i < width; ++i)
            data.push_back(std::uint8_t(v.number >> (8 * i)));
        break;
    }
    case ValueKind::Binary:
        type = REG_BINARY;
        data = v.bytes;
        break;
    case ValueKind::MultiString:
        type = REG_MULTI_SZ;
        for (const std::wstring &s : v.strings) {
            if (s.empty() || s.find(L'\0') != std::wstring::npos)
                return error_from(ERROR_INVALID_PARAMETER); // would end the list early
            append_text(data, s);
        }
        // An empty text adds just its terminator, which closes the list. With no strings the data
        // is that one terminator, and strings_of reads it back as an empty list.
        append_text(data, std::wstring());
        break;
    }
    return data;
}

WinStatus status(LSTATUS code)
{
    if (code != ERROR_SUCCESS)
        return error_from(DWORD(code));
    return done();
}

WinResult<RegistryValue> query(HKEY key, const std::wstring &name)
{
    std::vector<std::uint8_t> data(256);
    for (;;) {
        DWORD type = 0;
        // Goes in as the buffer's capacity and comes out as the value's length, or as the length
        // needed on ERROR_MORE_DATA, so it is set anew in each round.
        DWORD size = DWORD(data.size());
        const LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
        if (rc == ERROR_MORE_DATA) {
            data.resize(size + sizeof(wchar_t)); // the value may grow between two calls
            continue;
        }
        if (rc != ERROR_SUCCESS)
            return error_from(DWORD(rc));
        // Without this cut decode would take the unused rest of the buffer for data: a 3-byte
        // Binary value would come back with 256 bytes.
        data.resize(size);
        return decode(type, data);
    }
}

} // namespace

// encode picks the field by kind, so this must be a text kind; with DWord the text would be
// ignored and the number 0 written.
RegistryValue string_value(std::wstring text, ValueKind kind)
{
    RegistryValue v;
    v.kind = kind;
    v.text = std::move(text);
    return v;
}

RegistryValue number_value(std::uint64_t number, ValueKind kind)
{
    RegistryValue v;
    v.kind = kind;
    v.number = number;
    return v;
}

WinResult<bool> key_exists(const std::wstring &key)
{
    Key k;
    const LSTATUS rc = open(k, HKEY_CURRENT_USER, key, KEY_READ);
    // Windows gives this code for a missing parent key as well.
    if (rc == ERROR_FILE_NOT_FOUND)
        return false;
    if (rc != ERROR_SUCCESS)
        return error_from(DWORD(rc));
    return true;
}

WinResult<RegistryValue> read_value(const std::wstring &key, const std::wstring &name)
{
    Key k;
    if (const LSTATUS rc = open(k, HKEY_CURRENT_USER, key, KEY_QUERY_VALUE); rc != ERROR_SUCCESS)
        return error_from(DWORD(rc));
    return query(k.get(), name);
}

WinStatus write_value(const std::wstring &key, const std::wstring &name, const RegistryValue &value)
{
    DWORD type = REG_SZ;
    // Encoding comes before the key is created, so a refused value leaves no new key behind.
    const auto data = encode(value, type);
    if (!data)
        return data.error();
    Key k;
    const LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_SET_VALUE, nullptr, k.out(), nullptr);
    if (rc != ERROR_SUCCESS)
        return error_from(DWORD(rc));
    return status(RegSetValueExW(k.get(), name.c_str(), 0, type, data.value().data(), DWORD(data.value().size())));
}

WinStatus create_key(const std::wstring &key)
{
    Key k;
    // An existing key is simply opened and counts as success.
    return status(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ,
                                  nullptr, k.out(), nullptr));
}

WinStatus delete_value(const std::wstring &key, const std::wstring &name)
{
    Key k;
    if (const LSTATUS rc = open(k, HKEY_CURRENT_USER, key, KEY_SET_VALUE); rc != ERROR_SUCCESS)
        return error_from(DWORD(rc));
    return status(RegDeleteValueW(k.get(), name.c_str()));
}

WinStatus delete_key(const std::wstring &key)
{
    if (key.empty())
        return error_from(ERROR_INVALID_PARAMETER); // never the whole root
    return status(RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()));
}

WinResult<std::vector<std::wstring>> subkeys(const std::wstring &key)
{
    Key k;
    if (const LSTATUS rc = open(k, HKEY_CURRENT_USER, key, KEY_ENUMERATE_SUB_KEYS); rc != ERROR_SUCCESS)
        return error_from(DWORD(rc));
    std::vector<std::wstring> names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256]; // the registry's longest key name is 255 characters
        // Set again in each round, since the call replaces the capacity with the length of the
        // name found, without its terminator.
        DWORD length = DWORD(std::size(name));
        const LSTATUS rc = RegEnumKeyExW(k.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS)
            return error_from(DWORD(rc));
        names.emplace_back(name, length);
    }
    return names;
}

WinResult<std::wstring> machine_guid()
{
    Key k;
    // The 64-bit view is asked for by flag because a 32-bit process would otherwise be redirected
    // to the 32-bit one.
    const LSTATUS rc =
        open(k, HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", KEY_QUERY_VALUE | KEY_WOW64_64KEY);
    if (rc != ERROR_SUCCESS)
        return error_from(DWORD(rc));
    const auto value = query(k.get(), L"MachineGuid");
    if (!value)
        return value.error();
    // A result therefore holds a non-empty text; another type or an empty string is an error.
    if (value.value().kind != ValueKind::String || value.value().text.empty())
        return error_from(ERROR_INVALID_DATA);
    return value.value().text;
}

} // namespace platform::win32
