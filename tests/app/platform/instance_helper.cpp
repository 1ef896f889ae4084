// platform_instance_helper <mode>
//   first   : the running instance; prints "READY", ends with 0 after one WAKE_UP ("WOKEN")
//   second  : a later start; prints the outcome and ends with its exit code
//   fatal   : an error escapes the start: "CRASH FATAL", exit code 1
//   segv    : dies of a segmentation fault with the crash file written
// Logs go to $TMPDIR/helper_<pid>.log as well as standard output.
#include "app/crash_handler.h"
#include "app/single_instance.h"
#include "base/settings/logger.h"

#include <QDir>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

// A load through null, kept from the sanitizer build's own checks, which
// would end the program before the fault reaches its handler.
__attribute__((no_sanitize("address", "undefined"))) int load_through_null()
{
    volatile int *nothing = nullptr;
    return *nothing;
}

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("first");
    vdlog::open_file(QDir(QDir::tempPath()).filePath(QStringLiteral("helper_%1.log").arg(qint64(::getpid()))));
    install_crash_handler(crash_log_path());
    vdlog::info(QStringLiteral("=== INICIANDO VA DOVADA ==="));
    return run_process([&]() -> int {
        GuardedApplication app(argc, argv);
        if (mode == "fatal")
            throw std::runtime_error("fallo al construir");
        if (mode == "segv") {
            return load_through_null();
        }
        SingleInstance single(&app);
        const SingleInstance::Outcome outcome = single.check();
        if (outcome == SingleInstance::Outcome::HandedOver) {
            std::puts("HANDED_OVER");
            throw ExitRequest{0};
        }
        if (outcome == SingleInstance::Outcome::NoAnswer) {
            std::puts("NO_ANSWER");
            throw ExitRequest{0};
        }
        QObject::connect(&single, &SingleInstance::wake_up_received, &app, [] {
            std::puts("WOKEN");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(3); });
        std::puts("READY");
        std::fflush(stdout);
        const int code = app.exec();
        single.release();
        return code;
    });
}
