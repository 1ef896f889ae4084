#pragma once
// The soft drop shadow under a card (blur 15, black at alpha 15, 5 px down),
// drawn by the card's parent from a small picture made once and stretched. A
// graphics effect on the card itself would blur the whole card again on
// every repaint inside it (a hovered row, a tick, the progress bar).
#include <QPixmap>

class QPainter;
class QWidget;

class CardShadow
{
public:
    explicit CardShadow(int corner_radius) : m_radius(corner_radius) {}

    // Paints the shadow of `card` (a child of the widget `painter` paints on).
    void paint(QPainter &painter, const QWidget &card);

private:
    const int m_radius;
    QPixmap m_pixmap;
};
