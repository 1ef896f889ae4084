/*
 * Turns measurements into short dimension texts and draws them with their lines on a page. A JSON
 * value is read into a double and printed as text; the disponer functions then work out the
 * geometry into a CotaLayout without touching a canvas, and the drawing functions replay that
 * layout. The text goes either straight to the canvas or through a LabelRegister, which also
 * chooses among trial layouts for a dimension that may move. The last text measured is remembered
 * per thread, so many tries of one text cost one measurement. The line and text helpers leave the
 * canvas state changed, so their callers wrap them in save_state and restore_state.
 */
#include "base/drawing/cotas.h"

#include "base/core/numbers.h"
#include "base/drawing/labels/text_metrics.h"
#include "base/theme/theme.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>

namespace drawing {
namespace {

// A decimal text as the standard float conversion reads it, without the
// digit-group underscores: "inf", "infinity" and "nan" in any case, signed.
std::optional<double> read_decimal(const QString &text)
{
    // Must outlive `body`, which is only a view into it.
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
    // Gets the text with its sign still on, not `body`; the sign was split off only to match the
    // names.
    return numbers::parse_float(t);
}

// Reads JSON numbers only, so that both readings below treat them alike; a NaN or infinity held as
// a float passes through unchanged.
std::optional<double> json_number(const Json &val)
{
    if (val.is_number_float())
        return val.get<double>();
    // Tested before the signed case because is_number_integer is also true for unsigned values:
    // read as int64, anything above 2^63 - 1 would come out negative.
    if (val.is_number_unsigned())
        return double(val.get<std::uint64_t>());
    if (val.is_number_integer())
        return double(val.get<std::int64_t>());
    return std::nullopt;
}

// Bridges the two error styles: a failed Result becomes the DrawingError that the drawing
// primitives throw.
QString must(const Result<QString> &text)
{
    if (!text)
        throw DrawingError(text.error());
    return text.value();
}

} // namespace

// The default stands in only for what cannot be read. A NaN or infinity that does read is returned
// as it is, so callers needing a finite value must check for themselves.
double _safe_float(const Json &val, double default_value)
{
    if (const auto n = json_number(val))
        return *n;
    if (!val.is_string())
        return default_value; // null, booleans, lists and maps never read as numbers
    QString text = QString::fromStdString(val.get<std::string>());
    if (text.trimmed().isEmpty())
        return default_value;
    // A comma is taken as a decimal mark, never as a thousands separator: "12,5" reads as 12.5 and
    // "1,234" as 1.234.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return read_decimal(text).value_or(default_value);
}

// Returns nothing rather than a default, so a caller can tell an unreadable value from a real 0.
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
    // Unreadable input has already become 0 and prints "0", so a string gets here only by spelling
    // NaN itself; it is then handed back untouched, spaces and case included.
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
    if (const std::optional<double> tenths = numbers::scaled_half_even(valor_numerico, 1)) {
        // Most values: from the whole number of tenths.
        const long long n = std::llround(std::abs(*tenths));
        char buf[32];
        char *end = buf;
        // The sign is written apart because the whole part may be 0: -0.5 is 5 tenths, and 5 / 10
        // alone would lose the minus. The test on n keeps a value rounded to zero, such as -0.04,
        // from printing "-0".
        if (std::signbit(*tenths) && n != 0)
            *end++ = '-';
        end = std::to_chars(end, buf + sizeof buf, n / 10).ptr;
        if (n % 10) {
            *end++ = '.';
            *end++ = char('0' + n % 10);
        }
        return QString::fromLatin1(buf, int(end - buf));
    }
    // Reached when no scaled value was given. The largest double has 309 digits before the point,
    // so sign, point and one decimal still fit.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, valor_numerico, std::chars_format::fixed, 1);
    QString text = QString::fromLatin1(buf, int(res.ptr - buf));
    if (!text.endsWith(QLatin1String(".0")))
        return text;
    text.chop(2);
    // A small negative value prints as "-0.0", and cutting the ".0" leaves a "-0" that must not be
    // shown.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Unlike limpiar_cota_str, it keeps the decimal of a whole value (22 gives "22.0"), may print
// "-0.0", and writes an infinity or NaN as text instead of failing.
QString one_decimal(double value)
{
    if (!std::isfinite(value))
        return QString::fromStdString(numbers::python_float_repr(value));
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// Walks the UTF-16 units so that a cut never splits a surrogate pair: for a pair followed by "ab",
// n = 2 keeps 3 units. A lone surrogate counts as one point, an n past the end gives the whole
// text, and n of 0 or less gives an empty one.
QString left_code_points(const QString &text, int n)
{
    int units = 0;
    for (int points = 0; points < n && units < text.size(); ++points)
        units +=
            text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate() ? 2 : 1;
    return text.left(units);
}

namespace {
// A dimension's lines at most: two extension lines, its line, two ticks and a leader.
constexpr size_t kLineasCota = 6;
// A text written beside the end, past a leader: the span is under 10 mm, or
// the centred text would reach its ticks.
// A dimension's text, measured once for the many places a page tries it at.
const MedidaTexto &medida(const QString &texto, double font_size)
{
    // The last text measured on this thread: plain data, since a thread_local
    // with a destructor is unsafe on Windows (thread_scratch.h). A longer text
    // than it holds is measured every time.
    struct Last
    {
        double font_size = -1;
        // -1 matches no real length, so an empty slot never passes for a remembered text.
        qsizetype length = -1;
        char16_t text[40];
        MedidaTexto m;
    };
    static_assert(std::is_trivially_destructible_v<Last>);
    thread_local Last last;
    const qsizetype length = texto.size();
    const bool fits = length <= qsizetype(std::size(last.text));
    // Size and length are compared first, so the characters are read only when a match is still
    // possible. The reference returned is overwritten by the next measurement on this thread;
    // callers that keep the measure copy it.
    if (fits && length == last.length && font_size == last.font_size
        && std::equal(texto.utf16(), texto.utf16() + length, last.text))
        return last.m;
    last.m = medir_texto(texto, false, font_size);
    last.font_size = font_size;
    // A text over 40 units marks the slot empty; otherwise the former key would stay in place and
    // match a measure that is no longer its own.
    last.length = fits ? length : -1;
    if (fits)
        std::copy(texto.utf16(), texto.utf16() + length, last.text);
    return last.m;
}

// Each side needs 1.2 mm for the tick's half width plus 0.5 mm of air, 3.4 mm in all: a 12 mm span
// goes short once its text is wider than 8.6 mm. Below 10 mm the width does not matter.
bool forma_corta(double distancia, const MedidaTexto &m)
{
    return distancia < 10 * mm || m.ancho + 2 * (1.2 * mm + 0.5 * mm) > distancia;
}

using Line = LabelRegister::Line;

void draw_lines(PageCanvas &c, const CotaLayout &k)
{
    c.set_stroke_color(C_TEXT_DARK);
    c.set_line_width(0.4);
    for (const LabelRegister::Segment &s : k.lineas) {
        // The solid dash is not undone here, so the leader has to be the last line of the layout,
        // and the caller must restore the state.
        if (s.what == Line::Leader)
            c.set_dash({});
        c.line(s.a.x(), s.a.y(), s.b.x(), s.b.y());
    }
}

void draw_text(PageCanvas &c, const CotaLayout &k)
{
    c.set_font(QStringLiteral("Helvetica"), k.font_size);
    c.set_fill_color(C_TEXT_PRIMARY);
    // Moving the origin to the anchor before turning makes the text rotate about its own anchor,
    // hence the 0, 0 below. The canvas stays turned until the caller restores it.
    if (k.angle != 0) {
        c.translate(k.anchor.x(), k.anchor.y());
        c.rotate(90);
        if (k.corta)
            c.draw_string(0, 0, k.texto);
        else
            c.draw_centred_string(0, 0, k.texto);
    } else if (k.corta) {
        c.draw_string(k.anchor.x(), k.anchor.y(), k.texto);
    } else {
        c.draw_centred_string(k.anchor.x(), k.anchor.y(), k.texto);
    }
}

} // namespace

CotaLayout disponer_cota_horizontal(double x1, double y1, double x2, double offset_y, const QString &texto,
                                    double font_size, const TextoCota &pos)
{
    CotaLayout k;
    disponer_cota_horizontal(k, x1, y1, x2, offset_y, texto, font_size, pos);
    return k;
}

// Overwrites every field of `k`, so a layout can be reused from one try to the next with nothing
// left over from the last. The points may come in either order.
void disponer_cota_horizontal(CotaLayout &k, double x1, double y1, double x2, double offset_y, const QString &texto,
                              double font_size, const TextoCota &pos)
{
    if (!k.texto.isSharedWith(texto)) // a search's tries share the text
        k.texto = texto;
    k.font_size = font_size;
    k.horizontal = true;
    k.angle = 0;
    // Clearing keeps the vector's capacity, so only the first try allocates.
    k.lineas.clear();
    k.lineas.reserve(kLineasCota);
    const double cy = y1 + offset_y;
    // Side of the points on which the line lies; an offset of 0 counts as the negative side, here
    // and in the baseline choice below.
    const double s = offset_y > 0 ? 1.0 : -1.0;
    for (double x : {x1, x2})
        k.lineas.push_back({QPointF(x, y1 + s * 1.5 * mm), QPointF(x, cy + s * 2 * mm), Line::Extension});
    k.lineas.push_back({QPointF(x1, cy), QPointF(x2, cy), Line::DimensionLine});
    for (double x : {x1, x2})
        k.lineas.push_back({QPointF(x - 1.2 * mm, cy - 1.2 * mm), QPointF(x + 1.2 * mm, cy + 1.2 * mm), Line::Tick});
    // Letters rise from their baseline, so a text below the line needs the larger gap to keep its
    // tops off it.
    const double baseline = offset_y > 0 ? cy + pos.sobre : cy - pos.bajo;
    const MedidaTexto m = medida(texto, font_size);
    k.corta = forma_corta(std::abs(x2 - x1), m);
    if (k.corta) {
        // The leader leaves from the rightmost point whichever of x1 and x2 that is, and the text
        // starts 1 mm past the leader's end. Lengthening it by `along` moves both together.
        const double x_max = std::max(x1, x2);
        k.lineas.push_back({QPointF(x_max, cy), QPointF(x_max + 3 * mm + pos.along, cy), Line::Leader});
        k.anchor = QPointF(x_max + 4 * mm + pos.along, baseline);
        k.caja = caja_texto(k.anchor.x(), k.anchor.y(), m);
        k.desde = x_max;
        k.hasta = k.caja.right();
    } else {
        k.anchor = QPointF((x1 + x2) / 2 + pos.along, baseline);
        k.caja = caja_texto(k.anchor.x(), k.anchor.y(), m, true);
        // No leader here, so the stretch taken is just the text's box; the short form counts from
        // the point where its leader starts.
        k.desde = k.caja.left();
        k.hasta = k.caja.right();
    }
}

CotaLayout disponer_cota_vertical(double x1, double y1, double y2, double offset_x, const QString &texto,
                                  double font_size, const TextoCota &pos)
{
    CotaLayout k;
    disponer_cota_vertical(k, x1, y1, y2, offset_x, texto, font_size, pos);
    return k;
}

// The horizontal layout turned a quarter: the text reads upwards, so its letters rise towards the
// left of the baseline. Any change to gaps or thresholds in one usually belongs in the other too.
void disponer_cota_vertical(CotaLayout &k, double x1, double y1, double y2, double offset_x, const QString &texto,
                            double font_size, const TextoCota &pos)
{
    if (!k.texto.isSharedWith(texto))
        k.texto = texto;
    k.font_size = font_size;
    k.horizontal = false;
    k.angle = 90;
    k.lineas.clear();
    k.lineas.reserve(kLineasCota);
    const double cx = x1 + offset_x;
    const double s = offset_x > 0 ? 1.0 : -1.0;
    for (double y : {y1, y2})
        k.lineas.push_back({QPointF(x1 + s * 1.5 * mm, y), QPointF(cx + s * 2 * mm, y), Line::Extension});
    k.lineas.push_back({QPointF(cx, y1), QPointF(cx, y2), Line::DimensionLine});
    for (double y : {y1, y2})
        k.lineas.push_back({QPointF(cx - 1.2 * mm, y - 1.2 * mm), QPointF(cx + 1.2 * mm, y + 1.2 * mm), Line::Tick});
    // To the right of the line the letters' tops face it, which is why `der` is by default larger
    // than `izq`.
    const double bx = offset_x > 0 ? cx + pos.der : cx - pos.izq;
    const double mid = (y1 + y2) / 2;
    const double distancia = std::abs(y2 - y1);
    const MedidaTexto m = medida(texto, font_size);
    k.corta = forma_corta(distancia, m);
    if (k.corta) {
        // The leader runs along the text's baseline, from the upper point's height.
        const double y_dist = mid + distancia / 2;
        k.lineas.push_back({QPointF(bx, y_dist), QPointF(bx, y_dist + 3 * mm + pos.along), Line::Leader});
        k.anchor = QPointF(bx, y_dist + 4 * mm + pos.along);
        k.caja = caja_texto(k.anchor.x(), k.anchor.y(), m, false, 90);
        k.desde = y_dist;
        // QRectF calls its larger y the bottom; with page y growing upwards that is the text's
        // upper end, so `desde` stays below `hasta`.
        k.hasta = k.caja.bottom();
    } else {
        k.anchor = QPointF(bx, mid + pos.along);
        k.caja = caja_texto(k.anchor.x(), k.anchor.y(), m, true, 90);
        k.desde = k.caja.top();
        k.hasta = k.caja.bottom();
    }
}

void trazar_cota(PageCanvas &c, const CotaLayout &k)
{
    c.save_state();
    draw_lines(c, k);
    c.restore_state();
}

// `centred` has to follow the form, because the anchor is the text's middle in the long form and
// its start in the short one.
LabelRegister::Label etiqueta_cota(const CotaLayout &k)
{
    return {.text = k.texto,
            .kind = LabelKind::Dimension,
            .style = {.size = k.font_size, .centred = !k.corta, .angle = k.angle},
            .anchor = k.anchor};
}

void dibujar_cota(PageCanvas &c, LabelRegister &textos, const CotaLayout &k, int id)
{
    c.save_state();
    draw_lines(c, k);
    // A text already placed is not put again, which would record it twice; its lines are passed to
    // the register only on this path.
    if (id < 0)
        id = textos.put(etiqueta_cota(k), k.lineas);
    textos.draw_recorded(c, id);
    c.restore_state();
}

// Offers the register one layout per combination of line position and text shift, then rebuilds
// the chosen one and draws it.
void dibujar_cota_movil(PageCanvas &c, LabelRegister &textos, bool horizontal, double a, double b, double base,
                        double offset, const QString &texto, double paso, int reach, bool ambos_lados, double font_size)
{
    constexpr double kAlong = 3 * mm;
    // The try of `move` and `row` into `k`, which keeps its buffers.
    const auto at = [&](CotaLayout &k, int move, int row) {
        // Rows alternate around the middle with growing distance: 0, +3, -3, +6, -6, +9, -9 mm for
        // rows 0 to 6.
        const TextoCota pos{.along = (row % 2 ? 1 : -1) * ((row + 1) / 2) * kAlong};
        const double o = offset + move * paso;
        if (horizontal)
            disponer_cota_horizontal(k, a, base, b, o, texto, font_size, pos);
        else
            disponer_cota_vertical(k, base, a, b, o, texto, font_size, pos);
    };
    // How far the text may go from the middle and keep 0.5 mm from the ticks.
    const double room = (std::abs(b - a) - ancho_texto(texto, false, font_size)) / 2 - (1.2 * mm + 0.5 * mm);
    constexpr int kRows = 7;
    CotaLayout k; // the try in hand: its lines are the register's until the next one
    const auto shape = [&](int move, int row) -> std::optional<LabelRegister::Try> {
        at(k, move, row);
        // Row 0 is exempt, so each line position is offered at least once, even in the short form,
        // whose text does not slide between the ticks.
        if (row > 0 && (k.corta || ((row + 1) / 2) * kAlong > room))
            return std::nullopt;
        return LabelRegister::Try{k.anchor, k.caja, k.lineas};
    };
    const LabelMoves moves{.reach = reach, .other_way = ambos_lados, .rows = kRows, .into_room = false};
    std::pair<int, int> taken{0, 0};
    // Fills `k` before the label is made from it. Its form holds for the other tries too, since
    // that depends only on the span and the text, not on the move or row.
    at(k, 0, 0);
    const int id = textos.place(etiqueta_cota(k), moves, std::cref(shape), {}, {.guides = true}, &taken);
    // After the search `k` holds the last layout tried, not necessarily the one taken, so it is
    // worked out again; otherwise lines and text could part.
    at(k, taken.first, taken.second);
    dibujar_cota(c, textos, k, id);
}

QString texto_cota(double valor)
{
    const auto t = limpiar_cota_str(valor);
    if (!t)
        throw DrawingError(t.error());
    return t.value();
}

QRectF dibujar_cota_horizontal(PageCanvas &c, double x1, double y1, double x2, double offset_y, double valor_numerico,
                               double font_size)
{
    // The value is turned into text before anything is drawn, so an infinite one throws with the
    // canvas untouched.
    return dibujar_cota_horizontal(c, x1, y1, x2, offset_y, must(limpiar_cota_str(valor_numerico)), font_size,
                                   TextoCota{});
}

QRectF dibujar_cota_vertical(PageCanvas &c, double x1, double y1, double y2, double offset_x, double valor_numerico,
                             double font_size)
{
    return dibujar_cota_vertical(c, x1, y1, y2, offset_x, must(limpiar_cota_str(valor_numerico)), font_size,
                                 TextoCota{});
}

// Draws the text directly, so no register learns of it; the returned box is the caller's only
// trace of where it landed.
QRectF dibujar_cota_horizontal(PageCanvas &c, double x1, double y1, double x2, double offset_y, const QString &texto,
                               double font_size, const TextoCota &pos)
{
    const CotaLayout k = disponer_cota_horizontal(x1, y1, x2, offset_y, texto, font_size, pos);
    c.save_state();
    draw_lines(c, k);
    draw_text(c, k);
    c.restore_state();
    return k.caja;
}

QRectF dibujar_cota_vertical(PageCanvas &c, double x1, double y1, double y2, double offset_x, const QString &texto,
                             double font_size, const TextoCota &pos)
{
    const CotaLayout k = disponer_cota_vertical(x1, y1, y2, offset_x, texto, font_size, pos);
    c.save_state();
    draw_lines(c, k);
    draw_text(c, k);
    c.restore_state();
    return k.caja;
}

// Two crossed dash-dot lines through the centre, each reaching 3 mm beyond the radius at both
// ends. `r_esc` is added to page points, so it must already be at page scale.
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
