/*
 * Swaps each refused UTF-16 unit for one underscore, keeping the length: "José PC" becomes
 * "Jos__PC".
 */
#include "platform/instance_lock.h"

namespace platform {

QString safe_name_part(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-' || c == u'_' ? c : u'_';
    return out;
}

} // namespace platform
