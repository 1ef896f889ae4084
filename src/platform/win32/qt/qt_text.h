#pragma once
// Between the Qt adapters and the Win32 core: texts and errors.
#include <QDir>
#include <QString>

#include <string>

#include "platform/win32/error.h"

namespace platform::win32 {

inline std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

inline QString qt(const std::wstring &text)
{
    return QString::fromStdWString(text);
}

// A path from the system, in the program's form ("C:/Users/ana/Documents").
inline QString qt_path(const std::wstring &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(qt(path)));
}

// "<what>: <the system's text>".
inline QString error_text(const QString &what, const WinError &error)
{
    return what + QStringLiteral(": ") + qt(error.message);
}

} // namespace platform::win32
