// The three cut-list exports on generated jobs: 500 and 5,000 pieces over 20
// materials and 50 furniture modules, and 2,000 pieces of one material
// (about 75 PDF pages), each at several thread counts.
//
//   bench_exports [--threads=0,1,2,4,8] [Google Benchmark flags]
//
// (--benchmark_filter=pieces:500 runs the small job alone.)
//
// VD_BENCH_ITERATIONS=n runs each case n times instead of for 2 s (for
// valgrind --tool=callgrind, whose instruction counts a loaded machine does
// not change).
// On a loaded machine compare the counts with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// (medians of runs taken in turn, so a change of load hits every count).
// 0 stands for the program's own count for that export; the environment
// variable VD_BENCH_THREADS takes the same list. "Time" is wall time, "CPU"
// the CPU time of the whole process per export (all threads), so on a loaded
// machine CPU/Time shows how many cores an export really kept busy.
#include "base/exports/cutlist_exports.h"
#include "base/exports/ordered_files.h"
#include "base/settings/logger.h"
#include "platform/process_memory.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
                  {"l1", band ? "PVC 2mm Blanco" : ""},
                  {"l1_esp", band ? 2.0 : 0.0},
                  {"a1", band ? "PVC 0.45 Blanco" : ""},
                  {"a1_esp", band ? 0.45 : 0.0},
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

// 500 or 5,000 pieces over 20 materials and 50 modules.
const PiezaList &job_of(int64_t pieces)
{
    static const PiezaList small = generate(500, 20, 50);
    static const PiezaList large = generate(5000, 20, 50);
    return pieces == 500 ? small : large;
}

const PiezaList &one_material_job()
{
    static const PiezaList job = generate(2000, 1, 50);
    return job;
}

double cpu_ms(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Counters, per export: caller_ms is the CPU time of the calling thread (the
// part that does not run in parallel), pool_ms the CPU time of all other
// threads, quiet_ms = caller_ms + pool_ms / threads, the wall time the export
// would take with that many idle cores (a loaded machine inflates "Time").
void run_export(benchmark::State &state, exports::ExportKind kind,
                const std::function<exports::ExportResult(const QString &dir)> &run)
{
    exports::set_export_threads(int(state.range(1)));
    const int threads = exports::export_threads(kind);
    state.SetLabel("threads " + std::to_string(threads));
    QTemporaryDir dir;
    double caller = 0, all = 0;
    for (auto _ : state) {
        const double caller0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID), all0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
        if (!run(dir.path()).success)
            state.SkipWithError("export failed");
        caller += cpu_ms(CLOCK_THREAD_CPUTIME_ID) - caller0;
        all += cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - all0;
    }
    const double n = double(state.iterations());
    state.counters["caller_ms"] = caller / n;
    state.counters["pool_ms"] = (all - caller) / n;
    state.counters["quiet_ms"] = (caller + (all - caller) / threads) / n;
    exports::set_export_threads(0);
}

// range(0) pieces (500 or 5,000), range(1) threads.
void BM_XlsxCutLists(benchmark::State &state)
{
    const PiezaList &job = job_of(state.range(0));
    run_export(state, exports::ExportKind::Xlsx, [&](const QString &dir) {
        return export_to_excel(job, dir + QStringLiteral("/Obra.xlsx"), kClient, QStringLiteral("netas"));
    });
}

void BM_XlsxLayoutSheets(benchmark::State &state)
{
    const PiezaList &job = job_of(state.range(0));
    run_export(state, exports::ExportKind::Xlsx,
               [&](const QString &dir) { return export_layout_excel(job, dir, QStringLiteral("netas")); });
}

void BM_PdfTables(benchmark::State &state)
{
    const PiezaList &job = job_of(state.range(0));
    run_export(state, exports::ExportKind::Pdf,
               [&](const QString &dir) { return export_table_pdf(job, dir, kClient, QStringLiteral("netas")); });
}

// 2,000 pieces of one material: one file, so one thread whatever the count.
void BM_PdfOneMaterial(benchmark::State &state)
{
    run_export(state, exports::ExportKind::Pdf, [](const QString &dir) {
        return export_table_pdf(one_material_job(), dir, kClient, QStringLiteral("netas"));
    });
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

std::vector<int> thread_counts(int &argc, char **argv)
{
    QByteArray list = qgetenv("VD_BENCH_THREADS");
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--threads=", 10) == 0) {
            list = QByteArray(argv[i] + 10);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    if (list.isEmpty())
        list = "0,1,2,4,8";
    std::vector<int> counts;
    for (const QByteArray &item : list.split(','))
        counts.push_back(item.trimmed().toInt());
    return counts;
}

} // namespace

int main(int argc, char **argv)
{
    platform::keep_freed_memory(); // as the program does
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    vdlog::set_stdout_enabled(false); // the long label's clipped-row warning, once per run
    const std::vector<int> threads = thread_counts(argc, argv);
    // A fixed number of runs instead of 2 s each (for valgrind --tool=callgrind).
    const int iterations = qEnvironmentVariableIntValue("VD_BENCH_ITERATIONS");
    const struct
    {
        const char *name;
        void (*fn)(benchmark::State &);
        std::vector<int64_t> pieces;
    } exports[] = {
        {"XlsxCutLists", BM_XlsxCutLists, {500, 5000}},
        {"XlsxLayoutSheets", BM_XlsxLayoutSheets, {500, 5000}},
        {"PdfTables", BM_PdfTables, {500, 5000}},
        {"PdfOneMaterial", BM_PdfOneMaterial, {2000}},
    };
    // Each export's counts side by side, the default (0) first.
    for (const auto &e : exports) {
        for (const int64_t pieces : e.pieces) {
            auto *b = benchmark::RegisterBenchmark(e.name, e.fn);
            for (int t : threads)
                b->Args({pieces, t});
            b->ArgNames({"pieces", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
            if (iterations > 0)
                b->Iterations(iterations);
            else
                b->MinTime(2.0);
        }
    }
    benchmark::RegisterBenchmark("PdfLongLabel", BM_PdfLongLabel)
        ->Arg(0)
        ->Arg(1600)
        ->Arg(10000)
        ->ArgName("chars")
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
