/*
 * Paints column headings on colours looked up by logical section. The constructor reads the theme
 * once and keeps the colours, pens and bold font, so a header that already exists doesn't follow a
 * later theme change. Qt then calls paintSection for a section, which uses those stored values and
 * takes the text from the model.
 */
#include "gui/mainwindow/color_group_header.h"

#include "gui/mainwindow/theme_access.h"

#include <QPainter>

ColorGroupHeader::ColorGroupHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    const QColor groups[] = {theme_color(C_TABLE_GROUP1), theme_color(C_TABLE_GROUP2), theme_color(C_TABLE_GROUP3),
                             theme_color(C_TABLE_GROUP4), theme_color(C_TABLE_GROUP5), theme_color(C_TABLE_GROUP6),
                             theme_color(C_TABLE_GROUP7), theme_color(C_TABLE_GROUP8)};
    // Column -> group (0 is the tick column on the plain surface).
    const int group_of[] = {-1, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 5, 5, 6, 7};
    // Set before the loop, which uses it for entries of -1.
    _default_bg = theme_color(C_SURFACE_BG);
    // Section 12, for example, has group_of 4 and so gets C_TABLE_GROUP5.
    for (int section = 0; section < int(std::size(group_of)); ++section)
        _bg_colors.insert(section, group_of[section] < 0 ? _default_bg : groups[group_of[section]]);
    _border_pen = QPen(theme_color(C_BORDER_DARK));
    _text_pen = QPen(theme_color(C_GRIS_OSCURO));
    _header_font = font();
    _header_font.setBold(true);
}

QColor ColorGroupHeader::section_color(int logical_index) const
{
    return _bg_colors.value(logical_index, _default_bg);
}

void ColorGroupHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    // The fill comes first so that the borders and text stay on top; the base class painting isn't
    // called.
    painter->fillRect(rect, section_color(logicalIndex));
    painter->setPen(_border_pen);
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setPen(_text_pen);
    painter->setFont(_header_font);
    // A header can be painted before it has a model, and then it shows no text.
    const QString text =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    if (!text.isEmpty())
        painter->drawText(rect.adjusted(6, 0, -6, 0), Qt::AlignCenter, text);
    painter->restore();
}
