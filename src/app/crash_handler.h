#pragma once
// Crash file, last-resort handlers and the guarded run of the process.
//
// main():  install_crash_handler(crash_log_path());
//          return run_process([&] { AppOrchestrator app(argc, argv); return app.run(); });
// The controller builds a GuardedApplication instead of a QApplication, so an
// exception escaping an event handler reaches global_exception_handler and the
// event loop carries on.
#include "platform/desktop.h"

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

// Process entry steps that run before the Qt application object exists.
// Opens "vadovada_app.log" (appending) in Qt's application-local data folder,
// creating the folder; also echoes to standard output when there is one.
// False when the folder or the file cannot be made (the process then ends).
bool open_application_log();
// Registers "resources.rcc" beside the program, else "src/resources.rcc" below
// it, and logs the outcome and the QML check. Returns the path offered.
QString register_resource_bundle();

// "<temp folder>/vadovada_crash_c++_<pid>.log"
QString crash_log_path();

// Creates (empties) the crash file and keeps it open for the whole run; on a
// fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE) a handler running on
// an alternate stack writes the faulting thread's stack into it and the
// process dies of the signal as before. std::terminate also lands there. Any
// failure is silent (false): the run goes on without a crash file.
bool install_crash_handler(const QString &path);

// Text and type of an exception, as logged.
QString exception_text(const std::exception_ptr &error);
QString exception_trace(const std::exception_ptr &error);

// Logs "Excepción NO CAPTURADA en el Hilo Principal (Event Loop):" with the
// trace at CRITICAL and shows the "VA Dovada - Crash Report" box (no owner).
void global_exception_handler(const std::exception_ptr &error, platform::Desktop &desktop);

// Thrown to end the run in order with an exit code (the log's final line is still written).
struct ExitRequest
{
    int code = 0;
};

// Runs `body` and ends the run: its exit code; 0 after an ExitRequest{0}; 1
// after an error, logged as "CRASH FATAL: " + text and the trace (CRITICAL).
// Always logs "=== FIN DE LA EJECUCIÓN ===" last.
int run_process(const std::function<int()> &body);

class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv, platform::Desktop &desktop = platform::system_desktop());
    bool notify(QObject *receiver, QEvent *event) override;

private:
    platform::Desktop &m_desktop;
};
