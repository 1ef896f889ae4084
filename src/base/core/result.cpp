#include "base/core/result.h"

#include "base/core/check.h"

namespace result_detail {

void wrong_unwrap(const QString &error, const std::source_location &where)
{
    vd_soft_check_failed("ok()", where.file_name(), int(where.line()));
    // A failure made without a text still says what went wrong.
    const QString text =
        error.isEmpty() ? QStringLiteral("Error interno: se leyó el valor de un resultado fallido") : error;
    throw ResultUnwrapError(text.toStdString());
}

} // namespace result_detail
