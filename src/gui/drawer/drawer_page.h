#pragma once
// The shell every side-drawer page shares: a transparent, vertically scrolling
// area whose content column has the drawer's margins, and the cards in it.
#include <QString>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

// Gives `page` its scroll area; returns the layout of the scrolled column
// (margins MARGIN_BASE left, MARGIN_LARGE top, MARGIN_XL right, MARGIN_LARGE bottom).
QVBoxLayout *make_drawer_page_shell(QWidget *page);

// A card named `object_name` ("DrawerCard" or "DrawerCardBordered") with a
// vertical layout of margins MARGIN_BASE and spacing 15, returned in `layout`.
QFrame *make_drawer_card(QVBoxLayout *&layout, const QString &object_name = QStringLiteral("DrawerCard"));

// A card title ("DrawerTitle").
QLabel *make_drawer_title(const QString &text);

// A wrapped explanation in the body font and the dark grey of the palette.
QLabel *make_drawer_text(const QString &text);
