#include "base/online/installer/library_merge.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/paths/paths.h"
#include "base/settings/logger.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace installer {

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

QString shown(const QString &path)
{
    return sanitize_path_log(QDir::toNativeSeparators(path));
}

struct Merge
{
    QString extract_path;
    QString dest_path;
    MergeFileSystem &files;
    MergeReport report;

    void folder(const QString &relative);
    void file(const QString &relative, const QString &name, const QString &dest_dir);
};

void Merge::folder(const QString &relative)
{
    const QDir source(relative.isEmpty() ? extract_path : extract_path + u'/' + relative);
    const QString dest_dir = relative.isEmpty() ? dest_path : dest_path + u'/' + relative;
    const QStringList file_names = listing_order(source.entryList(QDir::Files | QDir::Hidden | QDir::System));
    const QStringList folder_names =
        listing_order(source.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));

    const VoidResult made = files.make_path(dest_dir);
    if (!made.ok()) {
        vdlog::error(QStringLiteral("Fallo al construir estructura en ") + shown(dest_dir) + QStringLiteral(": ")
                     + made.error());
        for (const QString &name : file_names)
            if (!relative.isEmpty() || !name.toLower().endsWith(QLatin1String(".reg")))
                report.passed_over.append(relative.isEmpty() ? name : relative + u'/' + name);
    } else {
        for (const QString &name : file_names)
            file(relative, name, dest_dir);
    }
    for (const QString &name : folder_names)
        folder(relative.isEmpty() ? name : relative + u'/' + name);
}

void Merge::file(const QString &relative, const QString &name, const QString &dest_dir)
{
    if (relative.isEmpty() && name.toLower().endsWith(QLatin1String(".reg")))
        return;
    const QString rel_file = relative.isEmpty() ? name : relative + u'/' + name;
    const QString dest_file = dest_dir + u'/' + name;
    const MergeFileSystem::CopyResult copied = files.copy_file(extract_path + u'/' + rel_file, dest_file);
    switch (copied.outcome) {
    case MergeFileSystem::Copy::Copied: ++report.copied; return;
    case MergeFileSystem::Copy::PermissionDenied:
        vdlog::warning(QStringLiteral("Acceso denegado, archivo en uso omitido: ") + shown(dest_file));
        break;
    case MergeFileSystem::Copy::Failed:
        vdlog::error(QStringLiteral("Error imprevisto al fusionar ") + name + QStringLiteral(": ") + copied.error);
        break;
    }
    report.passed_over.append(rel_file);
}

} // namespace

VoidResult MergeFileSystem::make_path(const QString &folder)
{
    std::error_code code;
    std::filesystem::create_directories(fs_path(folder), code);
    if (code)
        return VoidResult::failure(QString::fromLocal8Bit(code.message().c_str()));
    if (!QFileInfo(folder).isDir())
        return VoidResult::failure(QStringLiteral("no es una carpeta"));
    return success();
}

#ifdef Q_OS_UNIX

namespace {

MergeFileSystem::CopyResult errno_result(int code)
{
    const std::error_code error(code, std::generic_category());
    return {is_permission_error(error) ? MergeFileSystem::Copy::PermissionDenied : MergeFileSystem::Copy::Failed,
            QString::fromLocal8Bit(error.message().c_str())};
}

struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// System calls straight away: a merge of thousands of small files spends its
// time here.
MergeFileSystem::CopyResult MergeFileSystem::copy_file(const QString &source, const QString &target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    static std::atomic<quint64> counter{0};
    const QByteArray temp = QFile::encodeName(QFileInfo(target).absolutePath()) + "/.vd_merge_"
        + QByteArray::number(qint64(::getpid())) + '_' + QByteArray::number(++counter);
    Descriptor in{::open(from.constData(), O_RDONLY | O_CLOEXEC)};
    struct stat st
    {
    };
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0)
        return {Copy::Failed, QString::fromLocal8Bit(std::strerror(errno))};
    const mode_t mode = st.st_mode & 07777;
    Descriptor out{::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode | S_IWUSR)};
    if (out.fd < 0)
        return errno_result(errno);
    char buffer[256 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0) {
            const int code = errno;
            ::unlink(temp.constData());
            return errno_result(code);
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer + done, size_t(n - done));
            if (w < 0) {
                const int code = errno;
                ::unlink(temp.constData());
                return errno_result(code);
            }
            done += w;
        }
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.fd, times) != 0 || ::fchmod(out.fd, mode) != 0 || ::close(std::exchange(out.fd, -1)) != 0
        || ::rename(temp.constData(), to.constData()) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        return errno_result(code);
    }
    return {};
}

#else

MergeFileSystem::CopyResult MergeFileSystem::copy_file(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {Copy::Failed, in.errorString()};
    const QFileInfo info(source);
    // Written beside the target and renamed over it: the rename replaces a link
    // itself instead of writing through it, and never leaves a half file.
    QTemporaryFile out(QFileInfo(target).absolutePath() + QStringLiteral("/.vd_merge_XXXXXX"));
    if (!out.open())
        return {out.error() == QFileDevice::PermissionsError ? Copy::PermissionDenied : Copy::Failed,
                out.errorString()};
    static constexpr qint64 kPiece = 256 * 1024;
    QByteArray buffer(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), kPiece);
        if (n < 0)
            return {Copy::Failed, in.errorString()};
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return {Copy::Failed, out.errorString()};
    }
    if (!out.flush())
        return {Copy::Failed, out.errorString()};
    out.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
    out.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
    out.setPermissions(in.permissions());
    out.close();
    std::error_code code;
    std::filesystem::rename(fs_path(out.fileName()), fs_path(target), code);
    if (code)
        return {is_permission_error(code) ? Copy::PermissionDenied : Copy::Failed,
                QString::fromLocal8Bit(code.message().c_str())};
    out.setAutoRemove(false);
    return {};
}

#endif

QStringList listing_order(QStringList names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

MergeReport merge_into_library(const QString &extract_path, const QString &dest_path, MergeFileSystem &files)
{
    Merge merge{QDir(extract_path).absolutePath(), dest_path, files, {}};
    merge.folder(QString());
    return std::move(merge.report);
}

} // namespace installer
