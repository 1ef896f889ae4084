// A scripted session of the drawings phase for looking at it under Xvfb:
// imports a report of eight pieces, five of them machined with contours,
// pockets, bores and hinge cups (CIX programs written here), opens "Planos",
// unticks the second piece, previews the first, previews the ticked ones and
// exports them, with a screenshot of the window after each step. Boxes are
// answered by the script and printed; the previews the program hands to the
// desktop are copied into OUTDIR.
// drive_drawings <screen height> OUTDIR
#include "app/app_appearance.h"
#include "app/app_controller.h"
#include "base/theme/theme.h"
#include "gui/drawings/gestor_planos_widget.h"
#include "gui/drawings/pieza_item_widget.h"
#include "gui/drawings/technical_drawings_phase.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "platform/desktop.h"
#include "support/shot_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QResource>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>

namespace {

// Boxes printed and counted; the folder picker answers `folder`.
class CountingPrompts : public PrintingPrompts
{
public:
    // The count goes up before the base class prints and answers; main waits on it to know that
    // the export has shown its box.
    int message(QWidget *parent, const MessageSpec &spec) override
    {
        ++boxes;
        return PrintingPrompts::message(parent, spec);
    }
    // The suggested directory is printed but not used: the answer is `folder`, which main sets
    // before any export.
    QStringList pick(QWidget *, const PickerSpec &spec) override
    {
        std::printf("PICKER [%s] start: %s\n", qPrintable(spec.title), qPrintable(spec.directory));
        return {folder};
    }
    QString folder;
    int boxes = 0;
};

// Keeps each preview under its own number, because the file handed over belongs to the program.
// `opened` is also what main waits on, and `out` has to be set before the first preview.
class CopyingDesktop : public platform::Desktop
{
public:
    bool open_url(const QUrl &url) override
    {
        const QString copy = out + QStringLiteral("/opened-%1.pdf").arg(++opened);
        std::printf("OPEN %s -> %s\n", qPrintable(url.toLocalFile()), qPrintable(copy));
        // QFile::copy() refuses to overwrite, so a copy left by an earlier run into the same
        // OUTDIR is removed first.
        QFile::remove(copy);
        QFile::copy(url.toLocalFile(), copy);
        return true;
    }
    void beep() override {}
    QString out;
    int opened = 0;
};

// Each entry of `params` is the rest of a PARAM line after "NAME=", such as "DP,VALUE=19". An
// empty list gives a block with only its name, as for ENDPATH.
QString macro(const char *name, const QStringList &params)
{
    QString text = QStringLiteral("BEGIN MACRO\n\tNAME=") + QLatin1String(name) + QLatin1Char('\n');
    for (const QString &p : params)
        text += QStringLiteral("\tPARAM,NAME=") + p + QLatin1Char('\n');
    return text + QStringLiteral("END MACRO\n\n");
}

// A macro with just two coordinates. START_POINT uses the default keys X and Y, while LINE_EP
// needs XE and YE: point("LINE_EP", 660, 0, "XE", "YE") writes "XE,VALUE=660" and "YE,VALUE=0".
QString point(const char *name, double x, double y, const char *kx = "X", const char *ky = "Y")
{
    return macro(name,
                 {QStringLiteral("%1,VALUE=%2").arg(QLatin1String(kx)).arg(x),
                  QStringLiteral("%1,VALUE=%2").arg(QLatin1String(ky)).arg(y)});
}

// A panel with a routed outline (one rounded corner), optionally a pocket,
// `bores` 8 mm bores and three hinge cups.
QByteArray cix_program(int lpx, int lpy, int bores, bool pocket, bool hinges)
{
    QString t = QStringLiteral("BEGIN MAINDATA\n\tLPX=%1\n\tLPY=%2\n\tLPZ=18\nEND MAINDATA\n\n").arg(lpx).arg(lpy);
    // The depth of 19 is 1 more than the LPZ of 18 above, so the outline goes right through the
    // panel.
    t += macro("ROUT", {QStringLiteral("LAY,VALUE=\"Perfilar\""), QStringLiteral("DP,VALUE=19")});
    t += point("START_POINT", 0, 0);
    // Each segment starts where the one before ended, so the order of these calls is the shape.
    // For 720 x 560 the path runs (0,0), (660,0), an arc of radius 60 about (660,60) to (720,60),
    // then (720,560), (0,560) and back to (0,0), which closes it.
    t += point("LINE_EP", lpx - 60, 0, "XE", "YE");
    t += macro("ARC_EPCE",
               {QStringLiteral("XE,VALUE=%1").arg(lpx), QStringLiteral("YE,VALUE=60"),
                QStringLiteral("XC,VALUE=%1").arg(lpx - 60), QStringLiteral("YC,VALUE=60"),
                QStringLiteral("DIR,VALUE=dirCCW")});
    t += point("LINE_EP", lpx, lpy, "XE", "YE");
    t += point("LINE_EP", 0, lpy, "XE", "YE");
    t += point("LINE_EP", 0, 0, "XE", "YE");
    t += macro("ENDPATH", {});
    if (pocket) {
        // A closed rectangle of 200 x 80 at depth 10, so it stops inside the 18 thickness. Its
        // corners are fixed, not scaled to the panel, so the panel has to be larger than 320 x
        // 230; the only one that asks for it is 800 x 560.
        t += macro("ROUT", {QStringLiteral("LAY,VALUE=\"Mecanizado Interior\""), QStringLiteral("DP,VALUE=10")});
        t += point("START_POINT", 120, 150);
        t += point("LINE_EP", 320, 150, "XE", "YE");
        t += point("LINE_EP", 320, 230, "XE", "YE");
        t += point("LINE_EP", 120, 230, "XE", "YE");
        t += point("LINE_EP", 120, 150, "XE", "YE");
        t += macro("ENDPATH", {});
    }
    // A row along Y = 37 with a pitch of 64 from X = 40. Six bores end at 40 + 64 * 5 = 360, well
    // inside the 720 of the side panels; a larger count has to be checked against the panel's
    // length.
    for (int i = 0; i < bores; ++i)
        t += macro("BG",
                   {QStringLiteral("LAY,VALUE=\"Taladro\""), QStringLiteral("X,VALUE=%1").arg(40 + 64 * i),
                    QStringLiteral("Y,VALUE=37"), QStringLiteral("DP,VALUE=12"), QStringLiteral("DIA,VALUE=8")});
    // Cups of diameter 35 centred at X = 22.5 leave 22.5 - 17.5 = 5 to the edge. For the door, 396
    // wide, they sit at Y = 100, 198 and 296.
    if (hinges)
        for (int y : {100, lpy / 2, lpy - 100})
            t += macro("BG",
                       {QStringLiteral("LAY,VALUE=\"Taladro\""), QStringLiteral("X,VALUE=22.5"),
                        QStringLiteral("Y,VALUE=%1").arg(y), QStringLiteral("DP,VALUE=13"),
                        QStringLiteral("DIA,VALUE=35")});
    return t.toUtf8();
}

// The report and its CIX programs in `folder`; returns the report's path.
QString write_job(const QString &folder)
{
    // `l` and `a` go both into the CIX program, as LPX and LPY, and into the report line, so the
    // two agree on the size. An empty `cix` means a piece without a program.
    struct Line
    {
        const char *cix;
        const char *ref;
        int l, a, bores;
        bool pocket, hinges;
    };
    const Line lines[] = {{"L1", "Lateral izquierdo", 720, 560, 6, false, false},
                          {"L2", "Lateral derecho", 720, 560, 6, false, false},
                          {"P1", "Puerta", 700, 396, 0, false, true},
                          {"B1", "Base fregadero", 800, 560, 2, true, false},
                          {"E1", "Estante", 764, 300, 4, false, false},
                          {"", "Techo", 800, 560, 0, false, false},
                          {"", "Fondo", 780, 700, 0, false, false},
                          {"", "Zócalo", 800, 100, 0, false, false}};
    QString report;
    for (const Line &line : lines) {
        // A piece without a code gets no file, and its report line starts with an empty field.
        if (*line.cix) {
            QFile f(folder + QLatin1Char('/') + QLatin1String(line.cix) + QStringLiteral(".cix"));
            if (f.open(QIODevice::WriteOnly))
                f.write(cix_program(line.l, line.a, line.bores, line.pocket, line.hinges));
        }
        // One line per piece, fields parted by "~": the first reads "L1~Cocina~Lateral
        // izquierdo~Melamina Blanca~18~1~720~560~1~PVC Blanco,0.45~~~~Obra Demo". The 18 matches
        // the LPZ that cix_program writes, so a change of thickness has to be made in both.
        report += QStringLiteral("%1~Cocina~%2~Melamina Blanca~18~1~%3~%4~1~PVC Blanco,0.45~~~~Obra Demo\n")
                      .arg(QLatin1String(line.cix), QString::fromUtf8(line.ref))
                      .arg(line.l)
                      .arg(line.a);
    }
    const QString path = folder + QStringLiteral("/reporte general zq.txt");
    // The file is closed and flushed when `f` goes out of scope on return, so the report is
    // complete before main passes its path on.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(report.toUtf8());
    return path;
}

// Returns on timeout as well, without telling the caller, so a step that never finishes still
// leads to the next one and its screenshot.
void wait(const std::function<bool()> &done, int timeout_ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "drive_drawings <screen height> OUTDIR\n");
        return 2;
    }
    const int height = QString::fromLocal8Bit(argv[1]).toInt();
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    const ShotUserFolders folders(out);
    for (const char *d : {"job", "planos"})
        QDir().mkpath(out + QLatin1Char('/') + QLatin1String(d));
    QApplication app(argc, argv);
    load_app_resources();
    METRICS.calibrate_to_screen(height);
    apply_application_appearance(app);

    CountingPrompts prompts;
    prompts.folder = out + QStringLiteral("/planos");
    CopyingDesktop desktop;
    // Set before the controller exists, so the folder for the copies is known by the time a
    // preview can be opened.
    desktop.out = out;
    AppController::Options options;
    options.prompts = &prompts;
    options.desktop = &desktop;
    options.start_watch = false;
    AppController controller(options);
    controller.wire();
    MainWindow &window = *controller.ui();
    size_like_screen(window, height);
    window.show();

    const QString report = write_job(out + QStringLiteral("/job"));
    bool imported = false;
    // Connected before the load starts, so the signal is caught even if it is emitted during the
    // call.
    QObject::connect(&controller, &AppController::import_finished, [&] { imported = true; });
    controller.handle_load_files({report});
    wait([&] { return imported; });
    settle(300);

    const auto shot = [&](const char *name) {
        settle(400);
        grab_widget(window, out + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    };
    emit window.sig_planos();
    shot("1-planos");

    GestorPlanosWidget &gestor = *window.page_phase2->gestor_planos;
    std::printf("rows: %zu, badge: %s\n", gestor.widgets_visuales.size(), qPrintable(gestor.lbl_badge->text()));
    // The steps below index rows 0 and 1, so a failed or timed-out import ends the session here
    // with status 1.
    if (gestor.widgets_visuales.size() < 2)
        return 1;
    // click() toggles the box and emits its signals as a user's click would, which setting the
    // state directly would not fully do.
    gestor.widgets_visuales[1]->chk_export()->click();
    shot("2-untick");

    gestor.widgets_visuales[0]->btn_preview_ind()->click();
    // `opened` counts over the whole session: this preview brings it to 1 and the next one to 2.
    wait([&] { return desktop.opened >= 1; });
    shot("3-preview-one");

    window.page_phase2->action_vista_previa();
    // The file can be handed over while the widget still counts as working, so the export waits
    // for that flag to clear too.
    wait([&] { return desktop.opened >= 2 && !gestor._is_working; });

    window.page_phase2->action_generar_pdf();
    // `boxes` also counts from the start of the session, so this wait relies on no earlier step
    // having shown a box.
    wait([&] { return prompts.boxes >= 1; });
    shot("4-exported");
    for (const QString &name : QDir(prompts.folder).entryList(QDir::Files))
        std::printf("EXPORTED %s\n", qPrintable(name));
    controller.shutdown();
    return 0;
}
