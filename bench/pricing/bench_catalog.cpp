// The catalogue dialog on a store of 2,000 supplies (about 8,000 keys): open
// to the table's first paint, each search keystroke (filter and repaint), a
// pill click, and save_and_close with the file written. A small timed program:
// wall and thread CPU time, median and worst of the repetitions.
//   bench_catalog [repetitions]
#include "base/pricing/price_manager.h"
#include "base/settings/logger.h"
#include "gui/quotation/catalog_dialog.h"
#include "platform/process_memory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Fills one price store, then for each repetition opens a fresh dialog on it, types a search,
// clicks pills, saves and deletes the dialog. A Stopwatch started just before each step yields one
// Sample, made of a wall clock and cpu_ms. The samples gather in one vector per step, which report
// sorts and prints at the end. The environment variable, the application object and the filled
// store have to be in place before the first dialog.
double cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Sample
{
    double wall = 0, cpu = 0;
};

class Stopwatch
{
public:
    Stopwatch()
    {
        m_wall.start();
        m_cpu = cpu_ms();
    }
    // The braces evaluate left to right, so wall time is read before CPU time, the order in which
    // the constructor started them.
    Sample stop() const { return {m_wall.nsecsElapsed() / 1e6, cpu_ms() - m_cpu}; }

private:
    QElapsedTimer m_wall;
    double m_cpu;
};

// Takes the samples by value because it sorts them twice. The median is element size / 2: index 7
// of 15, the upper middle one for an even count. The vector must not be empty, and bound is
// printed, not checked.
void report(const char *what, std::vector<Sample> s, double bound)
{
    auto by = [](auto member) { return [member](const Sample &a, const Sample &b) { return a.*member < b.*member; }; };
    std::sort(s.begin(), s.end(), by(&Sample::wall));
    const double wall_median = s[s.size() / 2].wall, wall_max = s.back().wall;
    // This loses the wall order, so the wall figures are taken before it; the two medians can come
    // from different runs.
    std::sort(s.begin(), s.end(), by(&Sample::cpu));
    std::printf(
        "%-34s wall median %7.2f ms  max %7.2f ms | cpu median %7.2f ms  max %7.2f ms | bound %.0f ms (%zu runs)\n",
        what, wall_median, wall_max, s[s.size() / 2].cpu, s.back().cpu, bound, s.size());
}

void fill_store(PriceManager &pm)
{
    // Each type gets 500 supplies, with 4, 4, 5 and 2 keys apiece: 7,500 keys in all.
    const char *tipos[] = {"Tablero", "Enchape", "Accesorio", "Servicio/Otro"};
    for (int i = 0; i < 2000; ++i) {
        const std::string tipo = tipos[i % 4];
        const std::string name = (i % 4 == 0       ? "Melamina "
                                      : i % 4 == 1 ? "Canto PVC "
                                      : i % 4 == 2 ? "Herraje "
                                                   : "Servicio ")
            + std::to_string(i);
        pm.set(name, 10.0 + i * 0.37);
        pm.set("_type_" + name, tipo);
        if (i % 4 == 0 || i % 4 == 1) {
            pm.set("_format_l_" + name, i % 4 == 0 ? 2.44 : 22.0);
            pm.set("_format_a_" + name, i % 4 == 0 ? 2.14 : 0.45);
        } else if (i % 4 == 2) {
            pm.set("_format_sub_" + name, i % 3 ? "unidad" : "largo");
            pm.set("_format_l_" + name, 450.0);
            pm.set("_format_largo_" + name, 450.0);
        }
    }
}

// Waits until `widget` has been painted once.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Set as the event arrives; returning false then lets the widget paint as usual.
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    platform::keep_freed_memory(); // as the program does
    QTemporaryDir home;
    qputenv("LOCALAPPDATA", home.path().toUtf8());
    vdlog::set_stdout_enabled(false);
    QApplication app(argc, argv);
    // Read after QApplication, which strips its own options from argv. Text that is no number
    // counts as 0 and so gives 3 runs.
    const int reps = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    PriceManager pm;
    fill_store(pm);
    (void)pm.save_prices();
    std::printf("store: %zu keys\n", pm.size());

    std::vector<Sample> open, keys, pills, save;
    for (int rep = 0; rep < reps; ++rep) {
        Stopwatch sw;
        auto *d = new CatalogDialog(&pm);
        d->resize(800, 700);
        // A table draws its cells on the viewport, so the filter sits there, and before show() so
        // the first paint is not missed.
        PaintWatch watch(d->table->viewport());
        d->show();
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        open.push_back(sw.stop());

        const QString typed = QStringLiteral("melamina 1");
        for (int i = 1; i <= typed.size(); ++i) {
            Stopwatch k;
            d->search_bar->setText(typed.left(i));
            // repaint() paints at once; update() would leave the work to the event loop, after the
            // stopwatch is read.
            d->table->viewport()->repaint();
            keys.push_back(k.stop());
        }
        // The search bar still holds "melamina 1" during these clicks and the save.
        for (int id : {1, 2, 0}) {
            Stopwatch p;
            d->btn_grp_filters->button(id)->click();
            d->table->viewport()->repaint();
            pills.push_back(p.stop());
        }
        Stopwatch s;
        d->save_and_close();
        save.push_back(s.stop());
        delete d;
        QCoreApplication::processEvents();
    }
    report("open to first paint", open, 250);
    report("search keystroke + repaint", keys, 30);
    report("pill click + repaint", pills, 30);
    report("save_and_close (file written)", save, 100);
    return 0;
}
