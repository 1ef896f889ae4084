// A scripted user session for looking at the program under Xvfb: a report
// through the import signal, the three exports, a save, a fresh start and the
// open of the saved project, with a screenshot of the window after each step.
// Boxes are answered by the script; every box's text is printed.
#include "app/app_controller.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

namespace {

// Answers at once without opening a dialog, so the session never stops for a user.
class PrintingPrompts : public Prompts
{
public:
    int message(QWidget *, const MessageSpec &spec) override
    {
        // Line breaks become " / " so that each box takes one line of output. The text is copied
        // first because replace changes the string it is called on.
        std::printf("BOX [%s] %s\n", qPrintable(spec.title),
                    qPrintable(QString(spec.text).replace(QLatin1Char(0x0a), QStringLiteral(" / "))));
        return spec.buttons.isEmpty() ? int(QMessageBox::Ok) : 0;
    }
    QStringList pick(QWidget *, const PickerSpec &) override { return {}; }
};

// Callers start the action first and wait afterwards, so the signal has to arrive from the event
// loop: one emitted before the connection is missed. The wait then ends after 20 seconds, and the
// script goes on as if the signal had come.
template <typename Signal>
void wait_for(AppController *c, Signal signal)
{
    QEventLoop loop;
    // The further 300 ms let pending updates and repaints run before the window is grabbed. The
    // loop is the timers' receiver, so one still pending when it is destroyed never fires.
    QObject::connect(c, signal, &loop, [&loop] { QTimer::singleShot(300, &loop, &QEventLoop::quit); });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
}

// Renders the window itself, not the screen. The folder must already exist, since save creates
// none.
void shot(AppController &c, const QString &dir, const QString &name)
{
    c.ui()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before the argument check because QApplication removes Qt's own options, such as
    // -platform, from argc and argv.
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "drive_controller REPORT OUTDIR SHOTDIR\n");
        return 2;
    }
    const QString report = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString shots = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(out);
    // Declared before both controllers, which receive a pointer to it, so it outlives them.
    PrintingPrompts prompts;
    AppController::Options options;
    options.prompts = &prompts;
    const QString project = out + QStringLiteral("/Obra Demo.dpro");
    {
        // The block ends this controller's life before the second one is built, which makes the
        // next block a fresh start.
        AppController c(options);
        c.wire();
        c.ui()->resize(1600, 900);
        c.ui()->show();
        // Emitting the window's signal takes the path a user's action takes, so wire() has to come
        // first.
        emit c.ui()->sig_load_files({report});
        wait_for(&c, &AppController::import_finished);
        shot(c, shots, QStringLiteral("1_imported"));
        std::printf("TITLE %s\n", qPrintable(c.ui()->windowTitle()));
        // All three exports report through the same signal, so each is awaited before the next
        // begins.
        emit c.ui()->sig_export_excel(out + QStringLiteral("/Reporte_Corte.xlsx"));
        wait_for(&c, &AppController::export_finished);
        emit c.ui()->sig_export_layout(out);
        wait_for(&c, &AppController::export_finished);
        emit c.ui()->sig_export_pdf(out);
        wait_for(&c, &AppController::export_finished);
        emit c.ui()->sig_save_project(project);
        wait_for(&c, &AppController::save_finished);
        std::printf("TITLE %s\n", qPrintable(c.ui()->windowTitle()));
        shot(c, shots, QStringLiteral("2_saved"));
        c.shutdown();
    }
    {
        AppController c(options);
        c.wire();
        c.ui()->resize(1600, 900);
        c.ui()->show();
        // Taken before the project is opened, to show the window as it starts.
        shot(c, shots, QStringLiteral("3_restarted"));
        emit c.ui()->sig_load_project(project);
        wait_for(&c, &AppController::project_load_finished);
        std::printf("TITLE %s\n", qPrintable(c.ui()->windowTitle()));
        shot(c, shots, QStringLiteral("4_reopened"));
        c.shutdown();
    }
    return 0;
}
