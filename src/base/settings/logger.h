#pragma once
// The process-wide logger: "YYYY-MM-DD HH:MM:SS,mmm - LEVEL - message" lines,
// appended in UTF-8 to the log file (once opened) and echoed to standard output.
// Thread-safe; usable before any Qt application object exists.
#include <QString>

#include <functional>

namespace vdlog {

enum class Level { Debug, Info, Warning, Error, Critical };

void debug(const QString &message);
void info(const QString &message);
void warning(const QString &message);
void error(const QString &message);
void critical(const QString &message);
void write(Level level, const QString &message);

const char *level_name(Level level); // "INFO", "WARNING", ...
QString format_line(Level level, const QString &message); // with the current local time

// Opens (appending) the log file; returns false when it cannot be opened.
bool open_file(const QString &path);
void close_file();
QString file_path();
void set_stdout_enabled(bool enabled);
// While on, every line has the account name of each path in it hidden
// (sanitize_paths_in_text) before it is written anywhere.
void set_path_masking(bool enabled);

// Routes qDebug/qWarning/... into this logger.
void install_qt_message_handler();

// Every line written while a capture lives is also handed to it (tests).
class Capture
{
public:
    Capture();
    ~Capture();
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

    QStringList lines() const; // "LEVEL - message"
    bool contains(const QString &fragment) const;
    void clear();

private:
    int m_id;
};

} // namespace vdlog
