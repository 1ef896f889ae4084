#pragma once
// The watched Polyboard folder: which folder it is, its creation with the
// shell's result codes, and one running watch (observer thread + handler).
//
// Controller use:
//     polyboard_folder = watchdog_folder(load_local_data());
//     auto watch = start_folder_watch(polyboard_folder, desktop,
//                                     [sig](const QString &p) { emit sig->watchdog_triggered(p); });
//     if (!watch) { log "Fallo silencioso en Watchdog (OneDrive/Permisos): " + watch.error(); alert }
//     else observer = std::move(watch).value();      // logs "Watchdog iniciado con éxito en: "
//     ... observer->stop_and_wait(2000);             // at shutdown / after a new watch runs
#include "app/polyboard_handler.h"
#include "base/core/json.h"
#include "base/core/result.h"
#include "platform/desktop.h"
#include "platform/folder_watcher.h"

#include <QString>

#include <memory>

// The directory-change watcher is part of every build here (inotify).
inline constexpr bool WATCHDOG_AVAILABLE = true;

// "TornalyStudio": the folder's name below the Documents folder or the chosen base folder.
QString watchdog_folder_name();

// _get_watchdog_folder: `watchdog_custom_path` of `settings` when it is a
// non-empty text whose parent folder exists, else the Documents folder
// (documents_folder) joined with "TornalyStudio".
QString watchdog_folder(const Json &settings, const QString &documents_folder);
QString watchdog_folder(const Json &settings); // with the user's Documents folder

// The folder a base-folder choice leads to: base joined with "TornalyStudio", normalised.
QString watchdog_folder_for_base(const QString &base_folder);

// Creates `folder` with its parents through the desktop. Results 0, 183 and
// 137 succeed; any other gives "La API de Windows bloqueó la creación (Código: N)".
VoidResult create_watch_folder(const QString &folder, platform::Desktop &desktop);

// One running watch: the observer and its PolyboardHandler.
class FolderWatchSession
{
public:
    FolderWatchSession(std::unique_ptr<platform::FolderObserver> observer, std::shared_ptr<PolyboardHandler> handler,
                       QString folder);
    ~FolderWatchSession(); // stop_and_wait(2000)
    FolderWatchSession(const FolderWatchSession &) = delete;
    FolderWatchSession &operator=(const FolderWatchSession &) = delete;

    const QString &folder() const { return m_folder; }
    bool is_alive() const;
    // Asks the observer's thread to end and waits at most `timeout_ms`; true when it ended.
    bool stop_and_wait(int timeout_ms = 2000);

private:
    std::unique_ptr<platform::FolderObserver> m_observer;
    std::shared_ptr<PolyboardHandler> m_handler;
    QString m_folder;
};

// setup_watchdog without the window: creates the folder when missing (step 2
// above), seeds a PolyboardHandler, schedules it recursively, starts the
// observer and logs "Watchdog iniciado con éxito en: " + folder. A refused
// creation or an observer the system refuses comes back as the error text
// (nothing logged: the caller logs the "Fallo silencioso ..." line and raises
// the alert). Other watches keep running: a new watch can start before the
// old one stops.
Result<std::unique_ptr<FolderWatchSession>> start_folder_watch(const QString &folder, platform::Desktop &desktop,
                                                               PolyboardHandler::ReportCallback on_report,
                                                               PolyboardHandler::Clock clock = {});
