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
#include "base/drawing/labels/label_register.h"
#include "base/drawing/canvas/page_canvas.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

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

// Where a dimension's text stands from its dimension line (its baseline).
struct TextoCota
{
    double sobre = 0.8 * mm; // above a horizontal line that lies above its points
    double bajo = 2.5 * mm; // below a horizontal line below its points
    double izq = 1.0 * mm; // left of a vertical line left of its points
    double der = 2.5 * mm; // right of a vertical line right of its points
    double along = 0; // the long form's text moved along its line from the middle; the short form's leader made longer
};
// Point dimensions stand on levels 2.5 mm apart: their texts keep 0.8 mm
// from their own line on either side, so they stay clear of the next level's.
inline constexpr TextoCota kTextoEscalonado{.sobre = 0.8 * mm, .bajo = 2.3 * mm, .izq = 0.8 * mm, .der = 2.3 * mm};
// The overall dimensions' 9 pt texts stand 0.8 mm clear of their line on
// every side: beyond a line below or right of the panel, the digits' tops
// (0.73 em) face it.
inline constexpr TextoCota kTextoGeneral{.bajo = 0.8 * mm + 9 * 0.73, .der = 0.8 * mm + 9 * 0.73};

// A dimension worked out once, before anything is drawn: where its text
// lands and the lines it draws, in drawing order (the extension lines, the
// dimension line, the ticks and a short form's leader).
struct CotaLayout
{
    QString texto{};
    double font_size = 6;
    bool horizontal = true;
    bool corta = false; // the short form: the text past a leader
    QPointF anchor{}; // the text's, centred on the long form
    double angle = 0; // 90 for a vertical dimension
    QRectF caja{}; // the text's page box
    double desde = 0, hasta = 0; // the stretch along the line the text (with a short form's leader) takes
    std::vector<LabelRegister::Segment> lineas{};
};
CotaLayout disponer_cota_horizontal(double x1, double y1, double x2, double offset_y, const QString &texto,
                                    double font_size = 6, const TextoCota &pos = {});
CotaLayout disponer_cota_vertical(double x1, double y1, double y2, double offset_x, const QString &texto,
                                  double font_size = 6, const TextoCota &pos = {});
// The same into `k`, which keeps its buffers (a dimension tried at many places).
void disponer_cota_horizontal(CotaLayout &k, double x1, double y1, double x2, double offset_y, const QString &texto,
                              double font_size, const TextoCota &pos);
void disponer_cota_vertical(CotaLayout &k, double x1, double y1, double y2, double offset_x, const QString &texto,
                            double font_size, const TextoCota &pos);
// The dimension's lines in the dash pattern in force (the leader solid).
void trazar_cota(PageCanvas &c, const CotaLayout &k);
// The label a register places for it.
LabelRegister::Label etiqueta_cota(const CotaLayout &k);
// A page's dimension: its lines, then its text drawn through the page's
// register, which records it (`id` a text the register placed for it, or
// -1: recorded here where it stands).
void dibujar_cota(PageCanvas &c, LabelRegister &textos, const CotaLayout &k, int id = -1);

// A page's dimension whose line may move off `offset` to find room: by
// `paso` (signed: the first way), `reach` steps that way, and as many the
// other way when `ambos_lados`; at each, its text (of the long form) may
// also move along the line by 3 mm steps, while it keeps clear of its
// ticks. It stays at `offset` when nothing is free.
// `horizontal`: between page x a and b at page y `base`; else between page
// y a and b at page x `base`.
void dibujar_cota_movil(PageCanvas &c, LabelRegister &textos, bool horizontal, double a, double b, double base,
                        double offset, const QString &texto, double paso, int reach, bool ambos_lados,
                        double font_size = 6);

// The primitives on their own, each returning the page box of the text it
// drew. A page draws its dimensions with dibujar_cota, so that its register
// knows every text.
QRectF dibujar_cota_horizontal(PageCanvas &c, double x1, double y1, double x2, double offset_y, double valor_numerico,
                               double font_size = 6);
QRectF dibujar_cota_vertical(PageCanvas &c, double x1, double y1, double y2, double offset_x, double valor_numerico,
                             double font_size = 6);
// The same with a text of the caller's and the text's place.
QRectF dibujar_cota_horizontal(PageCanvas &c, double x1, double y1, double x2, double offset_y, const QString &texto,
                               double font_size, const TextoCota &pos);
QRectF dibujar_cota_vertical(PageCanvas &c, double x1, double y1, double y2, double offset_x, const QString &texto,
                             double font_size, const TextoCota &pos);
// The text of a dimension value; throws DrawingError for one that cannot be printed.
QString texto_cota(double valor);
void dibujar_ejes_simetria(PageCanvas &c, double cx, double cy, double r_esc);

} // namespace drawing
