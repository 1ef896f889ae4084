/*
 * Holds the drawer's pages in a stack, switches between them and passes their requests to the main
 * window. One static table drives it: `init_ui` makes a page from each row in order, and
 * `open_section` finds a row by its section name and uses the row's position as the stack index.
 * Pages reach shared state through the drawer, namely `project_config`, `prompts()` and
 * `desktop()`. Opening and closing here only change state and emit signals; the width is left to
 * the window.
 */
#include "gui/drawer/unified_left_drawer.h"

#include "base/settings/settings_store.h"
#include "gui/drawer/about_page.h"
#include "gui/drawer/config_page.h"
#include "gui/drawer/install_page.h"
#include "gui/drawer/profile_page.h"
#include "gui/editor/edge_manager_ui.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "gui/mainwindow/theme_access.h"
#include "platform/desktop.h"
#include "gui/theme/emoji_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

const std::vector<DrawerPage> &UnifiedLeftDrawer::pages()
{
    // Built once and shared by all drawers, so the callbacks capture nothing and get their drawer
    // as an argument. A row without a last value keeps the default `button_name`.
    static const std::vector<DrawerPage> table = {
        {QStringLiteral("install"), QStringLiteral("Instalación"), QStringLiteral("icon_instalacion.svg"),
         [](UnifiedLeftDrawer &d) {
             // The page gets a function and not a fixed Prompts, so a later `set_prompts` also
             // reaches its boxes.
             d.page_install = new InstallPage([&d]() -> Prompts & { return d.prompts(); }, &d);
             // Signal to signal: the drawer re-emits the page's request with the same three
             // arguments.
             connect(d.page_install, &InstallPage::install_requested, &d, &UnifiedLeftDrawer::install_requested);
             return d.page_install;
         },
         [](UnifiedLeftDrawer &d) { d.page_install->_build_install_content(); }},
        {QStringLiteral("config"), QStringLiteral("Configuración"), QStringLiteral("icon_configuracion.svg"),
         [](UnifiedLeftDrawer &d) { return d.make_config_page(); }, nullptr},
        {QStringLiteral("about"), QStringLiteral("Acerca de"), QStringLiteral("icon_acerca.svg"),
         [](UnifiedLeftDrawer &d) { return d.page_about = new DrawerAboutPage(&d); }, nullptr},
        {QStringLiteral("profile"), QStringLiteral("Mi Perfil"), QStringLiteral("icon_perfil.svg"),
         [](UnifiedLeftDrawer &d) { return d.page_profile = new DrawerProfilePage(&d); },
         [](UnifiedLeftDrawer &d) { d.page_profile->_refresh_profile_data(); }, QStringLiteral("ProfileBtn")},
    };
    return table;
}

UnifiedLeftDrawer::UnifiedLeftDrawer(MainWindow *parent) : QFrame(parent), main_window(parent)
{
    setObjectName(QStringLiteral("UnifiedLeftDrawer"));
    // Both limits at zero make the drawer start shut, taking no width beside the sidebar.
    setMinimumWidth(0);
    setMaximumWidth(0);
    init_ui();
}

UnifiedLeftDrawer::~UnifiedLeftDrawer()
{
    // Done here because the pages are child widgets, deleted only afterwards by the base class
    // destructor; the page and its check must still exist for this call.
    if (page_about)
        page_about->stop_update_check(2000);
}

void UnifiedLeftDrawer::init_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The header must be built before any section is opened, since it creates the `lbl_title` that
    // `open_section` writes to.
    layout->addWidget(build_header());

    stack = new QStackedWidget(this);
    stack->setStyleSheet(QStringLiteral("QStackedWidget { background: transparent; }"));
    // Stack index and table index have to stay equal. Inserting another widget into the stack
    // would make `open_section` show the wrong page.
    for (const DrawerPage &page : pages())
        stack->addWidget(page.make(*this));
    layout->addWidget(stack);
}

QWidget *UnifiedLeftDrawer::make_config_page()
{
    page_config = new DrawerConfigPage(this);
    // A second pointer to a label that the page holds, so that users of the drawer need not go
    // through the page.
    lbl_watchdog_alert = page_config->lbl_watchdog_alert;
    btn_edge_manager = new EmojiButton(QStringLiteral("🎨 Administrar Enchapes"));
    btn_edge_manager->setObjectName(QStringLiteral("DrawerBtnGold"));
    btn_edge_manager->setMinimumWidth(220);
    btn_edge_manager->setMaximumWidth(280);
    btn_edge_manager->setMinimumHeight(METRICS.BUTTON_HEIGHT);
    page_config->edge_card_layout->addWidget(btn_edge_manager, 0, Qt::AlignCenter);
    connect(btn_edge_manager, &QPushButton::clicked, this, &UnifiedLeftDrawer::_open_edge_manager);
    return page_config;
}

QWidget *UnifiedLeftDrawer::build_header()
{
    auto *header = new QFrame(this);
    header->setStyleSheet(QStringLiteral("background-color: #FFFFFF; border-bottom: 1px solid #E5E7EB;"));
    auto *header_layout = new QHBoxLayout(header);
    const int m = METRICS.MARGIN_BASE;
    header_layout->setContentsMargins(m, m, m, m);

    // The button only asks: `close_drawer` emits `closed`, and the window does the sliding.
    auto *back = new QPushButton(QStringLiteral("← Volver"), header);
    back->setStyleSheet(
        QStringLiteral("font-size: ") + METRICS.FONT_SIZE_TITLE
        + QStringLiteral("; font-weight: bold; color: #9CA3AF; border: none; background: transparent;"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QPushButton::clicked, this, &UnifiedLeftDrawer::close_drawer);

    // A placeholder text, replaced by the row's title when a known section is opened.
    lbl_title = new QLabel(QStringLiteral("Sección"), header);
    lbl_title->setStyleSheet(QStringLiteral("font-size: ") + METRICS.FONT_SIZE_H3
                             + QStringLiteral("; font-weight: bold; color: ") + theme_text(C_VERDE_OSCURO)
                             + QStringLiteral("; border: none;"));
    header_layout->addWidget(back);
    header_layout->addStretch();
    header_layout->addWidget(lbl_title);
    return header;
}

QLineEdit *UnifiedLeftDrawer::_create_entry(const QString &placeholder, const QString &text)
{
    // Made without a parent; the caller must put it into a layout or give it one.
    auto *entry = new QLineEdit(text);
    entry->setPlaceholderText(placeholder);
    entry->setMinimumHeight(METRICS.INPUT_HEIGHT);
    entry->setObjectName(QStringLiteral("DrawerInput"));
    return entry;
}

QPushButton *UnifiedLeftDrawer::_create_main_btn(const QString &text, const QString &obj_name)
{
    auto *button = new QPushButton(text);
    button->setMinimumHeight(METRICS.BUTTON_HEIGHT);
    button->setCursor(Qt::PointingHandCursor);
    button->setObjectName(obj_name);
    return button;
}

Prompts &UnifiedLeftDrawer::prompts() const
{
    // An explicitly set Prompts wins, then the main window's, and a drawer without a window falls
    // back to the default ones.
    if (m_prompts)
        return *m_prompts;
    return main_window ? main_window->prompts() : default_prompts();
}

platform::Desktop &UnifiedLeftDrawer::desktop() const
{
    return m_desktop ? *m_desktop : platform::system_desktop();
}

void UnifiedLeftDrawer::open_section(const QString &section, Json *config)
{
    // Set before the refresh below, which reads from this map. Without a `config` the earlier map
    // stays in use. Only the pointer is kept, so the caller's map must outlive its use by the
    // drawer.
    if (config)
        project_config = config;
    const std::vector<DrawerPage> &table = pages();
    const auto page =
        std::find_if(table.begin(), table.end(), [&](const DrawerPage &p) { return p.section == section; });
    if (page != table.end()) {
        lbl_title->setText(page->title);
        // The page reloads before it is brought to the front, so old values are not shown first.
        // An empty function means there is nothing to reload, and calling it would throw.
        if (page->refresh)
            page->refresh(*this);
        // For example "about" is the third row, so the distance from the start is 2 and the stack
        // shows its page 2.
        stack->setCurrentIndex(int(page - table.begin()));
    }
    is_open = true;
}

void UnifiedLeftDrawer::close_drawer()
{
    if (!is_open)
        return;
    // Cleared before the signal, so a slot that calls `close_drawer` again returns at once and
    // `closed` is not emitted twice.
    is_open = false;
    emit closed();
}

QString UnifiedLeftDrawer::title_text() const
{
    return lbl_title->text();
}

int UnifiedLeftDrawer::current_page() const
{
    return stack->currentIndex();
}

void UnifiedLeftDrawer::_open_edge_manager()
{
    // An empty list with static lifetime, so the dialog gets a valid pointer even without a window
    // or active pieces.
    static const MainWindow::PieceList no_pieces;
    const MainWindow::PieceList *pieces =
        main_window && main_window->active_pieces_ref ? main_window->active_pieces_ref : &no_pieces;
    EdgeManagerUI dialog(*project_config,
                         std::function<void(const EdgeRenames &)>([this](const EdgeRenames &r) { _on_save(r); }),
                         main_window, pieces, &prompts());
    // Blocks until the dialog is closed, which lets it live on the stack and lets the callback
    // capture `this`.
    dialog.exec();
}

void UnifiedLeftDrawer::_on_save(const Json &renames)
{
    // A failed write does not end the method: the changed catalogue is still in memory, so the
    // window must hear of it all the same.
    if (!save_project_config(*project_config)) {
        prompts().critical(main_window, QStringLiteral("Error al Guardar"),
                           QStringLiteral("No se pudo guardar el catálogo de enchapes en la configuración. Los "
                                          "cambios se mantienen solo en esta sesión."));
    }
    // Receivers can rely on getting an object: the default argument, a null Json, goes out as {},
    // while {"A": "B"} goes out unchanged.
    if (main_window)
        emit main_window->sig_edges_updated(renames.is_object() && !renames.empty() ? renames : Json::object());
}
