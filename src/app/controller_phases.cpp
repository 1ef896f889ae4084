// Piece edits, the phase hand-off, sending to the supplier and the proposal PDF.
#include "app/app_controller.h"

#include "base/cutlist/despiece_engine.h"
#include "base/exports/export_common.h"
#include "base/settings/logger.h"
#include "gui/mainwindow/main_window.h"
#include "gui/drawings/technical_drawings_phase.h"
#include "gui/mainwindow/prompts.h"
#include "gui/quotation/quotation_phase.h"
#include "platform/desktop.h"

#include <QStackedWidget>
#include <QUrl>

// ---- piece edits --------------------------------------------------------

void AppController::handle_add_pieza(const Json &data)
{
    if (refuse_while_busy())
        return;
    // A piece the engine rejects is only logged, without a box. The table is refreshed in both
    // cases, so it shows what the engine really holds.
    const VoidResult added = m_engine->add_pieza(data);
    if (!added.ok())
        vdlog::warning(QStringLiteral("Pieza no añadida: ") + added.error());
    else
        _release_restored_amount();
    _refresh_ui_table();
}

void AppController::handle_update_pieza(int idx, const Json &data)
{
    if (refuse_while_busy())
        return;
    // With five pieces, indexes 0 to 4 pass; -1 and 5 are ignored without a message. The check
    // must come before processed_data is indexed below.
    if (idx < 0 || idx >= int(m_engine->processed_data.size()))
        return;
    // The window speaks in row positions and the engine in piece ids, so the row is translated
    // here.
    const VoidResult updated = m_engine->update_pieza(m_engine->processed_data[size_t(idx)]->id, data);
    if (!updated.ok())
        vdlog::warning(QStringLiteral("Pieza no actualizada: ") + updated.error());
    else
        _release_restored_amount();
    _refresh_ui_table();
}

void AppController::handle_delete_pieza(int idx)
{
    if (refuse_while_busy())
        return;
    if (idx < 0 || idx >= int(m_engine->processed_data.size()))
        return;
    // The bounds check above is what makes this lookup valid. The engine removes by id, as it
    // updates by id.
    m_engine->remove_pieza(m_engine->processed_data[size_t(idx)]->id);
    _release_restored_amount();
    _refresh_ui_table();
}

// ---- phases -------------------------------------------------------------

void AppController::handle_technical_drawings()
{
    send_usage_event(QStringLiteral("Planos_CNC"));
    // The page gets the first file of the last import as its report, or an empty text when nothing
    // has been imported.
    const QString report = last_imported_files.isEmpty() ? QString() : last_imported_files.first();
    if (m_ui->page_phase2)
        m_ui->page_phase2->load_data(m_engine->processed_data, report);
    // Phases count from 0, so 1 is page_phase2 and 2 is page_phase3. The data is loaded before the
    // switch, and the switch happens even when the page does not exist.
    m_ui->switch_to_phase(1);
}

void AppController::_wire_drawings_phase()
{
    if (!m_ui->page_phase2)
        return;
    m_ui->page_phase2->set_desktop(m_options.desktop);
    // The page shares the controller's pool by address and does not own it, so it must not use the
    // pool once the controller is gone.
    m_ui->page_phase2->set_thread_pool(&m_threadpool);
}

// An import, an open or a new project replaced the pieces: the drawings
// list, when it shows, follows them (all ticked again, as every load).
void AppController::_reload_drawings_if_shown()
{
    // Does nothing unless the drawings page is the one on show. A hidden page is filled by
    // handle_technical_drawings when the user goes there.
    if (!m_ui->page_phase2 || !m_ui->content_stack || m_ui->content_stack->currentWidget() != m_ui->page_phase2)
        return;
    const QString report = last_imported_files.isEmpty() ? QString() : last_imported_files.first();
    m_ui->page_phase2->load_data(m_engine->processed_data, report);
}

void AppController::handle_quote()
{
    // The quotation engine and the project configuration go over as plain pointers. They stay
    // owned outside the page and must live as long as it uses them.
    if (m_ui->page_phase3)
        m_ui->page_phase3->load_data(m_quotation_engine.get(), m_engine->processed_data, &m_ui->project_config);
    m_ui->switch_to_phase(2);
}

void AppController::handle_send_provider()
{
    // Set by _on_export_finished after a successful Excel export; without it there is no workbook
    // to send.
    if (!last_exported_excel) {
        m_prompts->warning(m_ui.get(), QStringLiteral("Falta"), QStringLiteral("Primero exporta a Excel."));
        return;
    }
    // The installed application is tried first. Only when the desktop reports that it could not
    // open the link does the web address follow.
    if (m_options.desktop->open_url(QUrl(QStringLiteral("whatsapp://"))))
        return;
    _abrir_enlace_seguro(messaging_web_url());
}

void AppController::_abrir_enlace_seguro(const QString &url)
{
    const QString lower = url.toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))
        || lower.startsWith(QLatin1String("whatsapp://"))) {
        m_options.desktop->open_url(QUrl(url));
        return;
    }
    vdlog::warning(QStringLiteral("Intento bloqueado de abrir URL no segura: ") + url);
}

// ---- proposal PDF -------------------------------------------------------

QString AppController::quote_pdf_default_name(const Json &propuesta)
{
    // Stays empty when the client is missing, is not an object, or has a name that is not text.
    // The file is then called "Cotizacion_Cliente.pdf", while a client "Ana" gives
    // "Cotizacion_Ana.pdf".
    QString client;
    if (const auto it = propuesta.find("client"); it != propuesta.end() && it->is_object()) {
        if (const auto name = it->find("name"); name != it->end() && name->is_string())
            client = exports::safe_file_name_part(QString::fromStdString(name->get<std::string>()));
    }
    return QStringLiteral("Cotizacion_") + (client.isEmpty() ? QStringLiteral("Cliente") : client)
        + QStringLiteral(".pdf");
}

void AppController::handle_generate_pdf(const Json &propuesta)
{
    PickerSpec picker;
    picker.kind = PickerSpec::SaveFile;
    picker.title = QStringLiteral("Guardar Cotización PDF");
    // The directory field carries just a suggested file name here, with no folder in front.
    picker.directory = quote_pdf_default_name(propuesta);
    picker.filter = QStringLiteral("PDF Files (*.pdf)");
    const QStringList chosen = m_prompts->pick(m_ui.get(), picker);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    QString path = chosen.first();
    // The test ignores case: "oferta.PDF" stays as it is and "oferta" becomes "oferta.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");

    // A dialog left from an earlier run is finished before the pointer is overwritten, since
    // nothing here could close it afterwards. This job keeps its own dialog pointer and does not
    // mark m_job.
    finish_dialog(m_pdf_progress_dlg);
    m_pdf_progress_dlg = make_busy_dialog(QStringLiteral("Generando PDF de Cotización..."));
    auto *worker = new WorkerGeneratePDF(propuesta, path, m_options.quote_pdf_writer);
    connect(worker->worker_signals.get(), &GenericSignals::update_data, this, &AppController::_on_quote_pdf_finished);
    m_threadpool.start(worker);
}

void AppController::_on_quote_pdf_finished(const QVariant &value)
{
    // The busy dialog goes first, so that it does not stand beside the result box.
    finish_dialog(m_pdf_progress_dlg);
    const auto result = take_result<QuotePdfResult>(value);
    if (result.success) {
        m_prompts->information(m_ui.get(), QStringLiteral("Éxito"),
                               QStringLiteral("Cotización PDF generada exitosamente en:\n") + result.path);
        m_options.desktop->open_url(QUrl::fromLocalFile(result.path));
    } else {
        // The worker's own error text is added when there is one; otherwise the user is sent to
        // the log.
        m_prompts->critical(
            m_ui.get(), QStringLiteral("Error"),
            QStringLiteral("Ocurrió un error al generar el PDF. Asegúrate de que el archivo no "
                           "esté abierto.\n")
                + (result.error.isEmpty() ? QStringLiteral("Revise el registro vadovada_app.log.") : result.error));
    }
    // Emitted last and for both outcomes, after the box call and, on success, after the request to
    // open the PDF.
    emit quote_pdf_finished(result.success);
}
