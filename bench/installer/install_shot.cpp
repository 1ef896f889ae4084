// Screenshots of the install page for one density tier, with the real
// controller and tools: the catalogue, two sections open, the busy dialog of a
// download and the box that ends it.
//   install_shot OUTDIR SCREEN_HEIGHT SERVICE_URL
// SERVICE_URL is the base address of tools/fake_service.py (run it with
// --delay 3 to see the busy dialog). Uses a throw-away user folder with a
// Polyboard 8 library; the build's reg.exe and tasklist come first on PATH.
#include "app/app_appearance.h"
#include "app/app_controller.h"
#include "base/theme/theme.h"
#include "gui/drawer/install_page.h"
#include "gui/drawer/seccion_acordeon.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/mainwindow/main_window.h"
#include "platform/registry.h"
#include "support/shot_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Both are set in main before the first step and form the picture names, such as
// OUTDIR/1080_busy.png.
QString g_out;
QString g_tier;

// Takes the screen rather than the main window, so that a dialog, a window of its own, is in the
// picture.
void grab_step(const QString &name)
{
    ::grab_screen(g_out + u'/' + g_tier + u'_' + name + QStringLiteral(".png"));
}

// The page's sections in layout order. Gives an empty list while the page has no dynamic layout,
// and skips items that are not sections. The steps call it afresh instead of keeping pointers to
// widgets that the page may replace.
QList<SeccionAcordeon *> sections(InstallPage *page)
{
    QList<SeccionAcordeon *> out;
    for (int i = 0; page->dyn_layout && i < page->dyn_layout->count(); ++i)
        if (auto *s = qobject_cast<SeccionAcordeon *>(page->dyn_layout->itemAt(i)->widget()))
            out.append(s);
    return out;
}

} // namespace

// Sets up the user folder, settings and registry first, then the look, then the controller and
// window, and finally plays a list of timed steps inside the event loop.
int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: install_shot OUTDIR SCREEN_HEIGHT SERVICE_URL\n");
        return 2;
    }
    // Declared first, so it is destroyed after the application, the controller and everything else
    // that uses its folders.
    const ShotUserFolders folders;
    qputenv("PATH", QByteArray(VD_BUILD_DIR "/tools:") + qgetenv("PATH"));
    const QString settings = folders.user_folder();
    QApplication app(argc, argv);
    g_out = QString::fromLocal8Bit(argv[1]);
    const int height = QString::fromLocal8Bit(argv[2]).toInt();
    g_tier = QString::number(height);

    QFile ini(settings + QStringLiteral("/vadovada_service.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    // The service address goes in as given on the command line, and the file is closed so that it
    // is complete before the controller is created.
    ini.write("[service]\nbase_url=" + QByteArray(argv[3]) + "\n");
    ini.close();
    const QString library = folders.home() + QStringLiteral("/PB8");
    QDir().mkpath(library + QStringLiteral("/Methods"));
    platform::RegValue value;
    value.text = library + QStringLiteral("/Methods");
    platform::Registry().set_value(QStringLiteral("Software\\Boole & Partners\\PolyBoard 8\\Folders"),
                                   QStringLiteral("Library"), value);

    load_app_resources();
    // The metrics follow the height argument, not the real screen, so one machine can picture
    // every tier. This comes before the style sheet and the window, which are built from them.
    METRICS.calibrate_to_screen(height);
    apply_application_appearance(app);

    AppController::Options options;
    options.start_watch = false;
    options.periodic_delay_ms = -1;
    AppController controller(options);
    controller.wire();
    MainWindow &window = *controller.ui();
    size_like_screen(window, height);
    window.show();
    InstallPage *page = window.left_drawer->page_install;

    std::vector<std::function<void()>> steps;
    steps.push_back([&] { window._open_left_drawer(QStringLiteral("install")); });
    steps.push_back([&] { grab_widget(window, g_out + u'/' + g_tier + QStringLiteral("_catalogue.png")); });
    // Opens the second and third sections, or fewer if the catalogue is shorter. The picture is
    // left to the next step, which gives the layout time to settle.
    steps.push_back([&] {
        const QList<SeccionAcordeon *> found = sections(page);
        for (int i = 1; i < found.size() && i < 3; ++i)
            found[i]->toggle();
    });
    steps.push_back([&] { grab_widget(window, g_out + u'/' + g_tier + QStringLiteral("_sections.png")); });
    // Presses the first button in the third section. A section makes its rows when first opened,
    // so this relies on the toggle two steps earlier.
    steps.push_back([&] {
        const QList<SeccionAcordeon *> found = sections(page);
        if (found.size() > 2)
            found[2]->content_area->findChild<QPushButton *>()->click();
    });
    steps.push_back([] { grab_step(QStringLiteral("busy")); });
    // The empty steps only pass time: the outcome is pictured five steps after the click, 4.5 s
    // later, which leaves room for a service delay of 3 s.
    steps.push_back([] {});
    steps.push_back([] {});
    steps.push_back([] {});
    steps.push_back([] {
        grab_step(QStringLiteral("outcome"));
        // The box is pictured before it is closed, and closed before the step that quits, so no
        // modal loop is still open then. Its text is printed on one line, with slashes for line
        // breaks.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            std::printf("BOX [%s] %s\n", qPrintable(box->windowTitle()), qPrintable(box->text().replace(u'\n', u'/')));
            box->done(QMessageBox::Ok);
        }
    });
    steps.push_back([] { qApp->exit(0); });

    // The next step is scheduled once the present one has returned, so a step that blocks in a
    // dialog's own loop would hold up the rest. `run` and `steps` are captured by reference and
    // outlive the timers' use of them, since both last until after exec() returns.
    std::function<void(size_t)> run = [&](size_t i) {
        if (i >= steps.size())
            return;
        steps[i]();
        QTimer::singleShot(900, [&run, i] { run(i + 1); });
    };
    QTimer::singleShot(600, [&] { run(0); });
    const int status = app.exec();
    // Shut down after the event loop has ended but while the application object still exists.
    controller.shutdown();
    return status;
}
