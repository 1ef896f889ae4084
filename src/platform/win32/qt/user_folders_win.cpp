// The user's folders on Windows (platform/documents_folder.h, and the
// temporary and local application-data folders of platform/environment.h).
#include "platform/documents_folder.h"
#include "platform/environment.h"

#include <QDir>

#include "platform/win32/qt/qt_text.h"
#include "platform/win32/registry.h"
#include "platform/win32/shell.h"

namespace platform {

std::optional<QString> registry_documents_folder()
{
    const auto value =
        win32::read_value(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", L"Personal");
    if (!value
        || (value.value().kind != win32::ValueKind::ExpandString && value.value().kind != win32::ValueKind::String))
        return std::nullopt;
    const auto expanded = win32::expand_environment(value.value().text);
    if (!expanded || expanded.value().empty())
        return std::nullopt;
    return win32::qt_path(expanded.value());
}

QString documents_folder()
{
    if (const auto recorded = registry_documents_folder(); recorded && !recorded->isEmpty())
        return *recorded;
    // The shell's own answer before the guess below the home folder.
    if (const auto known = win32::known_folder(win32::KnownFolder::Documents))
        return win32::qt_path(known.value());
    return home_folder() + QStringLiteral("/Documents");
}

QString temp_folder()
{
    if (const auto temp = win32::temp_folder())
        return win32::qt_path(temp.value());
    return QDir::tempPath();
}

std::optional<QString> local_app_data_folder()
{
    // The variable first, as everywhere (tests point it elsewhere); an empty one counts as unset.
    const QString value = qEnvironmentVariable("LOCALAPPDATA");
    if (!value.isEmpty())
        return value;
    if (const auto known = win32::known_folder(win32::KnownFolder::LocalAppData))
        return win32::qt_path(known.value());
    return std::nullopt;
}

} // namespace platform
