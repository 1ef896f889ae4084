// How long the GUI thread goes without running a 10 ms timer while both
// start-up fetches and the about page's update check wait on a service that
// accepts the connection and never answers, until their 8 s time-out.
//   gui_gap_probe [runs] [idle]   (offscreen or under Xvfb; throw-away settings)
// "idle" measures the same window without the fetches: the machine's own noise.
// Prints, per run, the longest gap between two ticks, the 99th percentile, the
// number of gaps over 20 ms and the process CPU time, and when each fetch ended.
#include "app/app_controller.h"
#include "gui/drawer/about_page.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "base/settings/logger.h"
#include "platform/desktop.h"
#include "support/loopback_http_server.h"
#include "support/test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

class QuietPrompts : public Prompts
{
public:
    int message(QWidget *, const MessageSpec &spec) override
    {
        boxes << spec.title + QStringLiteral(": ") + spec.text;
        return int(QMessageBox::Ok);
    }
    QStringList pick(QWidget *, const PickerSpec &) override { return {}; }
    QStringList boxes;
};

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of the calling thread: the GUI thread's own work between two ticks,
// without the time the loaded machine kept it waiting for a core.
qint64 thread_cpu_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void one_run(int run, bool idle)
{
    TestEnv env;
    LoopbackHttpServer server;
    server.start();
    server.set_handler([](const RecordedRequest &) { return ScriptedReply::silent(); });
    env.write_service_settings("[service]\nbase_url=" + server.url(QString()).toUtf8() + "\n");

    QuietPrompts prompts;
    platform::RecordingDesktop desktop;
    AppController::Options options;
    options.prompts = &prompts;
    options.desktop = &desktop;
    options.start_watch = false;
    AppController controller(options);
    controller.wire();
    controller.ui()->resize(1600, 900);
    controller.ui()->show();
    controller.ui()->left_drawer->set_prompts(&prompts);
    controller.ui()->_open_left_drawer(QStringLiteral("about"));

    vdlog::Capture log;
    std::vector<qint64> gaps;
    qint64 worst_at = 0;
    qint64 worst_seen = 0;
    qint64 last_cpu = 0;
    qint64 worst_cpu = 0;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 about_done = -1;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu_now = thread_cpu_ns();
        worst_cpu = std::max(worst_cpu, cpu_now - last_cpu);
        last_cpu = cpu_now;
        gaps.push_back(now - last);
        if (now - last > worst_seen) {
            worst_seen = now - last;
            worst_at = now;
        }
        last = now;
        if (about_done < 0 && !prompts.boxes.isEmpty())
            about_done = now;
    });

    const double cpu_before = cpu_seconds();
    clock.start();
    last_cpu = thread_cpu_ns();
    ticker.start();
    if (!idle) {
        controller._run_periodic_tasks();
        controller.ui()->left_drawer->page_about->_check_updates();
    }
    QEventLoop loop;
    QTimer::singleShot(9500, &loop, &QEventLoop::quit);
    loop.exec();
    ticker.stop();
    const double cpu = cpu_seconds() - cpu_before;

    std::vector<qint64> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const qint64 worst = sorted.empty() ? 0 : sorted.back();
    const qint64 p99 = sorted.empty() ? 0 : sorted[size_t(double(sorted.size() - 1) * 0.99)];
    const QStringList lines = log.lines();
    const auto warnings = std::count_if(lines.begin(), lines.end(),
                                        [](const QString &l) { return l.contains(QStringLiteral("Fallo al buscar")); });
    const auto over = std::count_if(gaps.begin(), gaps.end(), [](qint64 g) { return g > 20'000'000; });
    std::printf("%s run %d: %zu ticks, longest gap %.2f ms (at %.2f s), p99 %.2f ms, %ld gaps over 20 ms, "
                "longest GUI-thread CPU between ticks %.2f ms, process CPU %.2f s; "
                "requests %lld; about answer at %.2f s (%s); start-up warnings %lld\n",
                idle ? "idle" : "fetching", run, gaps.size(), double(worst) / 1e6, double(worst_at) / 1e9,
                double(p99) / 1e6, long(over), double(worst_cpu) / 1e6, cpu, qlonglong(server.requests().size()),
                double(about_done) / 1e9, prompts.boxes.isEmpty() ? "none" : qPrintable(prompts.boxes.first()),
                qlonglong(warnings));
    controller.shutdown();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    const bool idle = argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("idle");
    for (int i = 1; i <= runs; ++i)
        one_run(i, idle);
    return 0;
}
