/*
 * Builds a whole main window for each density tier and compares its margins, icons, panel widths
 * and row height with fixed numbers. The tier comes from the shared METRICS object, which is
 * calibrated to a screen height before the window is built and keeps its state from one row to the
 * next. The order of the rows is therefore part of the test.
 */
#include "test_mainwindow.h"

#include "scripted_prompts.h"
#include "support/test_env.h"

#include "gui/drawer/unified_left_drawer.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/theme_access.h"
#include "gui/mainwindow/zq_table.h"
#include "gui/theme/style_sheet.h"

#include <QFrame>
#include <QHeaderView>
#include <QLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>

void TestDensityTiers::tierNumbers_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("page_margin");
    QTest::addColumn<int>("box_margin");
    QTest::addColumn<int>("box_spacing");
    QTest::addColumn<int>("primary_icon");
    QTest::addColumn<int>("secondary_icon");
    QTest::addColumn<int>("sidebar");
    QTest::addColumn<int>("drawer");
    // The only column that grows as the tiers get denser, from 13px to 17px; the other sizes
    // shrink.
    QTest::addColumn<QString>("pad");
    QTest::addColumn<int>("row_height");
    // The metrics only move towards denser tiers, so the rows run in this order.
    QTest::newRow("spacious") << 1080 << 24 << 3 << 5 << 19 << 20 << 260 << 320 << QStringLiteral("13px") << 35;
    QTest::newRow("compact (768, as --force-compact)")
        << 768 << 16 << 2 << 3 << 16 << 17 << 220 << 280 << QStringLiteral("15px") << 30;
    QTest::newRow("ultra-compact") << 700 << 8 << 1 << 1 << 12 << 13 << 180 << 240 << QStringLiteral("17px") << 25;
}

void TestDensityTiers::tierNumbers()
{
    QFETCH(int, height);
    QFETCH(int, page_margin);
    QFETCH(int, box_margin);
    QFETCH(int, box_spacing);
    QFETCH(int, primary_icon);
    QFETCH(int, secondary_icon);
    QFETCH(int, sidebar);
    QFETCH(int, drawer);
    QFETCH(QString, pad);
    QFETCH(int, row_height);
    // Has to come before the window is created, so that the window is laid out with this tier's
    // sizes and not those of the row before.
    METRICS.calibrate_to_screen(height);
    TestEnv env;
    // Declared before the window, which is given its address, so that it is destroyed after the
    // window.
    ScriptedPrompts prompts;
    MainWindow w(&prompts);

    // The left container is found by its place as the first item in the page's layout, so putting
    // another widget before it breaks this lookup.
    QWidget *left_container = w.page_phase1->layout()->itemAt(0)->widget();
    QCOMPARE(left_container->layout()->contentsMargins(), QMargins(page_margin, page_margin, page_margin, page_margin));
    auto *box = w.findChild<QFrame *>(QStringLiteral("SecondaryActionBox"));
    QVERIFY(box);
    QCOMPARE(box->layout()->contentsMargins(), QMargins(box_margin, box_margin, box_margin, box_margin));
    QCOMPARE(box->layout()->spacing(), box_spacing);
    QCOMPARE(w.btn_import->iconSize(), QSize(primary_icon, primary_icon));
    QCOMPARE(w.btn_delete->iconSize(), QSize(secondary_icon, secondary_icon));
    QCOMPARE(w.sidebar->maximumWidth(), sidebar);
    // The padding is read by filling a one-token style template, which checks the number that goes
    // into the style sheet without searching the full text.
    QCOMPARE(fill_style_template(QStringLiteral("@SIDEBAR_PAD")), pad);
    QCOMPARE(w.table->verticalHeader()->defaultSectionSize(), row_height);

    w._open_left_drawer(QStringLiteral("install"));
    // The second animation in the group is the drawer's slide. Its end value is already set when
    // the drawer starts to open, so the target width is checked without waiting for the movement
    // to finish.
    auto *slide = qobject_cast<QPropertyAnimation *>(w.anim_group->animationAt(1));
    QCOMPARE(slide->endValue().toInt(), drawer);
    QCOMPARE(w.left_drawer->title_text(), QStringLiteral("Instalación"));
}
