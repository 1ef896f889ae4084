// The install page from a catalogue reply of 5 categories x 200 packages to the
// painted page: the body parsed, the sections and rows built, the page laid
// out and painted. Run offscreen or under Xvfb.
//   bench_catalogue [RUNS]
#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QPixmap>
#include <QResource>

#include <cstdio>

#include "app/app_appearance.h"
#include "base/theme/theme.h"
#include "bench_common.h"
#include "gui/drawer/install_page.h"
#include "gui/drawer/seccion_acordeon.h"
#include "gui/drawer/worker_recursos.h"
#include "gui/mainwindow/prompts.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The program's own look: its style sheet is part of what a row costs.
    QResource::registerResource(QStringLiteral(VD_BUILD_DIR "/resources.rcc"));
    apply_application_appearance(app);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    Json catalogue = Json::object();
    for (const char *key : {"campana", "gratis", "profesional", "master", "cnc"}) {
        Json files = Json::array();
        for (int i = 0; i < 200; ++i)
            files.push_back({{"nombre", "Configuración de taller número " + std::to_string(i)},
                             {"archivo", std::string(key) + "_" + std::to_string(i) + ".zip"}});
        catalogue[key] = {{"titulo_visible", std::string("Sección ") + key}, {"archivos", files}};
    }
    const QByteArray reply = QByteArray::fromStdString(catalogue.dump());

    InstallPage page(default_prompts(), nullptr);
    page.resize(METRICS.SIDEBAR_WIDTH + 60, 900);
    page.show();
    std::vector<double> walls, cpus, opens;
    for (int run = 0; run <= runs; ++run) {
        // No service is configured: the page's own fetch fails at once; the
        // reply is fed in below.
        page._build_install_content();
        while (page.recursos_thread)
            app.processEvents(QEventLoop::AllEvents, 50);
        app.processEvents();
        const double cpu_before = cpu_seconds();
        QElapsedTimer clock;
        clock.start();
        const Json data = Json::parse(reply.constBegin(), reply.constEnd());
        page._populate_dynamic_recursos(data, true);
        page.layout()->activate();
        QPixmap painted(page.size());
        page.render(&painted);
        const double wall = clock.nsecsElapsed() / 1e9;
        const double cpu = cpu_seconds() - cpu_before;
        if (page.dyn_layout->count() != 5)
            return 1;
        // The first look into one section of 200 packages: its rows made, laid out, painted.
        auto *section = qobject_cast<SeccionAcordeon *>(page.dyn_layout->itemAt(2)->widget());
        clock.restart();
        section->toggle();
        page.layout()->activate();
        page.render(&painted);
        const double open = clock.nsecsElapsed() / 1e9;
        if (section->content_layout->count() != 200)
            return 1;
        if (run == 0)
            continue; // warms the style sheet caches
        walls.push_back(wall);
        cpus.push_back(cpu);
        opens.push_back(open);
        std::printf("run %d: %.1f ms wall, %.1f ms CPU to the painted page; %.1f ms to open a section of 200\n", run,
                    wall * 1000, cpu * 1000, open * 1000);
    }
    std::printf("median: %.1f ms wall, %.1f ms CPU for 5 x 200 packages (reply %.1f KiB); a section opens in %.1f ms\n",
                median(walls) * 1000, median(cpus) * 1000, reply.size() / 1024.0, median(opens) * 1000);
    return 0;
}
