/*
 * Checks the drawer as a frame around its four pages. open_section takes a key, picks title and
 * stack page by it and may adopt a config map by pointer; close_drawer shuts the drawer and emits
 * closed. Pages and title survive a closing, so several tests open sections in turn and look at
 * what stayed. The drawer comes from DrawerFixture except in the watchdog test, where the alert is
 * set through a whole MainWindow. The remaining tests compare margins, cards and buttons with
 * METRICS and fixed object names.
 */
#include "drawer_fixture.h"
#include "test_drawer.h"

#include "base/settings/settings_store.h"
#include "gui/drawer/about_page.h"
#include "gui/drawer/config_page.h"
#include "gui/drawer/profile_page.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/theme_access.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>

void TestDrawerFrame::newDrawerIsClosed()
{
    DrawerFixture f(false);
    UnifiedLeftDrawer &d = *f.drawer;
    QVERIFY(!d.is_open);
    // Both limits at zero pin the width to nothing, so a drawer that was never opened takes no
    // room.
    QCOMPARE(d.minimumWidth(), 0);
    QCOMPARE(d.maximumWidth(), 0);
    QCOMPARE(d.title_text(), QStringLiteral("Sección"));
    QCOMPARE(d.current_page(), 0);
    // The page numbers used in the rows below follow this order: 0 install, 1 config, 2 about, 3
    // profile.
    QCOMPARE(d.stack->count(), 4);
    QCOMPARE(d.stack->widget(1), d.page_config);
    QCOMPARE(d.stack->widget(2), d.page_about);
    QCOMPARE(d.stack->widget(3), d.page_profile);
    QCOMPARE(d.objectName(), QStringLiteral("UnifiedLeftDrawer"));
    // Before a map is passed in, project_config points to an empty object and is not null, so it
    // can be read without a check.
    QVERIFY(d.project_config->is_object() && d.project_config->empty());
}

void TestDrawerFrame::openSection_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("page");
    // Page 0 is current on a new drawer anyway; here the title is what shows that the key was
    // understood.
    QTest::newRow("install") << ""
                             << "install"
                             << "Instalación" << 0;
    QTest::newRow("config") << ""
                            << "config"
                            << "Configuración" << 1;
    QTest::newRow("about") << ""
                           << "about"
                           << "Acerca de" << 2;
    QTest::newRow("profile") << ""
                             << "profile"
                             << "Mi Perfil" << 3;
    QTest::newRow("config while open on about") << "about"
                                                << "config"
                                                << "Configuración" << 1;
    // An unknown key changes neither title nor page; "ajustes" leaves the about page in place.
    QTest::newRow("unknown keeps about") << "about"
                                         << "ajustes"
                                         << "Acerca de" << 2;
    // Keys are compared with their case: "Config" counts as unknown and the profile page stays.
    QTest::newRow("letter case differs") << "profile"
                                         << "Config"
                                         << "Mi Perfil" << 3;
    // An empty first is skipped by the test, but an empty second is passed on, so the drawer opens
    // with its starting title and page.
    QTest::newRow("unknown on a new drawer") << ""
                                             << ""
                                             << "Sección" << 0;
}

void TestDrawerFrame::openSection()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    DrawerFixture f(false);
    UnifiedLeftDrawer &d = *f.drawer;
    QSignalSpy closed(&d, &UnifiedLeftDrawer::closed);
    if (!first.isEmpty())
        d.open_section(first);
    d.open_section(second);
    QTEST(d.title_text(), "title");
    QTEST(d.current_page(), "page");
    // Holds for unknown keys as well: the drawer opens even when no page is chosen. Switching
    // sections while it is open must not count as a closing.
    QVERIFY(d.is_open);
    QCOMPARE(closed.count(), 0);
}

void TestDrawerFrame::closeEmitsOnlyWhenOpen()
{
    DrawerFixture f(false);
    UnifiedLeftDrawer &d = *f.drawer;
    QSignalSpy closed(&d, &UnifiedLeftDrawer::closed);
    d.close_drawer();
    QCOMPARE(closed.count(), 0);
    d.open_section(QStringLiteral("about"));
    d.close_drawer();
    // Closing twice is deliberate: the second call finds the drawer shut and must leave the count
    // at 1.
    d.close_drawer();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!d.is_open);
    QCOMPARE(d.title_text(), QStringLiteral("Acerca de")); // the page stays for the next opening
}

void TestDrawerFrame::configMapIsTheWindowsOwn()
{
    DrawerFixture f(false);
    UnifiedLeftDrawer &d = *f.drawer;
    Json window_config = Json{{"name", "Ana"}, {"rol", "x"}};
    // The drawer keeps the address of the map and makes no copy, so the map has to exist for as
    // long as the drawer may use it.
    d.open_section(QStringLiteral("config"), &window_config);
    d.open_section(QStringLiteral("profile")); // without a map: the same one stays
    QCOMPARE(d.project_config, &window_config);
    QCOMPARE(d.page_profile->e_name->text(), QStringLiteral("Ana"));
    d.page_profile->e_name->setText(QStringLiteral("Beatriz"));
    d.page_profile->save_profile_data();
    QCOMPARE_JSON(window_config["name"], Json("Beatriz")); // no copy step
    Json empty_map = Json::object();
    d.open_section(QStringLiteral("about"), &empty_map); // an empty map is a map too
    QCOMPARE(d.project_config, &empty_map);
}

void TestDrawerFrame::watchdogAlertSurvivesClosing()
{
    TestEnv env;
    ScriptedPrompts prompts;
    MainWindow w(&prompts);
    UnifiedLeftDrawer *d = w.left_drawer;
    // Both names point to one label, so the state checked through the drawer is the one shown on
    // the config page.
    QCOMPARE(d->lbl_watchdog_alert, d->page_config->lbl_watchdog_alert);
    // isHidden reads the label's own flag. isVisible would not do, because it is false whenever
    // the window around it is not shown, as here.
    QVERIFY(d->lbl_watchdog_alert->isHidden());
    // Set before the section is opened for the first time: neither opening, closing nor switching
    // pages may reset it.
    w.set_watchdog_alert(true);
    d->open_section(QStringLiteral("config"), &w.project_config);
    d->close_drawer();
    QVERIFY(!d->lbl_watchdog_alert->isHidden());
    d->open_section(QStringLiteral("about"), &w.project_config);
    d->open_section(QStringLiteral("config"), &w.project_config);
    QVERIFY(!d->lbl_watchdog_alert->isHidden());
    // The alert is a notice only; the folder buttons stay usable while it shows.
    QVERIFY(d->page_config->btn_open_folder->isEnabled());
    QVERIFY(d->page_config->btn_restore_folder->isEnabled());
    w.set_watchdog_alert(false);
    QVERIFY(d->lbl_watchdog_alert->isHidden());
}

void TestDrawerFrame::pageShellsShareTheirLook()
{
    DrawerFixture f(false);
    // The casts give the braced list one element type, which the loop needs to deduce it from
    // three different page classes.
    for (QWidget *page : {static_cast<QWidget *>(f.drawer->page_config), static_cast<QWidget *>(f.drawer->page_about),
                          static_cast<QWidget *>(f.drawer->page_profile)}) {
        auto *scroll = page->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QVERIFY(scroll->widgetResizable());
        QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        const QMargins m = scroll->widget()->layout()->contentsMargins();
        // QMargins takes left, top, right, bottom: the right margin is deliberately compared with
        // a different metric than the left.
        QCOMPARE(m, QMargins(METRICS.MARGIN_BASE, METRICS.MARGIN_LARGE, METRICS.MARGIN_XL, METRICS.MARGIN_LARGE));
        QVERIFY(!page->findChildren<QFrame *>(QStringLiteral("DrawerCard")).isEmpty());
    }
    QCOMPARE(f.drawer->page_config->findChildren<QFrame *>(QStringLiteral("DrawerCard")).size(), 2);
    // findChildren searches the whole tree, so it also returns the line edit that an editable
    // combo box owns. That one is a child of combo_country and is left out of the naming rule.
    for (QLineEdit *e : f.drawer->page_profile->findChildren<QLineEdit *>())
        if (e->parent() != static_cast<QObject *>(f.drawer->page_profile->combo_country))
            QCOMPARE(e->objectName(), QStringLiteral("DrawerInput"));
}

void TestDrawerFrame::buttons_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("pointing_hand"); // made by _create_main_btn
    QTest::newRow("open folder") << "Abrir Carpeta"
                                 << "DrawerBtnPrimary" << false;
    QTest::newRow("assign folder") << "Asignar Carpeta Manualmente"
                                   << "DrawerBtnSecondary" << false;
    QTest::newRow("edge-band catalogue") << "🎨 Administrar Enchapes"
                                         << "DrawerBtnGold" << false;
    QTest::newRow("update check") << "Buscar Actualizaciones"
                                  << "DrawerBtnPrimary" << true;
    QTest::newRow("save profile") << "Guardar Perfil"
                                  << "DrawerBtnDarkGreen" << true;
}

void TestDrawerFrame::buttons()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(bool, pointing_hand);
    DrawerFixture f(false);
    QPushButton *button = nullptr;
    // Searches the whole stack, so the page need not be opened. The text is the key: if two
    // buttons shared one, the last found would be taken.
    for (QPushButton *b : f.drawer->stack->findChildren<QPushButton *>())
        if (b->text() == text)
            button = b;
    QVERIFY(button);
    QCOMPARE(button->objectName(), name);
    QCOMPARE(button->minimumWidth(), 220);
    QCOMPARE(button->maximumWidth(), 280);
    QCOMPARE(button->minimumHeight(), METRICS.BUTTON_HEIGHT);
    // WA_SetCursor tells whether the button has a cursor of its own; cursor() alone would return
    // the one inherited from its parent.
    QCOMPARE(button->testAttribute(Qt::WA_SetCursor), pointing_hand);
    if (pointing_hand)
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QLayoutItem *item = nullptr;
    // The alignment belongs to the layout item and not to the button. The button may sit in a
    // nested layout, and indexOf looks only at a layout's direct items and gives -1 otherwise, so
    // the layouts under the parent are tried in turn.
    for (QLayout *l : button->parentWidget()->findChildren<QLayout *>())
        if (const int i = l->indexOf(button); i >= 0)
            item = l->itemAt(i);
    QVERIFY(item);
    QCOMPARE(item->alignment(), Qt::AlignCenter);
}
