/*
 * Sets up the log, the Qt resources and the crash report, and catches exceptions at three levels.
 * GuardedApplication::notify stops those that escape an event handler, so the event loop goes on.
 * run_process turns those that escape the program's body into an exit code. terminate_handler
 * writes to the crash report when std::terminate is reached, which needs install_crash_handler to
 * have run. Errors travel between these levels as exception_ptr, while an ExitRequest counts as an
 * orderly end and is not reported as an error.
 */
#include "app/crash_handler.h"

#include "base/paths/paths.h"
#include "base/settings/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QResource>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

#include "platform/process_start.h"

namespace {

void terminate_handler()
{
    // The fixed text goes out before the trace is built, because building the trace allocates
    // memory and may itself fail.
    platform::write_crash_report("std::terminate");
    // Null when std::terminate was reached with no exception being handled; the report then has
    // just the fixed text.
    if (const std::exception_ptr error = std::current_exception()) {
        const QByteArray text = exception_trace(error).toUtf8();
        platform::write_crash_report(": ");
        platform::write_crash_report(text.constData());
    }
    platform::write_crash_report("\n");
    // A terminate handler must not return. abort() raises SIGABRT, so the process still ends by a
    // signal.
    std::abort();
}

// Turns a mangled type name into a readable one, for example "St13runtime_error" into
// "std::runtime_error". A name that cannot be decoded comes back as it was.
QString demangled(const char *name)
{
    int status = 0;
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString out = QString::fromUtf8(status == 0 && readable ? readable : name);
    // __cxa_demangle allocates its result with malloc, so the caller frees it, and only after the
    // text has been copied into out. Freeing null after a failure does nothing.
    std::free(readable);
    return out;
}

} // namespace

bool open_application_log()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        // The log is not open yet, so this failure can only go to standard error.
        std::fprintf(stderr, "No se pudo crear la carpeta del registro: %s\n", qPrintable(folder));
        return false;
    }
    const QString log_file = QDir(folder).filePath(QStringLiteral("vadovada_app.log"));
    if (!vdlog::open_file(log_file)) {
        std::fprintf(stderr, "No se pudo abrir el registro: %s\n", qPrintable(log_file));
        return false;
    }
    // A program of the windows subsystem started from Explorer has no standard output.
    vdlog::set_stdout_enabled(platform::has_standard_output());
    vdlog::install_qt_message_handler();
    return true;
}

QString register_resource_bundle()
{
    QString rcc_path = get_resource_path(QStringLiteral("resources.rcc"));
    // The second path is not tested for existence: if it is missing too, the registration below
    // fails and logs it.
    if (!QFileInfo::exists(rcc_path))
        rcc_path = get_resource_path(QStringLiteral("src/resources.rcc"));
    if (!QResource::registerResource(rcc_path)) {
        vdlog::error(QStringLiteral("¡Error crítico! No se pudo registrar el archivo binario de recursos en: ")
                     + sanitize_path_log(rcc_path));
        // The path is returned on failure as well, so the caller cannot tell the outcome from the
        // result.
        return rcc_path;
    }
    vdlog::info(QStringLiteral("Recursos QML registrados exitosamente en memoria."));
    // A bundle can register and still lack the main page, so its presence is checked separately. A
    // missing page is only logged.
    const QString qml = QStringLiteral(":/src/qml/MainView.qml");
    if (!QFile::exists(qml))
        vdlog::error(QStringLiteral("¡Alerta! El archivo ") + qml
                     + QStringLiteral(" no se encuentra en el sistema virtual de Qt. Revisa tu archivo .qrc"));
    return rcc_path;
}

QString crash_log_path()
{
    // The process id keeps two runs at the same time from writing to one file.
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("vadovada_crash_c++_") + QString::number(QCoreApplication::applicationPid())
                  + QStringLiteral(".log"));
}

bool install_crash_handler(const QString &path)
{
    // The report must be open before the handlers are installed, since they write into it.
    if (!platform::open_crash_report(path))
        return false;
    const bool caught = platform::catch_fatal_faults();
    // Installed even when the fault handlers were refused; the returned value speaks only for
    // those.
    std::set_terminate(terminate_handler);
    return caught;
}

// An exception_ptr can only be read by rethrowing it. It must not be null, as rethrowing a null
// one is undefined.
QString exception_text(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("excepción desconocida");
    }
}

QString exception_trace(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // typeid on the reference gives the type actually thrown, not std::exception: a
        // std::runtime_error("x") gives "Traceback: std::runtime_error: x".
        return QStringLiteral("Traceback: ") + demangled(typeid(e).name()) + QStringLiteral(": ")
            + QString::fromUtf8(e.what());
    } catch (...) {
        // Anything not derived from std::exception has no what(), so just its type is shown:
        // throwing 42 gives "Traceback: int". This query works only inside a catch block, and a
        // foreign exception may give no type.
        const std::type_info *type = abi::__cxa_current_exception_type();
        return QStringLiteral("Traceback: ") + (type ? demangled(type->name()) : QStringLiteral("?"));
    }
}

void global_exception_handler(const std::exception_ptr &error, platform::Desktop &desktop)
{
    vdlog::critical(QStringLiteral("Excepción NO CAPTURADA en el Hilo Principal (Event Loop):\n")
                    + exception_trace(error));
    desktop.show_error_box(QStringLiteral("VA Dovada - Crash Report"),
                           QStringLiteral("VA Dovada encontró un error crítico:\n") + exception_text(error)
                               + QStringLiteral("\n\nRevisa vadovada_app.log en AppData."));
}

int run_process(const std::function<int()> &body)
{
    int code = 0;
    try {
        code = body();
    } catch (const ExitRequest &request) {
        // ExitRequest does not derive from std::exception and needs its own clause before the
        // catch-all, which would log it as a crash and return 1.
        code = request.code;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        vdlog::critical(QStringLiteral("CRASH FATAL: ") + exception_text(error));
        vdlog::critical(exception_trace(error));
        code = 1;
    }
    vdlog::info(QStringLiteral("=== FIN DE LA EJECUCIÓN ==="));
    return code;
}

GuardedApplication::GuardedApplication(int &argc, char **argv, platform::Desktop &desktop)
    : QApplication(argc, argv), m_desktop(desktop)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const ExitRequest &request) {
        // The exception ends here; its code travels on as the return value of the event loop.
        QCoreApplication::exit(request.code); // ends the event loop in order
        return false;
    } catch (...) {
        global_exception_handler(std::current_exception(), m_desktop);
        return false;
    }
}
