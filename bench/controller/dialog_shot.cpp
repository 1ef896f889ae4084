// Grabs the screen while Qt's own dialogs are up over the styled main window,
// for looking at their language and look under Xvfb: the report picker, the
// Save-As picker, a box with standard buttons, and an import cancelled while
// its large report is still being read. dialog_shot OUTDIR [sin-traduccion]
// (not a benchmark, not run by CI; uses a throw-away settings folder).
#include "app/app_appearance.h"
#include "app/app_controller.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "support/shot_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QGuiApplication>
#include <QResource>
#include <QScreen>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Grabs the screen once the modal dialog is up, then closes it.
void grab_then_close(const QString &file)
{
    QTimer::singleShot(900, [file] {
        grab_screen(file);
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
}

// A report of 60,000 lines, cancelled right after its read has started.
void shoot_cancelled_import(const QString &out, const QString &folder)
{
    const QString report = folder + QStringLiteral("/Obra/reporte general zq.txt");
    QDir().mkpath(folder + QStringLiteral("/Obra"));
    QFile file(report);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (int i = 0; i < 60000; ++i)
        file.write(QStringLiteral("~Cocina~P%1~Melamina~18~1~%2~300~1~~~~~Obra\n").arg(i).arg(300 + i % 900).toUtf8());
    file.close();
    AppController::Options options;
    options.start_watch = false;
    AppController controller(options);
    controller.wire();
    controller.ui()->resize(1600, 900);
    controller.ui()->show();
    QEventLoop loop;
    QObject::connect(&controller, &AppController::import_finished, &loop, &QEventLoop::quit);
    controller.handle_load_files({report});
    QTimer::singleShot(30, [&] {
        if (JobProgressDialog *dlg = controller.progress_dlg())
            if (auto *cancel = dlg->findChild<QPushButton *>())
                cancel->click();
    });
    QTimer::singleShot(80, [&] { grab_screen(out + QStringLiteral("/cancelando.png")); });
    loop.exec();
    controller.shutdown();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialog_shot OUTDIR\n");
        return 2;
    }
    const ShotUserFolders folders;
    QDir().mkpath(folders.home() + QStringLiteral("/Documents/Obras"));
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    load_app_resources();
    if (argc < 3 || QString::fromLocal8Bit(argv[2]) != QStringLiteral("sin-traduccion"))
        install_qt_spanish_translations();
    calibrate_density(false);
    apply_application_appearance(app);

    MainWindow window;
    window.resize(1600, 900);
    window.show();
    QTimer::singleShot(500, [&] {
        grab_then_close(out + QStringLiteral("/picker_open.png"));
        window._open_files_dialog();
        grab_then_close(out + QStringLiteral("/picker_save.png"));
        window._export_excel_dialog();
        grab_then_close(out + QStringLiteral("/box_buttons.png"));
        window.prompts().question(&window, QStringLiteral("Pregunta"), QStringLiteral("¿Continuar?"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        window.hide();
        shoot_cancelled_import(out, folders.home());
        app.exit(0);
    });
    return app.exec();
}
