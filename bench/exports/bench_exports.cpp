// The three cut-list exports on a generated job: 5,000 pieces over 20
// materials and 50 furniture modules, and 2,000 pieces of one material
// (about 75 PDF pages). Run with QT_QPA_PLATFORM=offscreen.
#include "base/exports/cutlist_exports.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

PiezaList generate(int count, int materials, int modules)
{
    PiezaList list;
    list.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const bool band = i % 3 != 0;
        Json m = {{"id", i + 1},
                  {"mueble", "Modulo " + std::to_string(i % modules + 1)},
                  {"mat", "Melamina " + std::to_string(i % materials + 1) + " 18mm"},
                  {"cant", std::to_string(i % 4 + 1)},
                  {"l", std::to_string(300 + i % 1900)},
                  {"a", std::to_string(100 + i % 500)},
                  {"v", i % 2 ? "LARGO" : ""},
                  {"l1", band ? "PVC 2mm Blanco" : ""}, {"l1_esp", band ? 2.0 : 0.0},
                  {"a1", band ? "PVC 0.45 Blanco" : ""}, {"a1_esp", band ? 0.45 : 0.0},
                  {"etiq", i % 5 ? "Lateral " + std::to_string(i) : "Puerta alta con tirador " + std::to_string(i)},
                  {"corte", i % 11 == 0 ? "Rebaje 10x10 en canto posterior" : ""}};
        if (i % 7 == 0) {
            m["rl"] = "L2";
            m["rd"] = "18";
            m["rp"] = "8";
            m["re"] = "4";
        }
        if (i % 9 == 0) {
            m["bl"] = "L1";
            m["bc"] = "2";
            m["id_mecanizado"] = "MEC-" + std::to_string(i / 9 + 1);
        }
        list.push_back(std::make_shared<Pieza>(m));
    }
    return list;
}

const Json kClient = {{"cliente", "Cocina & Baño Pérez"}, {"fecha", "2024-05-01"}};

void BM_XlsxCutLists(benchmark::State &state)
{
    const PiezaList job = generate(5000, 20, 50);
    QTemporaryDir dir;
    for (auto _ : state) {
        auto r = export_to_excel(job, dir.filePath(QStringLiteral("Obra.xlsx")), kClient, QStringLiteral("netas"));
        if (!r.success)
            state.SkipWithError("export failed");
    }
}

void BM_XlsxLayoutSheets(benchmark::State &state)
{
    const PiezaList job = generate(5000, 20, 50);
    QTemporaryDir dir;
    for (auto _ : state) {
        auto r = export_layout_excel(job, dir.path(), QStringLiteral("netas"));
        if (!r.success)
            state.SkipWithError("export failed");
    }
}

void BM_PdfTables(benchmark::State &state)
{
    const PiezaList job = generate(int(state.range(0)), int(state.range(1)), 50);
    QTemporaryDir dir;
    for (auto _ : state) {
        auto r = export_table_pdf(job, dir.path(), kClient, QStringLiteral("netas"));
        if (!r.success)
            state.SkipWithError("export failed");
    }
}

// One material, 200 pieces (about 8 pages); the first piece's label is
// range(0) characters without a blank (0: a short label). The difference
// between the two runs is what the long word costs.
void BM_PdfLongLabel(benchmark::State &state)
{
    PiezaList job = generate(200, 1, 5);
    const int length = int(state.range(0));
    if (length > 0) {
        std::string label;
        for (int i = 0; i < length; ++i)
            label += char('a' + i % 26);
        Json first = job.front()->to_dict(false);
        first["etiq"] = label;
        job.front() = std::make_shared<Pieza>(first);
    }
    QTemporaryDir dir;
    for (auto _ : state) {
        auto r = export_table_pdf(job, dir.path(), kClient, QStringLiteral("netas"));
        if (!r.success)
            state.SkipWithError("export failed");
    }
}

} // namespace

BENCHMARK(BM_PdfLongLabel)->Arg(0)->Arg(1600)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_XlsxCutLists)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_XlsxLayoutSheets)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PdfTables)->Args({5000, 20})->Args({2000, 1})->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
