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
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return -1;
    return S_ISDIR(st.st_mode) ? folder_code::kAlreadyExists : folder_code::kFileExists;
}

} // namespace

bool folder_creation_succeeded(int code)
{
    return code == folder_code::kCreated || code == folder_code::kAlreadyExists
           || code == folder_code::kNotSubstituted;
}

int create_directory_with_parents(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return folder_code::kBadPathname;
    const QString clean = QDir::cleanPath(path);
    const QByteArray native = QFile::encodeName(clean);
    if (const int code = existing_code(native); code >= 0)
        return code;

    // Walk down from the root, creating each missing component.
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString current = clean.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (const QString &part : parts) {
        if (!current.isEmpty() && !current.endsWith(u'/'))
            current += u'/';
        current += part;
        const QByteArray step = QFile::encodeName(current);
        if (::mkdir(step.constData(), 0777) == 0)
            continue;
        const int err = errno;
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
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
        box.exec();
        return;
    }
    const QByteArray line = (title + QStringLiteral(": ") + text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

Desktop &system_desktop()
{
    static Desktop desktop;
    return desktop;
}

int RecordingDesktop::create_directory(const QString &path)
{
    {
        std::lock_guard lock(m_mutex);
        m_created.append(path);
    }
    return next_create_code >= 0 ? next_create_code : create_directory_with_parents(path);
}

bool RecordingDesktop::open_url(const QUrl &url)
{
    std::lock_guard lock(m_mutex);
    m_opened.append(url);
    return open_result;
}

void RecordingDesktop::beep()
{
    std::lock_guard lock(m_mutex);
    ++m_beeps;
}

void RecordingDesktop::show_error_box(const QString &title, const QString &text)
{
    std::lock_guard lock(m_mutex);
    m_boxes.append({title, text});
}

QStringList RecordingDesktop::created() const { std::lock_guard lock(m_mutex); return m_created; }
QList<QUrl> RecordingDesktop::opened() const { std::lock_guard lock(m_mutex); return m_opened; }
int RecordingDesktop::beeps() const { std::lock_guard lock(m_mutex); return m_beeps; }
QList<QStringList> RecordingDesktop::error_boxes() const { std::lock_guard lock(m_mutex); return m_boxes; }

} // namespace platform
