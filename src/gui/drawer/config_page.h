#pragma once
// The drawer's "Configuración" page: the watched import folder (open it,
// assign it again, and the warning shown while its watch is lost) and the
// global edge-band catalogue card.
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;
class UnifiedLeftDrawer;

class DrawerConfigPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrawerConfigPage)

public:
    explicit DrawerConfigPage(UnifiedLeftDrawer *drawer);

    // Hidden until the main window reports the folder watch lost.
    QLabel *lbl_watchdog_alert = nullptr;
    QPushButton *btn_open_folder = nullptr;
    QPushButton *btn_restore_folder = nullptr;
    // The catalogue card's layout, below its title and explanation.
    QVBoxLayout *edge_card_layout = nullptr;

private:
    void _setup_config_ui();

    UnifiedLeftDrawer *m_drawer = nullptr;
};
