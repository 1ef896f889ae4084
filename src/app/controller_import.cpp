// Report import queue: one import at a time, files read one after another on
// the pool, each into a new list that the GUI thread applies.
#include "app/app_controller.h"

#include "base/paths/paths.h"
#include "base/cutlist/despiece_engine.h"
#include "base/cutlist/report_reader.h"
#include "base/settings/logger.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"

#include <QFileInfo>

namespace {

// The values are the positions of the buttons in ask_watchdog_conflict, so the two must be
// reordered together.
enum ConflictAnswer { kSave = 0, kDiscard = 1, kCancel = 2 };

int ask_watchdog_conflict(Prompts &prompts, QWidget *parent)
{
    MessageSpec spec;
    spec.icon = QMessageBox::Information;
    spec.title = QStringLiteral("¡Sincronización Polyboard!");
    spec.text = QStringLiteral("Polyboard acaba de generar un nuevo reporte automático.\n\n"
                               "Sin embargo, tu proyecto actual en VA Dovada tiene cambios sin guardar.\n\n"
                               "¿Deseas guardar tu proyecto actual antes de cargar el nuevo?");
    spec.buttons = {{QStringLiteral("Sí, guardar"), QMessageBox::AcceptRole},
                    {QStringLiteral("No, descartar y cargar"), QMessageBox::DestructiveRole},
                    {QStringLiteral("Cancelar carga"), QMessageBox::RejectRole}};
    spec.default_button = kSave;
    const int answer = prompts.message(parent, spec);
    // Any answer other than the first two buttons counts as a cancel, so an unexpected value
    // neither saves nor discards the project.
    return answer == kSave || answer == kDiscard ? answer : kCancel;
}

} // namespace

// Returns true once the queue has started, which says nothing about whether a file will read;
// import_finished reports that. False covers an empty list, a running job, a cancelled question
// and an import put off until the project is saved.
bool AppController::handle_load_files(const QStringList &filepaths, bool force, bool from_watchdog)
{
    if (filepaths.isEmpty())
        return false;
    if (!from_watchdog && m_debounce_timer)
        m_debounce_timer->stop();
    if (is_busy_with_pieces()) {
        vdlog::warning(QStringLiteral("Carga ignorada: Ya hay un proceso de carga en curso."));
        // The watched folder asked, not the user: the log line is all.
        if (!from_watchdog)
            refuse_while_busy();
        return false;
    }
    // Only an unforced request from the watched folder asks about unsaved changes. A call with
    // force, or one that does not come from the watch, goes straight on.
    if (from_watchdog && !force && m_ui->is_modified) {
        const int answer = ask_watchdog_conflict(*m_prompts, m_ui.get());
        if (answer == kCancel)
            return false;
        if (answer == kSave) {
            // The files are stored before the save request is emitted, because a directly
            // connected slot runs before emit returns and must already find them. This call then
            // ends without starting a job.
            m_ui->pending_import_files = filepaths;
            m_ui->pending_import = true;
            emit m_ui->sig_save_request(false);
            return false;
        }
    }

    // The path and title change only when some file reads (see _end_import).
    m_job.begin(Job::Import);
    // A new state puts the index, the cancel mark, the success flag and the collected CIX notes
    // back to their start values, so nothing carries over from the previous import.
    m_current_load_state = LoadState{};
    m_current_load_state->files = filepaths;
    // Set before anything has been read and not restored when every file fails. The drawings page
    // later gets the first entry as its report.
    last_imported_files = filepaths;

    // After "Cancelar" the dialog stays up, relabelled, until the file being
    // read has been applied: the window takes no command meanwhile.
    auto *dlg = new JobProgressDialog(QStringLiteral("Cargando archivos..."), QStringLiteral("Cancelar"),
                                      int(filepaths.size()), m_ui.get());
    connect(dlg, &JobProgressDialog::cancel_requested_by_user, this, &AppController::_cancel_load_state);
    m_job.dialog = dlg;
    dlg->show();

    _load_next_file();
    return true;
}

// One step of a loop that runs through the event queue: this starts a worker, _on_load_finished
// applies its result, raises the index and calls back here. With three files, indexes 0, 1 and 2
// each start a worker and index 3 ends the import.
void AppController::_load_next_file()
{
    if (!m_current_load_state)
        return;
    LoadState &state = *m_current_load_state;
    // A cancel takes effect only here, between two files. A worker that is already reading is not
    // interrupted.
    if (state.index >= state.files.size() || state.cancelled) {
        _end_import();
        return;
    }
    const QString path = state.files.at(state.index);
    if (m_job.dialog)
        m_job.dialog->setLabelText(QStringLiteral("Procesando: ") + QFileInfo(path).fileName());

    auto *worker = new WorkerLoadReport(path, ranura_config(), enchapes_config());
    connect(worker->worker_signals.get(), &GenericSignals::update_data, this, &AppController::_on_load_finished);
    m_threadpool.start(worker);
}

void AppController::_on_load_finished(const QVariant &value)
{
    if (!m_current_load_state)
        return;
    LoadState &state = *m_current_load_state;
    const auto result = take_result<LoadReportResult>(value);
    if (result.success && result.read) {
        // The CIX failures must be noted first, because apply_zq_report is handed the report by
        // move and its contents cannot be relied on afterwards.
        _note_cix_failures(*result.read);
        // The first file that reads replaces the pieces; later ones are appended.
        if (auto replaced = m_engine->apply_zq_report(std::move(*result.read), &enchapes_config(), state.success_any))
            _drop_replaced_pieces(std::move(*replaced));
        // The flag was passed above as the choice between replacing and appending, so it may
        // change only after the call. If the first file fails and the next two read, the second
        // still replaces the old pieces and the third is appended.
        state.success_any = true;
    } else if (!result.error.isEmpty()) {
        // A file that fails is logged with its paths sanitised, and the import goes on with the
        // next one.
        vdlog::error(QStringLiteral("Error cargando archivo ") + sanitize_path_log(result.filepath)
                     + QStringLiteral(": ") + sanitize_paths_in_text(result.error));
    }
    // Raised after a failure as well; otherwise the same file would be read again without end.
    ++state.index;
    _load_next_file();
}

void AppController::_drop_replaced_pieces(std::vector<std::shared_ptr<Pieza>> &&pieces)
{
    if (pieces.empty())
        return;
    // The old pieces are released on the pool so that freeing a long list does not hold up the
    // window. The shared pointer makes the lambda copyable, which a std::function requires, and a
    // piece still held elsewhere survives.
    auto spent = std::make_shared<std::vector<std::shared_ptr<Pieza>>>(std::move(pieces));
    m_threadpool.start([spent]() mutable { spent.reset(); });
}

void AppController::_cancel_load_state()
{
    // Only leaves a mark. The file being read is still applied, and then _load_next_file sees the
    // mark and ends the import.
    if (m_current_load_state)
        m_current_load_state->cancelled = true;
}

// Runs once per import, whether it ended normally or by a cancel. With three files, a cancel
// during the second leaves the index at 2, which is cut short; during the third the index reaches
// 3, which is not.
void AppController::_end_import()
{
    m_job.end();
    // A copy, so the steps below keep their values even if m_current_load_state is replaced before
    // this method ends.
    const LoadState state = *m_current_load_state;
    // A cancel during the last file changes nothing: that import ended normally.
    const bool cut_short = state.cancelled && state.index < state.files.size();
    _refresh_ui_table();

    if (state.success_any) {
        _release_restored_amount();
        start_new_job();
        _reload_drawings_if_shown();
        // The imported pieces belong to no project file yet, so the path is cleared and the
        // project is marked as modified.
        current_project_path.reset();
        m_ui->set_modified_state(true);
        // The title is the name of the folder that holds the first file: "Cocina/informe.txt"
        // gives "Cocina". The first file counts even when only a later one could be read.
        m_ui->set_project_title(QFileInfo(QFileInfo(state.files.first()).absolutePath()).fileName());
        save_project_config();
    } else if (!cut_short) {
        // Reached when every file was tried and none read, so the box names them all. An import
        // cut short without a success ends without this box.
        QStringList names;
        for (const QString &path : state.files)
            names << QFileInfo(path).fileName();
        m_prompts->warning(m_ui.get(), QStringLiteral("Aviso"),
                           QStringLiteral("No se pudo cargar ningún reporte:\n") + names.join(QLatin1Char('\n')));
    }
    if (state.success_any)
        _warn_cix_failures(state.cix_failures, state.cix_left_out);
    emit import_finished(state.success_any);
}

void AppController::_note_cix_failures(const ZqReportRead &read)
{
    // Several reports of one import can name the same CIX file. Comparing full paths lists it
    // once, while two files of the same name in different folders both appear.
    LoadState &state = *m_current_load_state;
    for (const CixReadFailure &failure : read.cix_failures) {
        if (state.cix_failed_paths.contains(failure.path))
            continue;
        state.cix_failed_paths << failure.path;
        state.cix_failures << failure.file_name + QStringLiteral(": ") + failure.reason;
    }
    for (const CixReadFailure &partial : read.cix_left_out) {
        // Partial reads have their own path list, so a file already noted as failed does not hide
        // an entry here.
        if (state.cix_left_out_paths.contains(partial.path))
            continue;
        state.cix_left_out_paths << partial.path;
        state.cix_left_out << partial.file_name + QStringLiteral(": ") + partial.reason;
    }
}

namespace {

// A box's list of files: the first 15, then how many more.
QString listed_files(const QStringList &lines)
{
    constexpr int kListed = 15;
    // With 17 lines the box shows 15 and then "… y 2 más."; with exactly 15 no extra line is
    // added.
    QStringList shown = lines.mid(0, kListed);
    if (lines.size() > kListed)
        shown << QStringLiteral("… y %1 más.").arg(lines.size() - kListed);
    return shown.join(QLatin1Char('\n'));
}

} // namespace

// One box per import for every machining file that did not read (its pieces
// are in the list, but without drawing, hinges or grooves) and every one
// that read only in part (their drawings do not show what was left out).
void AppController::_warn_cix_failures(const QStringList &failures, const QStringList &left_out)
{
    // Holds at most two paragraphs, failed files before partly read ones. With neither, no box is
    // shown.
    QStringList parts;
    if (!failures.isEmpty()) {
        const QString intro = failures.size() == 1
            ? QStringLiteral("No se pudo leer un archivo de mecanizado (CIX). Sus piezas se cargaron sin mecanizados "
                             "(sin plano, bisagras ni ranuras):")
            : QStringLiteral("No se pudieron leer %1 archivos de mecanizado (CIX). Sus piezas se cargaron sin "
                             "mecanizados (sin plano, bisagras ni ranuras):")
                  .arg(failures.size());
        parts << intro + QStringLiteral("\n\n") + listed_files(failures);
    }
    if (!left_out.isEmpty()) {
        const QString intro = left_out.size() == 1
            ? QStringLiteral("Un archivo de mecanizado (CIX) tiene mecanizados que no se leyeron; los planos de sus "
                             "piezas no los muestran:")
            : QStringLiteral("%1 archivos de mecanizado (CIX) tienen mecanizados que no se leyeron; los planos de sus "
                             "piezas no los muestran:")
                  .arg(left_out.size());
        parts << intro + QStringLiteral("\n\n") + listed_files(left_out);
    }
    if (!parts.isEmpty())
        m_prompts->warning(m_ui.get(), cix_warning_title(), parts.join(QStringLiteral("\n\n")));
}

void AppController::_warn_dropped_machining(const QStringList &notes)
{
    // An empty list means nothing was removed, so no box appears.
    if (notes.isEmpty())
        return;
    m_prompts->warning(m_ui.get(), cix_warning_title(),
                       QStringLiteral("Se quitaron del proyecto mecanizados con valores que ningún tablero puede "
                                      "tener; el resto de cada pieza se abrió como estaba guardado:\n\n")
                           + listed_files(notes));
}
