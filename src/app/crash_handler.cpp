#include "app/crash_handler.h"

#include "base/paths/paths.h"
#include "base/settings/logger.h"

#include <QDir>
#include <QFileInfo>
#include <QResource>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <fcntl.h>
#include <typeinfo>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

int g_crash_fd = -1;
#ifndef _WIN32
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};
#endif

// Signal-safe output: write(2) only, numbers by hand.
void put(const char *text)
{
    if (g_crash_fd >= 0) [[maybe_unused]]
        const auto n = ::write(g_crash_fd, text, unsigned(std::strlen(text)));
}

void put_number(long value)
{
    char digits[24];
    int i = int(sizeof digits) - 1;
    digits[i] = '\0';
    const bool negative = value < 0;
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[--i] = char('0' + v % 10);
        v /= 10;
    } while (v && i > 1);
    if (negative)
        digits[--i] = '-';
    put(digits + i);
}

#ifndef _WIN32
const char *signal_name(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    default: return "?";
    }
}

void fatal_signal_handler(int sig, siginfo_t *info, void *)
{
    put("Fatal fault: ");
    put(signal_name(sig));
    put(" (signal ");
    put_number(sig);
    put(")\n\nCurrent thread ");
    put_number(long(::syscall(SYS_gettid)));
    if (info && (sig == SIGSEGV || sig == SIGBUS)) {
        put(", fault address ");
        put_number(long(reinterpret_cast<intptr_t>(info->si_addr)));
    }
    put(" (most recent call first):\n");
    void *frames[128];
    const int count = ::backtrace(frames, 128);
    if (g_crash_fd >= 0)
        ::backtrace_symbols_fd(frames, count, g_crash_fd);
    put("\n");
    if (g_crash_fd >= 0)
        ::fsync(g_crash_fd);
    // SA_RESETHAND restored the default action: die of the same signal.
    ::raise(sig);
}
#else
// Windows: the structured exception that ends the process, by its code.
LONG WINAPI fatal_exception_filter(EXCEPTION_POINTERS *info)
{
    put("Fatal fault: exception ");
    put_number(long(info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0));
    put("\n\nCurrent thread ");
    put_number(long(GetCurrentThreadId()));
    if (info && info->ExceptionRecord) {
        put(", fault address ");
        put_number(long(reinterpret_cast<intptr_t>(info->ExceptionRecord->ExceptionAddress)));
    }
    put("\n");
    if (g_crash_fd >= 0)
        ::_commit(g_crash_fd);
    return EXCEPTION_CONTINUE_SEARCH;
}
#endif

void terminate_handler()
{
    put("std::terminate");
    if (const std::exception_ptr error = std::current_exception()) {
        const QByteArray text = exception_trace(error).toUtf8();
        put(": ");
        put(text.constData());
    }
    put("\n");
    std::abort();
}

QString demangled(const char *name)
{
    int status = 0;
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString out = QString::fromUtf8(status == 0 && readable ? readable : name);
    std::free(readable);
    return out;
}

} // namespace

bool open_application_log()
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
#ifdef _WIN32
    // A program of the windows subsystem started from Explorer has no standard output.
    vdlog::set_stdout_enabled(::_get_osfhandle(1) >= 0);
#else
    vdlog::set_stdout_enabled(::fcntl(STDOUT_FILENO, F_GETFD) != -1);
#endif
    vdlog::install_qt_message_handler();
    return true;
}

QString register_resource_bundle()
{
    QString rcc_path = get_resource_path(QStringLiteral("resources.rcc"));
    if (!QFileInfo::exists(rcc_path))
        rcc_path = get_resource_path(QStringLiteral("src/resources.rcc"));
    if (!QResource::registerResource(rcc_path)) {
        vdlog::error(QStringLiteral("¡Error crítico! No se pudo registrar el archivo binario de recursos en: ")
                     + sanitize_path_log(rcc_path));
        return rcc_path;
    }
    vdlog::info(QStringLiteral("Recursos QML registrados exitosamente en memoria."));
    const QString qml = QStringLiteral(":/src/qml/MainView.qml");
    if (!QFile::exists(qml))
        vdlog::error(QStringLiteral("¡Alerta! El archivo ") + qml
                     + QStringLiteral(" no se encuentra en el sistema virtual de Qt. Revisa tu archivo .qrc"));
    return rcc_path;
}

QString crash_log_path()
{
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("vadovada_crash_c++_") + QString::number(qint64(::getpid())) + QStringLiteral(".log"));
}

bool install_crash_handler(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
#ifdef _WIN32
    const int fd = ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()),
                            _O_WRONLY | _O_CREAT | _O_TRUNC | _O_NOINHERIT | _O_BINARY, 0600);
    if (fd < 0)
        return false;
    g_crash_fd = fd;
    (void)native;
    SetUnhandledExceptionFilter(fatal_exception_filter);
    std::set_terminate(terminate_handler);
    return true;
#else
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    g_crash_fd = fd;

    // backtrace() loads its unwinder on first use, which is not safe inside a
    // signal handler: use it once now.
    void *warm[2];
    ::backtrace(warm, 2);

    // The handler needs a stack of its own: a stack overflow leaves none.
    static char alt_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alt_stack;
    stack.ss_size = sizeof alt_stack;
    if (::sigaltstack(&stack, nullptr) != 0)
        return false;

    struct sigaction action
    {
    };
    action.sa_sigaction = fatal_signal_handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    for (const int sig : kFatalSignals)
        ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    std::set_terminate(terminate_handler);
    return ok;
#endif
}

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
        return QStringLiteral("Traceback: ") + demangled(typeid(e).name()) + QStringLiteral(": ")
            + QString::fromUtf8(e.what());
    } catch (...) {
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
        QCoreApplication::exit(request.code); // ends the event loop in order
        return false;
    } catch (...) {
        global_exception_handler(std::current_exception(), m_desktop);
        return false;
    }
}
