// Screenshots of a long drawings list under Xvfb, taken from the screen (what
// the window really shows after scrolling, not a fresh render): the renderer
// benchmark's generated job (300 pieces by default) in "Planos", at the top,
// in the middle, at a position that cuts a row, at the end, after a page down
// by key, with a row unticked by a click, and while an export holds the
// window disabled.
// drawings_list_shot <screen height> OUTDIR [pieces]
#include "app/app_appearance.h"
#include "app/app_controller.h"
#include "base/cutlist/despiece_engine.h"
#include "base/theme/theme.h"
#include "drawing_job.h"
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
#include <QGuiApplication>
#include <QListWidget>
#include <QResource>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Answers each box at once with Ok, so no modal dialog can stop the script. It prints the title
// and only the first line of the text, and counts the box so that main can tell when the export
// has reported back.
class QuietPrompts : public Prompts
{
public:
    int message(QWidget *, const MessageSpec &spec) override
    {
        std::printf("BOX [%s] %s\n", qPrintable(spec.title), qPrintable(spec.text.section(QLatin1Char('\n'), 0, 0)));
        ++boxes;
        return int(QMessageBox::Ok);
    }
    // Whatever the picker asks for, the answer is `folder`, so main sets it before the export
    // starts.
    QStringList pick(QWidget *, const PickerSpec &) override { return {folder}; }
    QString folder;
    int boxes = 0;
};

class NoDesktop : public platform::Desktop
{
public:
    bool open_url(const QUrl &) override { return true; }
    void beep() override {}
};

// Polls `done` between short batches of events, so a condition that already holds returns without
// running any. A timeout is not reported: the caller carries on as if the condition had been met.
void wait(const std::function<bool()> &done, int timeout_ms = 60000)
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
        std::fprintf(stderr, "drawings_list_shot <screen height> OUTDIR [pieces]\n");
        return 2;
    }
    const int height = QString::fromLocal8Bit(argv[1]).toInt();
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    const int pieces = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 300;
    const ShotUserFolders folders(out);
    QDir().mkpath(out + QStringLiteral("/planos"));
    QApplication app(argc, argv);
    load_app_resources();
    METRICS.calibrate_to_screen(height);
    apply_application_appearance(app);

    // Prompts and desktop are declared before the controller, which only gets pointers to them, so
    // they are destroyed after it.
    QuietPrompts prompts;
    prompts.folder = out + QStringLiteral("/planos");
    NoDesktop desktop;
    AppController::Options options;
    options.prompts = &prompts;
    options.desktop = &desktop;
    options.start_watch = false;
    AppController controller(options);
    controller.wire();
    MainWindow &window = *controller.ui();
    for (auto &p : drawing_job::pieces(pieces, QStringLiteral("Melamina Blanca 18mm")))
        controller.engine().processed_data.push_back(std::move(p));
    // The shots are read from the screen at the window's coordinates, so the window has to lie on
    // it.
    window.move(0, 0);
    size_like_screen(window, height);
    window.show();
    settle(300);
    emit window.sig_planos();

    GestorPlanosWidget &gestor = *window.page_phase2->gestor_planos;
    QListWidget &list = *gestor.list_widget;
    QScrollBar &bar = *list.verticalScrollBar();
    // Lets pending events and paints run first, then grabs the frame's rectangle from the screen
    // itself (window id 0).
    const auto shot = [&](const char *name, int settle_ms = 300) {
        settle(settle_ms);
        const QRect area = window.frameGeometry();
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(out + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
        int shown = 0;
        // isVisible() says whether a row is shown, not whether it lies inside the viewport, so a
        // row scrolled out of sight but not hidden counts too.
        for (PiezaItemWidget *row : gestor.widgets_visuales)
            shown += row->isVisible() ? 1 : 0;
        std::printf("%s: scroll %d of %d, %d rows shown\n", name, bar.value(), bar.maximum(), shown);
    };
    shot("1-top");
    bar.setValue(bar.maximum() / 2);
    shot("2-middle");
    bar.setValue(bar.value() + 23); // a row cut by the top edge
    shot("3-middle-cut");
    bar.setValue(bar.maximum());
    shot("4-end");
    // Page Down moves on from the current item, so row 0 is made current to give both key presses
    // a known start.
    list.setCurrentRow(0);
    bar.setValue(0);
    QTest::keyClick(&list, Qt::Key_PageDown);
    QTest::keyClick(&list, Qt::Key_PageDown);
    shot("5-page-down");

    bar.setValue(bar.maximum() / 2);
    settle(100);
    // itemAt() takes viewport coordinates. The list's row number then indexes widgets_visuales,
    // which relies on both having the same order.
    const int middle = list.row(list.itemAt(list.viewport()->rect().center()));
    PiezaItemWidget *row = gestor.widgets_visuales[size_t(middle)];
    // The click goes to the native window, not straight to the checkbox, so Qt has to find the
    // widget under that point as for a real mouse.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      row->chk_export()->mapTo(&window, row->chk_export()->rect().center()));
    std::printf("row %d ticked: %d\n", middle, int(row->is_selected()));
    shot("6-untick-middle");

    bool finished = false;
    QObject::connect(&gestor, &GestorPlanosWidget::sig_export_finished, [&] { finished = true; });
    window.page_phase2->action_generar_pdf();
    std::printf("window enabled during the export: %d\n", int(window.isEnabled()));
    // A short settle in place of the usual 300 ms, to catch the window while the export is still
    // running.
    shot("7-exporting", 60);
    // Waits for both the signal and the box, whichever comes last, so the final shot shows the
    // finished state.
    wait([&] { return finished && prompts.boxes > 0; });
    shot("8-exported");
    controller.shutdown();
    return 0;
}
