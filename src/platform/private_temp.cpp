#include "platform/private_temp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// True when `native` is a real folder (not a link) of this user, narrowed to
// 0700 when it allowed others in.
bool usable(const QByteArray &native)
{
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

std::mutex g_mutex;
QString g_fallback; // the process's own folder once one was needed
QStringList g_bases_seam; // guarded by g_mutex

bool is_root_or_relative(const QString &path)
{
    return path.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) == QLatin1String("/");
}

void add_base(QStringList &bases, const QString &candidate, bool must_exist)
{
    if (is_root_or_relative(candidate))
        return;
    const QString clean = QDir::cleanPath(candidate);
    if (bases.contains(clean) || (must_exist && !QFileInfo(clean).isDir()))
        return;
    bases << clean;
}

// The private folder below one base, or why there is none.
PrivateTempFolder folder_below(const QString &base)
{
    if (!QFileInfo(base).isDir())
        QDir().mkpath(base); // the user's cache folder may not be there yet
    const QString stem = base + QStringLiteral("/vadovada-") + QString::number(::geteuid());
    const QByteArray native = QFile::encodeName(stem);
    if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST) {
        if (usable(native))
            return {stem, {}};
    } else {
        return {{}, stem + QStringLiteral(": ") + reason(errno)};
    }

    std::lock_guard lock(g_mutex);
    if (!g_fallback.isEmpty() && g_fallback.startsWith(stem + QLatin1Char('-'))
        && usable(QFile::encodeName(g_fallback)))
        return {g_fallback, {}};
    QByteArray pattern = native + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {{}, stem + QStringLiteral(": ") + reason(errno)};
    g_fallback = QFile::decodeName(pattern);
    return {g_fallback, {}};
}

} // namespace

QStringList private_temp_bases()
{
    QStringList bases;
    // QDir::tempPath() is empty when TMPDIR names a folder that is missing.
    add_base(bases, QDir::tempPath(), true);
    add_base(bases, QFile::decodeName(P_tmpdir), true);
    add_base(bases, QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), false);
    return bases;
}

PrivateTempFolder private_temp_folder()
{
    QStringList bases;
    {
        std::lock_guard lock(g_mutex);
        bases = g_bases_seam;
    }
    return private_temp_folder(bases.isEmpty() ? private_temp_bases() : bases);
}

void set_private_temp_bases(const QStringList &bases)
{
    std::lock_guard lock(g_mutex);
    g_bases_seam = bases;
}

PrivateTempFolder private_temp_folder(const QStringList &bases)
{
    PrivateTempFolder last{{}, QStringLiteral("No hay una carpeta temporal disponible")};
    for (const QString &base : bases) {
        if (is_root_or_relative(base))
            continue;
        last = folder_below(QDir::cleanPath(base));
        if (!last.path.isEmpty())
            return last;
    }
    return last;
}

} // namespace platform
