// The piece editor's 19 texts built from the piece itself.
#include "gui/mainwindow/main_window.h"

#include "base/core/numbers.h"
#include "base/cutlist/pieza.h"
#include "gui/mainwindow/piece_row.h"

#include <cmath>

namespace {

// Numbers as the user would type them: whole ones without a decimal part.
QString value_text(const Json &value)
{
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 600.0 becomes "600" while 600.5 keeps its decimals. The size limit keeps the cast within
        // what qint64 can hold, and infinities and NaN go to the float formatter below.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::fromStdString(numbers::python_float_repr(d));
    }
    return piece_value_text(value);
}

QString block_value(const Json &block, const char *key)
{
    // Checked first because indexing a const Json with a missing key is undefined; a null block
    // therefore gives empty texts.
    if (!block.is_object() || !block.contains(key))
        return QString();
    return value_text(block[key]);
}

} // namespace

QStringList MainWindow::editor_row_from_piece(const Pieza &p)
{
    // The row is positional, so the order is part of the contract: the hinge texts are at indexes
    // 11 and 12, the groove's at 13 to 16.
    return {p.mat,
            value_text(p.cant),
            value_text(p.l),
            value_text(p.a),
            value_text(p.l_corte),
            value_text(p.a_corte),
            p.v,
            p.l1,
            p.l2,
            p.a1,
            p.a2,
            block_value(p.bisagra, "lado"),
            block_value(p.bisagra, "cant"),
            block_value(p.ranura, "lado"),
            block_value(p.ranura, "dist"),
            block_value(p.ranura, "prof"),
            block_value(p.ranura, "esp"),
            p.corte,
            p.etiq};
}
