// Workshop drawings on the generated 500-piece job: one saved PDF, the
// recording canvas, one worst-case page, a one-page document, one page as a
// 150-dpi image, and the drawings export (501 files) drawn and from the cache.
// Run with QT_QPA_PLATFORM=offscreen.
#include "base/drawing/canvas/drawing_document.h"
#include "base/drawing/canvas/painter_canvas.h"
#include "base/drawing/plano_cache.h"
#include "base/drawing/planos_export.h"
#include "base/drawing/plano_taller.h"
#include "base/drawing/canvas/recording_canvas.h"
#include "drawing_job.h"
#include "platform/process_memory.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace drawing;

namespace {

QString text(const Json &item, const char *key)
{
    return QString::fromStdString(item.value(key, std::string()));
}

// Draws every item on its own page of `c`; `rec` logs a page mark before each.
bool draw_all(PageCanvas &c, const Json &items, RecordingCanvas *rec, DrawingDocument *doc)
{
    for (const Json &item : items) {
        if (rec)
            rec->begin_page();
        if (!dibujar_plano_en_canvas(c, item["datos_plano"], text(item, "id_mecanizado"), text(item, "etiq")))
            return false;
        if (doc) {
            if (!doc->end_page())
                return false;
        } else {
            c.end_page();
        }
    }
    return true;
}

void BM_Job500SavedPdf(benchmark::State &state)
{
    const Json job = drawing_job::generate(500);
    QTemporaryDir dir;
    const QString path = dir.filePath(drawing::planos_unificados_name());
    for (auto _ : state) {
        DrawingDocument doc;
        if (!draw_all(doc.canvas(), job, nullptr, &doc) || !doc.save(path).ok())
            state.SkipWithError("drawing failed");
    }
    state.counters["bytes_per_page"] = double(QFileInfo(path).size()) / 500.0;
}
BENCHMARK(BM_Job500SavedPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Job500Recording(benchmark::State &state)
{
    const Json job = drawing_job::generate(500);
    for (auto _ : state) {
        RecordingCanvas rec;
        if (!draw_all(rec, job, &rec, nullptr))
            state.SkipWithError("drawing failed");
        benchmark::DoNotOptimize(rec.records().size());
    }
}
BENCHMARK(BM_Job500Recording)->Unit(benchmark::kMillisecond);

void BM_WorstCasePage(benchmark::State &state)
{
    const Json item = drawing_job::worst_case_item();
    qint64 bytes = 0;
    for (auto _ : state) {
        DrawingDocument doc;
        if (!dibujar_plano_en_canvas(doc.canvas(), item["datos_plano"], text(item, "id_mecanizado"),
                                     text(item, "etiq")))
            state.SkipWithError("drawing failed");
        (void)doc.end_page();
        const Result<QByteArray> pdf = doc.finish();
        bytes = pdf ? pdf.value().size() : 0;
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_WorstCasePage)->Unit(benchmark::kMillisecond);

// A one-page document: what a preview of one piece costs (fonts and compression per document).
void BM_OnePageDocument(benchmark::State &state)
{
    const Json item = drawing_job::generate(1)[0];
    for (auto _ : state) {
        DrawingDocument doc;
        if (!dibujar_plano_en_canvas(doc.canvas(), item["datos_plano"], text(item, "id_mecanizado"),
                                     text(item, "etiq")))
            state.SkipWithError("drawing failed");
        (void)doc.end_page();
        benchmark::DoNotOptimize(doc.finish());
    }
}
BENCHMARK(BM_OnePageDocument)->Unit(benchmark::kMillisecond);

void BM_PageImage150(benchmark::State &state)
{
    const Json item = drawing_job::generate(1)[0];
    for (auto _ : state) {
        PageImage page(150);
        if (!dibujar_plano_en_canvas(page.canvas(), item["datos_plano"], text(item, "id_mecanizado"),
                                     text(item, "etiq")))
            state.SkipWithError("drawing failed");
        benchmark::DoNotOptimize(page.take());
    }
}
BENCHMARK(BM_PageImage150)->Unit(benchmark::kMillisecond);

// The drawings export of the 500 pieces (501 files) on a pool as the program
// has it; range(0) 1: every document from a cache filled beforehand, so what
// is left is writing the files (each flushed, renamed in order, the folder
// flushed once).
void BM_Export500(benchmark::State &state)
{
    const Json job = drawing_job::generate(500);
    std::vector<DrawingPieceSnapshot> piezas;
    for (const Json &item : job)
        piezas.push_back({item["datos_plano"], text(item, "id_mecanizado"), text(item, "etiq")});
    auto cache = state.range(0) ? std::make_shared<PlanoCache>(PlanoCache::kDefaultMaxBytes * 4) : nullptr;
    QTemporaryDir dir;
    QThreadPool pool;
    auto run = [&] {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        PlanosExportReport report;
        PlanosExportCallbacks callbacks;
        callbacks.finished = [&](const PlanosExportReport &r) {
            std::lock_guard lock(mutex);
            report = r;
            finished = true;
            done.notify_all();
        };
        start_planos_export(pool, piezas, dir.path(), cache, callbacks);
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
        return report.written == report.total;
    };
    if (cache && !run())
        state.SkipWithError("export failed");
    for (auto _ : state) {
        if (!run())
            state.SkipWithError("export failed");
    }
    pool.waitForDone();
}
BENCHMARK(BM_Export500)->Arg(0)->Arg(1)->ArgName("cached")->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The drawings export's cost on disk, beside drawing the same pages into one PDF ----
// BM_DiskOnePdf: the 500 pages drawn into one PDF and saved (one file).
// BM_DiskExport: the export of the same 500 pieces, 501 files, drawn on a pool
// as the program has it (no cache), over the files of the run before.
// BM_DiskSideBySide: one of each per iteration, so both meet the same load;
// its counters give each one's mean time in seconds (the export's until its
// report, then what its tasks still do: letting go of the replaced files) and
// the ratio of the first two.
// Count the system's flushes and opens with strace -f -c -e
// trace=fsync,fdatasync,syncfs,sync_file_range,openat,rename,renameat2
// bench/bench_drawing --benchmark_filter='BM_DiskExport$' --benchmark_min_time=0

struct DiskJob
{
    Json items = drawing_job::generate(500);
    std::vector<DrawingPieceSnapshot> piezas;
    QTemporaryDir dir;
    QThreadPool pool;

    DiskJob()
    {
        for (const Json &item : items)
            piezas.push_back({item["datos_plano"], text(item, "id_mecanizado"), text(item, "etiq")});
    }
    ~DiskJob() { pool.waitForDone(); }

    bool one_pdf()
    {
        DrawingDocument doc;
        return draw_all(doc.canvas(), items, nullptr, &doc) && doc.save(dir.filePath(QStringLiteral("uno.pdf"))).ok();
    }

    bool export_all()
    {
        const QString folder = dir.filePath(QStringLiteral("planos"));
        if (!QDir().mkpath(folder))
            return false;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        PlanosExportReport report;
        PlanosExportCallbacks callbacks;
        callbacks.finished = [&](const PlanosExportReport &r) {
            std::lock_guard lock(mutex);
            report = r;
            finished = true;
            done.notify_all();
        };
        start_planos_export(pool, piezas, folder, nullptr, callbacks);
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
        return report.written == report.total && report.total == 501;
    }

    // What the export's tasks still do after its report (letting go of the
    // files it replaced), so that the next step does not pay for it.
    bool drain()
    {
        pool.waitForDone();
        return true;
    }
};

double seconds_of(const std::function<bool()> &step, bool &ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = step() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DiskOnePdf(benchmark::State &state)
{
    DiskJob job;
    for (auto _ : state) {
        if (!job.one_pdf())
            state.SkipWithError("drawing failed");
    }
}
BENCHMARK(BM_DiskOnePdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DiskExport(benchmark::State &state)
{
    DiskJob job;
    for (auto _ : state) {
        if (!job.export_all() || !job.drain())
            state.SkipWithError("export failed");
    }
    const QDir folder(job.dir.filePath(QStringLiteral("planos")));
    qint64 bytes = 0;
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files))
        bytes += file.fileName() == planos_unificados_name() ? 0 : file.size();
    state.counters["bytes_per_piece_file"] = double(bytes) / 500.0;
}
BENCHMARK(BM_DiskExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DiskSideBySide(benchmark::State &state)
{
    DiskJob job;
    double one = 0, all = 0, drained = 0;
    for (auto _ : state) {
        bool ok = true;
        one += seconds_of([&] { return job.one_pdf(); }, ok);
        all += seconds_of([&] { return job.export_all(); }, ok);
        drained += seconds_of([&] { return job.drain(); }, ok);
        if (!ok)
            state.SkipWithError("drawing or export failed");
    }
    state.counters["one_pdf_s"] = benchmark::Counter(one, benchmark::Counter::kAvgIterations);
    state.counters["export_s"] = benchmark::Counter(all, benchmark::Counter::kAvgIterations);
    state.counters["after_report_s"] = benchmark::Counter(drained, benchmark::Counter::kAvgIterations);
    state.counters["export_per_one_pdf"] = one > 0 ? all / one : 0;
}
BENCHMARK(BM_DiskSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    platform::keep_freed_memory(); // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
