// The quotation engine's three calculations on a large job, and the price
// store's load and save, against a store of 20,000 keys.
#include "base/pricing/quotation_engine.h"
#include "base/settings/logger.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    Fixture()
    {
        qputenv("LOCALAPPDATA", dir.path().toUtf8());
        vdlog::set_stdout_enabled(false);
    }
};

// 5,000 supplies, four keys each: price, category and two format entries.
void fill_store(PriceManager &pm)
{
    for (int i = 0; i < 5000; ++i) {
        const std::string name = (i < 20 ? "Melamina " + std::to_string(i) + " 18mm" : "Insumo " + std::to_string(i));
        pm.set(name, 10.0 + i * 0.25);
        pm.set("_type_" + name, i < 20 ? "Tablero" : "Accesorio");
        pm.set("_format_l_" + name, i % 3 ? 2.44 : 2.75);
        pm.set("_format_a_" + name, i % 3 ? 2.14 : 1.83);
    }
}

// 5,000 pieces over 20 materials and 30 band codes; every tenth a door with
// hinges, every eighth a drawer side.
PiezaList job()
{
    PiezaList pieces;
    pieces.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
        auto p = std::make_shared<Pieza>();
        p->mat = QStringLiteral("Melamina %1 18mm").arg(i % 20);
        p->cant = std::to_string(1 + i % 4);
        p->l_num = 250 + (i * 37) % 2000;
        p->a_num = 100 + (i * 53) % 800;
        p->l1 = QStringLiteral("0.45 Canto %1").arg(i % 30);
        if (i % 2)
            p->l2 = QStringLiteral("0.45 Canto %1").arg((i + 7) % 30);
        if (i % 3)
            p->a1 = QStringLiteral("2 Canto %1").arg(i % 30);
        p->mueble = QStringLiteral("Cocina %1").arg(i % 25);
        p->etiq = i % 8 == 0 ? QStringLiteral("Lateral cajon") : QStringLiteral("Puerta");
        if (i % 10 == 0)
            p->bisagra = Json::object({{"lado", "L1"}, {"cant", "2"}});
        pieces.push_back(std::move(p));
    }
    return pieces;
}

void BM_three_calculations(benchmark::State &state)
{
    Fixture fx;
    QuotationEngine engine;
    fill_store(engine.price_manager);
    const PiezaList pieces = job();
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.calcular_tableros(pieces));
        benchmark::DoNotOptimize(engine.calcular_enchapes(pieces));
        benchmark::DoNotOptimize(engine.calcular_herrajes(pieces));
    }
}
BENCHMARK(BM_three_calculations)->Unit(benchmark::kMillisecond);

void BM_save_prices(benchmark::State &state)
{
    Fixture fx;
    PriceManager pm;
    fill_store(pm);
    for (auto _ : state)
        benchmark::DoNotOptimize(pm.save_prices().ok());
}
BENCHMARK(BM_save_prices)->Unit(benchmark::kMillisecond);

void BM_load_prices(benchmark::State &state)
{
    Fixture fx;
    {
        PriceManager pm;
        fill_store(pm);
        (void)pm.save_prices();
    }
    for (auto _ : state) {
        PriceManager pm; // the constructor reads the file and builds the index
        benchmark::DoNotOptimize(pm.size());
    }
}
BENCHMARK(BM_load_prices)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
