// The proposal PDF of a typical record (1 area, 3 lines, 2 accounts, a
// 100 KB PNG logo) and of a large one (200 areas x 10 lines, 15 accounts, a
// 5 MB 4000 x 4000 PNG logo), with the Inter faces of resources.rcc.
// Counters: fonts, logo (decode and scale), layout (blocks laid out and
// painted in memory) and write, in ms per call; pages; file size; peak RSS.
#include "base/proposal/pdf_quote.h"
#include "base/settings/logger.h"
#include "platform/process_memory.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QResource>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

// A PNG of about `target` bytes: a flat image with a band of noise tall enough.
QByteArray png_of_size(int side, qint64 target)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(64, 104, 77));
    // The fixed seed gives the same noise, and so the same logo, on each run of the program.
    QRandomGenerator rng(7);
    QByteArray bytes;
    // Grows the band by half until the PNG reaches target or the noise fills the image, so the
    // result can overshoot, or fall short when side is too small. From side 300 the rows go 4, 7,
    // 11, 17 and so on; the + 1 keeps the band growing even from 0 rows. Noise hardly compresses,
    // at about three bytes a pixel, while the flat rest adds little.
    for (int rows = side / 64;; rows = rows * 3 / 2 + 1) {
        for (int y = 0; y < std::min(rows, side); ++y) {
            // The cast fits because Format_RGB32 stores a pixel in 32 bits, the size of QRgb.
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < side; ++x)
                line[x] = rng.generate() | 0xff000000u;
        }
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        if (bytes.size() >= target || rows >= side)
            return bytes;
    }
}

Json record(int areas, int specs, int banks, const QByteArray &png)
{
    // Json::array() makes the list an empty array when areas is 0, where a default Json would be
    // null.
    Json area_list = Json::array();
    for (int a = 0; a < areas; ++a) {
        Json lines = Json::array();
        for (int s = 0; s < specs; ++s)
            lines.push_back(Json{
                {"id", 1.0 + s},
                {"category", "Tablero"},
                {"details",
                 "Melamina blanca 18 mm con canto de 2 mm en los lados visibles, línea " + std::to_string(s + 1)}});
        // The ids differ by 0.001, well above the spacing of doubles near 1.75e9, so 200 areas
        // keep 200 distinct ids.
        area_list.push_back(Json{{"id", 1751500000.0 + a * 0.001},
                                 {"name", "Módulo de cocina " + std::to_string(a + 1)},
                                 {"description", "Muebles bajos con cajones y puertas de cierre lento."},
                                 {"investment", 1850.5 + a},
                                 {"specs", lines}});
    }
    Json bank_list = Json::array();
    for (int b = 0; b < banks; ++b)
        bank_list.push_back(Json{{"id", 1.0 + b},
                                 {"bankName", "Banco Andino " + std::to_string(b + 1)},
                                 {"accountType", "Ahorros Soles"},
                                 {"accountNumber", "191-1234567-0-12"},
                                 {"cci", "00219100123456701254"}});
    // The financial figures are constants that agree with each other (18% of 1500 is 270, total
    // 1770) and do not follow the areas' investments. The logo travels as base64 text, a third
    // larger than the PNG: 5 MB become nearly 7.
    return Json{
        {"company",
         {{"name", "Talleres Velfor"},
          {"id", "RUC: 20123456789"},
          {"contact", "contacto@velfor.pe"},
          {"logo", "data:image/png;base64," + png.toBase64().toStdString()}}},
        {"client",
         {{"name", "Familia Orvanes"},
          {"email", "familia@correo.pe"},
          {"project", "Cocina Integral"},
          {"date", "2026-07-03"},
          {"validUntil", "2026-07-18"},
          {"description", "Propuesta integral para el diseño, fabricación e instalación."}}},
        {"financial",
         {{"baseInvestment", 1500.0},
          {"taxAmount", 270.0},
          {"total", 1770.0},
          {"includeTax", true},
          {"taxRate", 18.0},
          {"taxLabel", "IGV"},
          {"currencySymbol", "S/"}}},
        {"notes", "Condiciones Comerciales:\n• 50% de inicial.\n• 40% al inicio de la instalación.\n• 10% al final."},
        {"areas", area_list},
        {"banks", bank_list}};
}

// Shared body of both benchmarks. Each pass writes to the same path in a temporary folder, which
// is removed when the function returns.
void run(benchmark::State &state, const Json &propuesta)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("p.pdf"));
    proposal::QuotePdfStats sum, last;
    for (auto _ : state) {
        // Fresh for each call, so that sum takes in the times of this call alone.
        proposal::QuotePdfStats stats;
        if (!proposal::generate_pdf_quote(propuesta, out, &stats).written)
            state.SkipWithError("no se escribió el PDF");
        sum.fonts_ms += stats.fonts_ms;
        sum.logo_ms += stats.logo_ms;
        sum.layout_ms += stats.layout_ms;
        sum.write_ms += stats.write_ms;
        last = stats;
    }
    // Divides the summed stage times into a mean per call; pages and file size come from the last
    // call instead, as each pass renders the same record.
    const double n = double(state.iterations());
    state.counters["fonts_ms"] = sum.fonts_ms / n;
    state.counters["logo_ms"] = sum.logo_ms / n;
    state.counters["layout_ms"] = sum.layout_ms / n;
    state.counters["write_ms"] = sum.write_ms / n;
    state.counters["pages"] = last.pages;
    state.counters["file_KB"] = double(last.bytes) / 1024;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KB, hence the 1024. It is the peak of the whole process and never
    // falls, so it includes building the record and any benchmark run earlier; run one alone to
    // get its own peak.
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024;
}

void BM_TypicalProposal(benchmark::State &state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the record and its PNG are built once, outside the timed loop.
    static const Json propuesta = record(1, 3, 2, png_of_size(300, 100 * 1024));
    run(state, propuesta);
}
// CPU time covers all threads of the process, while wall time decides how many iterations run.
BENCHMARK(BM_TypicalProposal)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_LargeProposal(benchmark::State &state)
{
    static const Json propuesta = record(200, 10, 15, png_of_size(4000, 5 * 1024 * 1024));
    run(state, propuesta);
}
// Fixed at three passes, so the library does not search for a count with this slow case.
BENCHMARK(BM_LargeProposal)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    platform::keep_freed_memory(); // as the program does
    // A platform chosen by the caller is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Comes before the benchmarks, since fonts need the application object, and before
    // applicationDirPath(), which depends on it too.
    QGuiApplication app(argc, argv);
    vdlog::set_stdout_enabled(false);
    const QString rcc = QCoreApplication::applicationDirPath() + QStringLiteral("/../resources.rcc");
    // A missing bundle gives a message and the run goes on, but then the figures are not those of
    // a run with the Inter faces.
    if (!QResource::registerResource(rcc))
        std::fprintf(stderr, "sin resources.rcc: las caras Inter faltan\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
