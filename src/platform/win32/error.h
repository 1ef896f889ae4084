#pragma once
// Errors of the Win32 core as values: the system's error code with the
// system's own text for it (FormatMessageW), never an exception.
#include <string>
#include <utility>
#include <variant>

namespace platform::win32 {

struct WinError
{
    unsigned long code = 0;
    std::wstring message; // the system's text, without the trailing line break
};

// The system's text for `code` in the user's language; "Error <code>" when it has none.
std::wstring system_message(unsigned long code);
WinError error_from(unsigned long code);
// From GetLastError() of the call just made.
WinError last_error();

template <class T>
class [[nodiscard]] WinResult
{
public:
    WinResult(T value) : m_data(std::move(value)) {}
    WinResult(WinError error) : m_data(std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T &value() const { return std::get<0>(m_data); }
    T &value() { return std::get<0>(m_data); }
    const WinError &error() const { return std::get<1>(m_data); }

private:
    std::variant<T, WinError> m_data;
};

struct Done
{
};
using WinStatus = WinResult<Done>;
inline WinStatus done()
{
    return Done{};
}

// UTF-16 -> UTF-8 for file names, messages and program output.
std::string to_utf8(const std::wstring &text);
// Bytes a console program wrote into a pipe (OEM code page) as text.
std::wstring from_console_bytes(const std::string &bytes);

} // namespace platform::win32
