#pragma once
// The side drawer beside the sidebar: install, settings, profile and about
// sections. This build holds the drawer's frame, title, back button, the
// settings section's folder buttons and the watched-folder alert; the sections'
// full contents replace the inside, the interface stays.
#include "base/core/json.h"

#include <QFrame>
#include <QString>

class MainWindow;
class QLabel;
class QPushButton;
class QStackedWidget;

class UnifiedLeftDrawer : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnifiedLeftDrawer)

public:
    explicit UnifiedLeftDrawer(MainWindow *main_window);

    // Shows a section ("install", "config", "about", "profile"); with `config`
    // the drawer keeps that very map as its project_config. Marks the drawer open.
    void open_section(const QString &section, Json *config = nullptr);
    void close_drawer();

    bool is_open = false;
    // The window's settings map once a section was opened with it; else an empty map.
    Json *project_config = &m_empty_config;
    QLabel *lbl_watchdog_alert = nullptr;

    QString title_text() const;
    int current_page() const;

    // The edge-band catalogue: opens the dialog modally on project_config;
    // `_on_save` is its save callback (saves the settings, tells the window).
    void _open_edge_manager();
    void _on_save(const Json &renames = Json());
    QPushButton *btn_edge_manager = nullptr;

signals:
    void closed();
    void sig_open_folder();
    void sig_restore_folder();
    void install_requested(const QString &categoria, const QString &archivo, const QString &version);

private:
    QWidget *make_config_page();

    MainWindow *m_main_window = nullptr;
    Json m_empty_config = Json::object();
    QLabel *m_title = nullptr;
    QStackedWidget *m_pages = nullptr;
};
