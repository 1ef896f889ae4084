// Grabs the main window filled with sample rows into a PNG, for looking at the
// layout per density tier: window_shot <screen height> <collapsed 0|1> <out.png>
// [page 0|1|2] [drawer section or 'editor'] [rows, 30 by default; 0 shows a fresh
// window, the grid never updated]. Uses a throw-away settings folder.
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/theme_access.h"
#include "gui/mainwindow/zq_table.h"
#include "sample_rows.h"
#include "support/shot_support.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QResource>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: window_shot <height> <collapsed> <out.png> [page] [section] [rows]\n");
        return 2;
    }
    const ShotUserFolders folders;
    QApplication app(argc, argv);
    const int height = QString::fromLocal8Bit(argv[1]).toInt();
    const bool collapsed = QString::fromLocal8Bit(argv[2]) == QStringLiteral("1");
    const QString out = QString::fromLocal8Bit(argv[3]);
    const int page = argc > 4 ? QString::fromLocal8Bit(argv[4]).toInt() : 0;
    const QString section = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
    const int rows = argc > 6 ? QString::fromLocal8Bit(argv[6]).toInt() : 30;

    load_app_resources();
    for (const char *f : {":/assets/fonts/Inter-Regular.ttf", ":/assets/fonts/Inter-Bold.ttf",
                          ":/assets/fonts/Montserrat-Regular.ttf", ":/assets/fonts/Montserrat-Bold.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(f));
    QFont font(theme_text(APP_FONT_PRIMARY));
    font.setPointSize(10);
    QApplication::setFont(font);
    QApplication::setStyle(QStringLiteral("Fusion"));

    METRICS.calibrate_to_screen(height);

    MainWindow window;
    if (collapsed)
        window.project_config["sidebar_collapsed"] = true;
    if (collapsed) {
        // Rebuilding reads the stored state: toggle instead, and let it settle.
        window._toggle_sidebar_animation();
    }
    if (rows > 0) {
        window.update_table(sample_rows(rows));
        window._update_summary(Json{{"total_piezas", rows}, {"enriquecidas", rows / 5}});
        window.set_modified_state(true);
        window.set_project_title(QStringLiteral("Cocina Integral"));
        window.table->selectRow(std::min(3, rows - 1));
    }
    window.switch_to_phase(page);
    if (section == QStringLiteral("editor"))
        window._open_edit_drawer(3);
    else if (!section.isEmpty())
        window._open_left_drawer(section);
    size_like_screen(window, height);
    window.show();
    QTimer::singleShot(700, &app, [&] {
        grab_widget(window, out);
        app.exit(0);
    });
    return app.exec();
}
