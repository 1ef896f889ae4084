// The sidebar of project commands, its collapse and expand, and the slides of
// the side drawer that takes the sidebar's place.
#include "gui/mainwindow/main_window.h"

#include "base/paths/paths.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/mainwindow/theme_access.h"
#include "gui/theme/widget_functions.h"

#include <QEasingCurve>
#include <QKeySequence>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Room for the 40-pixel toggle button plus the layout's 5-pixel margins on each side.
constexpr int kCollapsedWidth = 50;

// Shared by the opening and closing slides so that both use the same width. A 180-pixel sidebar
// gives a 240-pixel drawer.
int drawer_open_width()
{
    return METRICS.SIDEBAR_WIDTH + 60;
}

// The style sheet centres the icons of the narrow strip through this property.
void mark_collapsed(QToolButton *button, bool collapsed)
{
    // Changing a property does not make Qt evaluate the style sheet's selectors again. Without the
    // unpolish and polish pair the button would keep the look of its former state.
    button->setProperty("collapsed", collapsed);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

Qt::Alignment toggle_alignment(bool collapsed)
{
    return collapsed ? Qt::Alignment(Qt::AlignCenter) : Qt::Alignment(Qt::AlignRight);
}

} // namespace

// Creates the button in the style of the current state, so sidebar_is_collapsed must be settled
// first. It does not place the button: the caller adds it to the layout.
QToolButton *MainWindow::_create_sidebar_btn(const QString &text, const QIcon &icon, const QString &object_name)
{
    auto *button = new QToolButton(sidebar);
    button->setText(text);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setObjectName(object_name);
    button->setToolButtonStyle(sidebar_is_collapsed ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    // Collapsed, the button shows only its icon, and the tooltip is where its name can still be
    // read.
    button->setToolTip(text);
    button->setProperty("collapsed", sidebar_is_collapsed);
    // apply_sidebar_state() restyles the buttons through this list; one left out would keep its
    // text in the narrow strip.
    sidebar_buttons.append(button);
    return button;
}

// Reads the stored state before it creates anything, because the width, the arrow, the logo and
// the buttons' style depend on it.
QWidget *MainWindow::build_sidebar()
{
    // With no stored entry the sidebar starts expanded, as it does for a value that is neither a
    // boolean nor a number.
    const auto stored = project_config.find("sidebar_collapsed");
    // A foreign settings file may hold a number here: non-zero counts as collapsed.
    sidebar_is_collapsed = stored != project_config.end()
        && ((stored->is_boolean() && stored->get<bool>()) || (stored->is_number() && stored->get<double>() != 0.0));
    sidebar_base_width = sidebar_is_collapsed ? kCollapsedWidth : METRICS.SIDEBAR_WIDTH;

    sidebar = new QFrame;
    sidebar->setObjectName(QStringLiteral("Sidebar"));
    // Equal limits pin the width. The slides later move the maximum and handle the minimum
    // separately.
    sidebar->setMaximumWidth(sidebar_base_width);
    sidebar->setMinimumWidth(sidebar_base_width);
    auto *layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(5, 15, 5, 20);
    layout->setSpacing(METRICS.SPACING_BASE);

    btn_toggle_sidebar = new QPushButton(sidebar);
    btn_toggle_sidebar->setCursor(Qt::PointingHandCursor);
    btn_toggle_sidebar->setFixedSize(40, 40);
    btn_toggle_sidebar->setIconSize(QSize(24, 24));
    btn_toggle_sidebar->setObjectName(QStringLiteral("BtnToggleSidebar"));
    btn_toggle_sidebar->setIcon(_get_icon(sidebar_is_collapsed ? QStringLiteral("icon_arrow_right.svg")
                                                               : QStringLiteral("icon_arrow_left.svg")));
    btn_toggle_sidebar->setToolTip(QStringLiteral("Contraer/Expandir Menú"));
    connect(btn_toggle_sidebar, &QPushButton::clicked, this, &MainWindow::_toggle_sidebar_animation);
    layout->addWidget(btn_toggle_sidebar, 0, toggle_alignment(sidebar_is_collapsed));

    logo_full_path = resolve_qt_resource(QStringLiteral("assets/logo.png"));
    logo_iso_path = resolve_qt_resource(QStringLiteral("assets/isologo.png"));
    // 200 x 75, narrowed where the sidebar's column is narrower (the ultra-compact
    // tier's 180-pixel sidebar would cut the logo): 5 + 5 layout margins, 6 + 6 card padding.
    const int logo_width = std::min(200, METRICS.SIDEBAR_WIDTH - 22);
    // With a 180-pixel sidebar the width comes to 158; from 222 pixels upwards it stays at 200.
    logo_label = create_image_label(logo_full_path, QStringLiteral("ZQ"), logo_width, 75, this);
    layout->addWidget(logo_label, 0, Qt::AlignCenter);
    logo_label->setVisible(!sidebar_is_collapsed);

    layout->addSpacing(15);
    // Leaves in the list only the buttons made by this build.
    sidebar_buttons.clear();
    auto *btn_new = _create_sidebar_btn(QStringLiteral("Nuevo Pedido"), _get_icon(QStringLiteral("icon_nuevo.svg")),
                                        QStringLiteral("SidebarBtn"));
    btn_save = _create_sidebar_btn(QStringLiteral("Guardar"), _get_icon(QStringLiteral("icon_guardar.svg")),
                                   QStringLiteral("SidebarBtn"));
    btn_save_as = _create_sidebar_btn(QStringLiteral("Guardar Como..."),
                                      _get_icon(QStringLiteral("icon_guardar_como.svg")), QStringLiteral("SidebarBtn"));
    auto *btn_load = _create_sidebar_btn(QStringLiteral("Cargar Proyecto"),
                                         _get_icon(QStringLiteral("icon_cargar.svg")), QStringLiteral("SidebarBtn"));
    for (QToolButton *b : {btn_new, btn_save, btn_save_as, btn_load})
        layout->addWidget(b);

    layout->addStretch();
    layout->addWidget(create_h_line());

    // A button for each page of the side drawer, in the drawer's order.
    for (const DrawerPage &page : UnifiedLeftDrawer::pages()) {
        QToolButton *button = _create_sidebar_btn(page.title, _get_icon(page.icon), page.button_name);
        layout->addWidget(button);
        // The lambda takes its own copy of the section key, so it does not depend on the loop's
        // reference when the click comes.
        connect(button, &QToolButton::clicked, this, [this, section = page.section] { _open_left_drawer(section); });
        // Keeps the two buttons other code refers to by name. The drawer's pages must include
        // "profile", since btn_profile is dereferenced right after the loop.
        if (page.section == QLatin1String("config"))
            btn_config = button;
        else if (page.section == QLatin1String("profile"))
            btn_profile = button;
    }
    // Collapsed, the profile's button shows the isologo.
    icon_profile_default = btn_profile->icon();
    icon_profile_iso = QIcon(logo_iso_path);
    // Both icons are kept as members so that each collapse or expand can swap them without loading
    // the files again.
    btn_profile->setIcon(sidebar_is_collapsed ? icon_profile_iso : icon_profile_default);

    connect(btn_new, &QToolButton::clicked, this, [this] { emit sig_new_project(); });
    // The flag is the signal's force_dialog: false for a plain save, true for Save As. The two
    // shortcuts below emit the same signals as these buttons.
    connect(btn_save, &QToolButton::clicked, this, [this] { emit sig_save_request(false); });
    connect(btn_save_as, &QToolButton::clicked, this, [this] { emit sig_save_request(true); });
    // Loading replaces the current work, so it passes through the unsaved-changes question first.
    connect(btn_load, &QToolButton::clicked, this, &MainWindow::pre_load_project);
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this), &QShortcut::activated, this,
            [this] { emit sig_save_request(false); });
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")), this), &QShortcut::activated, this,
            [this] { emit sig_save_request(true); });
    return sidebar;
}

// Brings the arrow, logo and buttons in line with sidebar_is_collapsed. The width is not set here;
// the toggle animates it.
void MainWindow::apply_sidebar_state()
{
    const bool collapsed = sidebar_is_collapsed;
    btn_toggle_sidebar->setIcon(
        _get_icon(collapsed ? QStringLiteral("icon_arrow_right.svg") : QStringLiteral("icon_arrow_left.svg")));
    sidebar->layout()->setAlignment(btn_toggle_sidebar, toggle_alignment(collapsed));
    logo_label->setVisible(!collapsed);
    for (QToolButton *b : std::as_const(sidebar_buttons)) {
        b->setToolButtonStyle(collapsed ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(24, 24));
        mark_collapsed(b, collapsed);
    }
    btn_profile->setIcon(collapsed ? icon_profile_iso : icon_profile_default);
}

void MainWindow::_toggle_sidebar_animation()
{
    // Remembered before closing, because the end of the method needs to know whether the drawer
    // was showing.
    const bool drawer_was_open = left_drawer->is_open;
    if (drawer_was_open)
        left_drawer->close_drawer();
    sidebar_is_collapsed = !sidebar_is_collapsed;
    // The start is the width of the state being left: collapsing runs from SIDEBAR_WIDTH to 50,
    // expanding from 50 to SIDEBAR_WIDTH.
    const int start_width = sidebar_is_collapsed ? METRICS.SIDEBAR_WIDTH : kCollapsedWidth;
    sidebar_base_width = sidebar_is_collapsed ? kCollapsedWidth : METRICS.SIDEBAR_WIDTH;

    // Saved at each toggle, so the next start opens the sidebar in the same state.
    project_config["sidebar_collapsed"] = sidebar_is_collapsed;
    save_project_config_now();

    apply_sidebar_state();

    // A finished animation is not deleted by itself, so the pointer is still valid here. Stopping
    // one midway does not emit finished, and its handler therefore cannot set the minimum width
    // during the new slide.
    if (anim_sidebar) {
        anim_sidebar->stop();
        anim_sidebar->deleteLater();
    }
    anim_sidebar = new QPropertyAnimation(sidebar, "maximumWidth", this);
    anim_sidebar->setDuration(250);
    anim_sidebar->setStartValue(start_width);
    anim_sidebar->setEndValue(sidebar_base_width);
    anim_sidebar->setEasingCurve(QEasingCurve::OutCubic);
    // The minimum is raised only at the end. Raised at the start of an expansion, it would make
    // the sidebar jump to full width at once.
    connect(anim_sidebar, &QPropertyAnimation::finished, this,
            [this] { sidebar->setMinimumWidth(sidebar_base_width); });
    anim_sidebar->start();
    // A minimum left at the full width would win over the shrinking maximum, and the collapse
    // would not be seen.
    sidebar->setMinimumWidth(kCollapsedWidth);
    if (drawer_was_open)
        slide_drawer_out_alone();
}

// Qt runs one animation per property: the toggle's sidebar animation has just
// stopped the drawer's close slide, which would leave the closed drawer on
// screen. The drawer slides out on its own instead.
void MainWindow::slide_drawer_out_alone()
{
    // Stops the group the drawer's closing may have started. Its finished handler then does not
    // run, and the sidebar's minimum is left to the toggle's own animation.
    if (anim_group) {
        anim_group->stop();
        anim_group->deleteLater();
    }
    anim_group = new QParallelAnimationGroup(this);
    auto *drawer = new QPropertyAnimation(left_drawer, "maximumWidth", anim_group);
    drawer->setDuration(250);
    // Starts from the limit the drawer has at this moment, so a slide cut short goes on from there
    // without a jump.
    drawer->setStartValue(left_drawer->maximumWidth());
    drawer->setEndValue(0);
    drawer->setEasingCurve(QEasingCurve::InCubic);
    anim_group->addAnimation(drawer);
    anim_group->start();
}

// Slides the sidebar out and the drawer in at the same time, over 300 milliseconds, so the drawer
// seems to take the sidebar's place.
void MainWindow::_open_left_drawer(const QString &section)
{
    // Fills the drawer before it becomes visible. It receives the address of the window's own
    // settings map, not a separate one.
    left_drawer->open_section(section, &project_config);
    if (anim_group) {
        anim_group->stop();
        anim_group->deleteLater();
    }
    anim_group = new QParallelAnimationGroup(this);
    auto *side = new QPropertyAnimation(sidebar, "maximumWidth", anim_group);
    side->setDuration(300);
    // Starts from the resting width of the present state, 50 pixels when collapsed.
    side->setStartValue(sidebar_base_width);
    side->setEndValue(0);
    side->setEasingCurve(QEasingCurve::OutCubic);
    auto *drawer = new QPropertyAnimation(left_drawer, "maximumWidth", anim_group);
    drawer->setDuration(300);
    drawer->setStartValue(0);
    drawer->setEndValue(drawer_open_width());
    drawer->setEasingCurve(QEasingCurve::OutCubic);
    anim_group->addAnimation(side);
    anim_group->addAnimation(drawer);
    // The maximum alone cannot hide the sidebar: with its resting minimum still in force it would
    // not shrink to 0.
    sidebar->setMinimumWidth(0);
    anim_group->start();
}

void MainWindow::_open_profile()
{
    // The key has to match a section of the drawer's pages, the same "profile" that
    // build_sidebar() looks for.
    _open_left_drawer(QStringLiteral("profile"));
}

// Runs on the drawer's closed signal and reverses the opening slide. _toggle_sidebar_animation()
// also closes the drawer, and then takes over both widths itself.
void MainWindow::_close_left_drawer()
{
    if (anim_group) {
        anim_group->stop();
        anim_group->deleteLater();
    }
    anim_group = new QParallelAnimationGroup(this);
    auto *side = new QPropertyAnimation(sidebar, "maximumWidth", anim_group);
    side->setDuration(250);
    side->setStartValue(0);
    // Returns to the width of the current state, so a sidebar that was collapsed before the drawer
    // opened comes back as the narrow strip.
    side->setEndValue(sidebar_base_width);
    side->setEasingCurve(QEasingCurve::InCubic);
    auto *drawer = new QPropertyAnimation(left_drawer, "maximumWidth", anim_group);
    drawer->setDuration(250);
    drawer->setStartValue(drawer_open_width());
    drawer->setEndValue(0);
    drawer->setEasingCurve(QEasingCurve::InCubic);
    anim_group->addAnimation(side);
    anim_group->addAnimation(drawer);
    // The minimum has been 0 since the drawer opened and is restored only when the slide ends. If
    // another slide stops this group first, finished is not emitted and the minimum stays free for
    // the new one.
    connect(anim_group, &QParallelAnimationGroup::finished, this,
            [this] { sidebar->setMinimumWidth(sidebar_base_width); });
    anim_group->start();
}
