#include "gui/drawings/card_shadow.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace {

constexpr int kBlur = 15;
constexpr int kOffsetY = 5;
constexpr int kMargin = kBlur + kOffsetY;   // room the shadow takes around the card

} // namespace

void CardShadow::paint(QPainter &painter, const QWidget &card)
{
    if (!card.isVisible() || card.size().isEmpty())
        return;
    if (card.size() != m_size) {
        m_size = card.size();
        QGraphicsScene scene;
        QPainterPath outline;
        outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(m_size)), m_radius, m_radius);
        auto *shape = scene.addPath(outline, Qt::NoPen, Qt::white);
        auto *shadow = new QGraphicsDropShadowEffect;
        shadow->setBlurRadius(kBlur);
        shadow->setColor(QColor(0, 0, 0, 15));
        shadow->setOffset(0, kOffsetY);
        shape->setGraphicsEffect(shadow);
        const QRectF area(-kMargin, -kMargin, m_size.width() + 2 * kMargin, m_size.height() + 2 * kMargin);
        scene.setSceneRect(area);
        QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        scene.render(&p, QRectF(QPointF(0, 0), area.size()), area);
        p.end();
        m_pixmap = QPixmap::fromImage(image);
    }
    painter.drawPixmap(card.geometry().topLeft() - QPoint(kMargin, kMargin), m_pixmap);
}
