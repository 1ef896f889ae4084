// The editor's preview and the catalogue dialog on large inputs.
//  - refresh_scene plus one repaint of a 2800 x 2070 board with four bands, a
//    groove and five hinges (goal 10 ms), next to a bare scene of the same size;
//  - the same at the preview's bounds: 100 000 mm sides, 10 000 000 hinges
//    (100 drawn), and a 1 000 000 mm length (drawn as nothing) (goal 30 ms);
//  - the catalogue dialog with 500 codes and 5 000 pieces: construction to first
//    paint, "Limpiar No Usados", "Guardar Cambios" (goal 300 ms each).
#include "base/cutlist/pieza.h"
#include "gui/editor/edge_manager_ui.h"
#include "gui/editor/interactive_piece_view.h"
#include "gui/mainwindow/prompts.h"
#include "platform/process_memory.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTableWidget>

#include <benchmark/benchmark.h>

namespace {

// Times the piece preview and the catalogue dialog with real widgets, on an offscreen platform
// unless the environment names another. The board-preview cases go through one helper that keeps a
// single view alive and rebuilds its scene in each iteration, so they differ just in sides and
// hinges. The dialog cases share a generated catalogue and piece list whose code names must agree,
// and each iteration gets a new dialog. main creates the QApplication before it runs the
// benchmarks, because they all create widgets.
const Json kCantos = Json{{"L1", 1}, {"L2", 1}, {"A1", 1}, {"A2", 1}};
const Json kMats = Json{{"L1", "PVC-1"}, {"L2", "PVC-2"}, {"A1", "PVC-1"}, {"A2", "ABS"}};
const Json kCatalogue = Json{{"PVC-1", {{"espesor_real", 1.0}, {"color", "#EF4444"}}},
                             {"PVC-2", {{"espesor_real", 2.0}, {"color", "#3B82F6"}}},
                             {"ABS", {{"espesor_real", 0.45}, {"color", "#22C55E"}}}};
const Json kGroove = Json{{"side", "A2"}, {"dist", "18"}, {"prof", "8"}, {"esp", "4"}};

// Rendering into an image draws at once, inside the timed loop, instead of waiting for a paint
// event. The caller reuses the image, so its allocation is not measured.
void repaint(QWidget *viewport, QImage &image)
{
    QPainter painter(&image);
    viewport->render(&painter);
}

void run_preview(benchmark::State &state, double l, double a, const Json &hinges)
{
    InteractivePieceView view;
    view.resize(390, 300);
    view.show();
    // Lets the show and resize events take effect before the image takes its size from the
    // viewport.
    QApplication::processEvents();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.refresh_scene(l, a, true, kCantos, kMats, kGroove, hinges, &kCatalogue);
        repaint(view.viewport(), image);
    }
    // Read after the loop, so it adds no time. It tells how many items the last refresh left,
    // which shows whether a huge hinge count was capped.
    state.counters["items"] = double(view.scene()->items().size());
}

} // namespace

static void BM_PreviewBoard(benchmark::State &state)
{
    run_preview(state, 2800, 2070, Json{{"side", "L1"}, {"cant", 5}});
}
BENCHMARK(BM_PreviewBoard)->Unit(benchmark::kMillisecond);

// The floor for the board case: same window size and an antialiased view, but one plain rectangle.
// The gap between the two is the cost of the piece's details.
static void BM_PreviewBareSceneOfBoard(benchmark::State &state)
{
    QGraphicsView view;
    QGraphicsScene scene;
    view.setScene(&scene);
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(390, 300);
    view.show();
    QApplication::processEvents();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Deletes the previous rectangle; without it the scene would gain one item per iteration.
        scene.clear();
        scene.addRect(0, 0, 2070, 2800);
        // A margin of 168, 6 % of 2800, on every side: 2070 + 2 * 168 = 2406 and 2800 + 2 * 168 =
        // 3136.
        scene.setSceneRect(-168, -168, 2406, 3136);
        view.fitInView(scene.sceneRect(), Qt::KeepAspectRatio);
        repaint(view.viewport(), image);
    }
}
BENCHMARK(BM_PreviewBareSceneOfBoard)->Unit(benchmark::kMillisecond);

static void BM_PreviewLargestDrawn(benchmark::State &state)
{
    run_preview(state, 100000, 100000, Json{{"side", "L2"}, {"cant", 10000000}});
}
BENCHMARK(BM_PreviewLargestDrawn)->Unit(benchmark::kMillisecond);

static void BM_PreviewMillionMillimetres(benchmark::State &state)
{
    run_preview(state, 1000000, 450, Json{{"side", "L1"}, {"cant", 4}});
}
BENCHMARK(BM_PreviewMillionMillimetres)->Unit(benchmark::kMillisecond);

namespace {

// Answers without opening a window, so no box can stall a run waiting for a click. -1 is not a
// position in any button list.
struct SilentPrompts : Prompts
{
    int message(QWidget *, const MessageSpec &) override { return -1; }
    QStringList pick(QWidget *, const PickerSpec &) override { return {}; }
};

Json big_config()
{
    Json catalogue = Json::object();
    for (int i = 0; i < 500; ++i)
        catalogue["CANTO-" + std::to_string(i)] = Json{{"espesor_real", i % 3 ? 1.0 : 0.45}, {"color", "#3B82F6"}};
    return Json{{"enchapes_config", catalogue}};
}

EdgeManagerUI::PieceList big_pieces()
{
    EdgeManagerUI::PieceList pieces;
    for (int i = 0; i < 5000; ++i) {
        auto p = std::make_shared<Pieza>();
        p->l1 = QStringLiteral("CANTO-%1").arg((i * 2) % 500); // the even codes are used
        // Multiples of 4 are already among the even codes, so this adds lookups but no further
        // used code: i = 3 gives CANTO-6 above and CANTO-12 here, with blanks around it.
        p->a1 = QStringLiteral(" CANTO-%1 ").arg((i * 4) % 500);
        pieces.push_back(p);
    }
    return pieces;
}

} // namespace

static void BM_DialogFirstPaint(benchmark::State &state)
{
    SilentPrompts prompts;
    const EdgeManagerUI::PieceList pieces = big_pieces();
    Json config = big_config();
    for (auto _ : state) {
        auto dialog =
            std::make_unique<EdgeManagerUI>(config, EdgeManagerUI::SaveCallback(), nullptr, &pieces, &prompts);
        dialog->show();
        // grab() forces layout and painting now, without a turn of the event loop.
        dialog->grab(); // the first paint
        state.PauseTiming();
        benchmark::DoNotOptimize(dialog->table->rowCount());
        // Destroyed while the clock is stopped, so teardown is not counted.
        dialog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DialogFirstPaint)->Unit(benchmark::kMillisecond);

static void BM_DialogPurge(benchmark::State &state)
{
    SilentPrompts prompts;
    const EdgeManagerUI::PieceList pieces = big_pieces();
    Json config = big_config();
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog =
            std::make_unique<EdgeManagerUI>(config, EdgeManagerUI::SaveCallback(), nullptr, &pieces, &prompts);
        dialog->show();
        // Drains the events of the first showing, which would otherwise be charged to the purge.
        QApplication::processEvents();
        state.ResumeTiming();
        dialog->purge_unused();
        QApplication::processEvents();
        state.PauseTiming();
        // (i * 2) % 500 yields the 250 even numbers from 0 to 498, so half of the 500 codes must
        // stay.
        if (dialog->table->rowCount() != 250)
            state.SkipWithError("purge kept the wrong rows");
        dialog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DialogPurge)->Unit(benchmark::kMillisecond);

static void BM_DialogSave(benchmark::State &state)
{
    SilentPrompts prompts;
    const EdgeManagerUI::PieceList pieces = big_pieces();
    Json config = big_config();
    for (auto _ : state) {
        state.PauseTiming();
        // Starts from zero for each dialog, and is declared before it because the callback holds a
        // reference to it.
        int calls = 0;
        auto dialog = std::make_unique<EdgeManagerUI>(
            config, std::function<void(const EdgeRenames &)>([&calls](const EdgeRenames &) { ++calls; }), nullptr,
            &pieces, &prompts);
        dialog->show();
        // No generated code has this name, so the renamed row cannot merge with another and the
        // saved catalogue must still have 500 entries.
        dialog->table->item(7, 0)->setText(QStringLiteral("RENOMBRADO"));
        QApplication::processEvents();
        state.ResumeTiming();
        dialog->save_and_close();
        QApplication::processEvents();
        state.PauseTiming();
        if (calls != 1 || config["enchapes_config"].size() != 500)
            state.SkipWithError("save did not rebuild the catalogue");
        dialog.reset();
        // Brings back the original codes for the next iteration, once the dialog that was given
        // this config is gone.
        config = big_config();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DialogSave)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    platform::keep_freed_memory(); // as the program does
    // Has to come before the QApplication, whose constructor picks the platform plugin. A value
    // already set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
