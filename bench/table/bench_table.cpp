// update_table of the piece grid with many rows (goal: 5,000 rows under 150 ms).
#include "gui/mainwindow/zq_table.h"
#include "sample_rows.h"
#include "platform/process_memory.h"

#include <QApplication>

#include <benchmark/benchmark.h>

static void BM_UpdateTable(benchmark::State &state)
{
    // Made once before timing, so the loop measures the table and not the making of the rows.
    const std::vector<PieceRow> rows = sample_rows(int(state.range(0)));
    ZQTable table;
    table.resize(1400, 700);
    table.show();
    for (auto _ : state) {
        table.update_table(rows);
        // Handles the events the update has queued inside the timed part, so repaints count too.
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateTable)->Arg(30)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    platform::keep_freed_memory(); // as the program does
    // A platform chosen by the caller is kept; otherwise no display is needed. Qt reads this when
    // the application is constructed, so it must come first.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
