/*
 * Supplies the common building blocks of the drawer pages. A page first gets its shell, then adds
 * cards to the column that the shell returns, and titles and texts to the layout that each card
 * returns. Cards and labels are created without a parent; adding them to a layout that belongs to
 * a widget gives them one.
 */
#include "gui/drawer/drawer_page.h"

#include "gui/mainwindow/theme_access.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

QVBoxLayout *make_drawer_page_shell(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    // The content follows the width of the viewport, which lets wrapped labels break their lines.
    // This matters because the horizontal bar is switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { border: none; background: transparent; } "
                                         "QWidget#qt_scrollarea_viewport { background: transparent; }"));
    auto *wrapper = new QWidget(scroll);
    auto *column = new QVBoxLayout(wrapper);
    column->setContentsMargins(METRICS.MARGIN_BASE, METRICS.MARGIN_LARGE, METRICS.MARGIN_XL, METRICS.MARGIN_LARGE);
    scroll->setWidget(wrapper);
    // setWidget makes the column paint the palette's window colour; the
    // drawer's own background shows through instead, as on the other pages.
    wrapper->setAutoFillBackground(false);
    layout->addWidget(scroll);
    return column;
}

// Whatever `layout` held before is overwritten; the new layout belongs to the card and lives as
// long as it does.
QFrame *make_drawer_card(QVBoxLayout *&layout, const QString &object_name)
{
    auto *card = new QFrame();
    card->setObjectName(object_name);
    layout = new QVBoxLayout(card);
    const int m = METRICS.MARGIN_BASE;
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(15);
    return card;
}

QLabel *make_drawer_title(const QString &text)
{
    auto *title = new QLabel(text);
    // Sets no style here: the look depends on a style sheet rule for this object name.
    title->setObjectName(QStringLiteral("DrawerTitle"));
    return title;
}

QLabel *make_drawer_text(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-family: %1; color: %2; font-size: %3;")
                             .arg(theme_text(APP_FONT_PRIMARY), theme_text(C_GRIS_OSCURO), METRICS.FONT_SIZE_BODY));
    return label;
}
