#pragma once
// The application controller: owns the cut-list engine, the quotation engine,
// the main window, the thread pool of the worker tasks and the folder watch, and
// answers every request of the window on the GUI thread. Long work (report
// import, project save and open, exports, proposal PDF) runs on the pool on
// snapshots; results come back queued and are applied here.
//
// Split by feature: app_controller.cpp (construction, wiring, table refresh),
// controller_import.cpp, controller_watch.cpp, controller_project.cpp,
// controller_exports.cpp, controller_phases.cpp, controller_online.cpp,
// controller_install.cpp.
#include "app/job_progress_dialog.h"
#include "app/worker_signals.h"
#include "app/workers.h"
#include "base/core/json.h"
#include "base/online/installer/installation_worker.h"
#include "base/project/project_file.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DespieceEngine;
class Pieza;
class QuotationEngine;
class UsageReporter;
class MainWindow;
class Prompts;
class FolderWatchSession;
class AnnouncementDialog;
namespace platform {
class Desktop;
}
namespace online {
class SendToken;
}

class AppController : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppController)

public:
    // The title of the warning that an import read some CIX files without
    // machining: the import itself succeeded and its pieces are kept.
    static QString cix_warning_title() { return QStringLiteral("Mecanizados no leídos"); }

    // Seams for tests and for the platform; every default is the real thing.
    struct Options
    {
        Prompts *prompts = nullptr; // message boxes and pickers; the window's when null
        int debounce_ms = 3000; // watched-folder quiet time
        int pdf_box_delay_ms = 100; // delay of the PDF export's result box
        int shutdown_wait_ms = 30000; // bound on running worker tasks at exit
        bool start_watch = true; // run() starts the folder watch
        platform::Desktop *desktop = nullptr; // folder creation, opening, beep; the system's when null
        QuotePdfWriter quote_pdf_writer; // generate_pdf_quote when empty
        qint64 max_project_bytes = ProjectFile::kMaxMemberBytes; // one limit for save and open
        std::function<QDate()> today; // the local date; QDate::currentDate when empty
        std::function<void(AnnouncementDialog &)> run_announcement; // exec() when empty
        int periodic_delay_ms = 3000; // start-up checks after arm_periodic_tasks; < 0: never
        int popup_retry_ms = 2000; // a pop-up waits this long while another is open
        bool HAS_INSTALLER = true; // the configuration installer is part of the build
        InstallerSeams installer_seams; // registry, file system, tool and network bounds
    };

    AppController();
    explicit AppController(Options options);
    ~AppController() override;

    // Connects the window's requests, installs the engine lookups, resolves the
    // watched folder and starts the watch. Does not show the window.
    void wire();

    // Waits for running tasks, stops the watch and the usage sends.
    void shutdown();

    // ---- owned objects --------------------------------------------------
    DespieceEngine &engine() { return *m_engine; }
    QuotationEngine &quotation_engine() { return *m_quotation_engine; }
    MainWindow *ui() const { return m_ui.get(); }
    QThreadPool &threadpool() { return m_threadpool; }
    OrchestratorSignals &orchestrator_signals() { return m_signals; }
    Prompts &prompts() const { return *m_prompts; }
    // The busy dialog of the running import, save, open or PDF export.
    JobProgressDialog *progress_dlg() const { return open_dialog(qobject_cast<JobProgressDialog *>(m_job.dialog)); }
    JobProgressDialog *pdf_progress_dlg() const { return open_dialog(m_pdf_progress_dlg); }
    InstallationWorker *install_worker() const { return m_install_worker; }
    QProgressDialog *install_progress_dlg() const { return m_install.dialog; }

    // ---- state read by tests and other parts ----------------------------
    std::optional<QString> current_project_path;
    QStringList last_imported_files;
    QString polyboard_folder;
    bool last_exported_excel = false;
    bool _showing_popup = false; // the update question or an announcement is open
    bool is_loading_files() const { return m_job.kind == Job::Import; }
    bool is_saving_in_progress() const { return m_job.kind == Job::Save; }
    // An import, save, open or PDF export runs.
    bool is_busy_with_pieces() const { return m_job.kind != Job::None; }
    bool watch_running() const; // a folder watch is running
    QString watched_folder() const; // the running watch's folder, empty without one

public slots:
    // Report import (one import at a time, files read in order).
    bool handle_load_files(const QStringList &filepaths, bool force = false, bool from_watchdog = false);
    void _refresh_ui_table(const Json &renames = Json());

    // Watched folder. setup_watchdog logs and raises the window's alert on failure.
    QString _get_watchdog_folder() const;
    bool setup_watchdog();
    void _on_watchdog_triggered(const QString &filepath);
    void handle_auto_import(const QString &filepath);
    void handle_restore_folder();
    void handle_open_folder();

    // Project file.
    void handle_new_project(bool force = false);
    void handle_save_request(bool force_save_as);
    void handle_save_project(const QString &filepath);
    void handle_load_project(const QString &filepath);

    // Piece edits.
    void handle_add_pieza(const Json &data);
    void handle_update_pieza(int idx, const Json &data);
    void handle_delete_pieza(int idx);

    // Exports.
    std::optional<bool> handle_export_excel(const QString &output_path);
    std::optional<bool> handle_export_layout(const QString &output_folder);
    void handle_export_pdf(const QString &folder_path);

    // Phases, supplier, proposal PDF.
    void handle_technical_drawings();
    void handle_quote();
    void handle_send_provider();
    void handle_generate_pdf(const Json &propuesta);
    // The name the PDF picker proposes: "Cotizacion_" + the client's name as
    // the exports make file names safe, "Cotizacion_Cliente.pdf" without one.
    static QString quote_pdf_default_name(const Json &propuesta);
    // Start-up checks with the maker's service (controller_online.cpp).
    // arm_periodic_tasks arms the one single-shot timer of a start.
    void arm_periodic_tasks();
    void _run_periodic_tasks();
    void _check_updates_silently();
    void _show_update_prompt_from_signal(const Json &data);
    void _handle_announcement(const Json &data);

    // Configuration installer: one installation at a time, behind its busy dialog.
    void handle_install(const QString &categoria, const QString &recurso_name, const QString &target_version);
    void _finish_install(bool success, const QString &msg);

signals:
    // An import has ended (after the table refresh); tests and the benchmark wait on it.
    void import_finished(bool success_any);
    void save_finished(bool success);
    void project_load_finished(bool success);
    void export_finished(const QString &kind, bool success);
    void quote_pdf_finished(bool success);

private:
    // import
    void _load_next_file();
    void _on_load_finished(const QVariant &result);
    void _cancel_load_state();
    // The two xlsx exports: the empty-list box, then the worker on the pool.
    bool _start_xlsx_export(const std::function<WorkerExport *()> &make_worker,
                            void (AppController::*on_finished)(bool, const QVariant &));
    // Pieces an import or an open replaced: thousands of geometry maps, freed
    // on the pool so the GUI thread does not spend its time on them.
    void _drop_replaced_pieces(std::vector<std::shared_ptr<Pieza>> &&pieces);
    void _end_import();
    void _note_cix_failures(const ZqReportRead &read);
    void _warn_cix_failures(const QStringList &failures, const QStringList &left_out);
    // After an open: the machining taken out of its pieces (ParsedProject::machining_notes).
    void _warn_dropped_machining(const QStringList &notes);
    // watch
    // project
    void _on_save_finished(bool success, const QString &filepath);
    void _on_save_error(const QString &err_msg);
    void _on_project_load_finished(const QVariant &result, const QString &filepath);
    void _run_pending_action();
    void clear_pending_flags();
    Json quotation_record() const;
    // Restores the proposal; an amount it restores outlives the estimate's
    // loading until the user changes the estimate or the pieces change.
    void import_quotation(const Json &quotation_data);
    // The pieces changed (import, edit, band rename, new project, open): the
    // next estimate is the proposal's again.
    void _release_restored_amount();
    // The cost estimate for "costos.json" ({} when it was never filled), and
    // back: an opened project's saved estimate, or, when it has none, a fresh
    // fill at the next entry to the quotation page.
    Json estimate_record() const;
    void restore_estimate(const Json &estimate_data);
    void forget_estimate();
    // A new job took the pieces (an import that replaced them, a new
    // project): its estimate and its proposal start as at a start of the
    // program, so nothing of the previous job's client reaches it.
    void start_new_job();
    void start_new_proposal();
    // exports
    void _on_export_finished(bool success, const QVariant &materiales);
    void _on_export_layout_finished(bool success, const QVariant &muebles);
    void _on_export_error(const QString &err_msg);
    void _on_pdf_export_finished(bool success, const QVariant &mat_list);
    void _show_export_success(const QStringList &mat_list);
    void _on_quote_pdf_finished(const QVariant &result);
    void _on_export_failed();
    void send_usage_event(const QString &action);
    // drawings phase: its desktop and pool; a reload when its pieces were replaced
    void _wire_drawings_phase();
    void _reload_drawings_if_shown();
    void _stop_install();
    void _abrir_enlace_seguro(const QString &url);
    QString messaging_web_url() const;
    // online
    QDate today() const;
    void start_service_fetch(QRunnable *worker, const std::shared_ptr<online::SendToken> &token);
    void cancel_service_fetches();
    // helpers
    QString export_mode() const;
    Json client_data() const;
    Json ranura_config() const;
    Json &enchapes_config();
    void save_project_config();
    // A job's window-modal busy dialog, shown at once.
    JobProgressDialog *make_busy_dialog(const QString &label);
    static void finish_dialog(QPointer<JobProgressDialog> &dialog);
    static JobProgressDialog *open_dialog(const QPointer<JobProgressDialog> &dialog)
    {
        return dialog && !dialog->finished() ? dialog.data() : nullptr;
    }
    // While a job reads or replaces the pieces, a request that would change or
    // read them is refused: the user is told, and the actions that waited for
    // a save are dropped with it.
    bool refuse_while_busy();

    Options m_options;
    std::unique_ptr<UsageReporter> m_usage_reporter;
    std::unique_ptr<DespieceEngine> m_engine;
    std::unique_ptr<QuotationEngine> m_quotation_engine; // owns the run's one price store
    std::unique_ptr<MainWindow> m_ui;
    Prompts *m_prompts = nullptr;
    OrchestratorSignals m_signals;
    QThreadPool m_threadpool;

    // A long job and the busy dialog that holds the window while it runs.
    enum class Job { None, Import, Save, Open, PdfExport, Install };
    struct RunningJob
    {
        Job kind = Job::None;
        QPointer<QProgressDialog> dialog; // a JobProgressDialog but for the installer's
        // The job starts; no other may be running (a broken assumption is logged).
        void begin(Job job);
        // Closes the dialog (a JobProgressDialog through finish(), its only way out) and forgets it.
        void close_dialog();
        // The job has ended: its dialog is closed and nothing runs.
        void end()
        {
            close_dialog();
            kind = Job::None;
        }
    };
    // The one job that reads or replaces the pieces: an import, a save, an open
    // or a PDF export. Each refuses to start while another runs.
    RunningJob m_job;
    // The configuration installer, from its request until its outcome box has
    // been shown. It runs beside the job above: a report that arrives in the
    // watched folder meanwhile is imported.
    RunningJob m_install;
    QPointer<InstallationWorker> m_install_worker;
    QPointer<JobProgressDialog> m_pdf_progress_dlg; // the proposal PDF's, which runs beside the others

    struct LoadState
    {
        QStringList files;
        int index = 0;
        bool success_any = false;
        bool cancelled = false;
        // CIX files of the applied reports that gave no machining: their paths
        // (each once) and "file: reason" lines for the warning.
        QStringList cix_failed_paths;
        QStringList cix_failures;
        // CIX files that read but whose machining was not all taken: the same.
        QStringList cix_left_out_paths;
        QStringList cix_left_out;
    };
    std::optional<LoadState> m_current_load_state; // its dialog is m_job's
    bool m_shut_down = false;

    std::unique_ptr<FolderWatchSession> m_observer;
    QTimer *m_debounce_timer = nullptr;
    QString m_last_polyboard_file;

    bool m_periodic_armed = false;
    std::vector<std::shared_ptr<online::SendToken>> m_fetch_tokens;
};
