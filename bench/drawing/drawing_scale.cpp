// How one page's drawing time grows with the marks on it: a routed curve of
// N arcs of different radii (as CAM programs write a curve), N bores in a
// grid and N bores at distinct positions. Each page is drawn as a one-page
// PDF (pdf:1, what a preview or the export costs) and on the recording
// canvas (pdf:0: the layout and its labels without the PDF writer). Uses
// only the drawing function and the document, so the same file times older
// renderers too.
#include "base/drawing/canvas/drawing_document.h"
#include "base/drawing/plano_taller.h"
#include "base/drawing/canvas/recording_canvas.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

Json panel(double lpx, double lpy, Json taladros, Json rutas)
{
    return {{"lpx", lpx},
            {"lpy", lpy},
            {"lpz", 18},
            {"corte", ""},
            {"cortes", Json::array()},
            {"taladros", std::move(taladros)},
            {"rutas", std::move(rutas)}};
}

// A worktop's front edge as `arcs` arcs along a wave, each of its own radius
// (its centre on the chord's bisector), closed by three straight lines.
Json wavy_edge(int arcs)
{
    const double x0 = 50, x1 = 1150, base = 300, amp = 60;
    const auto y_at = [&](double x) { return base + amp * std::sin((x - x0) / (x1 - x0) * 6 * std::numbers::pi); };
    Json paths = Json::array();
    paths.push_back({{"type", "start"}, {"x", x0}, {"y", y_at(x0)}});
    double px = x0, py = y_at(x0);
    for (int i = 1; i <= arcs; ++i) {
        const double x = x0 + (x1 - x0) * i / arcs, y = y_at(x);
        const double mx = (px + x) / 2, my = (py + y) / 2;
        const double hx = (x - px) / 2, hy = (y - py) / 2;
        const double half = std::hypot(hx, hy);
        const double r = 400 + 0.37 * i; // a different radius for every arc
        const double d = std::sqrt(std::max(0.0, r * r - half * half));
        const double xc = mx - hy / half * d, yc = my + hx / half * d;
        paths.push_back({{"type", "arc"}, {"x", x}, {"y", y}, {"xc", xc}, {"yc", yc}, {"dir", "dirCW"}});
        px = x;
        py = y;
    }
    for (const auto &[x, y] : {std::pair{x1, 550.0}, std::pair{x0, 550.0}, std::pair{x0, y_at(x0)}})
        paths.push_back({{"type", "line"}, {"x", x}, {"y", y}});
    return panel(1200, 600, Json::array(), Json::array({{{"dp", 10}, {"paths", std::move(paths)}}}));
}

// A perforated panel: `n` Ø5 bores in rows and columns 10 mm apart.
Json bore_grid(int n)
{
    const int cols = int(std::ceil(std::sqrt(2.0 * n)));
    Json t = Json::array();
    for (int i = 0; i < n; ++i)
        t.push_back({{"x", 20 + 10 * (i % cols)}, {"y", 20 + 10 * (i / cols)}, {"dia", 5}, {"dp", 12}});
    const int rows = (n + cols - 1) / cols;
    return panel(40 + 10 * (cols - 1), 40 + 10 * (rows - 1), std::move(t), Json::array());
}

// `n` bores of a few diameters, no two on one line: x and y from two
// different low-discrepancy sequences.
Json distinct_bores(int n)
{
    Json t = Json::array();
    const double phi = (std::sqrt(5.0) - 1) / 2, sqrt2 = std::sqrt(2.0) - 1;
    for (int i = 0; i < n; ++i) {
        const double u = std::fmod(0.5 + i * phi, 1.0), v = std::fmod(0.5 + i * sqrt2, 1.0);
        t.push_back({{"x", 15 + u * 1170}, {"y", 15 + v * 770}, {"dia", (i % 3) ? 5 : 8}, {"dp", 12}});
    }
    return panel(1200, 800, std::move(t), Json::array());
}

void draw_page(benchmark::State &state, const Json &datos)
{
    const bool pdf = state.range(1) != 0;
    double size = 0;
    for (auto _ : state) {
        if (pdf) {
            drawing::DrawingDocument doc;
            if (!drawing::dibujar_plano_en_canvas(doc.canvas(), datos, QStringLiteral("MEC-01"), QString()))
                state.SkipWithError("drawing failed");
            (void)doc.end_page();
            const Result<QByteArray> bytes = doc.finish();
            size = bytes ? double(bytes.value().size()) : 0;
        } else {
            drawing::RecordingCanvas c;
            c.begin_page();
            if (!drawing::dibujar_plano_en_canvas(c, datos, QStringLiteral("MEC-01"), QString()))
                state.SkipWithError("drawing failed");
            size = double(c.records().size());
        }
    }
    state.counters[pdf ? "bytes" : "records"] = size;
}

void BM_CurveOfArcs(benchmark::State &state)
{
    draw_page(state, wavy_edge(int(state.range(0))));
}
BENCHMARK(BM_CurveOfArcs)
    ->ArgsProduct({{500, 1000, 5000}, {0, 1}})
    ->ArgNames({"n", "pdf"})
    ->Unit(benchmark::kMillisecond);

void BM_BoreGrid(benchmark::State &state)
{
    draw_page(state, bore_grid(int(state.range(0))));
}
BENCHMARK(BM_BoreGrid)->ArgsProduct({{500, 5000}, {0, 1}})->ArgNames({"n", "pdf"})->Unit(benchmark::kMillisecond);

void BM_DistinctBores(benchmark::State &state)
{
    draw_page(state, distinct_bores(int(state.range(0))));
}
BENCHMARK(BM_DistinctBores)->ArgsProduct({{500, 5000}, {0, 1}})->ArgNames({"n", "pdf"})->Unit(benchmark::kMillisecond);

} // namespace
