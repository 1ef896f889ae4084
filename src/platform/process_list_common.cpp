/*
 * Looks for a program in the process list by comparing names without regard to case, after
 * dropping one trailing ".exe" from the wanted name and from each listed one.
 */
#include "platform/process_list.h"

namespace platform {
namespace {

QString without_exe(const QString &name)
{
    return name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

} // namespace

bool ProcessList::is_running(const QString &image_name) const
{
    const QString wanted = without_exe(image_name);
    const QStringList all = names();
    for (const QString &name : all)
        if (without_exe(name).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace platform
