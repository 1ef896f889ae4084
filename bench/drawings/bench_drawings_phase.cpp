// Times the drawings phase on the renderer benchmark's generated job (500
// pieces by default, all needing drawings), driven through the controller and
// the window as the user drives them:
//   load     "Planos" (load_data) until the list's first paint has happened,
//            into an empty list, and again with the same pieces (until painted,
//            or until the events it posted have run when nothing changed)
//   one      a row's eye button until the file is handed to the opener,
//            a piece not previewed before, then the same piece again (cached)
//   preview  "Vista Previa" of every piece until handed to the opener, cold
//            and again (cached)
//   export   "Exportar Planos" (n + 1 files) until the window is usable again,
//            cold and after a preview of the same pieces
//   scroll   the list a page at a time to its end, then to its middle, its
//            end and its top, each step until the list has painted
// For each: wall time, CPU time of the process and of the GUI thread, and the
// longest gap of a 10 ms timer on the GUI thread meanwhile (the longest of
// the rounds, and their median); for the first load and each export, the
// process's minor page faults too (memory touched for the first time). The stage "paint"
// (not run by default) times the GUI-thread parts on their own: repaints of
// the window, the panel and the list, disabling and enabling the window, and
// the copy of the pieces taken at a click.
// bench_drawings_phase [pieces] [rounds] [stages, e.g. load,one,preview,export,scroll,paint]
// QT_QPA_PLATFORM=offscreen or under Xvfb; BENCH_SLOW_EVENTS=1 names every
// event that holds the GUI thread over 20 ms (BENCH_SLOW_EVENTS=N: over N ms);
// BENCH_MARKS=1 prints each timed run's start and end (see measure()).
#include "app/app_appearance.h"
#include "app/app_controller.h"
#include "base/cutlist/despiece_engine.h"
#include "base/drawing/plano_cache.h"
#include "base/drawing/planos_documentos.h"
#include "base/theme/theme.h"
#include "drawing_job.h"
#include "gui/drawings/gestor_planos_widget.h"
#include "gui/drawings/pieza_item_widget.h"
#include "gui/drawings/technical_drawings_phase.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QResource>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

double cpu_ms(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The loop of the running run_until; the places where a run may end call poke().
QEventLoop *g_loop = nullptr;
std::function<bool()> g_done;

void poke()
{
    if (g_loop && g_done && g_done())
        g_loop->quit();
}

class TimingDesktop : public platform::Desktop
{
public:
    bool open_url(const QUrl &) override
    {
        ++opened;
        QTimer::singleShot(0, [] { poke(); }); // ends a run once the opener has it
        return true;
    }
    void beep() override {}
    int opened = 0;
};

class BenchPrompts : public Prompts
{
public:
    int message(QWidget *, const MessageSpec &spec) override
    {
        last_box = spec.title + QStringLiteral(": ") + spec.text.section(QLatin1Char('\n'), 0, 0);
        return int(QMessageBox::Ok);
    }
    QStringList pick(QWidget *, const PickerSpec &) override { return {folder}; }
    QString folder;
    QString last_box;
};

// The longest interval between two timeouts of a 10 ms timer.
class GapMonitor
{
public:
    GapMonitor()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.nsecsElapsed() / 1e6);
            m_clock.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.nsecsElapsed() / 1e6);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_longest = 0;
};

// Runs the event loop (sleeping while there is nothing to do) until `done`
// holds: checked when poked and every 5 ms.
bool run_until(const std::function<bool()> &done, int timeout_ms = 120000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [] { poke(); });
    check.start(5);
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    g_loop = &loop;
    g_done = done;
    loop.exec();
    g_loop = nullptr;
    g_done = nullptr;
    return done();
}

long minor_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Sample
{
    double wall = 0, cpu = 0, gui_cpu = 0, gap = 0;
    long faults = 0; // minor page faults of the process
};

// Times `start` until `done`, with the gap monitor running.
// With BENCH_MARKS set, each timed run prints its start and end on the
// monotonic clock, for `perf record -k CLOCK_MONOTONIC` and `perf report --time`.
Sample measure(GapMonitor &gaps, const std::function<void()> &start, const std::function<bool()> &done)
{
    static const bool marks = qEnvironmentVariableIsSet("BENCH_MARKS");
    if (marks)
        std::fprintf(stderr, "mark start %.6f\n", cpu_ms(CLOCK_MONOTONIC) / 1e3);
    Sample s;
    const double cpu0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
    const double gui0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    const long faults0 = minor_faults();
    QElapsedTimer clock;
    gaps.start();
    clock.start();
    start();
    if (!run_until(done))
        std::fprintf(stderr, "timed out\n");
    s.wall = clock.nsecsElapsed() / 1e6;
    s.gap = gaps.stop();
    s.cpu = cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    s.gui_cpu = cpu_ms(CLOCK_THREAD_CPUTIME_ID) - gui0;
    s.faults = minor_faults() - faults0;
    if (marks)
        std::fprintf(stderr, "mark end %.6f\n", cpu_ms(CLOCK_MONOTONIC) / 1e3);
    return s;
}

void report(const char *name, const std::vector<Sample> &samples)
{
    std::vector<Sample> sorted = samples;
    std::sort(sorted.begin(), sorted.end(), [](const Sample &a, const Sample &b) { return a.wall < b.wall; });
    const Sample &median = sorted[sorted.size() / 2];
    std::vector<double> gaps;
    for (const Sample &s : samples)
        gaps.push_back(s.gap);
    std::sort(gaps.begin(), gaps.end());
    std::printf(
        "%-28s wall %8.1f ms (min %8.1f)  cpu %8.1f ms  gui-thread cpu %7.1f ms  longest 10 ms-timer gap %6.1f ms"
        " (median %6.1f)\n",
        name, median.wall, sorted.front().wall, median.cpu, median.gui_cpu, gaps.back(), gaps[gaps.size() / 2]);
}

// With BENCH_SLOW_EVENTS set, names every event that holds the GUI thread
// for more than 20 ms.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_report)
            return QApplication::notify(receiver, event);
        QElapsedTimer clock;
        clock.start();
        const int type = event->type();
        // Taken first: the event may delete its receiver (a deferred delete).
        const char *class_name = receiver->metaObject()->className();
        const QString name = receiver->objectName();
        const bool done = QApplication::notify(receiver, event);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (ms > m_threshold_ms)
            std::fprintf(stderr, "slow event %d to %s (%s): %.1f ms\n", type, class_name, qPrintable(name), ms);
        return done;
    }
    bool m_report = qEnvironmentVariableIsSet("BENCH_SLOW_EVENTS");
    int m_threshold_ms = std::max(20 * (qEnvironmentVariableIntValue("BENCH_SLOW_EVENTS") <= 1),
                                  qEnvironmentVariableIntValue("BENCH_SLOW_EVENTS"));
};

class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted = true;
            QTimer::singleShot(0, [] { poke(); }); // after the paint
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    prepare_process(); // as the program does
    QTemporaryDir home;
    qputenv("LOCALAPPDATA", home.filePath(QStringLiteral("local")).toUtf8());
    qputenv("HOME", home.filePath(QStringLiteral("home")).toUtf8());
    qputenv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
    for (const char *d : {"local/VADovada", "home", "tmp", "export"})
        QDir().mkpath(home.filePath(QString::fromLatin1(d)));
    TimedApplication app(argc, argv);
    const int pieces = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 500;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    const QString stages = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("load,one,preview,export");

    QResource::registerResource(QStringLiteral(VD_BUILD_DIR "/resources.rcc"));
    METRICS.calibrate_to_screen(1080);
    apply_application_appearance(app);

    TimingDesktop desktop;
    BenchPrompts prompts;
    prompts.folder = home.filePath(QStringLiteral("export"));
    AppController::Options options;
    options.prompts = &prompts;
    options.desktop = &desktop;
    options.start_watch = false;
    AppController controller(options);
    controller.wire();
    MainWindow &window = *controller.ui();

    for (auto &p : drawing_job::pieces(pieces, QStringLiteral("MDF Blanco 18mm")))
        controller.engine().processed_data.push_back(std::move(p));
    window.resize(1920, 1080);
    window.showMaximized();
    run_until([&] { return window.isVisible(); });
    QCoreApplication::processEvents();

    TechnicalDrawingsPhase &phase = *window.page_phase2;
    GestorPlanosWidget &gestor = *phase.gestor_planos;
    GapMonitor gaps;
    PaintWatch paint;
    gestor.list_widget->viewport()->installEventFilter(&paint);

    std::printf("%d pieces, %d rounds, %d threads in the pool, %d cores\n", pieces, rounds,
                controller.threadpool().maxThreadCount(), QThread::idealThreadCount());

    if (!stages.contains(QLatin1String("load"))) {
        // The page as the user sees it before any click: its rows painted.
        paint.painted = false;
        emit window.sig_planos();
        run_until([&] { return paint.painted; });
    }
    // Rows built: the list emptied first, as after an import of other pieces;
    // rows kept: the same pieces again, as when the user comes back.
    std::vector<Sample> load_built, load_kept;
    for (int r = 0; r < rounds && stages.contains(QLatin1String("load")); ++r) {
        phase.load_data({}, QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        paint.painted = false;
        load_built.push_back(measure(
            gaps, [&] { emit window.sig_planos(); }, [&] { return paint.painted; }));
        // Rows kept may leave nothing to repaint: the run also ends with the
        // events the load posted (a queued call after them).
        paint.painted = false;
        bool settled = false;
        load_kept.push_back(measure(
            gaps,
            [&] {
                emit window.sig_planos();
                QTimer::singleShot(0, [&] {
                    settled = true;
                    poke();
                });
            },
            [&] { return paint.painted || settled; }));
    }
    if (!load_built.empty()) {
        std::printf("load_data, rows built, first of the run: wall %.1f ms, longest gap %.1f ms, %ld page faults"
                    " (then %ld)\n",
                    load_built.front().wall, load_built.front().gap, load_built.front().faults,
                    load_built.back().faults);
        report("load_data, rows built", load_built);
        report("load_data again, rows kept", load_kept);
    }

    if (stages.contains(QLatin1String("paint"))) {
        int shown = 0;
        for (PiezaItemWidget *row : gestor.widgets_visuales)
            shown += row->isVisible() ? 1 : 0;
        std::printf("rows shown: %d of %zu\n", shown, gestor.widgets_visuales.size());
        for (QWidget *w : {static_cast<QWidget *>(&window), static_cast<QWidget *>(&gestor),
                           static_cast<QWidget *>(gestor.list_widget->viewport())}) {
            QElapsedTimer c;
            c.start();
            for (int i = 0; i < 10; ++i)
                w->repaint();
            std::printf("repaint %s: %.1f ms\n", w->metaObject()->className(), c.nsecsElapsed() / 1e7);
        }
        QElapsedTimer c;
        c.start();
        window.setEnabled(false);
        std::printf("disable: %.1f ms\n", c.nsecsElapsed() / 1e6);
        c.restart();
        window.repaint();
        std::printf("repaint disabled: %.1f ms\n", c.nsecsElapsed() / 1e6);
        c.restart();
        window.setEnabled(true);
        std::printf("enable: %.1f ms\n", c.nsecsElapsed() / 1e6);
        c.restart();
        std::vector<drawing::DrawingPieceSnapshot> copies;
        for (PiezaItemWidget *row : gestor.widgets_visuales)
            copies.push_back({row->pieza->datos_plano, row->pieza->id_mecanizado, row->pieza->etiq});
        std::printf("snapshot: %.1f ms\n", c.nsecsElapsed() / 1e6);
    }

    std::vector<Sample> one_cold, one_cached;
    for (int r = 0; r < rounds && stages.contains(QLatin1String("one")); ++r) {
        PiezaItemWidget *row = gestor.widgets_visuales[size_t(r * 7 % pieces)];
        for (auto *target : {&one_cold, &one_cached}) {
            const int before = desktop.opened;
            target->push_back(measure(
                gaps, [&] { row->btn_preview_ind()->click(); }, [&] { return desktop.opened > before; }));
            run_until([&] { return row->btn_preview_ind()->isEnabled(); });
        }
    }
    if (!one_cold.empty()) {
        report("one-piece preview", one_cold);
        report("one-piece preview, cached", one_cached);
    }

    std::vector<Sample> all_cold, all_cached;
    for (int r = 0; r < rounds && stages.contains(QLatin1String("preview")); ++r) {
        gestor.cache()->clear();
        for (auto *target : {&all_cold, &all_cached}) {
            const int before = desktop.opened;
            target->push_back(measure(
                gaps, [&] { phase.action_vista_previa(); }, [&] { return desktop.opened > before; }));
            run_until([&] { return !gestor._is_working; });
        }
    }
    if (!all_cold.empty()) {
        report("Vista Previa (all)", all_cold);
        report("Vista Previa (all), cached", all_cached);
    }

    std::vector<Sample> export_cold, export_after_preview;
    bool finished = false;
    QObject::connect(&gestor, &GestorPlanosWidget::sig_export_finished, [&] {
        finished = true;
        poke();
    });
    if (stages.contains(QLatin1String("export")))
        run_until([] { return false; }, 200); // a user's click comes after the paints settle
    for (int r = 0; r < rounds && stages.contains(QLatin1String("export")); ++r) {
        gestor.cache()->clear();
        finished = false;
        export_cold.push_back(measure(
            gaps, [&] { phase.action_generar_pdf(); }, [&] { return finished; }));
        run_until([&] { return !prompts.last_box.isEmpty(); });
        std::printf("  box: %s (longest gap %.1f ms, %ld page faults)\n", qPrintable(prompts.last_box),
                    export_cold.back().gap, export_cold.back().faults);
        prompts.last_box.clear();

        gestor.cache()->clear();
        const int before = desktop.opened;
        phase.action_vista_previa();
        run_until([&] { return desktop.opened > before && !gestor._is_working; });
        finished = false;
        export_after_preview.push_back(measure(
            gaps, [&] { phase.action_generar_pdf(); }, [&] { return finished; }));
        run_until([&] { return !prompts.last_box.isEmpty(); });
        prompts.last_box.clear();
    }
    if (!export_cold.empty()) {
        report("export (n + 1 files)", export_cold);
        report("export after a preview", export_after_preview);
    }

    std::vector<Sample> scroll;
    QScrollBar &bar = *gestor.list_widget->verticalScrollBar();
    const auto scroll_to = [&](int value) {
        paint.painted = false;
        scroll.push_back(measure(
            gaps, [&] { bar.setValue(value); }, [&] { return paint.painted; }));
    };
    for (int r = 0; r < rounds && stages.contains(QLatin1String("scroll")); ++r) {
        bar.setValue(0);
        run_until([] { return false; }, 50);
        while (bar.value() < bar.maximum())
            scroll_to(std::min(bar.maximum(), bar.value() + bar.pageStep()));
        for (int value : {bar.maximum() / 2, bar.maximum(), 0})
            scroll_to(value);
    }
    if (!scroll.empty())
        report("scroll step (page or jump)", scroll);

    const drawing::PlanoCache::Stats stats = gestor.cache()->stats();
    std::printf("cache: %d documents, %.1f MB\n", stats.entries, stats.bytes / 1048576.0);
    controller.shutdown();
    return 0;
}
