/*
 * Serves the desktop requests with POSIX calls and Qt. Creating a folder first checks whether the
 * path is there, then walks down it with mkdir() and turns errno into the shell's codes. The beep
 * and the error box first check for a QApplication, because widgets cannot be used without one.
 */
#include "platform/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace platform {
namespace {

int code_for_errno(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS: return folder_code::kAccessDenied;
    case ENOENT:
    case ENOTDIR: return folder_code::kPathNotFound;
    case ENOSPC:
    case EDQUOT: return folder_code::kDiskFull;
    case ENAMETOOLONG: return folder_code::kNameTooLong;
    default: return folder_code::kGeneralFailure;
    }
}

// 183 / 80 / -1 (nothing there).
int existing_code(const QByteArray &native)
{
    // stat() follows symbolic links, so a link to a folder counts as a folder. Any failure gives
    // -1, and the mkdir() walk then finds the precise reason.
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return -1;
    return S_ISDIR(st.st_mode) ? folder_code::kAlreadyExists : folder_code::kFileExists;
}

} // namespace

int create_directory_with_parents(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return folder_code::kBadPathname;
    // Removes doubled slashes, dots and a trailing slash: "/a//b/../c" is walked as "/a/c". The
    // comparison of current with clean further down relies on this form.
    const QString clean = QDir::cleanPath(path);
    const QByteArray native = QFile::encodeName(clean);
    if (const int code = existing_code(native); code >= 0)
        return code;

    // Walk down from the root, creating each missing component.
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    // For "/a/b" the walk tries "/a" and then "/a/b".
    QString current = clean.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (const QString &part : parts) {
        if (!current.isEmpty() && !current.endsWith(u'/'))
            current += u'/';
        current += part;
        const QByteArray step = QFile::encodeName(current);
        if (::mkdir(step.constData(), 0777) == 0)
            continue;
        const int err = errno;
        // An existing folder, old or just made by another process, lets the walk go on. A file
        // stops it, and its place decides the code: if "/a/b" is a file, asking for "/a/b" gives
        // 80, already from the check above, and asking for "/a/b/c" gives 3.
        if (err == EEXIST) {
            if (existing_code(step) == folder_code::kAlreadyExists)
                continue;
            return current == clean ? folder_code::kFileExists : folder_code::kPathNotFound;
        }
        return code_for_errno(err);
    }
    return folder_code::kCreated;
}

bool Desktop::open_url(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

void Desktop::beep()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

void Desktop::show_error_box(const QString &title, const QString &text)
{
    // The cast also fails for a plain QCoreApplication, and the message then goes to standard
    // error.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
        box.exec();
        return;
    }
    const QByteArray line = (title + QStringLiteral(": ") + text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

} // namespace platform
