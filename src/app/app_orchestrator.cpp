#include "app/app_orchestrator.h"

#include <QApplication>
#include <QMainWindow>

#include "base/settings/logger.h"

// Interim body: the application object and an empty window, until the
// controller's parts are wired in.
struct AppOrchestrator::Private
{
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QMainWindow> window;
};

AppOrchestrator::AppOrchestrator(int &argc, char **argv)
    : d(std::make_unique<Private>())
{
    vdlog::info(QStringLiteral("Inicializando AppOrchestrator..."));
    d->app = std::make_unique<QApplication>(argc, argv);
    d->window = std::make_unique<QMainWindow>();
    d->window->setWindowTitle(QStringLiteral("VA Dovada v") + QStringLiteral(VD_APP_VERSION));
}

AppOrchestrator::~AppOrchestrator()
{
    cleanup();
}

AppController *AppOrchestrator::controller() const
{
    return nullptr;
}

int AppOrchestrator::run()
{
    if (m_handed_over)
        return 0;
    d->window->showMaximized();
    d->app->exec();
    cleanup();
    return 0;
}

void AppOrchestrator::cleanup()
{
    if (m_cleaned_up)
        return;
    m_cleaned_up = true;
    if (d->window && d->window->isVisible())
        d->window->close();
}
