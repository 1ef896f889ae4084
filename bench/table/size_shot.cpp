// Grabs the main window at one window size into three PNGs, for looking at the
// layout of a window that is not maximised: the piece table, the piece editor
// open on a wide board, and the drawings page.
//   size_shot <width> <height> <screen height: the density tier> <out dir> [collapsed 0|1]
// Uses a throw-away settings folder; not a benchmark, not run by CI.
#include "app/app_appearance.h"
#include "base/cutlist/pieza.h"
#include "base/theme/theme.h"
#include "gui/drawings/technical_drawings_phase.h"
#include "gui/editor/piece_editor_drawer.h"
#include "gui/mainwindow/main_window.h"
#include "sample_rows.h"

#include <QApplication>
#include <QDir>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResource>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// The wait keeps the event loop running, so pending layouts, paints and animation steps are
// handled before the grab.
void shot(QWidget *w, const QString &path)
{
    QTest::qWait(300);
    w->grab().save(path);
    std::printf("SHOT %s\n", qPrintable(path));
}

// Makes nine separate pieces whose drawings grow busier one by one, so the page is seen with both
// sparse and crowded plans.
MainWindow::PieceList drawing_pieces()
{
    MainWindow::PieceList out;
    for (int i = 0; i < 9; ++i) {
        Json datos = {{"lpx", 600}, {"lpy", 450}, {"lpz", 18}, {"taladros", Json::array()}, {"cortes", Json::array()}};
        // The first piece gets 4 holes and the last 12. They are 40 apart, so the last one lies at
        // x = 480, still inside the 600 wide board.
        for (int d = 0; d < 4 + i; ++d)
            datos["taladros"].push_back({{"x", 40 + 40 * d}, {"y", 100}, {"dp", 12}, {"dia", 8}});
        // As wide as the board itself, so the cut runs from edge to edge.
        datos["cortes"].push_back({{"x", 0}, {"y", 20}, {"w", 600}, {"h", 8}, {"dp", 8}});
        auto p = std::make_shared<Pieza>();
        p->mat = i % 2 ? QStringLiteral("Melamina Roble Natural 18mm") : QStringLiteral("Melamina Blanca 18mm");
        p->l = "1850.5";
        p->a = "583";
        p->id_mecanizado = QStringLiteral("MEC-%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        p->etiq = QStringLiteral("Costado Torre Horno");
        p->datos_plano = datos;
        p->requiere_plano = true;
        out.push_back(p);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // The program name counts as an argument, so 5 means that the four required ones are present.
    if (argc < 5) {
        std::fprintf(stderr, "usage: size_shot <width> <height> <screen height> <out dir> [collapsed]\n");
        return 2;
    }
    // Declared before the application and the window, so the folder is removed only after both are
    // gone. The variable is set before anything can look up the settings folder.
    QTemporaryDir home;
    qputenv("LOCALAPPDATA", home.path().toUtf8());
    QApplication app(argc, argv);
    const QSize size(QString::fromLocal8Bit(argv[1]).toInt(), QString::fromLocal8Bit(argv[2]).toInt());
    const int screen_height = QString::fromLocal8Bit(argv[3]).toInt();
    const QString out = QString::fromLocal8Bit(argv[4]);
    const bool collapsed = argc > 5 && QString::fromLocal8Bit(argv[5]) == QStringLiteral("1");
    QDir().mkpath(out);
    QDir().mkpath(home.path() + QStringLiteral("/VADovada"));
    QResource::registerResource(QStringLiteral(VD_BUILD_DIR "/resources.rcc"));
    // The tier comes from the argument and not from the machine's screen, so a small window can be
    // shown with the density of a large screen. It is set before the window is built, so that the
    // widgets are created with it.
    METRICS.calibrate_to_screen(screen_height);
    apply_application_appearance(app);

    MainWindow window;
    if (collapsed)
        window._toggle_sidebar_animation();
    window.update_table(sample_rows(30));
    window._update_summary(Json{{"total_piezas", 30}, {"enriquecidas", 6}});
    window.set_project_title(QStringLiteral("Cocina Integral"));
    window.resize(size);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    // For 1366 768 768 the table picture is named 1366x768_768_table.png, so runs with other sizes
    // or tiers can share one output folder.
    const QString tag = QStringLiteral("/%1x%2_%3_").arg(size.width()).arg(size.height()).arg(screen_height);
    shot(&window, out + tag + QStringLiteral("table.png"));

    PieceEditorDrawer *editor = window.editor_drawer;
    // The values are given here and not read from row 0 of the table. They use the same 19
    // positions as the sample rows: the two large sizes come third and fourth, the hinge side and
    // count twelfth and thirteenth.
    editor->open_drawer(0,
                        QStringList{QStringLiteral("Melamina Roble Natural 18mm"), QStringLiteral("2"),
                                    QStringLiteral("2800"), QStringLiteral("2070"), QStringLiteral("2796"),
                                    QStringLiteral("2068"), QStringLiteral("LARGO"), QStringLiteral("ABS Roble 2mm"),
                                    QStringLiteral("PVC-1"), QStringLiteral("PVC-2"), QString(), QStringLiteral("L2"),
                                    QStringLiteral("3"), QString(), QString(), QString(), QString(),
                                    QStringLiteral("Curvo R50 Bisagrado"), QStringLiteral("Puerta Abatible")},
                        QStringList{QStringLiteral("Melamina Roble Natural 18mm")},
                        QStringList{QStringLiteral("ABS Roble 2mm"), QStringLiteral("PVC-1")});
    // Together with the wait inside shot(), this gives the drawer 700 ms to open.
    QTest::qWait(400);
    shot(&window, out + tag + QStringLiteral("editor.png"));
    // Clicked with the drawer still open, so this picture differs from the last only by what the
    // button changes.
    editor->btn_t_bisagra->click();
    shot(&window, out + tag + QStringLiteral("editor_hinges.png"));
    // Closed and given time to go, so that the drawer does not cover the drawings page.
    editor->close_drawer();
    QTest::qWait(300);

    // The page is filled before it is switched to. The project path lies in the throw-away folder,
    // and no file is created there by this code.
    window.page_phase2->load_data(drawing_pieces(), home.path() + QStringLiteral("/Cocina.vdp"));
    window.switch_to_phase(1);
    shot(&window, out + tag + QStringLiteral("drawings.png"));
    return 0;
}
