// Report import and table rebuild on a generated job of 5,000 lines, 4,000 of
// them with one of 2,000 distinct CIX files (about 60 MB) in the report's folder
// and three sub-folders. Goals: import under 0.6 s, rebuild under 20 ms.
#include "base/cutlist/despiece_engine.h"
#include "base/cutlist/report_reader.h"
#include "base/settings/logger.h"

#include "import_job.h"
#include "platform/process_memory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>

#include <memory>

namespace {

struct Job
{
    ImportJob job;
};

// The generated jobs stay in the temporary folder between runs (written once),
// so every run reads the same files from a warm cache.
const Job &job(bool distinct_materials)
{
    static std::unique_ptr<Job> jobs[2];
    auto &slot = jobs[distinct_materials ? 1 : 0];
    if (!slot) {
        slot = std::make_unique<Job>();
        ImportJobSpec spec;
        spec.distinct_materials = distinct_materials;
        const QString folder = QDir::temp().filePath(distinct_materials ? QStringLiteral("vd_bench_import_v1_b")
                                                                        : QStringLiteral("vd_bench_import_v1_a"));
        slot->job = prepared_import_job(folder, spec);
    }
    return *slot;
}

void import(benchmark::State &state, bool distinct_materials)
{
    const Job &j = job(distinct_materials);
    DespieceEngine engine;
    size_t pieces = 0;
    for (auto _ : state) {
        Json catalogue = Json::object();
        if (!engine.load_zq_report(j.job.report_path, Json(), &catalogue, false))
            state.SkipWithError("import failed");
        pieces = engine.processed_data.size();
    }
    state.counters["pieces"] = double(pieces);
    state.counters["enriched"] = engine.get_summary()["enriquecidas"].get<double>();
    state.SetBytesProcessed(state.iterations() * j.job.cix_total_bytes);
    state.SetLabel("bytes = distinct CIX text");
}

// As the import runs in the program: the lines share a file (same panel, same material).
void BM_ImportReport(benchmark::State &state)
{
    import(state, false);
}
BENCHMARK(BM_ImportReport)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The first import of a session: the engine holds no pieces to drop before.
void BM_ImportReportFirst(benchmark::State &state)
{
    const Job &j = job(false);
    for (auto _ : state) {
        auto engine = std::make_unique<DespieceEngine>();
        Json catalogue = Json::object();
        if (!engine->load_zq_report(j.job.report_path, Json(), &catalogue, false))
            state.SkipWithError("import failed");
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * j.job.cix_total_bytes);
}
BENCHMARK(BM_ImportReportFirst)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Dropping an imported list of 5,000 pieces (what a replacing import also pays).
void BM_DropImportedList(benchmark::State &state)
{
    const Job &j = job(false);
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<DespieceEngine>();
        Json catalogue = Json::object();
        engine->load_zq_report(j.job.report_path, Json(), &catalogue, false);
        state.ResumeTiming();
        engine.reset();
    }
}
BENCHMARK(BM_DropImportedList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every CIX line its own material, so no reading is reused: 4,000 CIX parses.
void BM_ImportReportNoReuse(benchmark::State &state)
{
    import(state, true);
}
BENCHMARK(BM_ImportReportNoReuse)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The controller's table rebuild over 5,000 imported pieces: thickness pass,
// one row per piece (no geometry copied), summary.
void BM_TableRebuild(benchmark::State &state)
{
    DespieceEngine engine;
    Json catalogue = Json::object();
    engine.load_zq_report(job(false).job.report_path, Json(), &catalogue, false);
    for (auto _ : state) {
        engine.update_edgeband_thicknesses(catalogue);
        std::vector<PieceRow> rows;
        rows.reserve(engine.processed_data.size());
        for (const PiezaPtr &p : engine.processed_data)
            rows.push_back(p->to_row());
        Json summary = engine.get_summary();
        benchmark::DoNotOptimize(rows.data());
        benchmark::DoNotOptimize(summary);
    }
    state.counters["pieces"] = double(engine.processed_data.size());
}
BENCHMARK(BM_TableRebuild)->Unit(benchmark::kMillisecond);

// The parts of the rebuild, to see where its time goes (rows as flat maps for comparison).
void BM_RebuildThicknessPass(benchmark::State &state)
{
    DespieceEngine engine;
    Json catalogue = Json::object();
    engine.load_zq_report(job(false).job.report_path, Json(), &catalogue, false);
    for (auto _ : state)
        engine.update_edgeband_thicknesses(catalogue);
}
BENCHMARK(BM_RebuildThicknessPass)->Unit(benchmark::kMillisecond);

void BM_RebuildDictRows(benchmark::State &state)
{
    DespieceEngine engine;
    Json catalogue = Json::object();
    engine.load_zq_report(job(false).job.report_path, Json(), &catalogue, false);
    for (auto _ : state) {
        std::vector<Json> rows;
        rows.reserve(engine.processed_data.size());
        for (const PiezaPtr &p : engine.processed_data)
            rows.push_back(p->to_dict(false));
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_RebuildDictRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    platform::keep_freed_memory(); // as the program does
    QCoreApplication app(argc, argv);
    vdlog::set_stdout_enabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
