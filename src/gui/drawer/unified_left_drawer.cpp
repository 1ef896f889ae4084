#include "gui/drawer/unified_left_drawer.h"

#include "base/settings/settings_store.h"
#include "gui/editor/edge_manager_ui.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "gui/mainwindow/theme_access.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

enum Page { InstallPage, ConfigPage, AboutPage, ProfilePage };

QWidget *text_page(const QString &text, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(text, page);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch();
    return page;
}

} // namespace

UnifiedLeftDrawer::UnifiedLeftDrawer(MainWindow *main_window)
    : QFrame(main_window)
    , m_main_window(main_window)
{
    setObjectName(QStringLiteral("UnifiedLeftDrawer"));
    setMinimumWidth(0);
    setMaximumWidth(0);

    auto *layout = new QVBoxLayout(this);
    auto *back = new QPushButton(QStringLiteral("← Volver"), this);
    back->setObjectName(QStringLiteral("DrawerBackBtn"));
    back->setCursor(Qt::PointingHandCursor);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("DrawerTitle"));
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(text_page(QStringLiteral("Instalación"), m_pages));
    m_pages->addWidget(make_config_page());
    m_pages->addWidget(text_page(QStringLiteral("VA Dovada v") + theme_text(APP_VERSION), m_pages));
    m_pages->addWidget(text_page(QStringLiteral("Mi Perfil"), m_pages));
    layout->addWidget(back);
    layout->addWidget(m_title);
    layout->addWidget(m_pages, 1);
    connect(back, &QPushButton::clicked, this, &UnifiedLeftDrawer::close_drawer);
}

QWidget *UnifiedLeftDrawer::make_config_page()
{
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);
    auto *open_folder = new QPushButton(QStringLiteral("Abrir Carpeta"), page);
    auto *restore_folder = new QPushButton(QStringLiteral("Asignar Carpeta Manualmente"), page);
    lbl_watchdog_alert = new QLabel(
        QStringLiteral("⚠️ El programa perdió la conexión con la carpeta de Polyboard. "
                       "Por favor, reasigne la carpeta principal."),
        page);
    lbl_watchdog_alert->setWordWrap(true);
    lbl_watchdog_alert->setStyleSheet(
        QStringLiteral("font-family: '%1'; color: %2; font-size: %3; font-weight: bold; margin-top: 5px;")
            .arg(theme_text(APP_FONT_PRIMARY), theme_text(C_ERROR), theme_text(METRICS.FONT_SIZE_BODY)));
    lbl_watchdog_alert->hide();
    layout->addWidget(open_folder);
    layout->addWidget(restore_folder);
    layout->addWidget(lbl_watchdog_alert);
    btn_edge_manager = new QPushButton(QStringLiteral("🎨 Administrar Enchapes"), page);
    btn_edge_manager->setObjectName(QStringLiteral("DrawerBtnGold"));
    btn_edge_manager->setMinimumHeight(METRICS.BUTTON_HEIGHT);
    connect(btn_edge_manager, &QPushButton::clicked, this, &UnifiedLeftDrawer::_open_edge_manager);
    layout->addWidget(btn_edge_manager);
    layout->addStretch();
    connect(open_folder, &QPushButton::clicked, this, &UnifiedLeftDrawer::sig_open_folder);
    connect(restore_folder, &QPushButton::clicked, this, &UnifiedLeftDrawer::sig_restore_folder);
    return page;
}

void UnifiedLeftDrawer::open_section(const QString &section, Json *config)
{
    if (config)
        project_config = config;
    struct Entry { const char *key; const char *title; Page page; };
    static const Entry entries[] = {{"install", "Instalación", InstallPage},
                                    {"config", "Configuración", ConfigPage},
                                    {"about", "Acerca de", AboutPage},
                                    {"profile", "Mi Perfil", ProfilePage}};
    for (const Entry &e : entries) {
        if (section == QLatin1StringView(e.key)) {
            m_title->setText(QString::fromUtf8(e.title));
            m_pages->setCurrentIndex(e.page);
        }
    }
    is_open = true;
}

void UnifiedLeftDrawer::close_drawer()
{
    if (!is_open)
        return;
    is_open = false;
    emit closed();
}

QString UnifiedLeftDrawer::title_text() const
{
    return m_title->text();
}

int UnifiedLeftDrawer::current_page() const
{
    return m_pages->currentIndex();
}

void UnifiedLeftDrawer::_open_edge_manager()
{
    static const MainWindow::PieceList no_pieces;
    const MainWindow::PieceList *pieces =
        m_main_window && m_main_window->active_pieces_ref ? m_main_window->active_pieces_ref : &no_pieces;
    EdgeManagerUI dialog(*project_config, std::function<void(const EdgeRenames &)>([this](const EdgeRenames &r) { _on_save(r); }),
                         m_main_window, pieces, m_main_window ? &m_main_window->prompts() : nullptr);
    dialog.exec();
}

void UnifiedLeftDrawer::_on_save(const Json &renames)
{
    if (!save_project_config(*project_config) && m_main_window) {
        m_main_window->prompts().critical(m_main_window, QStringLiteral("Error al Guardar"),
                                          QStringLiteral("No se pudo guardar el catálogo de enchapes en la "
                                                         "configuración. Los cambios se mantienen solo en esta sesión."));
    }
    if (m_main_window)
        emit m_main_window->sig_edges_updated(renames.is_object() && !renames.empty() ? renames : Json::object());
}
