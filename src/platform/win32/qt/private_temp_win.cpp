// The private temporary folder (platform/private_temp.h) on Windows. The
// user's temporary folder (GetTempPathW, inside the profile) is open to that
// user alone, so "vadovada-<account>" below it is private too. One that is a
// link or junction, or not a folder, is not used: a fresh folder made for this
// process takes its place for the rest of the run.
#include "platform/private_temp.h"

#include <windows.h>

#include <QDir>
#include <QUuid>

#include <mutex>

#include "platform/environment.h"
#include "platform/instance_lock.h"
#include "platform/win32/qt/qt_text.h"

namespace platform {
namespace {

// Made now or there already, a real folder and not a redirection.
bool usable(const QString &path, QString *error)
{
    const std::wstring native = win32::wide(QDir::toNativeSeparators(path));
    if (!CreateDirectoryW(native.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *error = win32::error_text(path, win32::last_error());
        return false;
    }
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *error = win32::error_text(path, win32::last_error());
        return false;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::mutex g_mutex;
QString g_fallback;

} // namespace

PrivateTempFolder private_temp_folder()
{
    const QString stem = temp_folder() + QStringLiteral("/vadovada-") + current_user_name();
    QString error;
    if (usable(stem, &error))
        return {stem, {}};

    std::lock_guard lock(g_mutex);
    if (!g_fallback.isEmpty() && usable(g_fallback, &error))
        return {g_fallback, {}};
    const QString fresh = stem + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const std::wstring native = win32::wide(QDir::toNativeSeparators(fresh));
    if (!CreateDirectoryW(native.c_str(), nullptr)) // new: never an existing one
        return {{}, win32::error_text(fresh, win32::last_error())};
    g_fallback = fresh;
    return {g_fallback, {}};
}

} // namespace platform
