#pragma once
// The drawer's "Acerca de" page: logo, name, version, description, support
// contact and "Buscar Actualizaciones", which asks the maker's service for the
// current version on an UpdateWorker and answers in one message box.
#include "base/core/json.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class UnifiedLeftDrawer;
class UpdateWorker;

class DrawerAboutPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrawerAboutPage)

public:
    explicit DrawerAboutPage(UnifiedLeftDrawer *drawer);

    void _check_updates();
    void _handle_update_response(const Json &data, bool success, const QString &error_msg);

    // Cancels a running check and waits up to `wait_ms` for its thread; one
    // that does not end in time is left to delete itself when it does.
    void stop_update_check(int wait_ms);

    QPushButton *btn_update = nullptr;
    // The check in progress; null before the first and after each has finished.
    UpdateWorker *updater_thread = nullptr;
    QLabel *lbl_email = nullptr;

private:
    void _setup_about_ui();

    UnifiedLeftDrawer *m_drawer = nullptr;
};
