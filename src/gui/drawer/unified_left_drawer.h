#pragma once
// The side drawer beside the sidebar: a header with "← Volver" and the section
// title over a stack of pages, one for each row of UnifiedLeftDrawer::pages()
// (install, settings, about, profile); the sidebar has a button for each row.
// The main window slides it open and shut through its maximum width; the
// drawer keeps is_open, switches title and page and asks to be closed
// through `closed`. GUI thread.
#include "base/core/json.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <vector>

class DrawerAboutPage;
class DrawerConfigPage;
class DrawerProfilePage;
class InstallPage;
class MainWindow;
class Prompts;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class UnifiedLeftDrawer;
namespace platform {
class Desktop;
}

// One page of the drawer: the section that opens it, the title over it and on
// its sidebar button, the button's icon (a file of the icon set) and object
// name, how the page is made (once, into the drawer's stack) and what it reads
// again at every opening (nothing when empty).
struct DrawerPage
{
    QString section;
    QString title;
    QString icon;
    std::function<QWidget *(UnifiedLeftDrawer &)> make;
    std::function<void(UnifiedLeftDrawer &)> refresh;
    QString button_name = QStringLiteral("SidebarBtnBottom");
};

class UnifiedLeftDrawer : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnifiedLeftDrawer)

public:
    explicit UnifiedLeftDrawer(MainWindow *main_window = nullptr);
    // Cancels a running update check and waits up to 2 s for its thread.
    ~UnifiedLeftDrawer() override;

    // The pages in their stack's order: the table in unified_left_drawer.cpp,
    // where a new page is one row.
    static const std::vector<DrawerPage> &pages();

    // Shows the page of a section (a row's `section`, compared exactly; an
    // unknown one leaves the page shown); with `config` the drawer keeps that
    // very map as its project_config. Marks the drawer open.
    void open_section(const QString &section, Json *config = nullptr);
    // Open -> closed, emitting `closed`; nothing when already closed.
    void close_drawer();

    // The pages' widget factories: an entry named "DrawerInput" at INPUT_HEIGHT,
    // a button named `obj_name` at BUTTON_HEIGHT with the pointing hand.
    static QLineEdit *_create_entry(const QString &placeholder, const QString &text = QString());
    static QPushButton *_create_main_btn(const QString &text, const QString &obj_name);

    // Message boxes: the main window's prompts unless set (tests).
    Prompts &prompts() const;
    void set_prompts(Prompts *prompts) { m_prompts = prompts; }
    // Opening links: the system's desktop unless set.
    platform::Desktop &desktop() const;
    void set_desktop(platform::Desktop *desktop) { m_desktop = desktop; }

    MainWindow *const main_window;
    bool is_open = false;
    // The window's settings map once a section was opened with it; else an empty map.
    Json *project_config = &m_empty_config;
    QLabel *lbl_watchdog_alert = nullptr;

    QLabel *lbl_title = nullptr;
    QStackedWidget *stack = nullptr;
    InstallPage *page_install = nullptr;
    DrawerConfigPage *page_config = nullptr;
    DrawerAboutPage *page_about = nullptr;
    DrawerProfilePage *page_profile = nullptr;

    QString title_text() const;
    int current_page() const;

    // The edge-band catalogue: opens the dialog modally on project_config;
    // `_on_save` is its save callback (saves the settings, tells the window).
    void _open_edge_manager();
    void _on_save(const Json &renames = Json());
    QPushButton *btn_edge_manager = nullptr; // on the settings page's catalogue card

signals:
    void closed();
    void sig_open_folder();
    void sig_restore_folder();
    void install_requested(const QString &categoria, const QString &archivo, const QString &version);

private:
    void init_ui();
    QWidget *build_header();
    // The settings page with the drawer's own parts on it: the watchdog alert
    // and the edge-band catalogue's button.
    QWidget *make_config_page();

    Json m_empty_config = Json::object();
    Prompts *m_prompts = nullptr;
    platform::Desktop *m_desktop = nullptr;
};
