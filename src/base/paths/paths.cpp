#include "base/paths/paths.h"

#include "platform/documents_folder.h"
#include "platform/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <mutex>

namespace {

std::mutex g_override_mutex;
QString g_base_override;

// Two simultaneous probes would share the one probe name.
std::mutex g_probe_mutex;

bool is_separator(QChar c)
{
    return c == u'/' || c == u'\\';
}

bool has_drive(const QString &path)
{
    return path.size() >= 2 && path.at(0).isLetter() && path.at(0).unicode() < 128 && path.at(1) == u':';
}

QString executable_folder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return exe.canonicalFilePath().isEmpty() ? QDir::currentPath() : QFileInfo(exe.canonicalFilePath()).absolutePath();
}

// Joins a relative output path below `folder` with "/". A path rooted without
// a drive ("\Salida\x.pdf") keeps only the folder's drive, as Windows joins do;
// a folder without a drive (every folder here) leaves it rooted at "/".
QString join_output(const QString &folder, const QString &relative)
{
    QString rest = relative;
    rest.replace(u'\\', u'/');
    if (rest.startsWith(u'/'))
        return (has_drive(folder) ? folder.left(2) : QString()) + rest;
    if (folder.isEmpty() || is_separator(folder.back()))
        return folder + rest;
    return folder + u'/' + rest;
}

bool probe_writable(const QString &folder)
{
    std::lock_guard guard(g_probe_mutex);
    QFile probe(join_output(folder, QStringLiteral(".write_test")));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const bool written = probe.write("", 0) == 0 && probe.flush();
    probe.close();
    const bool closed = probe.error() == QFileDevice::NoError;
    const bool removed = probe.remove();
    return written && closed && removed;
}

// "~/Documents" with "~" as the Windows profile folder; where the profile
// variables are unset, the Documents folder of this platform.
QString documents_fallback()
{
    if (const auto profile = platform::env_if_set("USERPROFILE"))
        return *profile + QStringLiteral("/Documents");
    if (const auto homePath = platform::env_if_set("HOMEPATH"))
        return platform::env("HOMEDRIVE") + *homePath + QStringLiteral("/Documents");
    return platform::documents_folder();
}

} // namespace

QString get_base_path()
{
    {
        std::lock_guard guard(g_override_mutex);
        if (!g_base_override.isEmpty())
            return g_base_override;
    }
    return executable_folder();
}

QString get_resource_path(const QString &relative_path)
{
    qsizetype start = 0;
    while (start < relative_path.size() && is_separator(relative_path.at(start)))
        ++start;
    QString ruta_segura = relative_path.mid(start);
    ruta_segura.replace(u'\\', u'/');
    QString base = get_base_path();
    if (ruta_segura.isEmpty())
        return base;
    if (base.endsWith(u'/'))
        return base + ruta_segura;
    return base + u'/' + ruta_segura;
}

QString resolve_qt_resource(const QString &relative_path)
{
    QString clean_path = relative_path;
    clean_path.replace(u'\\', u'/');
    while (clean_path.startsWith(u'/'))
        clean_path.remove(0, 1);
    while (clean_path.endsWith(u'/'))
        clean_path.chop(1);
    QString qrc_path = QStringLiteral(":/") + clean_path;
    if (QFile::exists(qrc_path))
        return qrc_path;
    QString physical_path = get_resource_path(relative_path);
    if (QFileInfo::exists(physical_path))
        return physical_path;
    return qrc_path;
}

bool is_absolute_path(const QString &path)
{
    if (path.size() >= 3 && has_drive(path) && is_separator(path.at(2)))
        return true;
    if (path.size() >= 2 && is_separator(path.at(0)) && is_separator(path.at(1)))
        return true;
    // Qt counts ":/x" resource paths as absolute; an output path never is one.
    return !path.startsWith(u':') && QDir::isAbsolutePath(path);
}

QString obtener_ruta_trabajo(const QString &ruta_propuesta)
{
    if (is_absolute_path(ruta_propuesta))
        return ruta_propuesta;
    const QString base_dir = get_base_path();
    if (probe_writable(base_dir))
        return join_output(base_dir, ruta_propuesta);
    return join_output(documents_fallback(), ruta_propuesta);
}

QString sanitize_path_log(const QString &filepath)
{
    if (filepath.isEmpty())
        return QString();
    const bool hadBackslash = filepath.contains(u'\\');
    QString work = filepath;
    work.replace(u'\\', u'/');
    QStringList parts = work.split(u'/');
    if (parts.size() > 2) {
        const QString &second = parts.at(1);
        const bool windowsUser = second.compare(QStringLiteral("users"), Qt::CaseInsensitive) == 0;
        const bool posixHome = parts.at(0).isEmpty() && second == QStringLiteral("home");
        if (windowsUser || posixHome)
            parts[2] = QStringLiteral("***");
    }
    // A Windows path ("C:\\Users\\x", or Qt's "C:/Users/x") comes back with
    // backslashes, the one after the drive included.
    if (hadBackslash || has_drive(filepath))
        return parts.join(u'\\');
    return parts.join(u'/'); // a path of this platform keeps its slashes
}

QString sanitize_paths_in_text(const QString &text)
{
    // The account name runs to the next separator (or the end of the line).
    static const QRegularExpression windows(QStringLiteral(R"(([A-Za-z]:[\\/]users[\\/])[^\\/\r\n]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression posix(QStringLiteral(R"((^|[^\w.~-])/home/[^/\r\n]+)"));
    QString out = text;
    out.replace(windows, QStringLiteral(R"(\1***)"));
    out.replace(posix, QStringLiteral(R"(\1/home/***)"));
    return out;
}

namespace paths_testing {

void set_base_path_override(const QString &path)
{
    std::lock_guard guard(g_override_mutex);
    g_base_override = path;
}

} // namespace paths_testing
