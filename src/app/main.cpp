// The process entry: environment, log, resource bundle, crash file, then the
// application object's run; the first and last log lines of every run.
#include "app/app_orchestrator.h"
#include "app/crash_handler.h"
#include "base/core/process_memory.h"
#include "base/settings/logger.h"

#include <QByteArray>

int main(int argc, char *argv[])
{
    core::keep_freed_memory();

    // Before any Qt code: the QML view uses the basic style and the software renderer.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    qputenv("QT_QUICK_BACKEND", "software");
#ifdef _WIN32
    // With this mingw build, the regular-expression JIT's per-thread stack is
    // freed wrongly when a worker thread of the exports ends, which crashes the
    // program; the interpreter matches the same.
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif

    if (!open_application_log())
        return 1;
    register_resource_bundle();
    install_crash_handler(crash_log_path());
    vdlog::info(QStringLiteral("=== INICIANDO VA DOVADA ==="));

    // Errors escaping event handlers reach global_exception_handler through
    // the application object (GuardedApplication); errors escaping the start
    // or the run are "CRASH FATAL" (exit code 1).
    return run_process([&] {
        AppOrchestrator app(argc, argv);
        return app.run();
    });
}
