#include "app/app_orchestrator.h"

#include "app/app_appearance.h"
#include "app/app_controller.h"
#include "app/crash_handler.h"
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
    std::unique_ptr<GuardedApplication> app;
    std::unique_ptr<SingleInstance> single;
    std::unique_ptr<AppController> controller;
};

namespace {

// $LOCALAPPDATA/VADovada (home folder when unset), where the settings live.
void ensure_user_folder()
{
    const QString base = platform::env_is_set("LOCALAPPDATA") ? platform::env("LOCALAPPDATA")
                                                              : platform::home_folder();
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

AppOrchestrator::AppOrchestrator(int &argc, char **argv)
    : d(std::make_unique<Private>())
{
    vdlog::info(QStringLiteral("Inicializando AppOrchestrator..."));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    d->app = std::make_unique<GuardedApplication>(argc, argv);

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

    d->controller = std::make_unique<AppController>();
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

    d->controller->wire();
    d->controller->arm_periodic_tasks();
    d->controller->ui()->showMaximized();
    d->app->exec();
    return 0;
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
