// Project file: new project, save (and the pending action after it), open.
#include "app/app_controller.h"

#include "base/core/json_big_integer.h"
#include "base/cutlist/despiece_engine.h"
#include "base/settings/logger.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "gui/quotation/quotation_phase.h"

#include <QFileInfo>

namespace {

// The preferred name, else the file name without ".dpro" and ".zqp".
QString project_title_name(const QString &preferred, const QString &filepath)
{
    if (!preferred.isEmpty())
        return preferred;
    QString name = QFileInfo(filepath).fileName();
    name.remove(QStringLiteral(".dpro"));
    name.remove(QStringLiteral(".zqp"));
    return name;
}

// A text as it is; any other value as its JSON text, so that a number, of
// whatever size, becomes its digits (an integer beyond 64 bits too).
QString json_text_or_empty(const Json &map, const char *key, const QString &fallback = QString())
{
    if (!map.is_object())
        return fallback;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return fallback;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return json_message_text(*it);
}

} // namespace

// ---- new ----------------------------------------------------------------

void AppController::handle_new_project(bool force)
{
    if (refuse_while_busy())
        return;
    if (!force) {
        const QString answer = m_ui->check_unsaved_changes();
        if (answer == QLatin1String("cancel"))
            return;
        if (answer == QLatin1String("save")) {
            m_ui->pending_new = true;
            emit m_ui->sig_save_request(false);
            return;
        }
    }
    // Whichever page shows, the job is emptied and the table shown: the old
    // pieces must not stay behind a forgotten path.
    current_project_path.reset();
    m_engine->clear_data();
    _release_restored_amount();
    m_ui->project_config["enchapes_config"] = Json::object();
    last_imported_files.clear();
    _refresh_ui_table();
    _reload_drawings_if_shown(); // the drawings list lets go of the old pieces
    m_ui->switch_to_phase(0);
    start_new_job();
    m_ui->set_modified_state(false);
    m_ui->set_project_title(MainWindow::untitled_project_name());
}

// ---- save ---------------------------------------------------------------

void AppController::handle_save_request(bool force_save_as)
{
    if (refuse_while_busy())
        return;
    if (force_save_as || !current_project_path || current_project_path->isEmpty()) {
        m_ui->_save_as_project_dialog();
        return;
    }
    handle_save_project(*current_project_path);
}

void AppController::handle_save_project(const QString &filepath)
{
    // An import or an open replaces the pieces under a save: refuse it then.
    if (m_job.kind == Job::Import || m_job.kind == Job::Open)
        vdlog::warning(QStringLiteral("Guardado ignorado: hay una carga en curso."));
    if (refuse_while_busy())
        return;
    m_job.begin(Job::Save);
    m_ui->set_saving_state(true);
    try {
        // The package is built here, on the GUI thread, so the worker writes a
        // snapshot and never reads the live pieces or maps.
        Result<Json> package = m_engine->save_project(client_data(), ranura_config(), enchapes_config());
        if (!package.ok())
            throw std::runtime_error(package.error().toStdString());
        // A number saved with a project is issued: no later proposal takes it.
        if (m_ui->page_phase3)
            m_ui->page_phase3->issue_proposal_number();
        Json quotation = quotation_record();
        Json estimate = estimate_record();

        m_job.dialog = make_busy_dialog(QStringLiteral("Guardando proyecto..."));
        auto *worker = new WorkerProjectSave(filepath, std::move(package).value(), std::move(quotation),
                                             std::move(estimate), m_options.max_project_bytes);
        connect(worker->worker_signals.get(), &WorkerSignals::finished, this,
                [this, filepath](bool success, const QVariant &) { _on_save_finished(success, filepath); });
        connect(worker->worker_signals.get(), &WorkerSignals::error, this, &AppController::_on_save_error);
        m_threadpool.start(worker);
    } catch (const std::exception &e) {
        m_job.close_dialog();
        m_prompts->critical(m_ui.get(), QStringLiteral("Error"), QString::fromUtf8(e.what()));
        m_job.end();
        m_ui->set_saving_state(false);
        clear_pending_flags();
        emit save_finished(false);
    }
}

void AppController::_on_save_finished(bool success, const QString &filepath)
{
    m_job.end();
    m_ui->set_saving_state(false);
    if (!success) {
        emit save_finished(false);
        return;
    }
    current_project_path = filepath;
    m_ui->set_modified_state(false);
    m_ui->set_project_title(project_title_name(json_text_or_empty(m_ui->project_config, "name"), filepath));
    emit save_finished(true);
    _run_pending_action();
}

void AppController::_run_pending_action()
{
    MainWindow &w = *m_ui;
    if (w.pending_close) {
        w.pending_close = false;
        w.close();
    } else if (w.pending_new) {
        w.pending_new = false;
        handle_new_project(true);
    } else if (w.pending_import) {
        w.pending_import = false;
        handle_load_files(w.pending_import_files, true, false);
    } else if (w.pending_open_load_dialog) {
        w.pending_open_load_dialog = false;
        w._load_project_dialog();
    } else if (w.pending_open_import_dialog) {
        w.pending_open_import_dialog = false;
        w._open_files_dialog();
    }
}

void AppController::clear_pending_flags()
{
    MainWindow &w = *m_ui;
    w.pending_close = false;
    w.pending_new = false;
    w.pending_import = false;
    w.pending_open_load_dialog = false;
    w.pending_open_import_dialog = false;
}

void AppController::_on_save_error(const QString &err_msg)
{
    m_job.end();
    m_ui->set_saving_state(false);
    // The user gave up the waiting action with this save: a later save must not run it.
    clear_pending_flags();
    m_prompts->critical(m_ui.get(), QStringLiteral("Error al Guardar"),
                        QStringLiteral("Ocurrió un error guardando el proyecto:\n") + err_msg);
    emit save_finished(false);
}

// ---- open ---------------------------------------------------------------

void AppController::handle_load_project(const QString &filepath)
{
    if (is_busy_with_pieces())
        vdlog::warning(QStringLiteral("Apertura ignorada: hay otro proceso en curso."));
    if (refuse_while_busy())
        return;
    try {
        m_job.dialog = make_busy_dialog(QStringLiteral("Abriendo proyecto..."));
        auto *worker = new WorkerProjectLoad(filepath, m_options.max_project_bytes);
        connect(worker->worker_signals.get(), &GenericSignals::update_data, this,
                [this, filepath](const QVariant &result) { _on_project_load_finished(result, filepath); });
        m_job.begin(Job::Open);
        m_threadpool.start(worker);
    } catch (const std::exception &e) {
        m_job.end();
        m_prompts->critical(m_ui.get(), QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
}

void AppController::_on_project_load_finished(const QVariant &value, const QString &filepath)
{
    m_job.end();
    auto result = take_result<ProjectLoadResult>(value);
    if (!result.success || !result.project) {
        m_prompts->critical(m_ui.get(), QStringLiteral("Error al Abrir"),
                            QStringLiteral("No se pudo cargar el proyecto:\n") + result.error);
        emit project_load_finished(false);
        return;
    }
    ParsedProject &project = *result.project;
    const Json client = project.client_data.is_object() ? project.client_data : Json::object();
    const Json ranura = project.ranura_config.is_object() ? project.ranura_config : Json::object();
    const Json enchapes = project.enchapes_config.is_object() ? project.enchapes_config : Json::object();

    const QStringList dropped_machining = project.machining_notes;
    _drop_replaced_pieces(m_engine->apply_project(std::move(project)));
    _release_restored_amount(); // held again below when the proposal restores an amount
    current_project_path = filepath;

    Json &config = m_ui->project_config;
    config["name"] = json_text_or_empty(client, "cliente").toStdString();
    config["date"] = json_text_or_empty(client, "fecha").toStdString();
    config["phone"] = json_text_or_empty(client, "celular").toStdString();
    config["address"] = json_text_or_empty(client, "direccion").toStdString();
    config["email"] = json_text_or_empty(client, "correo").toStdString();
    config["ranura_dist"] = json_text_or_empty(ranura, "dist", QStringLiteral("18")).toStdString();
    config["enchapes_config"] = enchapes;
    save_project_config();

    _refresh_ui_table();
    _reload_drawings_if_shown();
    m_ui->set_project_title(project_title_name(json_text_or_empty(client, "cliente"), filepath));
    if (!result.quotation_data.empty())
        import_quotation(result.quotation_data);
    else
        start_new_proposal(); // saved without a proposal: a new one, not the last job's
    restore_estimate(result.estimate_data);
    // Last: the proposal import above reaches the window as a modification.
    m_ui->set_modified_state(false);
    _warn_dropped_machining(dropped_machining);
    emit project_load_finished(true);
}
