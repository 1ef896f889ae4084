// Screenshots of the side drawer under Xvfb for one density tier: each of its
// pages, the about page's three answers (current, no connection, newer with a
// download link outside the allowed hosts) and the announcement dialog.
//   drawer_shot OUTDIR SCREEN_HEIGHT CURRENT_URL BROKEN_URL NEWER_URL
// The URLs are base addresses of fake services on 127.0.0.1. Uses a throw-away
// settings folder; Qt's own boxes are real and closed by the script.
#include "app/app_appearance.h"
#include "gui/announcement_dialog.h"
#include "gui/drawer/about_page.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "gui/mainwindow/theme_access.h"
#include "support/shot_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

QString g_out;
QString g_tier;
// Folder that write_ini() writes to; main fills it before the first call.
QString g_settings_folder;

// Replaces the whole settings file, so each call switches the service address and the allowed
// hosts together. The file is closed on return, which puts the text on disk before the click that
// follows in a step.
void write_ini(const QString &base, const QString &hosts)
{
    QFile ini(g_settings_folder + QStringLiteral("/vadovada_service.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    ini.write(QStringLiteral("[service]\nbase_url=%1\nallowed_link_hosts=%2\nsupport_email=soporte@maker.test\n")
                  .arg(base, hosts)
                  .toUtf8());
}

// Names the file after the tier and the step: height 1080 and "about_error" give
// OUTDIR/1080_about_error.png. The leading :: picks the helper from outside this namespace.
void grab_step(const QString &name)
{
    ::grab_screen(g_out + QLatin1Char('/') + g_tier + QLatin1Char('_') + name + QStringLiteral(".png"));
}

// Closes the box in front; `yes` presses its Yes button.
void close_box(bool yes)
{
    // With no modal box open, or one of another type, the step does nothing and the script goes
    // on.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box)
        return;
    // Line breaks become '/' so that each box takes one line of output.
    std::printf("BOX [%s] %s\n", qPrintable(box->windowTitle()), qPrintable(box->text().replace(u'\n', u'/')));
    // done() closes the box whichever buttons it has; it also serves when Yes was asked for but
    // the box has no such button.
    if (yes && box->button(QMessageBox::Yes))
        box->button(QMessageBox::Yes)->click();
    else
        box->done(QMessageBox::Ok);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: drawer_shot OUTDIR SCREEN_HEIGHT CURRENT_URL BROKEN_URL NEWER_URL\n");
        return 2;
    }
    const ShotUserFolders folders;
    g_settings_folder = folders.user_folder();
    QApplication app(argc, argv);
    g_out = QString::fromLocal8Bit(argv[1]);
    const int height = QString::fromLocal8Bit(argv[2]).toInt();
    const QString current = QString::fromLocal8Bit(argv[3]);
    const QString broken = QString::fromLocal8Bit(argv[4]);
    const QString newer = QString::fromLocal8Bit(argv[5]);
    g_tier = QString::number(height);
    write_ini(current, QStringLiteral("maker.test"));

    load_app_resources();
    install_qt_spanish_translations();
    // Comes before the appearance and the window are made, so that both can use the sizes for this
    // height.
    METRICS.calibrate_to_screen(height);
    apply_application_appearance(app);

    MainWindow window;
    window.project_config["name"] = "Taller Ruiz";
    window.project_config["phone"] = "+51 984 112 233";
    size_like_screen(window, height);
    window.show();
    UnifiedLeftDrawer *drawer = window.left_drawer;

    std::vector<std::function<void()>> steps;
    for (const DrawerPage &page : UnifiedLeftDrawer::pages()) {
        // The steps run long after this loop has ended, so each keeps its own copy of the section
        // name. Opening and grabbing are separate steps to give the drawer time to settle in
        // between.
        const QString section = page.section;
        steps.push_back([&window, section] { window._open_left_drawer(section); });
        steps.push_back([&window, section] {
            grab_widget(window,
                        g_out + QLatin1Char('/') + g_tier + QStringLiteral("_page_") + section
                            + QStringLiteral(".png"));
        });
    }
    steps.push_back([&] {
        window._open_left_drawer(QStringLiteral("about"));
        drawer->page_about->btn_update->click();
    });
    steps.push_back([] {
        grab_step(QStringLiteral("about_current"));
        close_box(false);
    });
    // Each answer takes a pair of steps: one points the settings at another service and clicks,
    // the next grabs and closes the box that came up.
    steps.push_back([&] {
        write_ini(broken, QStringLiteral("maker.test"));
        drawer->page_about->btn_update->click();
    });
    steps.push_back([] {
        grab_step(QStringLiteral("about_error"));
        close_box(false);
    });
    // The allowed host changes along with the address, so the link offered by this service falls
    // outside the list. Pressing Yes in the next step then leads to the alert grabbed after it.
    steps.push_back([&] {
        write_ini(newer, QStringLiteral("otro.test"));
        drawer->page_about->btn_update->click();
    });
    steps.push_back([] {
        grab_step(QStringLiteral("about_newer"));
        close_box(true);
    });
    steps.push_back([] {
        grab_step(QStringLiteral("about_alert"));
        close_box(false);
    });
    // The window is its parent and deletes it. It is opened with show(), which returns at once, so
    // the step that grabs it can be scheduled.
    auto *dialog = new AnnouncementDialog(
        Json{{"id", 12},
             {"titulo", "Feria del Mueble 2024"},
             {"mensaje",
              "Visítanos en el stand 14: demostraciones en vivo de la optimización de cortes y descuentos "
              "para talleres registrados."},
             {"url_accion", "https://maker.test/feria"},
             {"texto_boton", "Ver detalles"}},
        &window);
    steps.push_back([dialog] { dialog->show(); });
    steps.push_back([dialog] {
        grab_step(QStringLiteral("announcement"));
        dialog->reject();
    });
    steps.push_back([] { qApp->exit(0); });

    // The next step is scheduled after the current one returns, so a step must not block in a box
    // it opens: the step that closes the box would never come. Timers still fire while a box
    // opened from the event loop waits. The lambda refers to itself by reference, which holds
    // because main stays in exec() meanwhile.
    std::function<void(size_t)> run = [&](size_t i) {
        if (i >= steps.size())
            return;
        steps[i]();
        QTimer::singleShot(900, [&run, i] { run(i + 1); });
    };
    // Starts once the event loop runs, with 600 ms for the window to appear.
    QTimer::singleShot(600, [&] { run(0); });
    return app.exec();
}
