#include "base/drawing/cotas.h"

#include "base/core/numbers.h"
#include "base/drawing/metricas_texto.h"
#include "base/theme/theme.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace drawing {
namespace {

// A decimal text as the standard float conversion reads it, without the
// digit-group underscores: "inf", "infinity" and "nan" in any case, signed.
std::optional<double> read_decimal(const QString &text)
{
    const QString t = text.trimmed();
    QStringView body(t);
    bool negative = false;
    if (!body.isEmpty() && (body.front() == QLatin1Char('+') || body.front() == QLatin1Char('-'))) {
        negative = body.front() == QLatin1Char('-');
        body = body.mid(1);
    }
    const auto named = [&](QLatin1String name) { return body.compare(name, Qt::CaseInsensitive) == 0; };
    if (named(QLatin1String("inf")) || named(QLatin1String("infinity")))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (named(QLatin1String("nan")))
        return std::numeric_limits<double>::quiet_NaN();
    return numbers::parse_float(t);
}

std::optional<double> json_number(const Json &val)
{
    if (val.is_number_float())
        return val.get<double>();
    if (val.is_number_unsigned())
        return double(val.get<std::uint64_t>());
    if (val.is_number_integer())
        return double(val.get<std::int64_t>());
    return std::nullopt;
}

QString must(const Result<QString> &text)
{
    if (!text)
        throw DrawingError(text.error());
    return text.value();
}

} // namespace

double _safe_float(const Json &val, double default_value)
{
    if (const auto n = json_number(val))
        return *n;
    if (!val.is_string())
        return default_value;   // null, booleans, lists and maps never read as numbers
    QString text = QString::fromStdString(val.get<std::string>());
    if (text.trimmed().isEmpty())
        return default_value;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return read_decimal(text).value_or(default_value);
}

std::optional<double> plain_float(const Json &val)
{
    if (const auto n = json_number(val))
        return n;
    if (!val.is_string())
        return std::nullopt;
    return read_decimal(QString::fromStdString(val.get<std::string>()));
}

Result<QString> limpiar_cota_str(const Json &valor_numerico)
{
    const double v = _safe_float(valor_numerico, 0.0);
    if (std::isnan(v)) {
        if (valor_numerico.is_string())
            return QString::fromStdString(valor_numerico.get<std::string>());
        return QStringLiteral("nan");
    }
    return limpiar_cota_str(v);
}

Result<QString> limpiar_cota_str(double valor_numerico)
{
    if (std::isnan(valor_numerico))
        return QStringLiteral("nan");
    if (std::isinf(valor_numerico))
        return Result<QString>::failure(QStringLiteral("una cota infinita no se puede escribir"));
    // A workshop drills to the half millimetre: a value that is not whole at
    // one decimal keeps that decimal. Printed from the double itself, so
    // large values keep every digit and ties go to even (22.25 -> "22.2").
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, valor_numerico, std::chars_format::fixed, 1);
    QString text = QString::fromLatin1(buf, int(res.ptr - buf));
    if (!text.endsWith(QLatin1String(".0")))
        return text;
    text.chop(2);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString one_decimal(double value)
{
    if (!std::isfinite(value))
        return QString::fromStdString(numbers::python_float_repr(value));
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

QString left_code_points(const QString &text, int n)
{
    int units = 0;
    for (int points = 0; points < n && units < text.size(); ++points)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate()
                     ? 2
                     : 1;
    return text.left(units);
}

namespace {
// A text written beside the end, past a leader: the span is under 10 mm, or
// the centred text would reach its ticks.
bool forma_corta(double distancia, const QString &texto, double font_size)
{
    return distancia < 10 * mm || ancho_texto(texto, false, font_size) + 2 * (1.2 * mm + 0.5 * mm) > distancia;
}
} // namespace

DisposicionCota disponer_cota_horizontal(double x1, double y1, double x2, double offset_y, const QString &texto,
                                         double font_size, const TextoCota &pos)
{
    const double cy = y1 + offset_y;
    const double baseline = offset_y > 0 ? cy + pos.sobre : cy - pos.bajo;
    if (forma_corta(std::abs(x2 - x1), texto, font_size)) {
        const double x_max = std::max(x1, x2);
        const QRectF box = caja_texto(x_max + 4 * mm, baseline, texto, false, font_size);
        return {box, x_max, box.right()};
    }
    const QRectF box = caja_texto((x1 + x2) / 2, baseline, texto, false, font_size, true);
    return {box, box.left(), box.right()};
}

DisposicionCota disponer_cota_vertical(double x1, double y1, double y2, double offset_x, const QString &texto,
                                       double font_size, const TextoCota &pos)
{
    const double cx = x1 + offset_x;
    const double bx = offset_x > 0 ? cx + pos.der : cx - pos.izq;
    const double mid = (y1 + y2) / 2;
    const double distancia = std::abs(y2 - y1);
    if (forma_corta(distancia, texto, font_size)) {
        const QRectF box = caja_texto(bx, mid + distancia / 2 + 4 * mm, texto, false, font_size, false, 90);
        return {box, mid + distancia / 2, box.bottom()};
    }
    const QRectF box = caja_texto(bx, mid, texto, false, font_size, true, 90);
    return {box, box.top(), box.bottom()};
}

QRectF dibujar_cota_horizontal(PageCanvas &c, double x1, double y1, double x2, double offset_y, double valor_numerico,
                               double font_size)
{
    return dibujar_cota_horizontal(c, x1, y1, x2, offset_y, must(limpiar_cota_str(valor_numerico)), font_size,
                                   TextoCota{});
}

QRectF dibujar_cota_vertical(PageCanvas &c, double x1, double y1, double y2, double offset_x, double valor_numerico,
                             double font_size)
{
    return dibujar_cota_vertical(c, x1, y1, y2, offset_x, must(limpiar_cota_str(valor_numerico)), font_size,
                                 TextoCota{});
}

QRectF dibujar_cota_horizontal(PageCanvas &c, double x1, double y1, double x2, double offset_y, const QString &texto,
                               double font_size, const TextoCota &pos)
{
    c.save_state();
    c.set_stroke_color(C_TEXT_DARK);
    c.set_line_width(0.4);
    const double cy = y1 + offset_y;
    const double s = offset_y > 0 ? 1.0 : -1.0;
    for (double x : {x1, x2})
        c.line(x, y1 + s * 1.5 * mm, x, cy + s * 2 * mm);
    c.line(x1, cy, x2, cy);
    for (double x : {x1, x2})
        c.line(x - 1.2 * mm, cy - 1.2 * mm, x + 1.2 * mm, cy + 1.2 * mm);
    c.set_font(QStringLiteral("Helvetica"), font_size);
    c.set_fill_color(C_TEXT_PRIMARY);
    const double baseline = offset_y > 0 ? cy + pos.sobre : cy - pos.bajo;
    if (forma_corta(std::abs(x2 - x1), texto, font_size)) {
        const double x_max = std::max(x1, x2);
        c.set_stroke_color(C_TEXT_DARK);
        c.set_line_width(0.4);
        c.set_dash({});
        c.line(x_max, cy, x_max + 3 * mm, cy);
        c.draw_string(x_max + 4 * mm, baseline, texto);
    } else {
        c.draw_centred_string((x1 + x2) / 2, baseline, texto);
    }
    c.restore_state();
    return disponer_cota_horizontal(x1, y1, x2, offset_y, texto, font_size, pos).caja;
}

QRectF dibujar_cota_vertical(PageCanvas &c, double x1, double y1, double y2, double offset_x, const QString &texto,
                             double font_size, const TextoCota &pos)
{
    c.save_state();
    c.set_stroke_color(C_TEXT_DARK);
    c.set_line_width(0.4);
    const double cx = x1 + offset_x;
    const double s = offset_x > 0 ? 1.0 : -1.0;
    for (double y : {y1, y2})
        c.line(x1 + s * 1.5 * mm, y, cx + s * 2 * mm, y);
    c.line(cx, y1, cx, y2);
    for (double y : {y1, y2})
        c.line(cx - 1.2 * mm, y - 1.2 * mm, cx + 1.2 * mm, y + 1.2 * mm);
    c.set_font(QStringLiteral("Helvetica"), font_size);
    c.set_fill_color(C_TEXT_PRIMARY);
    c.translate(offset_x > 0 ? cx + pos.der : cx - pos.izq, (y1 + y2) / 2);
    c.rotate(90);
    const double distancia = std::abs(y2 - y1);
    if (forma_corta(distancia, texto, font_size)) {
        const double y_dist = distancia / 2;
        c.set_stroke_color(C_TEXT_DARK);
        c.set_line_width(0.4);
        c.set_dash({});
        c.line(y_dist, 0, y_dist + 3 * mm, 0);
        c.draw_string(y_dist + 4 * mm, 0, texto);
    } else {
        c.draw_centred_string(0, 0, texto);
    }
    c.restore_state();
    return disponer_cota_vertical(x1, y1, y2, offset_x, texto, font_size, pos).caja;
}

void dibujar_ejes_simetria(PageCanvas &c, double cx, double cy, double r_esc)
{
    c.save_state();
    c.set_stroke_color(C_ERROR);
    c.set_line_width(0.4);
    c.set_dash({5, 2, 1, 2});
    const double ext = r_esc + 3 * mm;
    c.line(cx - ext, cy, cx + ext, cy);
    c.line(cx, cy - ext, cx, cy + ext);
    c.restore_state();
}

} // namespace drawing
