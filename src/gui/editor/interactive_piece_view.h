#pragma once
// The piece editor's to-scale preview: the piece as a rectangle in millimetres
// (x the width, y the length, y downwards) with its edge bands, groove, hinges
// and side labels, and one clickable strip per side. It only draws and reports
// clicks; it never changes the piece or the catalogue.
#include "base/core/json.h"

#include <QGraphicsLineItem>
#include <QGraphicsView>
#include <QPen>
#include <QString>

#include <utility>
#include <vector>

class QGraphicsScene;

// Display colour of an edge-band code: the catalogue's "color" of a known code,
// "#9CA3AF" for an empty name or an entry without "color", "#94A3B8" for a code
// the catalogue does not hold. An entry that is not a map, or whose "color" is
// not a text, also gives "#94A3B8" (use lookup_material_color to see why).
QString get_material_color(const QString &mat_name, const Json *enchapes_config = nullptr);

struct MaterialColor
{
    QString color; // valid when `error` is empty
    QString error; // why the catalogue entry gives no colour
};
MaterialColor lookup_material_color(const QString &mat_name, const Json *enchapes_config);

// The clickable strip over one side. Its pen is cosmetic (pixels), so its hit
// area is kept STRIP_PIXELS wide on screen by the view telling it the zoom.
class HitboxLine : public QGraphicsLineItem
{
public:
    enum { Type = UserType + 601 };
    static constexpr double STRIP_PIXELS = 20.0;

    HitboxLine(const QString &side_name, qreal x1, qreal y1, qreal x2, qreal y2, QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;

    // Screen pixels per scene unit of the view that shows the strip.
    void set_pixels_per_unit(double pixels_per_unit);

    const QString side_name;
    const QPen base_pen;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    double m_pixels_per_unit = 0.0; // 0: not shown yet, the pen width counts as scene units
};

class InteractivePieceView : public QGraphicsView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InteractivePieceView)

public:
    // Largest length or width drawn; a larger (or non-finite) size draws nothing,
    // so a mistyped number never costs more than one ordinary board.
    static constexpr double MAX_SIDE_MM = 100000.0;
    // Hinge circles drawn at most (the piece's own count is not changed).
    static constexpr int MAX_HINGES_DRAWN = 100;
    // Background grid lines drawn at most per repaint; beyond it no grid.
    static constexpr int MAX_GRID_LINES = 4000;

    explicit InteractivePieceView(QWidget *parent = nullptr);

    // Redraws the whole scene. l_val and a_val are length and width in mm;
    // cantos, canto_mats, ranura and bisagra are the editor's maps (only read);
    // enchapes_config the catalogue (only "color" is read), none for no catalogue.
    void refresh_scene(double l_val, double a_val, bool veta_active, const Json &cantos, const Json &canto_mats,
                       const Json &ranura, const Json &bisagra, const Json *enchapes_config = nullptr);

    // The strips of the current drawing in the order A1, A2, L2, L1; they die
    // with the next refresh.
    const std::vector<std::pair<QString, HitboxLine *>> &hitboxes() const { return m_hitboxes; }
    HitboxLine *hitbox(const QString &side) const;

signals:
    void edge_clicked(const QString &side);

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void draw_piece(double l_val, double a_val, bool veta_active);
    void draw_bands(double l_val, double a_val, const Json &cantos, const Json &canto_mats, const Json *catalogue);
    void draw_groove(double l_val, double a_val, const Json &ranura);
    void draw_hinges(double l_val, double a_val, const Json &bisagra);
    void draw_labels(double l_val, double a_val);
    void add_strips(double l_val, double a_val);
    void fit_scene();

    QGraphicsScene *m_scene = nullptr;
    std::vector<std::pair<QString, HitboxLine *>> m_hitboxes;
};
