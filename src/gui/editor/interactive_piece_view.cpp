/*
 * Draws one rectangular piece with its edge bands, groove, hinges and side labels, and reports
 * which edge the user presses. The scene is rebuilt from nothing at each refresh, in units of the
 * piece: x runs across the width, y down the length, with the origin at the top left corner.
 * Invisible strips go on top of the drawing to catch hover and presses. The view is then scaled to
 * fit, and each fit passes the new scale to the strips so they keep their width on screen.
 */
#include "gui/editor/interactive_piece_view.h"

#include "base/core/numbers.h"
#include "base/settings/logger.h"
#include "gui/mainwindow/piece_row.h"
#include "gui/mainwindow/theme_access.h"

#include <QBrush>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Also the stacking order of bands and strips: a later one lies over an earlier one. Where two
// strips meet at a corner, the L side therefore takes the press.
const char *const kSides[] = {"A1", "A2", "L2", "L1"};

// Gives an edge as a line in piece coordinates. For a length of 600 and a width of 400, A2 is (0,
// 600) to (400, 600) and L1 is (400, 0) to (400, 600). L1 is also the answer for any other name,
// so callers must pass one of the four.
QLineF side_line(const QString &side, double l_val, double a_val)
{
    if (side == QLatin1String("A1"))
        return {0, 0, a_val, 0};
    if (side == QLatin1String("A2"))
        return {0, l_val, a_val, l_val};
    if (side == QLatin1String("L2"))
        return {0, 0, 0, l_val};
    return {a_val, 0, a_val, l_val};
}

// Looks a key up without inserting it and without failing on a value that is not an object. The
// pointer goes into the caller's map and is good only while that map is alive and unchanged.
const Json *member(const Json &map, const char *key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// An absent side gives an empty text, which draw_groove() and draw_hinges() take as nothing to
// draw.
QString side_of(const Json &block)
{
    const Json *side = member(block, "side");
    return side ? piece_value_text(*side) : QString();
}

// A number as the preview reads one: a JSON number, or a text with a decimal point.
std::optional<double> number_of(const Json &value)
{
    std::optional<double> result;
    if (value.is_number())
        result = value.get<double>();
    else if (value.is_string())
        result = numbers::parse_float(value.get_ref<const std::string &>());
    // Infinity and NaN count as unreadable, so they never reach the drawing coordinates.
    if (result && !std::isfinite(*result))
        return std::nullopt;
    return result;
}

// A whole number: a JSON number truncated toward zero, or a text that spells one.
std::optional<long long> whole_of(const Json &value)
{
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_number_unsigned())
        return static_cast<long long>(std::min<unsigned long long>(value.get<unsigned long long>(), LLONG_MAX));
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        // Converting a double outside the range of long long is undefined, hence the clamp before
        // the cast. 2.9 becomes 2 and -2.9 becomes -2.
        return static_cast<long long>(std::clamp(std::trunc(d), -9.0e18, 9.0e18));
    }
    if (value.is_string())
        return numbers::parse_int(value.get_ref<const std::string &>());
    return std::nullopt;
}

// A cosmetic pen keeps its width in screen pixels at any zoom, so lines look equally thick on a
// small piece and a large one.
QPen cosmetic_pen(const QColor &color, qreal width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(color, width, style);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

// Separates a colour that is merely unknown from an entry that is damaged. A blank name or an
// entry without a colour gives one grey; a missing or empty catalogue or an unlisted name gives
// another. An entry or colour of the wrong type fills in the error and leaves the colour empty. An
// empty colour text in the catalogue comes back as it is, without an error.
MaterialColor lookup_material_color(const QString &mat_name, const Json *enchapes_config)
{
    const QString name = mat_name.trimmed();
    if (name.isEmpty())
        return {QStringLiteral("#9CA3AF"), {}};
    if (!enchapes_config || !enchapes_config->is_object() || enchapes_config->empty())
        return {QStringLiteral("#94A3B8"), {}};
    const auto it = enchapes_config->find(name.toStdString());
    if (it == enchapes_config->end())
        return {QStringLiteral("#94A3B8"), {}};
    if (!it->is_object())
        return {{}, QStringLiteral("la entrada del catálogo no es un mapa")};
    const auto color = it->find("color");
    if (color == it->end())
        return {QStringLiteral("#9CA3AF"), {}};
    if (!color->is_string())
        return {{}, QStringLiteral("el color no es un texto")};
    return {QString::fromStdString(color->get<std::string>()), {}};
}

// For callers that need some colour whatever happens: a damaged entry turns into the grey of an
// unlisted name, and the error text is dropped.
QString get_material_color(const QString &mat_name, const Json *enchapes_config)
{
    const MaterialColor found = lookup_material_color(mat_name, enchapes_config);
    return found.error.isEmpty() ? found.color : QStringLiteral("#94A3B8");
}

// ---- HitboxLine ------------------------------------------------------------

HitboxLine::HitboxLine(const QString &side, qreal x1, qreal y1, qreal x2, qreal y2, QGraphicsItem *parent)
    : QGraphicsLineItem(x1, y1, x2, y2, parent), side_name(side), base_pen(cosmetic_pen(Qt::transparent, STRIP_PIXELS))
{
    // The pen is transparent, so the strip is there for the mouse but not for the eye; hovering
    // swaps it for a visible one.
    setPen(base_pen);
    setAcceptHoverEvents(true);
    setCursor(Qt::PointingHandCursor);
}

void HitboxLine::set_pixels_per_unit(double pixels_per_unit)
{
    // Written as a negated comparison so that NaN is refused along with zero and negatives. An
    // unchanged scale is skipped to spare the scene an update.
    if (!(pixels_per_unit > 0) || pixels_per_unit == m_pixels_per_unit)
        return;
    // Must come before the new scale is stored, because the bounding rectangle depends on it and
    // the scene would otherwise keep the item indexed under its old area.
    prepareGeometryChange();
    m_pixels_per_unit = pixels_per_unit;
}

QPainterPath HitboxLine::shape() const
{
    // Qt would size a cosmetic pen's strip in scene units; this keeps it in pixels.
    QPainterPath path;
    path.moveTo(line().p1());
    path.lineTo(line().p2());
    QPainterPathStroker stroker;
    // Dividing by the scale turns pixels into scene units: at 0.5 pixels per unit, the strip is
    // twice STRIP_PIXELS units wide. Without a positive scale, the pen's own width stands in.
    stroker.setWidth(m_pixels_per_unit > 0 ? STRIP_PIXELS / m_pixels_per_unit : pen().widthF());
    return stroker.createStroke(path);
}

QRectF HitboxLine::boundingRect() const
{
    // Derived from the shape so the two cannot disagree. The control point rectangle always
    // encloses the path and is cheaper than its exact bounds.
    return shape().controlPointRect();
}

void HitboxLine::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    // Only the look changes. Once a scale is set, shape() ignores the pen, so the sensitive area
    // does not grow or shrink under the cursor.
    setPen(cosmetic_pen(QColor(0, 0, 0, 30), 12));
    QGraphicsLineItem::hoverEnterEvent(event);
}

void HitboxLine::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    setPen(base_pen);
    QGraphicsLineItem::hoverLeaveEvent(event);
}

// ---- InteractivePieceView --------------------------------------------------

InteractivePieceView::InteractivePieceView(QWidget *parent) : QGraphicsView(parent), m_scene(new QGraphicsScene(this))
{
    setScene(m_scene);
    setRenderHint(QPainter::Antialiasing);
    setStyleSheet(QStringLiteral("background-color: #e5e5f7; border: 1px solid #D1D5DB; border-radius: 8px;"));
    setMinimumHeight(300);
}

// Null for an unknown side and whenever no piece is drawn. The pointer dies at the next
// refresh_scene(), so it should not be kept.
HitboxLine *InteractivePieceView::hitbox(const QString &side) const
{
    for (const auto &[name, line] : m_hitboxes) {
        if (name == side)
            return line;
    }
    return nullptr;
}

// Replaces the whole picture. Items are drawn from back to front, with the strips last so that
// they lie above labels and lines when itemAt() looks for the topmost item.
void InteractivePieceView::refresh_scene(double l_val, double a_val, bool veta_active, const Json &cantos,
                                         const Json &canto_mats, const Json &ranura, const Json &bisagra,
                                         const Json *enchapes_config)
{
    // The list only borrows the strips, which the scene deletes in clear(); emptying it first
    // leaves no dangling pointers, even on the early return below.
    m_hitboxes.clear();
    m_scene->clear();
    // Zero, negative, infinite, NaN or oversized sides leave an empty scene, so the drawing steps
    // can rely on positive, bounded numbers.
    auto drawable = [](double v) { return std::isfinite(v) && v > 0 && v <= MAX_SIDE_MM; };
    if (!drawable(l_val) || !drawable(a_val))
        return;
    draw_piece(l_val, a_val, veta_active);
    draw_bands(l_val, a_val, cantos, canto_mats, enchapes_config);
    draw_groove(l_val, a_val, ranura);
    draw_hinges(l_val, a_val, bisagra);
    draw_labels(l_val, a_val);
    add_strips(l_val, a_val);
    // Leaves 6% of the longer side free all round. A piece of 1000 by 500 gets a pad of 60 and a
    // scene rectangle from (-60, -60), 620 wide and 1120 high. The rectangle has to be set before
    // the fit, which reads it.
    const double pad = std::max(a_val, l_val) * 0.06;
    m_scene->setSceneRect(-pad, -pad, a_val + 2 * pad, l_val + 2 * pad);
    fit_scene();
}

void InteractivePieceView::draw_piece(double l_val, double a_val, bool veta_active)
{
    QBrush fill;
    if (veta_active) {
        // The gradient spans 20 units across the width and repeats, giving a darker line around x
        // = 18, 38, 58 and so on. The grain thus runs along the length.
        QLinearGradient grain(0, 0, 20, 0);
        grain.setSpread(QGradient::RepeatSpread);
        grain.setColorAt(0.0, QColor(0xE8, 0xDE, 0xCA));
        grain.setColorAt(0.8, QColor(0xE8, 0xDE, 0xCA));
        grain.setColorAt(0.9, QColor(0xD3, 0xC4, 0xA5));
        grain.setColorAt(1.0, QColor(0xE8, 0xDE, 0xCA));
        fill = QBrush(grain);
    } else {
        fill = QBrush(QColor(0xF3, 0xF4, 0xF6));
    }
    m_scene->addRect(0, 0, a_val, l_val, QPen(QColor(0xD1, 0xD5, 0xDB), 1), fill);
}

// A side gets a band only if its flag is above zero; its colour comes from the catalogue entry of
// the material named for that side.
void InteractivePieceView::draw_bands(double l_val, double a_val, const Json &cantos, const Json &canto_mats,
                                      const Json *catalogue)
{
    for (const char *side : kSides) {
        const Json *flag = member(cantos, side);
        if (!flag || !(flag->is_number() || flag->is_boolean()) || !(flag->get<double>() > 0))
            continue;
        const Json *code_value = member(canto_mats, side);
        const QString code = code_value ? piece_value_text(*code_value) : QString();
        const MaterialColor found = lookup_material_color(code, catalogue);
        // A damaged catalogue entry is logged and costs only its own band; the remaining sides are
        // still drawn.
        if (!found.error.isEmpty()) {
            vdlog::error(QStringLiteral("[EDITOR] Error fatal dibujando enchape '") + code
                         + QStringLiteral("' en lado '") + QLatin1String(side) + QStringLiteral("': ") + found.error);
            continue;
        }
        const QString color = found.color.isEmpty() ? QStringLiteral("#3B82F6") : found.color;
        QPen pen = cosmetic_pen(QColor(color), 6);
        // A flat cap ends the band exactly at the corner; the default square cap would push it
        // half a pen width beyond.
        pen.setCapStyle(Qt::FlatCap);
        m_scene->addLine(side_line(QLatin1String(side), l_val, a_val), pen);
    }
}

void InteractivePieceView::draw_groove(double l_val, double a_val, const Json &ranura)
{
    const QString side = side_of(ranura);
    if (side.isEmpty())
        return;
    const Json *dist_value = member(ranura, "dist");
    const Json *esp_value = member(ranura, "esp");
    // A missing distance counts as 30 and a missing esp as 4, but a value that is present and
    // unreadable is different: either one makes the distance fall back to 18. So {"side": "A1",
    // "dist": 50} draws at 50, and a dist of "abc" draws at 18. The esp value has no effect on the
    // line's width.
    const std::optional<double> dist = dist_value ? number_of(*dist_value) : std::optional<double>(30.0);
    const std::optional<double> esp = esp_value ? number_of(*esp_value) : std::optional<double>(4.0);
    const double d = (dist && esp) ? *dist : 18.0;
    QLineF groove;
    // The distance is measured inward from the named edge: for L1 on a piece 400 wide, 30 puts the
    // groove at x = 370. An unknown side draws nothing.
    if (side == QLatin1String("A1"))
        groove = QLineF(0, d, a_val, d);
    else if (side == QLatin1String("A2"))
        groove = QLineF(0, l_val - d, a_val, l_val - d);
    else if (side == QLatin1String("L2"))
        groove = QLineF(d, 0, d, l_val);
    else if (side == QLatin1String("L1"))
        groove = QLineF(a_val - d, 0, a_val - d, l_val);
    else
        return;
    m_scene->addLine(groove, cosmetic_pen(theme_color(C_DORADO), 3, Qt::DashLine));
}

void InteractivePieceView::draw_hinges(double l_val, double a_val, const Json &bisagra)
{
    const QString side = side_of(bisagra);
    if (side.isEmpty())
        return;
    const Json *count_value = member(bisagra, "cant");
    // A missing or unreadable count means two hinges, while an explicit zero or negative one means
    // none.
    const long long n = (count_value ? whole_of(*count_value) : std::nullopt).value_or(2);
    if (n <= 0)
        return;
    // Spacing and loop both use the capped number, so a huge count still spreads evenly over the
    // side and cannot flood the scene.
    const int drawn = int(std::min<long long>(n, MAX_HINGES_DRAWN));
    const QPen pen = cosmetic_pen(QColor(0x3b, 0x82, 0xf6), 1);
    const QBrush fill(QColor(0xe2, 0xe8, 0xf0));
    // Used below as the diameter. It stays 25 up to a longest side of 400 and then grows in
    // proportion, 62.5 at 1000, so hinges remain visible once the piece is scaled down.
    const double r = 25.0 * std::max(1.0, std::max(a_val, l_val) / 400.0);
    const bool along_length = side == QLatin1String("L1") || side == QLatin1String("L2");
    // Keeps 100 units free at either end. Three hinges on a side of 1000 share 800, so the spacing
    // is 400 and the centres fall at 100, 500 and 900. A single hinge goes to the middle, which
    // also avoids dividing by zero.
    const double available = (along_length ? l_val : a_val) - 200.0;
    const double spacing = drawn > 1 ? available / (drawn - 1) : 0.0;
    for (int i = 0; i < drawn; ++i) {
        double cx = 0;
        double cy = 0;
        if (along_length) {
            cx = side == QLatin1String("L2") ? 30.0 : a_val - 30.0;
            cy = drawn > 1 ? 100.0 + i * spacing : l_val / 2;
        } else {
            cy = side == QLatin1String("A1") ? 30.0 : l_val - 30.0;
            cx = drawn > 1 ? 100.0 + i * spacing : a_val / 2;
        }
        m_scene->addEllipse(cx - r / 2, cy - r / 2, r, r, pen, fill);
    }
}

void InteractivePieceView::draw_labels(double l_val, double a_val)
{
    // The text is sized in scene units and shrinks with the fit, so it follows the longer side:
    // 2000 gives 60, while 200 would give 6 and is raised to 10.
    const int fs = std::max(10, int(std::max(a_val, l_val) * 0.03));
    QFont font(theme_text(APP_FONT_PRIMARY));
    font.setBold(true);
    font.setPointSize(fs);
    auto label = [&](const QString &text) {
        QGraphicsTextItem *item = m_scene->addText(text, font);
        item->setDefaultTextColor(QColor(0x9C, 0xA3, 0xAF));
        return item;
    };
    // Sizes come from the item itself: the font actually loaded decides them.
    QGraphicsTextItem *l2 = label(QStringLiteral("Largo (L2)"));
    const QRectF b2 = l2->boundingRect();
    l2->setRotation(-90);
    // Turned by -90 degrees about its top left corner, the text runs upward from its position and
    // its height extends to the right. Hence y starts half a text width below the middle: for a
    // length of 1000 and a text 200 wide, it runs from 600 up to 400. The x offset keeps it clear
    // of the edge.
    l2->setPos(-b2.height() - 0.4 * fs, l_val / 2 + b2.width() / 2);
    QGraphicsTextItem *l1 = label(QStringLiteral("Largo (L1)"));
    const QRectF b1 = l1->boundingRect();
    l1->setRotation(-90);
    l1->setPos(a_val + 0.4 * fs, l_val / 2 + b1.width() / 2);
    QGraphicsTextItem *a1 = label(QStringLiteral("Ancho (A1)"));
    const QRectF c1 = a1->boundingRect();
    a1->setPos(a_val / 2 - c1.width() / 2, -c1.height() - 0.4 * fs);
    QGraphicsTextItem *a2 = label(QStringLiteral("Ancho (A2)"));
    const QRectF c2 = a2->boundingRect();
    a2->setPos(a_val / 2 - c2.width() / 2, l_val + 0.4 * fs);
}

void InteractivePieceView::add_strips(double l_val, double a_val)
{
    for (const char *side : kSides) {
        const QLineF line = side_line(QLatin1String(side), l_val, a_val);
        m_hitboxes.emplace_back(QLatin1String(side),
                                new HitboxLine(QLatin1String(side), line.x1(), line.y1(), line.x2(), line.y2()));
    }
    // The scene takes ownership here; the list keeps plain pointers for hitbox() and fit_scene().
    for (const auto &entry : m_hitboxes)
        m_scene->addItem(entry.second);
}

void InteractivePieceView::fit_scene()
{
    fitInView(m_scene->sceneRect(), Qt::KeepAspectRatio);
    // The view is scaled equally both ways and not rotated, so this one matrix element is the
    // number of pixels per scene unit. Each strip needs it after every fit, or its sensitive width
    // would drift from the intended pixels.
    const double scale = transform().m11();
    for (const auto &entry : m_hitboxes)
        entry.second->set_pixels_per_unit(scale);
}

void InteractivePieceView::drawBackground(QPainter *painter, const QRectF &rect)
{
    painter->fillRect(rect, QColor(0xe5, 0xe5, 0xf7));
    const long long width = static_cast<long long>(rect.width());
    const long long height = static_cast<long long>(rect.height());
    // One line every 20 units from scene 0 up to the exposed width and height.
    const long long lines = (std::max(0LL, width) + 19) / 20 + (std::max(0LL, height) + 19) / 20;
    // The count is worked out before drawing: an exposed area of 400 by 300 needs 20 + 15 = 35
    // lines. When zoomed far out, the area in scene units can be enormous, and then only the plain
    // fill is painted.
    if (lines > MAX_GRID_LINES)
        return;
    painter->setPen(QPen(QColor(0xd1, 0xd5, 0xdb), 1, Qt::DashLine));
    const int top = int(rect.top());
    const int bottom = int(rect.bottom());
    const int left = int(rect.left());
    const int right = int(rect.right());
    for (long long x = 0; x < width; x += 20)
        painter->drawLine(QLineF(double(x), top, double(x), bottom));
    for (long long y = 0; y < height; y += 20)
        painter->drawLine(QLineF(left, double(y), right, double(y)));
}

void InteractivePieceView::mousePressEvent(QMouseEvent *event)
{
    // Only the topmost item under the cursor is tested. A press on a strip ends here and is not
    // passed on to the scene; any other takes the normal route.
    if (auto *strip = qgraphicsitem_cast<HitboxLine *>(itemAt(event->position().toPoint()))) {
        // The receiver redraws the scene, which destroys the strip: copy, emit, touch nothing after.
        const QString side = strip->side_name;
        emit edge_clicked(side);
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void InteractivePieceView::resizeEvent(QResizeEvent *event)
{
    // An empty scene rectangle means no piece has been drawn yet, so there is nothing to fit.
    if (m_scene && !m_scene->sceneRect().isEmpty())
        fit_scene();
    QGraphicsView::resizeEvent(event);
}
