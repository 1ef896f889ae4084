// CIX reading speed on generated machining programs of about 30 KB: a contour
// route with lines and arcs, hinge cups, shelf bores, saw-cut and routed grooves.
#include "base/cutlist/cix_machining.h"
#include "base/cutlist/cix_reader.h"
#include "base/cutlist/pieza.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <random>

namespace {

// Appends one macro block, ending in a blank line. Values are written exactly as given, so the
// caller supplies the inner quotes where a text value needs them: {"X", "22.500"} becomes a line
// reading PARAM,NAME=X,VALUE=22.500, while LAY is passed with its quotes already in the string.
void macro(QByteArray &out, const char *name, std::initializer_list<std::pair<const char *, QByteArray>> params)
{
    out += "BEGIN MACRO\n\tNAME=";
    out += name;
    out += '\n';
    for (const auto &[key, value] : params) {
        out += "\tPARAM,NAME=";
        out += key;
        out += ",VALUE=";
        out += value;
        out += '\n';
    }
    out += "END MACRO\n\n";
}

// Fixed notation with three decimals, so 100.0 gives 100.000. QByteArray::number ignores the
// locale, which keeps the decimal sign a point on any machine.
QByteArray num(double v)
{
    return QByteArray::number(v, 'f', 3);
}

// Builds one program by adding whole rounds of macros until the text reaches the target, which is
// therefore a minimum. The seed is the only source of variation: with the same standard library,
// the same seed gives the same text, so runs can be compared.
QByteArray generate_cix(unsigned seed, size_t target = 30 * 1024)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(10.0, 590.0);
    QByteArray t;
    // The size is tested only between rounds, so the last one runs past the target. The extra 4096
    // bytes leave room for that, and a longer text simply grows the array.
    t.reserve(qsizetype(target + 4096));
    t += "BEGIN ID CID3\n\tREL= 5.0\nEND ID\n\n";
    t += "BEGIN MAINDATA\n\tLPX=600.000\n\tLPY=400.000\n\tLPZ=18.000\n\tORLST=\"1\"\n\tSIMMETRY=1\n"
         "\tTLCHK=0\n\tTOOLING=\"\"\n\tCUSTSTR=$B$KBsExportToNcRvA.XncExtraPanelData$V\"\"\n"
         "\tFCN=1.000000\n\tXCUT=0\n\tYCUT=0\n\tJIGTH=0\n\tCKOP=0\n\tUNIQUE=0\n\tMATERIAL=\"wood\"\n"
         "END MAINDATA\n\n";
    int id = 1000;
    while (size_t(t.size()) < target) {
        // Every macro of a round carries this one ID. The counter is raised before use, so the
        // first round is "P1001" with the quotes as part of the value.
        const QByteArray sid = "\"P" + QByteArray::number(++id) + "\"";
        // Contour route: start, lines and arcs, end.
        macro(t, "ROUT",
              {{"ID", sid},
               {"SIL", sid},
               {"LAY", "\"Perfilar\""},
               {"CRN", "\"2\""},
               {"DP", "19.000"},
               {"TNM", "\"FRESA18\""},
               {"TTP", "100"},
               {"CKA", "azrNO"},
               {"RSP", "18000"},
               {"WSP", "5"},
               {"DSP", "3"}});
        // Calls inside a braced list run from left to right, so X is drawn before Y. A round takes
        // 38 draws: 2 here and 6 in each of the six passes below. Adding or moving a draw changes
        // all the coordinates after it.
        macro(t, "START_POINT", {{"ID", sid}, {"X", num(pos(rng))}, {"Y", num(pos(rng))}, {"Z", "0"}});
        for (int i = 0; i < 6; ++i) {
            macro(t, "LINE_EP", {{"ID", sid}, {"XE", num(pos(rng))}, {"YE", num(pos(rng))}, {"ZS", "0"}, {"ZE", "0"}});
            // The direction alternates with i, beginning with dirCCW at i = 0, so each contour has
            // three arcs of either kind.
            macro(t, "ARC_EPCE",
                  {{"ID", sid},
                   {"XE", num(pos(rng))},
                   {"YE", num(pos(rng))},
                   {"XC", num(pos(rng))},
                   {"YC", num(pos(rng))},
                   {"DIR", (i % 2) ? "dirCW" : "dirCCW"},
                   {"ZS", "0"},
                   {"ZE", "0"}});
        }
        macro(t, "ENDPATH", {{"ID", sid}});
        // Hinge cups and their screw bores.
        for (int i = 0; i < 2; ++i) {
            // The two cups lie at Y = 100 and Y = 300.
            macro(t, "BG",
                  {{"ID", sid},
                   {"SIDE", "0"},
                   {"CRN", "\"2\""},
                   {"X", "22.500"},
                   {"Y", num(100.0 + 200.0 * i)},
                   {"DP", "13.000"},
                   {"DIA", "35.000"},
                   {"THR", "NO"},
                   {"RTY", "rpNO"},
                   {"TNM", "\"\""},
                   {"TTP", "0"}});
            // One bore goes with each cup, 9.5 further in X and 24 lower in Y: 76 for the cup at
            // 100, 276 for the one at 300.
            macro(t, "BORE",
                  {{"ID", sid},
                   {"LAY", "\"Taladro\""},
                   {"X", "32.000"},
                   {"Y", num(76.0 + 200.0 * i)},
                   {"DP", "10.000"},
                   {"DIA", "5.000"}});
        }
        // Shelf-support bores.
        for (int i = 0; i < 4; ++i)
            macro(t, "BG",
                  {{"ID", sid}, {"X", num(37.0 + 32.0 * i)}, {"Y", "300.000"}, {"DP", "12.000"}, {"DIA", "5.000"}});
        // A saw-cut groove and a routed groove on the groove layer.
        macro(t, "CUT_G",
              {{"ID", sid},
               {"X", "100.000"},
               {"Y", "10.000"},
               {"XE", "100.000"},
               {"YE", "390.000"},
               {"DP", "8.000"},
               {"DIA", "4.000"},
               {"AZ", "0.000"}});
        // Four macros make up this groove, in the same order as the contour: route, start, line,
        // end. It runs from Y = 10 to 390 at X = 112, parallel to the saw cut at X = 100.
        macro(t, "ROUT", {{"ID", sid}, {"LAY", "\"Ranura\""}, {"DP", "8.000"}, {"DIA", "4.000"}});
        macro(t, "START_POINT", {{"ID", sid}, {"X", "112.000"}, {"Y", "10.000"}});
        macro(t, "LINE_EP", {{"ID", sid}, {"XE", "112.000"}, {"YE", "390.000"}});
        macro(t, "ENDPATH", {{"ID", sid}});
    }
    return t;
}

// The 64 files, from seeds 0 to 63, are built on the first call and kept until the program ends.
// The benchmarks therefore share the same texts, and references or views into them stay valid.
const std::vector<QByteArray> &corpus()
{
    static const std::vector<QByteArray> files = [] {
        std::vector<QByteArray> v;
        for (unsigned i = 0; i < 64; ++i)
            v.push_back(generate_cix(i));
        return v;
    }();
    return files;
}

// Size of one pass over the corpus, at least 64 x 30,720 = 1,966,080 bytes. One benchmark
// iteration is one whole pass, which is why callers multiply this by the iteration count.
int64_t corpus_bytes()
{
    int64_t n = 0;
    for (const QByteArray &f : corpus())
        n += f.size();
    return n;
}

void BM_ScanOnly(benchmark::State &state)
{
    // Declared outside the loop so that one result object serves all the scans and building it is
    // not timed.
    cix::ScanResult scratch;
    for (auto _ : state) {
        for (const QByteArray &f : corpus()) {
            cix::scan(std::string_view(f.constData(), size_t(f.size())), scratch);
            // Nothing else uses the result, so this keeps the compiler from dropping the work
            // being measured.
            benchmark::DoNotOptimize(scratch.blocks.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
}
BENCHMARK(BM_ScanOnly);

// Uses the same corpus and byte count as the scan benchmark, so the two rates compare directly.
// The reading is destroyed inside the loop, and that cost is part of the time.
void BM_ReadMachining(benchmark::State &state)
{
    cix::ScanResult scratch;
    for (auto _ : state) {
        for (const QByteArray &f : corpus()) {
            auto m = cix::read_cix_machining(f, scratch);
            benchmark::DoNotOptimize(m.ok());
        }
    }
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
}
BENCHMARK(BM_ReadMachining);

// The whole reader as the report import calls it: parse, then fill a fresh piece.
void BM_EnrichPieza(benchmark::State &state)
{
    // Built once, outside the timing. Its 600 by 400 equals LPX and LPY in the generated files.
    const Pieza fresh(Json{{"mat", "Melamina Blanca 18mm"}, {"cant", "1"}, {"l", "600"}, {"a", "400"}, {"corte", ""}});
    for (auto _ : state) {
        for (const QByteArray &f : corpus()) {
            // Each file needs an unfilled piece, so the copy, and its destruction, count in the
            // measured time.
            Pieza p = fresh;
            benchmark::DoNotOptimize(enrich_pieza_from_cix(p, f, QStringLiteral("p.cix"), Json::object()));
        }
    }
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
}
BENCHMARK(BM_EnrichPieza);

// Writing a parsed reading into fresh pieces (the JSON geometry), pieces kept alive
// as the import keeps them; their destruction is not timed.
void BM_ApplyMachining(benchmark::State &state)
{
    // Parsing is done here, before the timed loop, and each reading is paired by index with a
    // piece below.
    std::vector<cix::Machining> readings;
    for (const QByteArray &f : corpus())
        readings.push_back(cix::read_cix_machining(f).value());
    const Pieza fresh(Json{{"mat", "Melamina Blanca 18mm"}, {"cant", "1"}, {"l", "600"}, {"a", "400"}, {"corte", ""}});
    std::vector<Pieza> pieces(readings.size(), fresh);
    for (auto _ : state) {
        for (size_t i = 0; i < readings.size(); ++i)
            apply_cix_machining(pieces[i], readings[i]);
        state.PauseTiming();
        // Puts back unfilled pieces for the next iteration and releases the filled ones. It must
        // stay between the pause and the resume, or that release would be timed.
        pieces.assign(readings.size(), fresh);
        state.ResumeTiming();
    }
    // No text is read in this loop: the rate is expressed in bytes of the CIX files the readings
    // came from.
    state.SetBytesProcessed(state.iterations() * corpus_bytes());
    // Each iteration fills 64 pieces, so 100 iterations count 6,400, which the library divides by
    // the elapsed time.
    state.counters["pieces/s"] =
        benchmark::Counter(double(state.iterations() * readings.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ApplyMachining);

} // namespace

BENCHMARK_MAIN();
