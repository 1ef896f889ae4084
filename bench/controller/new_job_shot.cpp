// Two jobs in a row through the window, for looking at them under Xvfb:
// new_job_shot OUT_DIR [screen height, 768 by default]
// Job A is imported by hand, its proposal typed into the view
// (OUT_DIR/00_propuesta_obra_a.png) and its PDF made, A saved; job B then arrives from the watched folder while A's
// proposal shows (OUT_DIR/01_propuesta_obra_b.png, the page right after it
// arrived); "Nuevo Pedido" is pressed on that page and "No" answered to the
// unsaved-changes question (OUT_DIR/02_tabla_tras_nuevo_pedido.png).
// Not a benchmark, not run by CI; uses a throw-away settings folder.
#include "app/app_appearance.h"
#include "app/app_controller.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "gui/quotation/commercial_proposal_tab.h"
#include "gui/quotation/quotation_phase.h"
#include "support/shot_support.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <functional>

namespace {

// "No" to the unsaved-changes question, OK to any other box (printed); the
// pickers get the queued paths.
class SessionPrompts : public Prompts
{
public:
    int message(QWidget *, const MessageSpec &spec) override
    {
        std::printf("BOX [%s] %s\n", qPrintable(spec.title), qPrintable(QString(spec.text).replace(u'\n', u'/')));
        if (spec.title == QLatin1String("Cambios sin guardar"))
            return 1;
        return spec.buttons.isEmpty() ? int(QMessageBox::Ok) : 0;
    }
    QStringList pick(QWidget *, const PickerSpec &) override
    {
        return paths.isEmpty() ? QStringList() : QStringList{paths.takeFirst()};
    }
    QStringList paths;
};

QString write_job(const QString &folder, const QStringList &lines)
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/reporte general zq.txt");
    write_file(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return path;
}

// Runs `start`, then the event loop until the controller emits `signal`.
template <typename Signal>
bool run_until(AppController &controller, Signal signal, const std::function<void()> &start)
{
    QEventLoop loop;
    bool fired = false;
    const auto connection = QObject::connect(&controller, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    start();
    if (!fired)
        loop.exec();
    QObject::disconnect(connection);
    return fired;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: new_job_shot OUT_DIR [screen height]\n");
        return 2;
    }
    const ShotUserFolders folders;
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const int height = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 768;
    load_app_resources();
    install_qt_spanish_translations();
    calibrate_density(height <= 768);
    apply_application_appearance(app);

    const QString jobs = folders.home() + QStringLiteral("/Documents/TornalyStudio");
    const QString report_a =
        write_job(jobs + QStringLiteral("/Oficina Munoz"),
                  {QStringLiteral("~Escritorio~Tablero~Melamina Blanca~18~1~1600~700~1~PVC Blanco,0.45~~~~Oficina"),
                   QStringLiteral("~Escritorio~Lateral~Melamina Blanca~18~2~720~680~1~PVC Blanco,0.45~~~~Oficina")});
    const QString report_b =
        write_job(jobs + QStringLiteral("/Cocina Rosales"),
                  {QStringLiteral("~Bajo~Lateral~Melamina Roble~18~2~720~560~1~PVC Roble,0.45~~~~Cocina"),
                   QStringLiteral("~Bajo~Base~Melamina Roble~18~1~864~560~1~PVC Roble,0.45~~~~Cocina")});

    SessionPrompts prompts;
    AppController::Options options;
    options.start_watch = false;
    options.prompts = &prompts;
    AppController controller(options);
    controller.wire();
    MainWindow &window = *controller.ui();
    window.set_prompts(&prompts);
    size_like_screen(window, height);
    window.show();
    settle(500);

    if (!run_until(controller, &AppController::import_finished, [&] { controller.handle_load_files({report_a}); }))
        return 1;
    controller.handle_quote();
    QuotationPhase *page = window.page_phase3;
    CommercialProposalTab *tab = page->tab_externa;
    page->show_proposal();
    settle(500);
    tab->type_into_view_field(QStringLiteral("clientName"), QStringLiteral("Estudio Jurídico Muñoz"));
    tab->type_into_view_field(QStringLiteral("clientEmail"), QStringLiteral("contacto@munoz.pe"));
    tab->type_into_view_field(QStringLiteral("projectName"), QStringLiteral("Muebles de oficina"));
    tab->type_into_view_field(QStringLiteral("name_0"), QStringLiteral("Oficina principal"));
    settle(300);
    bool ok = grab_widget(window, out + QStringLiteral("/00_propuesta_obra_a.png"));
    prompts.paths << out + QStringLiteral("/propuesta_obra_a.pdf");
    if (!run_until(controller, &AppController::quote_pdf_finished,
                   [&] { tab->press_view_button(QStringLiteral("requestPdfGeneration")); }))
        return 1;
    if (!run_until(controller, &AppController::save_finished,
                   [&] { controller.handle_save_project(out + QStringLiteral("/obra_a.dpro")); }))
        return 1;
    settle(300);

    // B from the watched folder, while A's proposal is on screen.
    if (!run_until(controller, &AppController::import_finished,
                   [&] { controller.handle_load_files({report_b}, false, true); }))
        return 1;
    settle(800);
    ok = grab_widget(window, out + QStringLiteral("/01_propuesta_obra_b.png")) && ok;

    QToolButton *new_order = nullptr;
    for (QToolButton *b : window.findChildren<QToolButton *>())
        if (b->text().trimmed() == QLatin1String("Nuevo Pedido"))
            new_order = b;
    if (!new_order)
        return 1;
    new_order->click();
    settle(800);
    ok = grab_widget(window, out + QStringLiteral("/02_tabla_tras_nuevo_pedido.png")) && ok;
    std::printf("title: %s\n", qPrintable(window.windowTitle()));
    controller.shutdown();
    return ok ? 0 : 1;
}
