#pragma once
// The drawer's "Mi Perfil" page: name, phone and city or state (the window's
// `name`, `phone`, `address`, which are also the project's client fields) and
// the country of the current run (never stored).
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class UnifiedLeftDrawer;

class DrawerProfilePage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrawerProfilePage)

public:
    explicit DrawerProfilePage(UnifiedLeftDrawer *drawer);

    // Refills the three entries from the drawer's project_config.
    void _refresh_profile_data();
    // Writes the entries into project_config and saves the window's keys.
    void save_profile_data();

    QComboBox *combo_country = nullptr;
    QLineEdit *e_name = nullptr;
    QLineEdit *e_phone = nullptr;
    QLineEdit *e_address = nullptr;
    QPushButton *btn_save = nullptr;

private:
    void _setup_profile_ui();
    void _on_country_selected();

    UnifiedLeftDrawer *m_drawer = nullptr;
};
