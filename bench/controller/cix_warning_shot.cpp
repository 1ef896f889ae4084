// Grabs the screen while the warning about machining files that did not read
// is up, after an import of a job with one broken CIX file and one another
// program wrote (edge drills and a routed contour the reading leaves out),
// for looking at it
// under Xvfb: cix_warning_shot OUT.png [screen height, 768 by default]
// (not a benchmark, not run by CI; uses a throw-away settings folder).
#include "app/app_appearance.h"
#include "app/app_controller.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "support/shot_support.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

const char *const kGoodCix = "BEGIN ID CID3\nEND ID\nBEGIN MACRO\nLPX=700\nLPY=400\nEND MACRO\n"
                             "BEGIN MACRO\nNAME=BORE\nLAY=\"Taladro\"\nX=37\nY=100\nDP=13\nDIA=35\nEND MACRO\n";
const char *const kBrokenCix = "BEGIN ID CID3\nEND ID\nBEGIN MACRO\nLPX=700\nLPY=400\nEND MACRO\n"
                               "BEGIN MACRO\nNAME=BORE\nLAY=\"Taladro\"\nX=1.2.3\nY=100\nEND MACRO\n";

// A door front from a CAM export: its cups on its own layer, edge drills, a
// contour and its route.
const char *const kCamCix =
    "BEGIN ID CID3\nEND ID\nBEGIN MAINDATA\nLPX=700\nLPY=400\nEND MAINDATA\n"
    "BEGIN MACRO\n\tNAME=BV\n\tPARAM,NAME=LAY,VALUE=\"Bisagras\"\n\tPARAM,NAME=X,VALUE=22.5\n"
    "\tPARAM,NAME=Y,VALUE=100\n\tPARAM,NAME=DP,VALUE=13\n\tPARAM,NAME=DIA,VALUE=35\nEND MACRO\n"
    "BEGIN MACRO\n\tNAME=BH\n\tPARAM,NAME=X,VALUE=0\n\tPARAM,NAME=Y,VALUE=32\n\tPARAM,NAME=DIA,VALUE=8\nEND MACRO\n"
    "BEGIN MACRO\n\tNAME=BH\n\tPARAM,NAME=X,VALUE=0\n\tPARAM,NAME=Y,VALUE=368\n\tPARAM,NAME=DIA,VALUE=8\nEND MACRO\n"
    "BEGIN MACRO\n\tNAME=GEO\n\tPARAM,NAME=ID,VALUE=\"G1\"\nEND MACRO\n"
    "BEGIN MACRO\n\tNAME=START_POINT\n\tPARAM,NAME=X,VALUE=60\n\tPARAM,NAME=Y,VALUE=60\nEND MACRO\n"
    "BEGIN MACRO\n\tNAME=LINE_EP\n\tPARAM,NAME=XE,VALUE=640\n\tPARAM,NAME=YE,VALUE=60\nEND MACRO\n"
    "BEGIN MACRO\n\tNAME=ENDPATH\nEND MACRO\n"
    "BEGIN MACRO\n\tNAME=ROUTG\n\tPARAM,NAME=GID,VALUE=\"G1\"\n\tPARAM,NAME=DP,VALUE=3\nEND MACRO\n";

// A kitchen job: seven pieces, four of them machined, P7's file broken, P8's read in part.
QString write_job(const QString &folder)
{
    QDir().mkpath(folder);
    write_file(folder + QStringLiteral("/P5.cix"), kGoodCix);
    write_file(folder + QStringLiteral("/P6.cix"), kGoodCix);
    write_file(folder + QStringLiteral("/P7.cix"), kBrokenCix);
    write_file(folder + QStringLiteral("/P8.cix"), kCamCix);
    QByteArray report;
    const char *const lines[] = {
        "P5~Alacena~Puerta izquierda~Melamina Blanca~18~1~700~400~1~PVC Blanco,0.45~PVC Blanco,0.45~PVC "
        "Blanco,0.45~PVC Blanco,0.45~Cocina",
        "P6~Alacena~Puerta derecha~Melamina Blanca~18~1~700~400~1~PVC Blanco,0.45~PVC Blanco,0.45~PVC Blanco,0.45~PVC "
        "Blanco,0.45~Cocina",
        "P7~Bajo~Puerta~Melamina Blanca~18~2~700~400~1~PVC Blanco,0.45~PVC Blanco,0.45~PVC Blanco,0.45~PVC "
        "Blanco,0.45~Cocina",
        "P8~Alto~Puerta~Melamina Blanca~18~1~700~400~1~PVC Blanco,0.45~PVC Blanco,0.45~PVC Blanco,0.45~PVC "
        "Blanco,0.45~Cocina",
        "~Bajo~Lateral~Melamina Blanca~18~2~720~560~1~PVC Blanco,0.45~~~~Cocina",
        "~Bajo~Base~Melamina Blanca~18~1~864~560~1~PVC Blanco,0.45~~~~Cocina",
        "~Bajo~Fondo~MDF~3~1~864~700~0~~~~~Cocina",
    };
    for (const char *line : lines)
        report += QByteArray(line) + "\n";
    const QString path = folder + QStringLiteral("/reporte general zq.txt");
    write_file(path, report);
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: cix_warning_shot OUT.png [screen height]\n");
        return 2;
    }
    const ShotUserFolders folders;
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int height = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 768;
    load_app_resources();
    install_qt_spanish_translations();
    calibrate_density(height <= 768);
    apply_application_appearance(app);

    const QString report = write_job(folders.home() + QStringLiteral("/Documents/TornalyStudio/Cocina Rosales"));
    AppController::Options options;
    options.start_watch = false;
    AppController controller(options);
    controller.wire();
    size_like_screen(*controller.ui(), height);
    controller.ui()->show();

    int status = 1;
    // The box is modal: grab once it is up, then close it.
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == controller.progress_dlg())
            return;
        poll.stop();
        QTimer::singleShot(600, [&, modal] {
            status = grab_screen(out) ? 0 : 1;
            modal->close();
        });
    });
    QEventLoop loop;
    QObject::connect(&controller, &AppController::import_finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(500, [&] {
        poll.start();
        controller.handle_load_files({report});
    });
    loop.exec();
    settle(200);
    controller.shutdown();
    return status;
}
