/*
 * Works on path text alone and never looks at the disk. The form of the text, not the running
 * system, picks the rules: Windows form goes through normalise_windows, anything else through
 * QDir::cleanPath, and parent_of then cuts the result at its last separator.
 */
#include "base/online/installer/library_path.h"

#include <QDir>
#include <QStringList>

namespace installer {

namespace {

// Only ASCII letters count as a drive, and no separator is needed after the colon.
bool has_drive(const QString &path)
{
    return path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter() && path.at(0).unicode() < 128;
}

// Windows normalisation: "/" becomes "\", a drive or UNC prefix and the root
// are kept, "." dropped, ".." resolved (never above the root).
QString normalise_windows(QString path)
{
    path.replace(u'/', u'\\');
    QString prefix;
    if (has_drive(path)) {
        prefix = path.left(2);
        path = path.mid(2);
    } else if (path.startsWith(QLatin1String("\\\\"))) {
        // \\server\share
        const QStringList parts = path.mid(2).split(u'\\');
        // For "\\srv\lib\a" the prefix is "\\srv\lib" and "\a" remains, so ".." cannot remove the
        // server or share. With a server name alone there is no prefix and the path is treated as
        // a plain rooted one.
        if (parts.size() >= 2) {
            prefix = QStringLiteral("\\\\") + parts[0] + u'\\' + parts[1];
            path = path.mid(prefix.size());
        }
    }
    // "C:\a\..\.." stops at "C:\", but "C:a\..\.." has no root and keeps the extra step as "C:..".
    const bool rooted = path.startsWith(u'\\') || prefix.startsWith(QLatin1String("\\\\"));
    QStringList kept;
    for (const QString &part : path.split(u'\\', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!kept.isEmpty() && kept.last() != QLatin1String(".."))
                kept.removeLast();
            else if (!rooted)
                kept.append(part);
            continue;
        }
        kept.append(part);
    }
    return prefix + (rooted ? QStringLiteral("\\") : QString()) + kept.join(u'\\');
}

// Expects a normalised path, as a trailing separator would be cut instead of the last name. With
// no separator, "C:methods" gives "C:" and "methods" gives an empty string.
QString parent_of(const QString &normal, QChar separator)
{
    const qsizetype last = normal.lastIndexOf(separator);
    if (last < 0)
        return has_drive(normal) ? normal.left(2) : QString();
    QString parent = normal.left(last);
    // The root keeps its separator: "C:\" and "/" (and "\" of a rooted path).
    if (parent.isEmpty() || (parent.size() == 2 && has_drive(parent)))
        parent += separator;
    return parent;
}

} // namespace

bool is_windows_form(const QString &path)
{
    return has_drive(path) || path.contains(u'\\');
}

QString parent_of_library_value(const QString &value)
{
    if (is_windows_form(value))
        return parent_of(normalise_windows(value), u'\\');
    return parent_of(QDir::cleanPath(value), u'/');
}

QString escape_library_path(const QString &dest_path)
{
    QString path = dest_path;
    while (path.endsWith(u'\\') || path.endsWith(u'/'))
        path.chop(1);
    // Judged on the untrimmed path, because trimming may have removed its only backslash.
    const bool windows = is_windows_form(dest_path);
    // Backslashes are doubled before slashes are replaced; the other way round, the new ones would
    // be doubled again. "C:\lib/x\" becomes "C:\\lib\\x", and the root "C:\" becomes just "C:".
    path.replace(u'\\', QStringLiteral("\\\\"));
    if (windows)
        path.replace(u'/', QStringLiteral("\\\\"));
    return path;
}

} // namespace installer
