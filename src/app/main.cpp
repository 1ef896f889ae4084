// The process entry: environment, log, resource bundle, crash file, then the
// application object's run; the first and last log lines of every run.
#include "app/app_orchestrator.h"
#include "app/crash_handler.h"
#include "base/paths/paths.h"
#include "base/settings/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QStandardPaths>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool has_stdout()
{
    return ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

bool open_log()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "No se pudo crear la carpeta del registro: %s\n", qPrintable(folder));
        return false;
    }
    const QString log_file = QDir(folder).filePath(QStringLiteral("vadovada_app.log"));
    if (!vdlog::open_file(log_file)) {
        std::fprintf(stderr, "No se pudo abrir el registro: %s\n", qPrintable(log_file));
        return false;
    }
    vdlog::set_stdout_enabled(has_stdout());
    vdlog::install_qt_message_handler();
    return true;
}

void register_resources()
{
    QString rcc_path = get_resource_path(QStringLiteral("resources.rcc"));
    if (!QFileInfo::exists(rcc_path))
        rcc_path = get_resource_path(QStringLiteral("src/resources.rcc"));
    if (!QResource::registerResource(rcc_path)) {
        vdlog::error(QStringLiteral("¡Error crítico! No se pudo registrar el archivo binario de recursos en: ") + rcc_path);
        return;
    }
    vdlog::info(QStringLiteral("Recursos QML registrados exitosamente en memoria."));
    const QString qml = QStringLiteral(":/src/qml/MainView.qml");
    if (!QFile::exists(qml))
        vdlog::error(QStringLiteral("¡Alerta! El archivo ") + qml
                     + QStringLiteral(" no se encuentra en el sistema virtual de Qt. Revisa tu archivo .qrc"));
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any Qt code: the QML view uses the basic style and the software renderer.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    qputenv("QT_QUICK_BACKEND", "software");

    if (!open_log())
        return 1;
    register_resources();
    install_crash_handler(crash_log_path());
    vdlog::info(QStringLiteral("=== INICIANDO VA DOVADA ==="));

    // Uncaught errors of event handlers go to global_exception_handler through
    // the application object (GuardedApplication).
    return run_process([&] {
        AppOrchestrator app(argc, argv);
        return app.run();
    });
}
