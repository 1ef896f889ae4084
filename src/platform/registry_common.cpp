// Key names as both the stand-in and the Windows registry read them.
#include "platform/registry.h"

namespace platform {

namespace {
const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");
}

QString Registry::normalize_key(const QString &key)
{
    QString k = key.trimmed();
    k.replace(u'/', u'\\');
    while (k.endsWith(u'\\'))
        k.chop(1);
    while (k.startsWith(u'\\'))
        k.remove(0, 1);
    // For " /hkcu/Software/X/ " the steps above leave "hkcu\Software\X", so `first` is "hkcu" and
    // the result is "HKEY_CURRENT_USER\Software\X".
    const QString first = k.section(u'\\', 0, 0);
    const QString rest = k.section(u'\\', 1);
    if (first.compare(kRoot, Qt::CaseInsensitive) == 0
        || first.compare(QStringLiteral("HKCU"), Qt::CaseInsensitive) == 0)
        return rest.isEmpty() ? kRoot : kRoot + u'\\' + rest;
    // Must follow the test for the current user, whose full name also starts with "HKEY_". Callers
    // take the empty result as a refusal.
    if (first.startsWith(QStringLiteral("HKEY_"), Qt::CaseInsensitive)
        || first.compare(QStringLiteral("HKLM"), Qt::CaseInsensitive) == 0)
        return QString();
    return k.isEmpty() ? kRoot : kRoot + u'\\' + k;
}

} // namespace platform
