// The whole import of a generated 5,000-line report (4,000 lines with a CIX
// file, 2,000 distinct CIX files of about 30 KB) driven through the controller:
// handle_load_files, the worker read, the apply on the GUI thread and the table
// rebuild, until the grid shows the pieces.
#include "app/app_appearance.h"
#include "app/app_controller.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "gui/mainwindow/zq_table.h"
#include "import_job.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class SilentPrompts : public Prompts
{
public:
    int message(QWidget *, const MessageSpec &) override { return int(QMessageBox::Ok); }
    QStringList pick(QWidget *, const PickerSpec &) override { return {}; }
};

struct Setup
{
    QTemporaryDir dir;
    ImportJob job;
    SilentPrompts prompts;
    std::unique_ptr<AppController> controller;

    Setup()
    {
        qputenv("LOCALAPPDATA", dir.filePath(QStringLiteral("local")).toUtf8());
        qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        QDir().mkpath(dir.filePath(QStringLiteral("local/VADovada")));
        QDir().mkpath(dir.filePath(QStringLiteral("job")));
        job = write_import_job(dir.filePath(QStringLiteral("job")));
        AppController::Options options;
        options.prompts = &prompts;
        options.start_watch = false;
        controller = std::make_unique<AppController>(options);
        controller->wire();
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void BM_ControllerImport(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(s.controller.get(), &AppController::import_finished, &loop, &QEventLoop::quit);
        if (!s.controller->handle_load_files({s.job.report_path})) {
            state.SkipWithError("import did not start");
            break;
        }
        loop.exec();
        // The grid has its rows once the table refresh has run.
        benchmark::DoNotOptimize(s.controller->ui()->table->rowCount());
    }
    state.counters["rows"] = double(s.controller->ui()->table->rowCount());
    state.counters["cix_MB"] = double(s.job.cix_total_bytes) / 1e6;
}
BENCHMARK(BM_ControllerImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The table rebuild alone (rows from the engine, catalogue thicknesses, summary, grid).
void BM_TableRefresh(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state)
        s.controller->_refresh_ui_table();
    state.counters["rows"] = double(s.controller->ui()->table->rowCount());
}
BENCHMARK(BM_TableRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    prepare_process(); // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setup().controller.reset(); // before the application object goes
    return 0;
}
