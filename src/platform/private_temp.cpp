#include "platform/private_temp.h"

#include <QDir>
#include <QFile>

#include <cerrno>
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
QString g_fallback;   // the process's own folder once one was needed

} // namespace

PrivateTempFolder private_temp_folder()
{
    const QString base = QDir::tempPath();
    const QString stem = base + QStringLiteral("/vadovada-") + QString::number(::geteuid());
    const QByteArray native = QFile::encodeName(stem);
    if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST) {
        if (usable(native))
            return {stem, {}};
    }

    std::lock_guard lock(g_mutex);
    if (!g_fallback.isEmpty() && usable(QFile::encodeName(g_fallback)))
        return {g_fallback, {}};
    QByteArray pattern = native + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {{}, stem + QStringLiteral(": ") + reason(errno)};
    g_fallback = QFile::decodeName(pattern);
    return {g_fallback, {}};
}

} // namespace platform
