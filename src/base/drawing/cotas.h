#pragma once
// Number readings and dimension texts of the workshop drawing, and its
// dimensioning primitives. Geometry is in page points (drawing::mm = 72/25.4
// points); dimension values are real millimetres, printed to the tenth.
// Each primitive saves the canvas state on entry and restores it on exit,
// and draws its lines in the dash pattern in force (only the short-form
// leader is solid). The primitives throw DrawingError (a canvas failure, or
// a value that cannot be printed); dibujar_plano_en_canvas turns that into
// an error value.
#include "base/core/json.h"
#include "base/core/result.h"
#include "base/drawing/page_canvas.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace drawing {

class DrawingError : public std::runtime_error
{
public:
    explicit DrawingError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

// The forgiving reading: null, or a text blank after trimming, gives
// `default_value`; otherwise every "," of the text becomes "." and the whole
// text is read as a decimal number ("inf", "infinity", "nan" in any case,
// with a sign, are read too). Whatever does not read gives `default_value`.
double _safe_float(const Json &val, double default_value = 0.0);

// The plain reading: a number, or a text holding a decimal number with a
// point (trimmed; "inf" and "nan" accepted); nothing else (null, blank,
// decimal comma, booleans, lists, maps).
std::optional<double> plain_float(const Json &val);

// The text printed on a dimension: the value read with _safe_float and
// rounded to one decimal, halves to even; a whole result prints without
// decimals ("22", "-0" as "0"), any other with one ("22.5"). A NaN prints
// the input's own text; an infinite value fails.
Result<QString> limpiar_cota_str(const Json &valor_numerico);
Result<QString> limpiar_cota_str(double valor_numerico);

// The double's exact value rounded to one decimal, halves to even
// (6.25 -> "6.2", 0.35 -> "0.3"), with "." and no grouping.
QString one_decimal(double value);

// The first `n` code points of `text` (a surrogate pair counts as one).
QString left_code_points(const QString &text, int n);

void dibujar_cota_horizontal(PageCanvas &c, double x1, double y1, double x2, double offset_y, double valor_numerico,
                             double font_size = 6);
void dibujar_cota_vertical(PageCanvas &c, double x1, double y1, double y2, double offset_x, double valor_numerico,
                           double font_size = 6);
void dibujar_ejes_simetria(PageCanvas &c, double cx, double cy, double r_esc);

} // namespace drawing
