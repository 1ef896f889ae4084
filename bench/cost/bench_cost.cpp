// The internal cost tab on large jobs, with the application's look, each
// step timed to the painted page (the tab rendered at 1600 x 1000):
//  - load_data of N engine lines (N/2 boards, N/2 edge bands) over a store of
//    M supplies of about four keys each: N = 40, M = 1,000 (goal 100 ms) and
//    N = 200, M = 5,000 (goal 400 ms); a refill (the old lines go) and a fill
//    of a fresh tab;
//  - coming back to the page with the same pieces (the lines stay);
//  - one keystroke in a quantity box to the repaint of what it changed,
//    N = 200 (goal 10 ms);
//  - refresh_prices_from_catalog, N = 200, M = 5,000 (goal 300 ms);
//  - the first entry to the quotation page as the program builds it (the
//    proposal tab with its QML view connected), N = 200, M = 5,000 (goal
//    250 ms): one update of the proposal's first area per load.
#include "app/app_appearance.h"
#include "base/pricing/quotation_engine.h"
#include "base/settings/logger.h"
#include "gui/quotation/grid_table_section.h"
#include "base/proposal/area_model.h"
#include "base/proposal/proposal_model.h"
#include "gui/quotation/commercial_proposal_tab.h"
#include "gui/quotation/internal_costs_tab.h"
#include "gui/quotation/quotation_phase.h"
#include "gui/quotation/no_scroll_inputs.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QResource>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <set>

namespace {

// M supplies in four categories, each with its type and formats.
void fill_store(PriceManager &pm, int supplies)
{
    for (int i = 0; i < supplies; ++i) {
        const int kind = i % 4;
        const std::string name = (kind == 0       ? "Melamina "
                                      : kind == 1 ? "Canto "
                                      : kind == 2 ? "Herraje "
                                                  : "Servicio ")
            + std::to_string(i / 4);
        pm.set(name, 10.0 + i * 0.37);
        pm.set("_type_" + name,
               kind == 0       ? "Tablero"
                   : kind == 1 ? "Enchape"
                   : kind == 2 ? "Accesorio"
                               : "Servicio/Otro");
        if (kind == 0 || kind == 1) {
            pm.set("_format_l_" + name, kind == 0 ? 2.44 : 22.0);
            pm.set("_format_a_" + name, kind == 0 ? 2.14 : 0.45);
        } else if (kind == 2) {
            pm.set("_format_sub_" + name, "unidad");
            pm.set("_format_l_" + name, 450.0);
        }
    }
}

// N/2 boards of the store and N/2 of its band codes, one piece each.
PiezaList job(int lines, int extra_quantity)
{
    PiezaList pieces;
    for (int i = 0; i < lines / 2; ++i) {
        auto p = std::make_shared<Pieza>();
        p->mat = QStringLiteral("Melamina %1").arg(i);
        p->l_num = 2000;
        p->a_num = 600;
        p->cant = std::to_string(2 + (i == 0 ? extra_quantity : 0));
        p->l1 = QStringLiteral("Canto %1").arg(i);
        pieces.push_back(p);
    }
    return pieces;
}

struct Page
{
    explicit Page(int supplies)
    {
        fill_store(engine.price_manager, supplies);
        tab = std::make_unique<InternalCostsTab>();
        tab->resize(1600, 1000);
        tab->show();
        settle();
    }
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    // Lays out what is pending and paints the visible page.
    void paint()
    {
        settle();
        QPainter painter(&image);
        tab->render(&painter);
    }
    QuotationEngine engine;
    std::unique_ptr<InternalCostsTab> tab;
    QImage image{1600, 1000, QImage::Format_ARGB32_Premultiplied};
};

} // namespace

static void BM_LoadRefill(benchmark::State &state)
{
    Page page(int(state.range(1)));
    const PiezaList a = job(int(state.range(0)), 0), b = job(int(state.range(0)), 1);
    page.tab->load_data(&page.engine, a);
    page.paint();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        page.tab->load_data(&page.engine, flip ? b : a);
        page.paint();
    }
    state.counters["lines"] = double(page.tab->section_a->rows_data.size());
}
BENCHMARK(BM_LoadRefill)->Args({40, 1000})->Args({200, 5000})->Unit(benchmark::kMillisecond);

static void BM_LoadFreshTab(benchmark::State &state)
{
    Page page(int(state.range(1)));
    const PiezaList a = job(int(state.range(0)), 0);
    for (auto _ : state) {
        state.PauseTiming();
        page.tab = std::make_unique<InternalCostsTab>();
        page.tab->resize(1600, 1000);
        page.tab->show();
        page.settle();
        state.ResumeTiming();
        page.tab->load_data(&page.engine, a);
        page.paint();
    }
}
BENCHMARK(BM_LoadFreshTab)->Args({40, 1000})->Args({200, 5000})->Unit(benchmark::kMillisecond);

static void BM_ReEntrySamePieces(benchmark::State &state)
{
    Page page(5000);
    const PiezaList a = job(200, 0);
    page.tab->load_data(&page.engine, a);
    page.paint();
    for (auto _ : state) {
        page.tab->load_data(&page.engine, job(200, 0));
        page.paint();
    }
}
BENCHMARK(BM_ReEntrySamePieces)->Unit(benchmark::kMillisecond);

// Counts the paints of the widgets it watches.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(std::initializer_list<QWidget *> widgets) : m_left(int(widgets.size()))
    {
        for (QWidget *w : widgets)
            w->installEventFilter(this);
        m_total = m_left;
    }
    void reset() { m_painted.clear(); }
    bool all_painted() const { return int(m_painted.size()) == m_total; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted.insert(watched);
        return false;
    }

private:
    int m_left;
    int m_total;
    std::set<QObject *> m_painted;
};

// The key reaches the box as the user types it; the step ends when the
// window has repainted what changed on screen (the line's subtotal; the
// footers of 200 lines are below the visible page, so they are not painted),
// all labels having been rewritten.
static void BM_KeystrokeToPaint(benchmark::State &state)
{
    Page page(5000);
    page.tab->load_data(&page.engine, job(int(state.range(0)), 0));
    page.paint();
    const RowPtr row = page.tab->section_a->rows_data[1];
    NoScrollDoubleSpinBox *box = row->cant;
    PaintWatch watch{row->sub};
    int digit = 1; // the line holds 1 sheet: begin with a 2, so every key changes it
    int unpainted = 0;
    // The window's first expose paints everything once; type after it.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    for (auto _ : state) {
        watch.reset();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key(Qt::Key_1 + digit));
        digit = (digit + 1) % 9;
        for (int i = 0; i < 50 && !watch.all_painted(); ++i)
            QApplication::processEvents();
        unpainted += watch.all_painted() ? 0 : 1;
    }
    state.counters["unpainted"] = unpainted;
}
BENCHMARK(BM_KeystrokeToPaint)->Arg(200)->Unit(benchmark::kMillisecond);

static void BM_RefreshFromCatalog(benchmark::State &state)
{
    Page page(int(state.range(1)));
    page.tab->load_data(&page.engine, job(int(state.range(0)), 0));
    page.paint();
    for (auto _ : state) {
        page.tab->refresh_prices_from_catalog(Json::object());
        page.paint();
    }
}
BENCHMARK(BM_RefreshFromCatalog)->Args({200, 5000})->Unit(benchmark::kMillisecond);

// Counts the changes of the proposal's areas that one entry causes.
static void BM_FirstEntryWithProposal(benchmark::State &state)
{
    QuotationEngine engine;
    fill_store(engine.price_manager, int(state.range(1)));
    const PiezaList a = job(int(state.range(0)), 0);
    const Json client = Json{{"cliente", "Ana"}};
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    int area_updates = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<QuotationPhase>();
        page->resize(1600, 1000);
        page->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        area_updates = 0;
        QObject::connect(page->tab_externa->model->area_model(), &QAbstractItemModel::dataChanged,
                         [&area_updates] { ++area_updates; });
        state.ResumeTiming();
        page->load_data(&engine, a, &client);
        QApplication::processEvents();
        QPainter painter(&image);
        page->render(&painter);
        painter.end();
        state.PauseTiming();
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["area_updates"] = area_updates;
}
BENCHMARK(BM_FirstEntryWithProposal)->Args({200, 5000})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    prepare_process(); // as the program does
    QTemporaryDir home;
    qputenv("LOCALAPPDATA", home.path().toUtf8());
    qputenv("HOME", home.path().toUtf8());
    vdlog::set_stdout_enabled(false);
    QApplication app(argc, argv);
    QResource::registerResource(QStringLiteral(VD_BUILD_DIR "/resources.rcc"));
    apply_application_appearance(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
