// load_local_data / save_local_data on a realistic large store: a 1 MB
// company logo in base64 and 1,000 usage events waiting to be sent.
#include "base/settings/logger.h"
#include "base/settings/settings_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds the same store on each call, so runs can be compared. The logo makes up nearly all of its
// size, and the queue adds many small objects to parse and write.
Json big_store()
{
    Json data = Json::object();
    data["country"] = "PE";
    data["currencySymbol"] = "S/";
    data["taxLabel"] = "IGV";
    data["taxRate"] = 18.0;
    data["companyName"] = "Carpintería Ñuñoa S.A.C.";
    std::string logo;
    logo.reserve(1 << 20);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The multiplier leaves 49 when divided by 64, so the letter index steps by 49: 0, 49, 34 give
    // "A", "x", "i". As 49 is odd, each run of 64 characters uses the whole alphabet once.
    for (size_t i = 0; i < (1u << 20); ++i)
        logo += alphabet[(i * 2654435761u) % 64];
    data["logoBase64"] = "data:image/png;base64," + logo;
    Json queue = Json::array();
    for (int i = 0; i < 1000; ++i) {
        Json ev = Json::object();
        ev["hardware_id"] = "a3f9c2e1b7d84f0e9c6a5b4d3e2f1a0b";
        ev["rol"] = "Carpintero";
        ev["accion"] = i % 2 ? "exportar_excel" : "importar_reporte";
        ev["piezas"] = 120 + i;
        ev["uso_cnc"] = i % 2;
        queue.push_back(ev);
    }
    data["telemetry_queue"] = queue;
    Json bands = Json::array();
    // Codes run from C0 to C39 and `esp` from 0.4 to 4.3.
    for (int i = 0; i < 40; ++i)
        bands.push_back(
            Json::object({{"code", "C" + std::to_string(i)}, {"esp", 0.4 + i * 0.1}, {"nombre", "Canto PVC"}}));
    data["enchapes_config"] = bands;
    return data;
}

// Must be created before the first load or save of a benchmark. The folder lasts as long as the
// fixture, and each benchmark starts with an empty one.
struct Fixture
{
    QTemporaryDir dir;
    Fixture()
    {
        qputenv("LOCALAPPDATA", dir.path().toUtf8());
        vdlog::set_stdout_enabled(false);
    }
};

void BM_save_local_data(benchmark::State &state)
{
    Fixture fx;
    // Built outside the loop, so only the save is timed.
    const Json data = big_store();
    for (auto _ : state)
        benchmark::DoNotOptimize(save_local_data(data));
    // Counts only the logo's 1 MiB per pass, so the reported rate leaves out the queue and the
    // bands.
    state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_save_local_data)->Unit(benchmark::kMillisecond);

void BM_load_local_data(benchmark::State &state)
{
    Fixture fx;
    // An error set here makes the timed loop run zero times.
    if (!save_local_data(big_store()))
        state.SkipWithError("save failed");
    for (auto _ : state) {
        Json loaded = load_local_data();
        // An empty result counts as a failure, so a quick rejection isn't reported as a fast load.
        if (loaded.empty())
            state.SkipWithError("load rejected the store");
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_load_local_data)->Unit(benchmark::kMillisecond);

// One queued usage event: the full load-change-save cycle.
void BM_queue_one_event(benchmark::State &state)
{
    Fixture fx;
    if (!save_local_data(big_store()))
        state.SkipWithError("save failed");
    for (auto _ : state) {
        // The event added is erased again at once, so the queue is back at 1,000 entries after
        // each pass and later passes handle a store of the same size.
        modify_local_data([](Json &d) {
            d["telemetry_queue"].push_back(Json::object({{"rol", "x"}, {"piezas", 1}}));
            d["telemetry_queue"].erase(d["telemetry_queue"].size() - 1);
        });
    }
}
BENCHMARK(BM_queue_one_event)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
