// A file copied over another (platform/file_copy.h) with Qt's files, put in
// place by the Win32 core's replace, which says the system's own reason (the
// standard library's rename calls every refusal an input/output error).
#include "platform/file_copy.h"

#include "platform/win32/held_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace platform {

namespace {

// ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION.
bool is_permission_error(unsigned long code)
{
    return code == 5 || code == 19 || code == 32 || code == 33;
}

} // namespace

FileCopy copy_file_over(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {FileCopy::Outcome::Failed, in.errorString()};
    const QFileInfo info(source);
    // A plain file of a name of its own, not a QTemporaryFile: the system
    // refused to move that one over the target (a sharing violation) even
    // once it was closed.
    const QString stem = QFileInfo(target).absolutePath() + QStringLiteral("/.vd_merge_");
    QFile out;
    for (int attempt = 0;; ++attempt) {
        out.setFileName(stem + QString::number(QRandomGenerator::global()->generate64(), 36));
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (out.error() == QFileDevice::PermissionsError || attempt == 16)
            return {out.error() == QFileDevice::PermissionsError ? FileCopy::Outcome::PermissionDenied
                                                                 : FileCopy::Outcome::Failed,
                    out.errorString()};
    }
    const auto failed = [&out](FileCopy copy) {
        out.close();
        out.remove();
        return copy;
    };
    static constexpr qint64 kPiece = 256 * 1024;
    QByteArray buffer(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), kPiece);
        if (n < 0)
            return failed({FileCopy::Outcome::Failed, in.errorString()});
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return failed({FileCopy::Outcome::Failed, out.errorString()});
    }
    if (!out.flush())
        return failed({FileCopy::Outcome::Failed, out.errorString()});
    out.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
    out.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
    out.close();
    out.setPermissions(in.permissions());
    const win32::WinStatus replaced = win32::replace_file(QDir::toNativeSeparators(out.fileName()).toStdWString(),
                                                          QDir::toNativeSeparators(target).toStdWString());
    if (!replaced) {
        out.remove();
        return {is_permission_error(replaced.error().code) ? FileCopy::Outcome::PermissionDenied
                                                           : FileCopy::Outcome::Failed,
                QString::fromStdWString(replaced.error().message)};
    }
    return {};
}

} // namespace platform
