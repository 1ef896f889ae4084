#include "platform/process_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {
namespace {

QString read_text(const QString &path, qint64 max)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(f.read(max));
}

} // namespace

QStringList ProcessList::names() const
{
    QStringList out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString base = QStringLiteral("/proc/") + entry;
        // argv[0] keeps the full program name (wine shows "C:\...\PolyBoard.exe");
        // comm is cut at 15 characters but is there for kernel threads too.
        QString name = read_text(base + QStringLiteral("/cmdline"), 4096).section(QChar(u'\0'), 0, 0);
        name.replace(u'\\', u'/');
        name = QFileInfo(name).fileName();
        if (name.isEmpty())
            name = read_text(base + QStringLiteral("/comm"), 256).trimmed();
        if (!name.isEmpty())
            out.append(name);
    }
    return out;
}

} // namespace platform
