// A file copied over another (platform/file_copy.h) with Qt's files: the
// system's own calls would gain nothing here.
#include "platform/file_copy.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

bool is_permission_error(const std::error_code &code)
{
    return code == std::errc::permission_denied || code == std::errc::operation_not_permitted
        || code == std::errc::text_file_busy || code == std::errc::device_or_resource_busy
        || code == std::errc::read_only_file_system;
}

std::filesystem::path fs_path(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

FileCopy copy_file_over(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {FileCopy::Outcome::Failed, in.errorString()};
    const QFileInfo info(source);
    QTemporaryFile out(QFileInfo(target).absolutePath() + QStringLiteral("/.vd_merge_XXXXXX"));
    if (!out.open())
        return {out.error() == QFileDevice::PermissionsError ? FileCopy::Outcome::PermissionDenied
                                                             : FileCopy::Outcome::Failed,
                out.errorString()};
    static constexpr qint64 kPiece = 256 * 1024;
    QByteArray buffer(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), kPiece);
        if (n < 0)
            return {FileCopy::Outcome::Failed, in.errorString()};
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return {FileCopy::Outcome::Failed, out.errorString()};
    }
    if (!out.flush())
        return {FileCopy::Outcome::Failed, out.errorString()};
    out.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
    out.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
    out.setPermissions(in.permissions());
    out.close();
    std::error_code code;
    std::filesystem::rename(fs_path(out.fileName()), fs_path(target), code);
    if (code)
        return {is_permission_error(code) ? FileCopy::Outcome::PermissionDenied : FileCopy::Outcome::Failed,
                QString::fromLocal8Bit(code.message().c_str())};
    out.setAutoRemove(false);
    return {};
}

} // namespace platform
