#pragma once
// The piece grid's column header: every section painted on the colour of its
// column group, with its own right and bottom border and a bold centred text.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QPen>

class ColorGroupHeader : public QHeaderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorGroupHeader)

public:
    explicit ColorGroupHeader(QWidget *parent = nullptr);

    // Background of a logical section (the default for an unknown index).
    QColor section_color(int logical_index) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QHash<int, QColor> _bg_colors;
    QColor _default_bg;
    QPen _border_pen;
    QPen _text_pen;
    QFont _header_font;
};
