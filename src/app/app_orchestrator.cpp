#include "app/app_orchestrator.h"

#include "app/app_appearance.h"
#include "app/app_controller.h"
#include "app/crash_handler.h"
#include "app/script_runner.h"
#include "app/single_instance.h"
#include "base/settings/logger.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "platform/environment.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>

#include <stdexcept>

struct AppOrchestrator::Private
{
    // The scripted run (--script): its desktop outlives the application
    // object that reports escaped errors to it, its prompts the controller.
    std::unique_ptr<ScriptDesktop> script_desktop;
    std::unique_ptr<ScriptPrompts> script_prompts;
    std::optional<Result<std::vector<ScriptStep>>> script;

    std::unique_ptr<GuardedApplication> app;
    std::unique_ptr<SingleInstance> single;
    std::unique_ptr<AppController> controller;
    std::unique_ptr<ScriptRunner> runner; // goes before the controller and the prompts it drives
};

namespace {

// $LOCALAPPDATA/VADovada (home folder when unset), where the settings live.
void ensure_user_folder()
{
    const QString base = platform::env_is_set("LOCALAPPDATA") ? platform::env("LOCALAPPDATA") : platform::home_folder();
    const QString folder = QDir(base).filePath(QStringLiteral("VADovada"));
    if (!QDir().mkpath(folder))
        throw std::runtime_error("No se pudo crear la carpeta de usuario: " + folder.toStdString());
}

void bring_to_front(QWidget *window)
{
    if (window->isMinimized())
        window->showNormal();
    window->setWindowState(window->windowState() | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

AppOrchestrator::AppOrchestrator(int &argc, char **argv) : d(std::make_unique<Private>())
{
    vdlog::info(QStringLiteral("Inicializando AppOrchestrator..."));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    if (has_script_flag(argc, argv)) {
        d->script_desktop = std::make_unique<ScriptDesktop>();
        d->app = std::make_unique<GuardedApplication>(argc, argv, *d->script_desktop);
    } else {
        d->app = std::make_unique<GuardedApplication>(argc, argv);
    }

    d->single = std::make_unique<SingleInstance>(d->app.get());
    if (d->single->check() != SingleInstance::Outcome::Primary) {
        m_handed_over = true;
        return;
    }

    // Qt's own dialogs (pickers, standard buttons) speak the program's language.
    install_qt_spanish_translations();
    calibrate_density(QCoreApplication::arguments().contains(QStringLiteral("--force-compact")));
    apply_application_appearance(*d->app);
    ensure_user_folder();

    AppController::Options options;
    if (d->script_desktop) {
        // Only the first instance runs a script; a second one has handed over above.
        // The run's own lines carry the script's paths: none shows the account name.
        vdlog::set_path_masking(true);
        const std::optional<QString> file = script_argument(QCoreApplication::arguments());
        d->script = file && !file->isEmpty()
            ? read_script(*file)
            : Result<std::vector<ScriptStep>>::failure(QStringLiteral("falta el archivo tras --script"));
        d->script_prompts = std::make_unique<ScriptPrompts>();
        d->script_desktop->prompts = d->script_prompts.get();
        options.prompts = d->script_prompts.get();
        options.desktop = d->script_desktop.get();
    }
    d->controller = std::make_unique<AppController>(options);
    d->controller->ui()->setWindowIcon(QApplication::windowIcon());
    QObject::connect(d->single.get(), &SingleInstance::wake_up_received, d->controller->ui(),
                     [w = d->controller->ui()] { bring_to_front(w); });
}

AppOrchestrator::~AppOrchestrator()
{
    cleanup();
}

AppController *AppOrchestrator::controller() const
{
    return d->controller.get();
}

int AppOrchestrator::run()
{
    if (m_handed_over)
        return 0;
    struct CleanupOnExit
    {
        AppOrchestrator *self;
        ~CleanupOnExit() { self->cleanup(); }
    } guard{this};

    if (d->script && !d->script->ok()) {
        vdlog::error(QStringLiteral("SCRIPT: ERROR ") + d->script->error());
        return 2;
    }
    d->controller->wire();
    // A scripted run leaves out the start-up checks with the maker's service:
    // their boxes would answer themselves and their links open nothing.
    if (!d->script)
        d->controller->arm_periodic_tasks();
    d->controller->ui()->showMaximized();
    if (d->script) {
        d->runner = std::make_unique<ScriptRunner>(*d->controller, *d->script_prompts, std::move(*d->script).value());
        QObject::connect(d->runner.get(), &ScriptRunner::finished, d->app.get(),
                         [](int exit_code) { QCoreApplication::exit(exit_code); });
        d->runner->start();
    }
    d->app->exec();
    // A run the program's closing cut short fails, naming the step it was in.
    return d->runner ? d->runner->interrupt() : 0;
}

void AppOrchestrator::cleanup()
{
    if (m_cleaned_up)
        return;
    m_cleaned_up = true;
    if (d->controller) {
        d->controller->shutdown();
        MainWindow *window = d->controller->ui();
        if (window && window->isVisible())
            window->close();
    }
    if (d->single)
        d->single->release();
}
