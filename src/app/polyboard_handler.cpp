/*
 * Filters folder events down to real changes of one report file. The constructor seeds a map with
 * the files already present, so their existing content is not reported; each event is then checked
 * against that map, and only an accepted one updates it and calls the callback.
 */
#include "app/polyboard_handler.h"

#include "base/settings/logger.h"
#include "base/paths/paths.h"
#include "platform/file_times.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <chrono>

double PolyboardHandler::wall_clock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::optional<double> PolyboardHandler::file_mtime(const QString &path)
{
    return platform::file_modified_seconds(path);
}

PolyboardHandler::PolyboardHandler(ReportCallback on_report, const QString &folder, Clock clock, MtimeReader mtime)
    : m_on_report(std::move(on_report)), m_clock(clock ? std::move(clock) : Clock(&PolyboardHandler::wall_clock)),
      m_mtime(mtime ? std::move(mtime) : MtimeReader(&PolyboardHandler::file_mtime))
{
    const QString root = QDir::cleanPath(folder);
    // Without the folder the map stays empty, and the report's first readable event counts as new.
    if (!QFileInfo(root).isDir())
        return;
    // Paths are built as the observer reports them: folder + "/" + name.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (const auto modified = m_mtime(path))
            m_last_processed.insert(path, {m_clock(), *modified});
    }
}

bool PolyboardHandler::_process_event(const platform::FolderEvent &event)
{
    if (event.is_directory)
        return false;
    const QString &path = event.src_path;
    const QString name = QFileInfo(path).fileName().toLower();
    const double now = m_clock();
    const std::optional<double> modified = m_mtime(path);
    if (!modified)
        return false; // gone, or not readable

    const auto seen = m_last_processed.constFind(path);
    if (seen != m_last_processed.cend()) {
        const auto [last_event, last_mtime] = seen.value();
        // An equal or older modification time is a repeat, such as a second event for one write.
        if (!(*modified > last_mtime))
            return false;
        // A dropped event leaves the entry alone, so the gap runs from the last accepted one:
        // accepted at 101.0, a newer write is dropped at 102.5 (1.5 s) but passes at 103.0 if
        // another event comes.
        if (now - last_event < kMinSecondsBetweenEvents)
            return false;
    }
    if (name != report_name())
        return false;

    // Recorded before the callback runs, with the time read above, so a write during the callback
    // still looks newer.
    m_last_processed.insert(path, {now, *modified});
    vdlog::info(QStringLiteral("Watchdog detectó el Reporte Maestro ZQ: ") + sanitize_path_log(path));
    if (m_on_report)
        m_on_report(path);
    return true;
}
