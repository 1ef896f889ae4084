/*
 * Chooses the folder to watch, makes sure it exists and runs a watch on it. A path from
 * watchdog_folder or watchdog_folder_for_base goes to start_folder_watch, which creates the folder
 * if needed, joins a handler to an observer and starts it. The caller gets a FolderWatchSession
 * only once the observer runs; otherwise it gets the error text. Destroying the session stops the
 * watch.
 */
#include "app/folder_watch.h"

#include "base/paths/paths.h"
#include "base/settings/logger.h"
#include "platform/documents_folder.h"

#include <QDir>
#include <QFileInfo>

QString watchdog_folder_name()
{
    return QStringLiteral("TornalyStudio");
}

QString watchdog_folder(const Json &settings, const QString &documents_folder)
{
    const auto found = settings.is_object() ? settings.find("watchdog_custom_path") : settings.end();
    if (settings.is_object() && found != settings.end() && found->is_string()) {
        QString custom = QString::fromStdString(found->get<std::string>());
        // Only the parent has to exist, because create_watch_folder can make the last level.
        // "/mnt/disk/TornalyStudio" is accepted while "/mnt/disk" is a folder; if that is gone,
        // the Documents folder is used.
        if (!custom.isEmpty() && QFileInfo(QFileInfo(custom).absolutePath()).isDir())
            return custom;
    }
    return QDir(documents_folder).filePath(watchdog_folder_name());
}

QString watchdog_folder(const Json &settings)
{
    return watchdog_folder(settings, platform::documents_folder());
}

QString watchdog_folder_for_base(const QString &base_folder)
{
    // Cleaning drops "." parts and doubled separators: "/data/./docs/" gives
    // "/data/docs/TornalyStudio".
    return QDir::cleanPath(QDir(base_folder).filePath(watchdog_folder_name()));
}

VoidResult create_watch_folder(const QString &folder, platform::Desktop &desktop)
{
    if (QFileInfo(folder).isDir())
        return success();
    const int code = desktop.create_directory(folder);
    // Zero is not the only code that counts as success, so the code must not be compared with 0
    // here.
    if (platform::folder_creation_succeeded(code))
        return success();
    return VoidResult::failure(QStringLiteral("La API de Windows bloqueó la creación (Código: ") + QString::number(code)
                               + QStringLiteral(")"));
}

FolderWatchSession::FolderWatchSession(std::unique_ptr<platform::FolderObserver> observer,
                                       std::shared_ptr<PolyboardHandler> handler, QString folder)
    : m_observer(std::move(observer)), m_handler(std::move(handler)), m_folder(std::move(folder))
{
}

FolderWatchSession::~FolderWatchSession()
{
    stop_and_wait(2000);
}

bool FolderWatchSession::is_alive() const
{
    return m_observer && m_observer->is_alive();
}

// Can run twice on one session, by an explicit call and then from the destructor, so stopping and
// joining must bear repetition.
bool FolderWatchSession::stop_and_wait(int timeout_ms)
{
    if (!m_observer)
        return true;
    m_observer->stop();
    return m_observer->join(timeout_ms);
}

Result<std::unique_ptr<FolderWatchSession>> start_folder_watch(const QString &folder, platform::Desktop &desktop,
                                                               PolyboardHandler::ReportCallback on_report,
                                                               PolyboardHandler::Clock clock)
{
    using R = Result<std::unique_ptr<FolderWatchSession>>;
    if (auto created = create_watch_folder(folder, desktop); !created)
        return R::failure(created.error());
    auto handler = std::make_shared<PolyboardHandler>(std::move(on_report), folder, std::move(clock));
    auto observer = std::make_unique<platform::FolderObserver>();
    // The observer needs its handler and folder before it starts. The handler is passed without a
    // move because the session takes it below.
    observer->schedule(handler, folder, true);
    QString error;
    if (!observer->start(&error))
        return R::failure(error);
    vdlog::info(QStringLiteral("Watchdog iniciado con éxito en: ") + sanitize_path_log(folder));
    return std::make_unique<FolderWatchSession>(std::move(observer), std::move(handler), folder);
}
