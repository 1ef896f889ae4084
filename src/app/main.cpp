// The process entry: environment, log, resource bundle, crash file, then the
// application object's run; the first and last log lines of every run.
#include "app/app_appearance.h"
#include "app/app_orchestrator.h"
#include "app/crash_handler.h"
#include "base/settings/logger.h"

int main(int argc, char *argv[])
{
    prepare_process();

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
