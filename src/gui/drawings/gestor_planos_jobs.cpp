// The panel's previews and export. Each starts on the GUI thread (cursor,
// row button, window, bar), copies what it draws, runs on the pool and comes
// back through a PlanosJobRelay, where the GUI is restored and the result told.
#include "gui/drawings/gestor_planos_widget.h"

#include "base/drawing/plano_cache.h"
#include "base/drawing/planos_documentos.h"
#include "base/drawing/planos_export.h"
#include "gui/drawings/pieza_item_widget.h"
#include "gui/drawings/planos_job_relay.h"
#include "gui/mainwindow/prompts.h"
#include "platform/desktop.h"
#include "platform/private_temp.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Openings of the error box; _on_preview_written puts the detail after "Detalle: ".
const QString kPreviewOneBox = QStringLiteral("Fallo al generar vista previa individual.\nDetalle: ");
const QString kPreviewTickedBox =
    QStringLiteral("Fallo al generar vista previa.\nAsegúrate de haber cerrado el PDF anterior.\nDetalle: ");

constexpr int kBarStepMs = 34; // the bar's steps during an export: at most 30 a second
constexpr int kCopyStepMs = 5; // the GUI thread's turns at copying an export's pieces

// Run on the GUI thread, so that the pool jobs are given these three fields and not the Pieza
// itself.
drawing::DrawingPieceSnapshot snapshot(const Pieza &pieza)
{
    return {pieza.datos_plano, pieza.id_mecanizado, pieza.etiq};
}

// A code without a case of its own reads "error del sistema"; the number is added in all cases, so
// that one can still be told from another.
QString folder_error(const QString &folder, int code)
{
    QString reason;
    switch (code) {
    case platform::folder_code::kAccessDenied: reason = QStringLiteral("acceso denegado"); break;
    case platform::folder_code::kPathNotFound: reason = QStringLiteral("ruta no encontrada"); break;
    case platform::folder_code::kFileExists: reason = QStringLiteral("ya existe un archivo con ese nombre"); break;
    case platform::folder_code::kDiskFull: reason = QStringLiteral("disco lleno"); break;
    case platform::folder_code::kNameTooLong: reason = QStringLiteral("nombre demasiado largo"); break;
    default: reason = QStringLiteral("error del sistema"); break;
    }
    return QStringLiteral("No se pudo crear la carpeta ") + folder + QStringLiteral(": ") + reason
        + QStringLiteral(" (código ") + QString::number(code) + QStringLiteral(")");
}

} // namespace

// Several of these can run at once: this path neither tests nor sets _is_working, and a job has
// its own entry in m_previews.
void GestorPlanosWidget::_on_preview_individual(const std::shared_ptr<Pieza> &pieza)
{
    if (!pieza)
        return;
    // Override cursors stack, so this call needs exactly one restore: from _on_preview_written, or
    // from release_running_jobs if the panel goes first.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // sender() is the row when its signal runs this slot; on a direct call the cast gives null and
    // no button is touched. The QPointer turns null by itself if the row is deleted while the job
    // runs, for example by a new load.
    const QPointer<PiezaItemWidget> row = qobject_cast<PiezaItemWidget *>(sender());
    QString button_text;
    if (row && row->btn_preview_ind()) {
        button_text = row->btn_preview_ind()->text();
        row->btn_preview_ind()->setText(QStringLiteral("⏳"));
        row->btn_preview_ind()->setEnabled(false);
    }
    // The entry must be in the map before a result can come in, since _on_preview_written drops a
    // number it doesn't find, and the cursor and button would then stay as they are.
    const quint64 job = ++m_last_job;
    m_previews[job] = PreviewJob{row, button_text, kPreviewOneBox, false};
    const platform::PrivateTempFolder folder = platform::private_temp_folder();
    if (folder.path.isEmpty()) {
        // Called directly, so that this failure gets the same clean-up and box as a job's. The
        // empty path makes folder.error the detail shown.
        _on_preview_written(job, QString(), drawing::PlanoResult::failure(folder.error));
        return;
    }
    const QString path = folder.path + QStringLiteral("/Preview_") + drawing::plano_file_stem(pieza->id_mecanizado)
        + QStringLiteral(".pdf");
    // The job holds its own handles to the relay and the cache and no "this", so it can go on
    // after the panel is destroyed.
    pool().start([relay = m_relay, job, path, item = snapshot(*pieza), cache = m_cache] {
        QFile::remove(path); // a failure to remove shows up as the write's own failure
        emit relay->preview_written(
            job, path,
            drawing::generar_plano_mecanizado(item.datos_plano, item.id_mecanizado, path, item.etiq, cache.get()));
    });
}

// One PDF for the ticked rows. A busy panel or an empty selection counts as success with nothing
// done. The result returned covers the start alone: what goes wrong in the job is told later by
// _on_preview_written, in a box.
VoidResult GestorPlanosWidget::_on_preview()
{
    if (_is_working)
        return success();
    const PiezaList selected = _get_selected_piezas();
    if (selected.empty())
        return success();
    _is_working = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const platform::PrivateTempFolder folder = platform::private_temp_folder();
    if (folder.path.isEmpty()) {
        // No entry in m_previews exists yet, so the cursor and the flag are undone by hand, and
        // the caller gets the error instead of a box.
        QApplication::restoreOverrideCursor();
        _is_working = false;
        return VoidResult::failure(folder.error);
    }
    // A fixed name, so a new preview replaces the last one. A viewer that still has the old PDF
    // open can block that, hence the advice in kPreviewTickedBox.
    const QString path = folder.path + QStringLiteral("/Vista_Previa_ZQ_Studio.pdf");
    std::vector<drawing::PlanoItem> items;
    items.reserve(selected.size());
    for (const std::shared_ptr<Pieza> &p : selected)
        items.emplace_back(snapshot(*p));

    const quint64 job = ++m_last_job;
    // The row is null because no button was changed; the final true tells _on_preview_written to
    // clear _is_working.
    m_previews[job] = PreviewJob{nullptr, QString(), kPreviewTickedBox, true};
    pool().start([relay = m_relay, job, path, items = std::move(items), cache = m_cache] {
        QFile::remove(path);
        emit relay->preview_written(job, path, drawing::generar_planos_consolidados(items, path, cache.get()));
    });
    return success();
}

// Must run before the first job: jobs copy m_relay, and the progress slot uses m_bar_timer.
void GestorPlanosWidget::connect_relay()
{
    m_bar_timer = new QTimer(this);
    m_bar_timer->setSingleShot(true);
    m_bar_timer->setTimerType(Qt::PreciseTimer);
    connect(m_bar_timer, &QTimer::timeout, this, &GestorPlanosWidget::show_export_progress);

    // The relay's signals are emitted on pool threads. With the default connection type Qt sees
    // that the panel lives in another thread and queues the call, so the slots run on the GUI
    // thread. With the panel as receiver, the connections end when it is destroyed.
    m_relay = PlanosJobRelay::make();
    connect(m_relay.get(), &PlanosJobRelay::preview_written, this, &GestorPlanosWidget::_on_preview_written);
    connect(m_relay.get(), &PlanosJobRelay::export_progress, this, &GestorPlanosWidget::_on_export_progress);
    connect(m_relay.get(), &PlanosJobRelay::export_finished, this, &GestorPlanosWidget::_on_export_done);
}

// A panel destroyed while jobs run gives back what they took: the cursor,
// the window. Their results then go nowhere.
void GestorPlanosWidget::release_running_jobs()
{
    // An entry stands for one override cursor not yet restored, so the number of entries is the
    // number of restores owed.
    for (size_t i = 0; i < m_previews.size(); ++i)
        QApplication::restoreOverrideCursor();
    m_previews.clear();
    if (m_exporting) {
        QApplication::restoreOverrideCursor();
        if (m_disabled_window)
            m_disabled_window->setEnabled(true);
    }
}

// Back on the GUI thread: open a written preview; restore the cursor, the
// row's button and the busy flag; then tell what went wrong, if anything.
void GestorPlanosWidget::_on_preview_written(quint64 job, const QString &path, const drawing::PlanoResult &result)
{
    // An entry is taken out on its first result, so the cursor can't be restored twice for one
    // job.
    const auto found = m_previews.find(job);
    if (found == m_previews.end())
        return;
    // Copied and erased before the rest: the box below can run an event loop in which other
    // results arrive, or the panel is destroyed, and release_running_jobs must not count this job
    // again.
    const PreviewJob preview = found->second;
    m_previews.erase(found);
    bool opened = false;
    QString detail;
    if (result.ok()) {
        opened = desktop().open_url(QUrl::fromLocalFile(path));
        if (!opened)
            detail = QStringLiteral("No se pudo abrir el archivo con la aplicación predeterminada: ") + path;
    } else if (result.denied() || path.isEmpty()) {
        detail = result.error; // the advice, or why there is no temporary folder
    } else {
        detail = QStringLiteral("No se pudo generar el plano. Revise el registro vadovada_app.log.");
    }
    // Cursor, button and flag come before the box, so the panel isn't left in its busy state while
    // the user reads.
    QApplication::restoreOverrideCursor();
    if (preview.row && preview.row->btn_preview_ind()) {
        preview.row->btn_preview_ind()->setText(preview.button_text);
        // Follows the tick instead of plain true, as the row may have been unticked during the
        // job.
        preview.row->btn_preview_ind()->setEnabled(preview.row->is_selected());
    }
    // A single-row preview never set the flag and must not clear it: an export or a ticked preview
    // may be running beside it.
    if (preview.ticked)
        _is_working = false;
    if (!detail.isEmpty())
        prompts().critical(this, QStringLiteral("Error de PDF"), preview.box_text + detail);
    // Sent on success and failure alike, after the box call has returned; opened is true only if
    // the PDF was written and the desktop accepted it.
    emit sig_preview_finished(path, opened);
}

// The export between _on_export and the last turn of copy_export_pieces. items[i] is the copy of
// piezas[i], and copying is over when both have the same length. The shared pointers keep the
// pieces alive even if the panel loads others meanwhile.
struct GestorPlanosWidget::PendingExport
{
    PiezaList piezas;
    std::vector<drawing::DrawingPieceSnapshot> items;
    QString folder;
};

// Returns once the copying is scheduled; the outcome comes through _on_export_done. A busy panel,
// no ticked row and a cancelled picker all count as success, and a folder that can't be created is
// the one failure returned.
VoidResult GestorPlanosWidget::_on_export()
{
    if (_is_working)
        return success();
    const PiezaList selected = _get_selected_piezas();
    const int n = int(selected.size());
    if (n == 0)
        return success();

    // The picker starts in the folder of base_path: "/a/b/c.x" gives "/a/b". If that is not an
    // existing folder, start stays empty and the picker decides.
    QString start;
    if (!base_path.isEmpty()) {
        const QString folder = QFileInfo(base_path).absolutePath();
        if (QFileInfo(folder).isDir())
            start = folder;
    }
    PickerSpec picker;
    picker.kind = PickerSpec::ExistingDirectory;
    picker.title = QStringLiteral("Seleccionar carpeta para planos");
    picker.directory = start;
    const QStringList chosen = prompts().pick(this, picker);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return success();
    const QString &folder = chosen.first();
    if (const int code = desktop().create_directory(folder); !platform::folder_creation_succeeded(code))
        return VoidResult::failure(folder_error(folder, code));

    // The returns above leave nothing to undo. What is taken from here on is given back by
    // _on_export_done, or by release_running_jobs if the panel goes first.
    _is_working = true;
    m_exporting = true; // from here on a destroyed panel gives back the window and the cursor
    m_disabled_window = window();
    if (m_disabled_window)
        m_disabled_window->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // With n as the maximum, one finished file is one step of the bar. m_bar_shown times the gap
    // to the next step, and -1 in m_bar_pending means that no number is waiting.
    set_bar(n, 0);
    m_bar_shown.start();
    m_bar_pending = -1;
    // The greyed-out window is painted now, before the export's threads start:
    // their first run touches tens of megabytes of fresh memory, and a paint
    // meanwhile takes several times as long.
    if (m_disabled_window)
        m_disabled_window->repaint();

    // The pieces are copied a few at a time, so the window keeps painting and
    // answering between copies, and the export starts with the last one.
    m_pending_export = std::make_shared<PendingExport>();
    m_pending_export->piezas = selected;
    m_pending_export->folder = folder;
    m_pending_export->items.reserve(selected.size());
    // Zero delay means the next turn of the event loop. With the panel as context, the call is
    // dropped if the panel is destroyed before it.
    QTimer::singleShot(0, this, &GestorPlanosWidget::copy_export_pieces);
    return success();
}

void GestorPlanosWidget::copy_export_pieces()
{
    if (!m_pending_export)
        return;
    PendingExport &pending = *m_pending_export;
    QElapsedTimer clock;
    clock.start();
    // The count already copied is the index of the next piece, so a later turn goes on where this
    // one stopped. The clock is read between pieces, so a turn can overrun: at 2 ms a piece,
    // copies start at 0, 2 and 4 ms and the turn ends at 6.
    while (pending.items.size() < pending.piezas.size() && clock.elapsed() < kCopyStepMs)
        pending.items.push_back(snapshot(*pending.piezas[pending.items.size()]));
    if (pending.items.size() < pending.piezas.size()) {
        QTimer::singleShot(0, this, &GestorPlanosWidget::copy_export_pieces);
        return;
    }
    // Moving the pointer out leaves m_pending_export null, so a further call returns at the top
    // and the export can't start twice.
    const std::shared_ptr<PendingExport> ready = std::move(m_pending_export);
    drawing::PlanosExportCallbacks callbacks;
    // The callbacks hold the relay and not the panel, so they can still be called when the panel
    // is gone.
    callbacks.progress = [relay = m_relay](int done) { emit relay->export_progress(done); };
    callbacks.finished = [relay = m_relay](const drawing::PlanosExportReport &report) {
        emit relay->export_finished(report);
    };
    drawing::start_planos_export(pool(), std::move(ready->items), ready->folder, m_cache, std::move(callbacks));
}

void GestorPlanosWidget::_on_export_progress(int done)
{
    if (!m_exporting)
        return;
    // The newest number replaces one still waiting: if 3, 4 and 5 arrive within one step, the bar
    // goes straight to 5.
    m_bar_pending = done;
    if (m_bar_timer->isActive())
        return;
    // Waits for what is left of the step: 10 ms after the last change the timer runs for 24 ms;
    // after 50 ms it runs for 0 and fires on the next turn of the event loop. A clock not yet
    // started counts as a full step.
    const qint64 since = m_bar_shown.isValid() ? m_bar_shown.elapsed() : kBarStepMs;
    m_bar_timer->start(int(std::max<qint64>(0, kBarStepMs - since)));
}

void GestorPlanosWidget::show_export_progress()
{
    if (!m_exporting || m_bar_pending < 0)
        return;
    // The -1 keeps the maximum that _on_export set. The clock restarts here, so steps are spaced
    // from when the bar changed and not from when a report came in.
    set_bar(-1, m_bar_pending);
    m_bar_pending = -1;
    m_bar_shown.start();
}

void GestorPlanosWidget::_on_export_done(const drawing::PlanosExportReport &report)
{
    // Cleared first, so that a progress report handled later is ignored and can't move the bar
    // again.
    m_exporting = false;
    m_bar_timer->stop(); // the summary below sets the bar
    m_bar_pending = -1;
    if (m_disabled_window)
        m_disabled_window->setEnabled(true);
    m_disabled_window = nullptr;
    QApplication::restoreOverrideCursor();
    // Takes the bar from the files done back to the number of ticked rows.
    _update_summary();
    // Cleared before the signal, so a listener that starts another preview or export isn't turned
    // away as busy.
    _is_working = false;
    emit sig_export_finished(report.written, report.total);

    // The delay lets the event loop run, so the window can be painted enabled before a box covers
    // it. The panel as context cancels the box if the panel is destroyed, and report is captured
    // by value because the reference ends with this call.
    QTimer::singleShot(100, this, [this, report] {
        const QString title = QStringLiteral("Error de Exportación");
        if (report.denied) {
            prompts().critical(this, title, QStringLiteral("Error al exportar los planos:\n") + report.error);
        } else if (!report.failed.isEmpty()) {
            prompts().critical(
                this, title,
                QStringLiteral("Se generaron ") + QString::number(report.written) + QStringLiteral(" de ")
                    + QString::number(report.total) + QStringLiteral(" archivos PDF en:\n") + report.folder
                    + QStringLiteral("\n\nNo se pudieron generar:\n") + report.failed.join(QLatin1Char('\n'))
                    + QStringLiteral("\n\nRevise el registro vadovada_app.log."));
        } else {
            prompts().information(this, QStringLiteral("Planos Exportados"),
                                  QStringLiteral("Se generaron ") + QString::number(report.total)
                                      + QStringLiteral(" archivos PDF en:\n") + report.folder);
        }
    });
}
