#include "platform/log_privacy.h"

#include <QStringList>

namespace platform {
namespace {

bool is_drive(const QString &component)
{
    return component.size() == 2 && component.at(0).isLetter() && component.at(1) == u':';
}

// Joins like Windows path joining: a backslash goes before a component only
// when the text so far (a leading drive not counted) is not empty and does
// not already end in a separator.
QString windows_join(const QStringList &parts)
{
    QString out = parts.value(0);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString rest = (out.size() >= 2 && is_drive(out.left(2))) ? out.mid(2) : out;
        if (!rest.isEmpty() && !rest.endsWith(u'\\') && !rest.endsWith(u'/'))
            out += u'\\';
        out += parts.at(i);
    }
    return out;
}

} // namespace

QString sanitize_path_log(const QString &filepath)
{
    if (filepath.isEmpty())
        return QString();
    const bool had_backslash = filepath.contains(u'\\');
    QString work = filepath;
    work.replace(u'\\', u'/');
    QStringList parts = work.split(u'/');
    const bool posix = !had_backslash && filepath.startsWith(u'/');
    if (parts.size() > 2) {
        const QString second = parts.at(1);
        if (second.compare(QStringLiteral("users"), Qt::CaseInsensitive) == 0
            || (posix && second == QStringLiteral("home")))
            parts[2] = QStringLiteral("***");
    }
    if (had_backslash)
        return parts.join(u'\\');
    if (posix)
        return parts.join(u'/');
    return windows_join(parts);
}

} // namespace platform
