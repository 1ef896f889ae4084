// Watched Polyboard folder: the debounce of report events, the automatic
// import, choosing the folder again and opening it.
#include "app/app_controller.h"

#include "app/folder_watch.h"
#include "base/paths/paths.h"
#include "base/settings/logger.h"
#include "base/settings/settings_store.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "platform/desktop.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

// The observer's callback: runs on its thread, so it only emits; the signal
// object lives on the GUI thread, which gets the call queued.
PolyboardHandler::ReportCallback emitter(OrchestratorSignals *target)
{
    // The lambda keeps a bare pointer, so the signal object must outlive every watch that was
    // given this callback.
    return [target](const QString &path) { emit target->watchdog_triggered(path); };
}

} // namespace

QString AppController::_get_watchdog_folder() const
{
    return watchdog_folder(load_local_data());
}

// Starts the watch on polyboard_folder, which must be set before the call. A failure does not stop
// the program: it is logged, the window shows its alert, m_observer keeps what it held, and false
// comes back.
bool AppController::setup_watchdog()
{
    auto watch = start_folder_watch(polyboard_folder, *m_options.desktop, emitter(&m_signals));
    if (!watch.ok()) {
        vdlog::error(QStringLiteral("Fallo silencioso en Watchdog (OneDrive/Permisos): ")
                     + sanitize_paths_in_text(watch.error()));
        m_ui->set_watchdog_alert(true);
        return false;
    }
    m_observer = std::move(watch).value();
    return true;
}

// Each report restarts one single-shot timer, so a burst of reports ends in one import, that of
// the last path. With debounce_ms at 500, reports at 0 and 300 ms give one import at about 800 ms,
// of the second path.
void AppController::_on_watchdog_triggered(const QString &filepath)
{
    if (!m_debounce_timer) {
        m_debounce_timer = new QTimer(this);
        m_debounce_timer->setSingleShot(true);
        m_debounce_timer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
        // Connected once, when the timer is made; connecting on each report would import the file
        // several times. The lambda reads m_last_polyboard_file when the timer fires, so it takes
        // the newest path and not the one that created the timer.
        connect(m_debounce_timer, &QTimer::timeout, this, [this] { handle_auto_import(m_last_polyboard_file); });
    }
    m_last_polyboard_file = filepath;
    // Starting a timer that is already running resets its countdown, which is what makes the
    // debounce work.
    m_debounce_timer->start(m_options.debounce_ms);
}

void AppController::handle_auto_import(const QString &filepath)
{
    last_imported_files = QStringList{filepath};
    handle_load_files(last_imported_files, false, true);
    m_options.desktop->beep();
    // raise() only changes the stacking order; keyboard focus has to be asked for separately with
    // activateWindow().
    m_ui->showMaximized();
    m_ui->raise();
    m_ui->activateWindow();
}

void AppController::handle_restore_folder()
{
    m_prompts->information(
        m_ui.get(), QStringLiteral("Asignar Carpeta Base"),
        QStringLiteral("Para conectar con Polyboard, seleccione la carpeta 'Documentos'.\n"
                       "(Polyboard exporta los datos a esa carpeta en específico por defecto).\n\n"
                       "VA Dovada creará automáticamente la subcarpeta exacta ('TornalyStudio') dentro de "
                       "'Documentos' para evitar errores tipográficos."));
    PickerSpec picker;
    picker.kind = PickerSpec::ExistingDirectory;
    picker.title = QStringLiteral("Seleccione la ubicación BASE (No necesita escribir nada)");
    const QStringList chosen = m_prompts->pick(m_ui.get(), picker);
    // A cancelled choice ends here, before the watch, the setting or the alert has been touched.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const QString folder = watchdog_folder_for_base(chosen.first());

    // The new watch runs before anything is stored or the old one stops, so a
    // failure leaves the running watch and the setting as they were.
    auto watch = start_folder_watch(folder, *m_options.desktop, emitter(&m_signals));
    if (!watch.ok()) {
        m_prompts->critical(m_ui.get(), QStringLiteral("Error del Sistema"),
                            QStringLiteral("Windows bloqueó la creación del directorio:\n")
                                + sanitize_paths_in_text(watch.error()));
        return;
    }
    polyboard_folder = folder;
    // This is the key watchdog_folder looks up in the settings. The next line puts the same value
    // in the window's project_config, so the two copies agree.
    modify_local_data([&folder](Json &data) { data["watchdog_custom_path"] = folder.toStdString(); });
    m_ui->project_config["watchdog_custom_path"] = folder.toStdString();
    // There is no old watch when setup_watchdog failed. Otherwise both watches run until this
    // point, and the wait for the old thread is limited to 2 seconds because it holds up this
    // call.
    if (m_observer)
        m_observer->stop_and_wait(2000);
    m_observer = std::move(watch).value();
    // Clears the alert that a failed setup_watchdog may have raised.
    m_ui->set_watchdog_alert(false);
    m_prompts->information(m_ui.get(), QStringLiteral("¡Conexión Exitosa!"),
                           QStringLiteral("Carpeta enlazada y configurada correctamente en:\n\n") + folder);
}

void AppController::handle_open_folder()
{
    if (QFileInfo(polyboard_folder).isDir()) {
        m_options.desktop->open_url(QUrl::fromLocalFile(polyboard_folder));
        return;
    }
    m_prompts->warning(m_ui.get(), QStringLiteral("Aviso"), QStringLiteral("La carpeta no existe."));
}

bool AppController::watch_running() const
{
    return m_observer && m_observer->is_alive();
}

QString AppController::watched_folder() const
{
    // The folder of the session held, which can differ from polyboard_folder: after a failed
    // setup_watchdog with no earlier watch, that one is set while this is empty.
    return m_observer ? m_observer->folder() : QString();
}
