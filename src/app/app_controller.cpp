/*
 * Ties the window to the two engines. The constructor builds them and fills in the defaults of the
 * options, wire() connects the window's signals to the handlers, and shutdown() stops the
 * background work. A piece edit goes from a window signal to a handler, into the engine's list and
 * back to the window through _refresh_ui_table(), which rebuilds the table from that list. The
 * client's data and the band settings live in the window's project_config, which the small helpers
 * here read and change in place. The estimate and proposal functions pass the quotation page's
 * state to and from a project's JSON.
 */
#include "app/app_controller.h"

#include "app/folder_watch.h"
#include "base/core/check.h"
#include "base/settings/service_settings.h"
#include "base/cutlist/despiece_engine.h"
#include "base/pricing/cost_record.h"
#include "base/pricing/quotation_engine.h"
#include "base/proposal/pdf_quote.h"
#include "base/online/usage_reporter.h"
#include "base/settings/logger.h"
#include "base/settings/settings_store.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/quotation/quotation_phase.h"
#include "platform/desktop.h"

#include <QCoreApplication>
#include <QStackedWidget>
#include <QPushButton>

AppController::AppController() : AppController(Options()) {}

AppController::AppController(Options options) : m_options(std::move(options))
{
    register_worker_types();
    // Order matters: the usage reporter first, then the engines, then the window
    // (which loads project_config from the settings store while it is built).
    m_usage_reporter = std::make_unique<UsageReporter>();
    m_engine = std::make_unique<DespieceEngine>();
    m_quotation_engine = std::make_unique<QuotationEngine>();
    m_ui = std::make_unique<MainWindow>(m_options.prompts);
    // Borrowed in both cases: prompts given by the caller must outlive the controller, while the
    // window's own live as long as m_ui. From here on m_prompts is not null.
    m_prompts = m_options.prompts ? m_options.prompts : &m_ui->prompts();
    // Defaults are written back into m_options, so later code uses the desktop and the PDF writer
    // without asking whether they were given.
    if (!m_options.desktop)
        m_options.desktop = &platform::system_desktop();
    // The default writer turns a refused write into a PermissionDenied exception that carries the
    // message; other results come back as the return value. Whoever calls it has to handle both
    // ways.
    if (!m_options.quote_pdf_writer)
        m_options.quote_pdf_writer = [](const Json &propuesta, const QString &out_path) {
            const proposal::QuotePdfOutcome outcome = proposal::generate_pdf_quote(propuesta, out_path);
            if (outcome.denied)
                throw PermissionDenied{outcome.denied->message};
            return outcome.written;
        };
    m_ui->left_drawer->set_desktop(m_options.desktop);

    // The engine never reassigns its list, so one pointer follows it for good.
    m_ui->active_pieces_ref = &m_engine->processed_data;

    // These two are connected at construction, before wire() can start the folder watch, so its
    // first trigger already finds a receiver.
    connect(&m_signals, &OrchestratorSignals::watchdog_triggered, this, &AppController::_on_watchdog_triggered);
    connect(&m_signals, &OrchestratorSignals::announcement_available, this, &AppController::_handle_announcement);

    vdlog::info(QStringLiteral("Multithreading activo con ") + QString::number(m_threadpool.maxThreadCount())
                + QStringLiteral(" hilos."));
}

AppController::~AppController()
{
    // Runs in the destructor's body, while the engines, the window and the pool still exist; the
    // members are destroyed only afterwards. After an earlier explicit shutdown() this returns at
    // once.
    shutdown();
}

// Call it once: a second call would connect each signal again, and one click would then run its
// handler twice.
void AppController::wire()
{
    MainWindow *w = m_ui.get();
    connect(&m_signals, &OrchestratorSignals::update_available, this, &AppController::_show_update_prompt_from_signal);
    connect(w, &MainWindow::sig_new_project, this, [this] { handle_new_project(false); });
    connect(w, &MainWindow::sig_load_files, this, [this](const QStringList &paths) { handle_load_files(paths); });
    connect(w, &MainWindow::sig_save_project, this, &AppController::handle_save_project);
    connect(w, &MainWindow::sig_save_request, this, &AppController::handle_save_request);
    connect(w, &MainWindow::sig_load_project, this, &AppController::handle_load_project);
    connect(w, &MainWindow::sig_export_excel, this, [this](const QString &p) { handle_export_excel(p); });
    connect(w, &MainWindow::sig_export_layout, this, [this](const QString &p) { handle_export_layout(p); });
    connect(w, &MainWindow::sig_export_pdf, this, &AppController::handle_export_pdf);
    if (w->page_phase3)
        connect(w->page_phase3, &QuotationPhase::sig_generate_pdf, this, &AppController::handle_generate_pdf);

    if (w->left_drawer)
        connect(w->left_drawer, &UnifiedLeftDrawer::install_requested, this, &AppController::handle_install);

    // The lookups ask the engine at the moment of the call, so they follow imports and edits.
    // Capturing this is sound because m_ui is declared after m_engine and is therefore destroyed
    // before it.
    w->on_get_materials = [this] { return m_engine->get_unique_materials(); };
    w->on_get_edgebands = [this] { return m_engine->get_unique_edgebands(); };

    // Each edit first changes the engine and rebuilds the table, then marks the
    // document modified (listeners run in connection order).
    connect(w, &MainWindow::sig_add_pieza, this, &AppController::handle_add_pieza);
    connect(w, &MainWindow::sig_update_pieza, this, &AppController::handle_update_pieza);
    connect(w, &MainWindow::sig_delete_pieza, this, &AppController::handle_delete_pieza);
    connect(w, &MainWindow::sig_edges_updated, this, [this](const Json &renames) {
        _refresh_ui_table(renames);
        _release_restored_amount();
    });
    const auto mark_modified = [w] { w->set_modified_state(true); };
    // An edit refused while a job runs changed nothing.
    const auto mark_edited = [this, w] {
        if (!is_busy_with_pieces())
            w->set_modified_state(true);
    };
    connect(w, &MainWindow::sig_add_pieza, w, mark_edited);
    connect(w, &MainWindow::sig_update_pieza, w, mark_edited);
    connect(w, &MainWindow::sig_delete_pieza, w, mark_edited);
    // The band handler above applies its renames without a busy test, so this mark has no
    // condition either.
    connect(w, &MainWindow::sig_edges_updated, w, mark_modified);
    if (w->page_phase3)
        connect(w->page_phase3, &QuotationPhase::sig_data_changed, w, mark_modified);
    _wire_drawings_phase();
    connect(w, &MainWindow::sig_planos, this, &AppController::handle_technical_drawings);
    connect(w, &MainWindow::sig_quote, this, &AppController::handle_quote);
    connect(w, &MainWindow::sig_send_provider, this, &AppController::handle_send_provider);

    last_imported_files.clear();
    // Resolved even when start_watch is false, so the folder is known without a running watch.
    polyboard_folder = _get_watchdog_folder();

    connect(w, &MainWindow::sig_restore_folder, this, &AppController::handle_restore_folder);
    connect(w, &MainWindow::sig_open_folder, this, &AppController::handle_open_folder);

    // Comes last, so that a report the watch brings in meets a window whose requests and lookups
    // are already connected.
    if (m_options.start_watch)
        setup_watchdog();
}

void AppController::shutdown()
{
    if (m_shut_down)
        return;
    // Set before the work starts, so a call that arrives during the waits below returns instead of
    // stopping everything twice.
    m_shut_down = true;
    // The watch stops first: no new report should start an import while the running tasks are
    // being waited for.
    if (m_observer) {
        m_observer->stop_and_wait(2000);
        m_observer.reset();
    }
    cancel_service_fetches();
    // A started export or save finishes its file before the process ends.
    _stop_install();
    // With the default of 30000 the wait ends after 30 seconds at most, then logs and goes on. The
    // pool's own destructor waits again, without a limit, for tasks still running.
    if (!m_threadpool.waitForDone(m_options.shutdown_wait_ms))
        vdlog::warning(QStringLiteral("Tareas en segundo plano sin terminar al cerrar."));
    UsageReporter::shutdown_all();
}

void AppController::RunningJob::begin(Job job)
{
    // Each job refuses to start while another runs: one that starts anyway is a fault, logged.
    [[maybe_unused]] const bool alone = VD_CHECK(kind == Job::None);
    // Set even when the check fails, so the newer job replaces the older one's kind.
    kind = job;
}

void AppController::RunningJob::close_dialog()
{
    // A dialog that is already gone reads as null and passes both branches, so closing twice does
    // no harm.
    if (auto *job_dialog = qobject_cast<JobProgressDialog *>(dialog))
        job_dialog->finish();
    else if (dialog)
        dialog->close();
    dialog = nullptr;
}

// ---- table refresh ------------------------------------------------------

void AppController::_refresh_ui_table(const Json &renames)
{
    // Renames go in before the thicknesses, so that the update works on pieces that already carry
    // their new band names. The default argument is a null Json and skips this step.
    if (renames.is_object() && !renames.empty())
        m_engine->rename_edgebands(renames);
    const Json &config = m_ui->project_config;
    const auto it = config.find("enchapes_config");
    // Reads with find() and passes an empty object when the key is missing, so a refresh does not
    // add the key to the project's configuration.
    m_engine->update_edgeband_thicknesses(it != config.end() ? *it : Json::object());

    std::vector<PieceRow> rows;
    rows.reserve(m_engine->processed_data.size());
    // Rows keep the order of processed_data: row 0 is the engine's first piece.
    for (const auto &pieza : m_engine->processed_data)
        rows.push_back(pieza->to_row());
    m_ui->update_table(rows);
    m_ui->_update_summary(m_engine->get_summary());
}

// ---- helpers ------------------------------------------------------------

namespace {

// The fallback serves a missing key or a value that is not a string: a stored number 25 gives the
// fallback, the text "25" gives 25. A stored empty string is returned as it is.
QString config_text(const Json &config, const char *key, const QString &fallback = QString())
{
    const auto it = config.find(key);
    if (it == config.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

Json AppController::client_data() const
{
    const Json &c = m_ui->project_config;
    Json data = Json::object();
    data["cliente"] = config_text(c, "name").toStdString();
    data["fecha"] = config_text(c, "date").toStdString();
    data["celular"] = config_text(c, "phone").toStdString();
    data["direccion"] = config_text(c, "address").toStdString();
    data["correo"] = config_text(c, "email").toStdString();
    return data;
}

// The distance stays text: without a usable "ranura_dist" the result is {"dist": "18"}, with
// quotes around the 18.
Json AppController::ranura_config() const
{
    Json r = Json::object();
    r["dist"] = config_text(m_ui->project_config, "ranura_dist", QStringLiteral("18")).toStdString();
    return r;
}

// Returns a reference into project_config, so changes through it alter the project directly. A
// missing or non-object entry is first replaced by {}, which means that even a read can add the
// key. Don't keep the reference once project_config is reassigned.
Json &AppController::enchapes_config()
{
    Json &config = m_ui->project_config;
    if (!config.contains("enchapes_config") || !config["enchapes_config"].is_object())
        config["enchapes_config"] = Json::object();
    return config["enchapes_config"];
}

void AppController::save_project_config()
{
    ::save_project_config(m_ui->project_config);
}

QString AppController::export_mode() const
{
    return m_ui->btn_export_mode && m_ui->btn_export_mode->isChecked() ? QStringLiteral("netas")
                                                                       : QStringLiteral("totales");
}

JobProgressDialog *AppController::make_busy_dialog(const QString &label)
{
    auto *dlg = new JobProgressDialog(label, QString(), 0, m_ui.get());
    dlg->show();
    return dlg;
}

// Takes the caller's pointer by reference in order to clear it too; a null one is accepted.
void AppController::finish_dialog(QPointer<JobProgressDialog> &dialog)
{
    if (dialog)
        dialog->finish();
    dialog = nullptr;
}

// True means refused, and the caller must return without touching the pieces. Only m_job counts: a
// running installation alone refuses nothing.
bool AppController::refuse_while_busy()
{
    if (!is_busy_with_pieces())
        return false;
    // Dropped before the box opens, because the job may end while the user is still reading it,
    // and must not then find an action waiting.
    clear_pending_flags();
    m_prompts->warning(m_ui.get(), QStringLiteral("Aviso"),
                       QStringLiteral("Espere a que termine la operación en curso."));
    return true;
}

Json AppController::quotation_record() const
{
    return m_ui->page_phase3 ? m_ui->page_phase3->proposal_record() : Json::object();
}

void AppController::import_quotation(const Json &quotation_data)
{
    if (m_ui->page_phase3)
        m_ui->page_phase3->restore_proposal(quotation_data);
}

Json AppController::estimate_record() const
{
    const std::optional<CostRecord> record = m_ui->page_phase3 ? m_ui->page_phase3->estimate_record() : std::nullopt;
    // The empty object stands for "no estimate", and restore_estimate() reads it back as such.
    return record ? cost_record_json(*record) : Json::object();
}

void AppController::restore_estimate(const Json &estimate_data)
{
    QuotationPhase *page = m_ui->page_phase3;
    if (!page)
        return;
    // An empty object and a record that can't be read end alike: the page forgets its estimate
    // instead of keeping the previous project's.
    const std::optional<CostRecord> record = estimate_data.empty() ? std::nullopt : read_cost_record(estimate_data);
    if (record)
        page->restore_estimate(m_quotation_engine.get(), *record);
    else
        page->forget_estimate();
}

void AppController::forget_estimate()
{
    if (m_ui->page_phase3)
        m_ui->page_phase3->forget_estimate();
}

void AppController::start_new_proposal()
{
    if (m_ui->page_phase3)
        m_ui->page_phase3->start_new_proposal();
}

// The engine must already hold the new pieces, since load_data() reads them here. The two resets
// come first; after the load they would wipe what it has just filled in.
void AppController::start_new_job()
{
    forget_estimate();
    start_new_proposal();
    QuotationPhase *page = m_ui->page_phase3;
    if (!page)
        return;
    // A job imported from the watched folder while the estimate shows: the page shows the new one.
    if (m_ui->content_stack && m_ui->content_stack->currentWidget() == page)
        page->load_data(m_quotation_engine.get(), m_engine->processed_data, &m_ui->project_config);
}

void AppController::_release_restored_amount()
{
    if (m_ui->page_phase3)
        m_ui->page_phase3->release_restored_amount();
}

QString AppController::messaging_web_url() const
{
    // Loaded at each call; the controller keeps no copy of the address.
    return load_service_settings().messaging_web_url;
}
