/*
 * Turns messages into timestamped lines and hands them to an opened file, to standard output and
 * to the live captures. The level functions and the Qt handler all funnel into write(), which
 * drops debug messages, masks paths when asked, formats the line and then delivers it under one
 * lock. Everything shares a single State built on first use, so the lines of different threads do
 * not mix.
 */
#include "base/settings/logger.h"

#include "base/core/check.h"
#include "base/paths/paths.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

namespace vdlog {
namespace {

struct State
{
    // Guards the fields below except maskPaths. It is not recursive, so code that holds it must
    // not log.
    std::mutex mutex;
    QFile file;
    bool toStdout = true;
    int nextCaptureId = 1;
    std::map<int, QStringList> captures;
    // Atomic because write() reads it before taking the mutex and set_path_masking() sets it
    // without the mutex.
    std::atomic<bool> maskPaths = false;
};

State &state()
{
    // Built on the first call, so a static initialiser in another source file can already log.
    static State s;
    return s;
}

// A failed soft check is an error line of this log, from the program's start on.
[[maybe_unused]] const bool g_reports_checks = (set_check_reporter([](const QString &line) { error(line); }), true);

void qtHandler(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    switch (type) {
    case QtDebugMsg: debug(msg); break;
    case QtInfoMsg: info(msg); break;
    case QtWarningMsg: warning(msg); break;
    case QtCriticalMsg: error(msg); break;
    case QtFatalMsg: critical(msg); break;
    }
}

} // namespace

const char *level_name(Level level)
{
    switch (level) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warning: return "WARNING";
    case Level::Error: return "ERROR";
    case Level::Critical: return "CRITICAL";
    }
    // Reached only by a value outside the enum.
    return "INFO";
}

QString format_line(Level level, const QString &message)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
    return stamp + QStringLiteral(" - ") + QLatin1String(level_name(level)) + QStringLiteral(" - ") + message;
}

void write(Level level, const QString &given)
{
    if (level == Level::Debug)
        return; // the log runs at INFO
    State &s = state();
    // Masking and formatting come before the lock, so other threads wait only for the output
    // itself.
    const QString message = s.maskPaths ? sanitize_paths_in_text(given) : given;
    const QByteArray line = format_line(level, message).toUtf8() + '\n';
    std::lock_guard lock(s.mutex);
    if (s.file.isOpen()) {
        s.file.write(line);
        // Flushed after each line, so what was logged is not left in a buffer if the process dies.
        s.file.flush();
    }
    if (s.toStdout) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
    if (!s.captures.empty()) {
        // Carries no time stamp, so a captured line can be compared with fixed text.
        const QString entry = QLatin1String(level_name(level)) + QStringLiteral(" - ") + message;
        for (auto &[id, lines] : s.captures)
            lines.append(entry);
    }
}

void debug(const QString &message)
{
    write(Level::Debug, message);
}
void info(const QString &message)
{
    write(Level::Info, message);
}
void warning(const QString &message)
{
    write(Level::Warning, message);
}
void error(const QString &message)
{
    write(Level::Error, message);
}
void critical(const QString &message)
{
    write(Level::Critical, message);
}

bool open_file(const QString &path)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // setFileName() does not work on an open file, so the old one is closed first. If the new one
    // then fails to open, lines go to the other outputs only.
    if (s.file.isOpen())
        s.file.close();
    s.file.setFileName(path);
    return s.file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void close_file()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.file.close();
}

QString file_path()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.file.isOpen() ? s.file.fileName() : QString();
}

void set_stdout_enabled(bool enabled)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.toStdout = enabled;
}

void set_path_masking(bool enabled)
{
    state().maskPaths = enabled;
}

void install_qt_message_handler()
{
    qInstallMessageHandler(qtHandler);
}

Capture::Capture()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    m_id = s.nextCaptureId++;
    // Indexing creates the empty list that write() appends to. Ids only go up, so a destroyed
    // capture's id is not handed out again.
    s.captures[m_id];
}

Capture::~Capture()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.captures.erase(m_id);
}

QStringList Capture::lines() const
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // The returned copy is made while the lock is still held.
    return s.captures[m_id];
}

bool Capture::contains(const QString &fragment) const
{
    // Searches a snapshot, so logging threads are not held up by the matching.
    const QStringList all = lines();
    for (const QString &l : all)
        if (l.contains(fragment))
            return true;
    return false;
}

void Capture::clear()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.captures[m_id].clear();
}

} // namespace vdlog
