#include "base/core/check.h"

#include "base/settings/logger.h"

void vd_soft_check_failed(const char *condition, const char *file, int line)
{
    vdlog::error(QStringLiteral("Comprobación fallida: %1 (%2:%3)")
                     .arg(QString::fromUtf8(condition), QString::fromUtf8(file))
                     .arg(line));
}
