#include "gui/drawings/card_shadow.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <qdrawutil.h>

namespace {

constexpr int kBlur = 15;
constexpr int kOffsetY = 5;
constexpr int kMargin = kBlur + kOffsetY; // room the shadow takes around the card

} // namespace

// The shadow of a card just big enough for its corners and the blur beside
// them, plus two pixels of straight edge; any card's shadow is that picture
// with its middle stretched. Blurring the shadow of a whole card took tens of
// milliseconds at every size change.
void CardShadow::paint(QPainter &painter, const QWidget &card)
{
    if (!card.isVisible() || card.size().isEmpty())
        return;
    const int edge = m_radius + kBlur; // from the card's side to where its shadow runs straight
    if (m_pixmap.isNull()) {
        const QSize small(2 * edge + 2, 2 * edge + 2);
        QGraphicsScene scene;
        QPainterPath outline;
        outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(small)), m_radius, m_radius);
        auto *shape = scene.addPath(outline, Qt::NoPen, Qt::white);
        auto *shadow = new QGraphicsDropShadowEffect;
        shadow->setBlurRadius(kBlur);
        shadow->setColor(QColor(0, 0, 0, 15));
        shadow->setOffset(0, kOffsetY);
        shape->setGraphicsEffect(shadow);
        const QRectF area(-kMargin, -kMargin, small.width() + 2 * kMargin, small.height() + 2 * kMargin);
        scene.setSceneRect(area);
        QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        scene.render(&p, QRectF(QPointF(0, 0), area.size()), area);
        p.end();
        m_pixmap = QPixmap::fromImage(image);
    }
    const int slice = kMargin + edge;
    const QRect target = card.geometry().adjusted(-kMargin, -kMargin, kMargin, kMargin);
    qDrawBorderPixmap(&painter, target, QMargins(slice, slice, slice, slice), m_pixmap);
}
