/*
 * Checks the sidebar's collapsed and expanded states, how they are stored, and the left drawer
 * that takes the sidebar's place. Tests build a TestEnv first, store settings if they need any,
 * and only then build the MainWindow, because the window takes its starting state from the stored
 * data. Toggles and drawer commands start animations, so final widths are compared after finish()
 * has seen the animation stop, often through check_collapsed(), which compares the whole state at
 * once.
 */
#include "test_mainwindow.h"

#include "scripted_prompts.h"
#include "support/test_env.h"

#include "base/settings/settings_store.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/theme_access.h"

#include <QLabel>
#include <QLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResource>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Assumes the toggle button is a direct item of the sidebar's layout: for a button nested deeper
// indexOf() gives -1, and itemAt(-1) returns null.
Qt::Alignment toggle_alignment(MainWindow &w)
{
    QLayout *layout = w.sidebar->layout();
    return layout->itemAt(layout->indexOf(w.btn_toggle_sidebar))->alignment();
}

// A failing QCOMPARE returns from this helper alone, so the calling test still runs its next
// lines.
void check_collapsed(MainWindow &w, bool collapsed)
{
    const int width = collapsed ? 50 : METRICS.SIDEBAR_WIDTH;
    QCOMPARE(w.sidebar_is_collapsed, collapsed);
    QCOMPARE(w.sidebar_base_width, width);
    QCOMPARE(w.sidebar->maximumWidth(), width);
    QCOMPARE(w.sidebar->minimumWidth(), width);
    QCOMPARE(w.logo_label->isHidden(), collapsed);
    for (QToolButton *b : std::as_const(w.sidebar_buttons)) {
        QCOMPARE(b->toolButtonStyle(), collapsed ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        QCOMPARE(b->iconSize(), QSize(24, 24));
        QCOMPARE(b->toolTip(), b->text());
    }
    const QIcon &expected = collapsed ? w.icon_profile_iso : w.icon_profile_default;
    // QIcon has no equality operator. Copies of one icon share a cache key, so equal keys mean the
    // button shows that very icon.
    QCOMPARE(w.btn_profile->icon().cacheKey(), expected.cacheKey());
    QCOMPARE(toggle_alignment(w), collapsed ? Qt::Alignment(Qt::AlignCenter) : Qt::Alignment(Qt::AlignRight));
}

// Runs the event loop until the animation stops, for at most 2000 ms against the toggle's 250 ms.
// An animation that has not started counts as stopped, so call this after the command that starts
// it.
void finish(QAbstractAnimation *animation)
{
    QVERIFY(animation);
    QTRY_COMPARE_WITH_TIMEOUT(animation->state(), QAbstractAnimation::Stopped, 2000);
}

} // namespace

void TestSidebar::init() {}

void TestSidebar::collapsedFromSettings()
{
    TestEnv env;
    QVERIFY(save_local_data(Json{{"sidebar_collapsed", true}}));
    ScriptedPrompts prompts;
    MainWindow w(&prompts);
    check_collapsed(w, true);
}

void TestSidebar::expandedByDefault()
{
    TestEnv env;
    ScriptedPrompts prompts;
    MainWindow w(&prompts);
    check_collapsed(w, false);
    QVERIFY(w.project_config.is_object());
}

// The inner blocks destroy one window before the next is built, so the new one has to learn its
// state from the stored data. The second toggle expands again, and the third window shows that
// this state is stored too.
void TestSidebar::stateSurvivesRestart()
{
    TestEnv env;
    ScriptedPrompts prompts;
    {
        MainWindow w(&prompts);
        w._toggle_sidebar_animation();
        QCOMPARE(w.anim_sidebar->startValue().toInt(), METRICS.SIDEBAR_WIDTH);
        QCOMPARE(w.anim_sidebar->endValue().toInt(), 50);
        QCOMPARE(w.anim_sidebar->duration(), 250);
        QCOMPARE(w.sidebar->minimumWidth(), 50);
        finish(w.anim_sidebar);
        check_collapsed(w, true);
        QCOMPARE(load_local_data().value("sidebar_collapsed", false), true);
    }
    {
        MainWindow w(&prompts);
        check_collapsed(w, true);
        w._toggle_sidebar_animation();
        QCOMPARE(w.anim_sidebar->startValue().toInt(), 50);
        finish(w.anim_sidebar);
        check_collapsed(w, false);
    }
    MainWindow w(&prompts);
    check_collapsed(w, false);
}

void TestSidebar::toggleKeepsOtherWritersKeys()
{
    TestEnv env;
    ScriptedPrompts prompts;
    MainWindow w(&prompts);
    // Another writer stores its key after the window was built.
    QVERIFY(save_local_data(Json{{"email", "otro@taller.com"}, {"rol", "Carpintero"}}));
    w._toggle_sidebar_animation();
    // Read without waiting for the animation: the state has to be stored by the time the toggle
    // returns, beside the keys written since the window was built.
    const Json stored = load_local_data();
    QCOMPARE(stored.value("rol", std::string()), std::string("Carpintero"));
    QCOMPARE(stored.value("email", std::string()), std::string("otro@taller.com"));
    QCOMPARE(stored.value("sidebar_collapsed", false), true);
}

void TestSidebar::drawerSlideInAndOut()
{
    TestEnv env;
    ScriptedPrompts prompts;
    MainWindow w(&prompts);
    w.show();
    const int open_width = METRICS.SIDEBAR_WIDTH + 60;
    QTest::mouseClick(w.btn_config, Qt::LeftButton);
    QVERIFY(w.left_drawer->is_open);
    QCOMPARE(w.left_drawer->title_text(), QStringLiteral("Configuración"));
    QCOMPARE(w.left_drawer->project_config, &w.project_config);
    QCOMPARE(w.sidebar->minimumWidth(), 0);
    finish(w.anim_group);
    QCOMPARE(w.sidebar->maximumWidth(), 0);
    QCOMPARE(w.left_drawer->maximumWidth(), open_width);

    QPushButton *back = nullptr;
    for (QPushButton *b : w.left_drawer->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("← Volver"))
            back = b;
    QVERIFY(back);
    QTest::mouseClick(back, Qt::LeftButton);
    QVERIFY(!w.left_drawer->is_open);
    finish(w.anim_group);
    QCOMPARE(w.sidebar->maximumWidth(), METRICS.SIDEBAR_WIDTH);
    QCOMPARE(w.sidebar->minimumWidth(), METRICS.SIDEBAR_WIDTH);
    QCOMPARE(w.left_drawer->maximumWidth(), 0);

    QTest::mouseClick(w.btn_profile, Qt::LeftButton);
    QCOMPARE(w.left_drawer->title_text(), QStringLiteral("Mi Perfil"));
}

void TestSidebar::drawerWhileCollapsed()
{
    TestEnv env;
    QVERIFY(save_local_data(Json{{"sidebar_collapsed", true}}));
    ScriptedPrompts prompts;
    MainWindow w(&prompts);
    w.show();
    w._open_left_drawer(QStringLiteral("about"));
    // Index 0 of the group is the sidebar's animation. It has to start from the collapsed 50, not
    // from METRICS.SIDEBAR_WIDTH.
    auto *side = qobject_cast<QPropertyAnimation *>(w.anim_group->animationAt(0));
    QCOMPARE(side->startValue().toInt(), 50);
    QCOMPARE(side->endValue().toInt(), 0);
    finish(w.anim_group);
    // The toggle first closes the drawer; the closed drawer must not stay on screen.
    w._toggle_sidebar_animation();
    QVERIFY(!w.left_drawer->is_open);
    finish(w.anim_group);

    finish(w.anim_sidebar);
    check_collapsed(w, false);
    QCOMPARE(w.left_drawer->maximumWidth(), 0);
}

void TestSidebar::everyDrawerPageHasItsButton()
{
    const QString bundle = QStringLiteral(VD_BUILD_DIR "/resources.rcc");
    QVERIFY(QResource::registerResource(bundle));
    // Registration is global to the process, so the guard undoes it even when a failed check
    // returns early. Declared before the window, it runs after the window is destroyed.
    const auto unregister = qScopeGuard([&bundle] { QResource::unregisterResource(bundle); });
    TestEnv env;
    ScriptedPrompts prompts;
    MainWindow w(&prompts);
    const std::vector<DrawerPage> &pages = UnifiedLeftDrawer::pages();
    QCOMPARE(w.left_drawer->stack->count(), int(pages.size()));
    // The drawer's buttons close the sidebar's list, in the drawer's order.
    const qsizetype first = w.sidebar_buttons.size() - qsizetype(pages.size());
    QVERIFY(first > 0);
    for (size_t i = 0; i < pages.size(); ++i) {
        QToolButton *button = w.sidebar_buttons.at(first + qsizetype(i));
        QCOMPARE(button->text(), pages[i].title);
        QCOMPARE(button->objectName(), pages[i].button_name);
        QVERIFY2(!button->icon().isNull(), qPrintable(pages[i].icon)); // a file of the icon set
        button->click();
        QVERIFY(w.left_drawer->is_open);
        QCOMPARE(w.left_drawer->title_text(), pages[i].title);
        QCOMPARE(w.left_drawer->current_page(), int(i));
        // Closes the drawer so that is_open in the next round can only come from that round's
        // click.
        w.left_drawer->close_drawer();
    }
    QCOMPARE(w.sidebar_buttons.at(first + 1), w.btn_config);
    QCOMPARE(w.sidebar_buttons.last(), w.btn_profile);
}
