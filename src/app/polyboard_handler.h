#pragma once
// PolyboardHandler: the folder observer's event handler for the watched
// Polyboard folder. It runs on the observer's thread, keeps only report events
// that are really new, and hands their path to `on_report` (the controller
// emits OrchestratorSignals::watchdog_triggered from it, which Qt queues to the
// GUI thread).
#include "platform/folder_watcher.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class PolyboardHandler : public platform::FolderEventHandler
{
public:
    // Seconds since the epoch, as floating point.
    using Clock = std::function<double()>;
    // The file's modification time in seconds since the epoch; none when it cannot be read.
    using MtimeReader = std::function<std::optional<double>(const QString &path)>;
    using ReportCallback = std::function<void(const QString &path)>;

    static constexpr double kMinSecondsBetweenEvents = 2.0;
    static QString report_name() { return QStringLiteral("reporte general zq.txt"); }

    // Walks `folder` (when it exists) and records every file below it as seen.
    PolyboardHandler(ReportCallback on_report, const QString &folder, Clock clock = {}, MtimeReader mtime = {});

    void on_created(const platform::FolderEvent &event) override { _process_event(event); }
    void on_modified(const platform::FolderEvent &event) override { _process_event(event); }
    // True when the event was accepted and reported.
    bool _process_event(const platform::FolderEvent &event);

    // path -> (time of the last accepted event, file modification time)
    const QHash<QString, std::pair<double, double>> &last_processed() const { return m_last_processed; }

    static double wall_clock();
    static std::optional<double> file_mtime(const QString &path);

private:
    ReportCallback m_on_report;
    Clock m_clock;
    MtimeReader m_mtime;
    QHash<QString, std::pair<double, double>> m_last_processed;
};
