/*
 * Builds two cards in a scrolling column and keeps pointers to the parts that other code works
 * with. The page does no folder work itself: its two buttons re-emit their clicks as signals of
 * the drawer. The warning label is created hidden and the edge-band card ends after its
 * explanation, so both wait for code outside the page to show or fill them.
 */
#include "gui/drawer/config_page.h"

#include "gui/drawer/drawer_page.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/mainwindow/theme_access.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *card_button(const QString &text, const QString &object_name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(object_name);
    button->setMinimumWidth(220);
    button->setMaximumWidth(280);
    button->setMinimumHeight(METRICS.BUTTON_HEIGHT);
    return button;
}

} // namespace

// m_drawer is set before the widgets are built because the button connections need it as their
// target.
DrawerConfigPage::DrawerConfigPage(UnifiedLeftDrawer *drawer) : QWidget(drawer), m_drawer(drawer)
{
    _setup_config_ui();
}

void DrawerConfigPage::_setup_config_ui()
{
    QVBoxLayout *column = make_drawer_page_shell(this);

    QVBoxLayout *folder_layout = nullptr;
    QFrame *folder_card = make_drawer_card(folder_layout);
    folder_layout->addWidget(make_drawer_title(QStringLiteral("Carpeta de Importacion")));
    folder_layout->addWidget(
        make_drawer_text(QStringLiteral("Carpeta vigilada para la importacion automatica de archivos")));
    lbl_watchdog_alert =
        new QLabel(QStringLiteral("⚠️ El programa perdió la conexión con la carpeta de Polyboard. "
                                  "Por favor, reasigne la carpeta principal."));
    lbl_watchdog_alert->setWordWrap(true);
    // The three values go into one arg() call, which replaces all the markers in a single pass, so
    // a percent sign inside a value is not taken for another marker.
    lbl_watchdog_alert->setStyleSheet(
        QStringLiteral("font-family: %1; color: %2; font-size: %3; font-weight: bold; margin-top: 5px;")
            .arg(theme_text(APP_FONT_PRIMARY), theme_text(C_ERROR), METRICS.FONT_SIZE_BODY));
    // An explicit hide keeps the label hidden when the page itself is shown. While hidden it takes
    // no room in the card.
    lbl_watchdog_alert->hide();
    folder_layout->addWidget(lbl_watchdog_alert);

    auto *buttons = new QVBoxLayout();
    buttons->setSpacing(10);
    btn_open_folder = card_button(QStringLiteral("Abrir Carpeta"), QStringLiteral("DrawerBtnPrimary"));
    btn_restore_folder =
        card_button(QStringLiteral("Asignar Carpeta Manualmente"), QStringLiteral("DrawerBtnSecondary"));
    buttons->addWidget(btn_open_folder, 0, Qt::AlignCenter);
    buttons->addWidget(btn_restore_folder, 0, Qt::AlignCenter);
    folder_layout->addLayout(buttons);
    // Signal connected to signal: the click is passed on without a slot in between.
    connect(btn_open_folder, &QPushButton::clicked, m_drawer, &UnifiedLeftDrawer::sig_open_folder);
    connect(btn_restore_folder, &QPushButton::clicked, m_drawer, &UnifiedLeftDrawer::sig_restore_folder);
    column->addWidget(folder_card);

    // The field itself is passed by reference, so this call sets edge_card_layout for later use.
    QFrame *edge_card = make_drawer_card(edge_card_layout);
    edge_card_layout->addWidget(make_drawer_title(QStringLiteral("Gestor Global de Enchapes")));
    edge_card_layout->addWidget(make_drawer_text(QStringLiteral(
        "Administra los colores y espesores físicos de los cantos para la fase de diseño y optimización.")));
    column->addWidget(edge_card);
    column->addStretch();
}
