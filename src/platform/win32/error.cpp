/*
 * Turns Win32 error codes into values with readable text, and converts strings between UTF-16 and
 * byte encodings. last_error passes the thread's current code to error_from, which takes its text
 * from system_message. The conversions call the Windows converter twice, first for the size and
 * then to fill a buffer of that size.
 */
#include "platform/win32/error.h"

#include <windows.h>

namespace platform::win32 {

std::wstring system_message(unsigned long code)
{
    wchar_t *buffer = nullptr;
    // The system allocates the buffer, hence the LocalFree below. Inserts are ignored because no
    // arguments are supplied for placeholders such as %1.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::wstring text;
    if (length > 0 && buffer)
        text.assign(buffer, length);
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        text = L"Error " + std::to_wstring(code);
    return text;
}

WinError error_from(unsigned long code)
{
    return WinError{code, system_message(code)};
}

WinError last_error()
{
    return error_from(GetLastError());
}

std::string to_utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    // The length is passed explicitly, so no terminating null is counted; a size of 0 means
    // failure and gives an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

namespace {

std::wstring decode(unsigned code_page, const std::string &bytes)
{
    if (bytes.empty())
        return {};
    const int size = MultiByteToWideChar(code_page, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring out(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(code_page, 0, bytes.data(), int(bytes.size()), out.data(), size);
    return out;
}

} // namespace

std::wstring from_console_bytes(const std::string &bytes)
{
    return decode(CP_OEMCP, bytes);
}

} // namespace platform::win32
