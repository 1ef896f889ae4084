// Cut-list export hand-off: each export runs on the pool on a copy of the
// pieces; its result box and usage event come back on the GUI thread.
#include "app/app_controller.h"

#include "base/cutlist/despiece_engine.h"
#include "base/online/usage_reporter.h"
#include "base/settings/logger.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"

#include <QTimer>

namespace {

// With an empty list the text is the heading alone. Two names under "Exportado:" give three lines,
// because each name brings its own leading line break.
QString bullet_lines(const QString &head, const QStringList &names)
{
    QString text = head;
    for (const QString &name : names)
        text += QStringLiteral("\n• ") + name;
    return text;
}

const QString kNothingToExport = QStringLiteral("No hay datos para exportar.");

} // namespace

// The result has three meanings: nullopt when no path was given, false when the export was refused
// or could not start, true once the worker is queued. True does not mean that the workbook exists;
// that outcome arrives later through export_finished.
std::optional<bool> AppController::handle_export_excel(const QString &output_path)
{
    if (output_path.isEmpty())
        return std::nullopt;
    if (refuse_while_busy())
        return false;
    // Capturing by reference is sound here because _start_xlsx_export calls the lambda before it
    // returns and does not keep it. The client data and mode are therefore read only after the
    // empty-list check.
    return _start_xlsx_export(
        [&] { return new WorkerExcelExport(*m_engine, output_path, client_data(), export_mode()); },
        &AppController::_on_export_finished);
}

std::optional<bool> AppController::handle_export_layout(const QString &output_folder)
{
    if (output_folder.isEmpty())
        return std::nullopt;
    if (refuse_while_busy())
        return false;
    return _start_xlsx_export([&] { return new WorkerLayoutExport(*m_engine, output_folder, export_mode()); },
                              &AppController::_on_export_layout_finished);
}

// Shared start of the two workbook exports. The caller supplies the worker and the slot for its
// normal end, while errors from either kind go to _on_export_error.
bool AppController::_start_xlsx_export(const std::function<WorkerExport *()> &make_worker,
                                       void (AppController::*on_finished)(bool, const QVariant &))
{
    if (m_engine->processed_data.empty()) {
        m_prompts->warning(m_ui.get(), QStringLiteral("Aviso"), kNothingToExport);
        return false;
    }
    // An exception while the worker is built takes the same route as an error from the running
    // worker: the box, then export_finished with "error". The caller gets false as well.
    try {
        WorkerExport *worker = make_worker();
        // Both connections must stand before start(), since the pool may run the worker at once
        // and a signal sent earlier would be lost. The worker is not touched after start().
        connect(worker->worker_signals.get(), &WorkerSignals::finished, this, on_finished);
        connect(worker->worker_signals.get(), &WorkerSignals::error, this, &AppController::_on_export_error);
        m_threadpool.start(worker);
        return true;
    } catch (const std::exception &e) {
        _on_export_error(QString::fromUtf8(e.what()));
        return false;
    }
}

void AppController::_on_export_finished(bool success, const QVariant &materiales)
{
    if (!success) {
        _on_export_failed();
        emit export_finished(QStringLiteral("excel"), false);
        return;
    }
    // handle_send_provider refuses to go on until this flag is set. A layout export leaves it
    // alone, so only a finished Excel export opens that step.
    last_exported_excel = true;
    m_prompts->information(m_ui.get(), QStringLiteral("Éxito"),
                           bullet_lines(QStringLiteral("Exportado:"), take_result<QStringList>(materiales)));
    send_usage_event(QStringLiteral("Exportar_Excel"));
    emit export_finished(QStringLiteral("excel"), true);
}

void AppController::_on_export_layout_finished(bool success, const QVariant &muebles)
{
    if (!success) {
        _on_export_failed();
        emit export_finished(QStringLiteral("layout"), false);
        return;
    }
    m_prompts->information(
        m_ui.get(), QStringLiteral("Éxito"),
        bullet_lines(QStringLiteral("Layout Exportado por muebles:"), take_result<QStringList>(muebles)));
    send_usage_event(QStringLiteral("Exportar_Layout"));
    emit export_finished(QStringLiteral("layout"), true);
}

// Shows the box only. Each caller emits export_finished itself, because only the caller knows
// whether "excel" or "layout" failed.
void AppController::_on_export_failed()
{
    m_prompts->critical(m_ui.get(), QStringLiteral("Error"),
                        QStringLiteral("Hubo un error al exportar. Revise el registro vadovada_app.log."));
}

void AppController::_on_export_error(const QString &err_msg)
{
    // "PERMISSION_ERROR" is a marker, replaced here by advice the user can follow. Any other text
    // is shown as it came.
    const QString text =
        err_msg == QLatin1String("PERMISSION_ERROR") ? QStringLiteral("Cierra Excel y reintenta.") : err_msg;
    m_prompts->critical(m_ui.get(), QStringLiteral("Error"), text);
    // Excel and layout share this slot, so the signal says "error" instead of naming the export. A
    // listener waiting for "excel" must handle this value too.
    emit export_finished(QStringLiteral("error"), false);
}

void AppController::handle_export_pdf(const QString &folder_path)
{
    if (refuse_while_busy())
        return;
    if (m_engine->processed_data.empty()) {
        m_prompts->warning(m_ui.get(), QStringLiteral("Aviso"), kNothingToExport);
        return;
    }
    const QString mode = export_mode();
    // The PDF worker gets just these two fields. Both must be present in client_data(), because
    // operator[] on a const Json cannot add a missing key.
    Json client = Json::object();
    const Json full = client_data();
    client["cliente"] = full["cliente"];
    client["fecha"] = full["fecha"];

    m_job.dialog = make_busy_dialog(QStringLiteral("Generando PDFs..."));
    auto *worker = new WorkerPDFExport(*m_engine, folder_path, client, mode);
    connect(worker->worker_signals.get(), &WorkerSignals::finished, this, &AppController::_on_pdf_export_finished);
    // Unlike the workbook exports, a PDF error is reported under "pdf", and the job has to be
    // ended here because _on_pdf_export_finished is not part of this path.
    connect(worker->worker_signals.get(), &WorkerSignals::error, this, [this](const QString &err) {
        m_job.end();
        m_prompts->critical(m_ui.get(), QStringLiteral("Error"), QStringLiteral("Hubo un error al exportar: ") + err);
        emit export_finished(QStringLiteral("pdf"), false);
    });
    // The job is marked before the worker starts, so the end() in either result handler closes a
    // job that has begun.
    m_job.begin(Job::PdfExport);
    m_threadpool.start(worker);
}

void AppController::_on_pdf_export_finished(bool success, const QVariant &mat_list)
{
    m_job.end();
    // The names are taken out now and copied into the timer's lambda, since mat_list is a
    // reference that need not live until the delay has passed.
    const QStringList names = take_result<QStringList>(mat_list);
    // The box waits until the progress dialog is gone.
    QTimer::singleShot(m_options.pdf_box_delay_ms, this, [this, success, names] {
        if (success) {
            _show_export_success(names);
        } else {
            m_prompts->critical(m_ui.get(), QStringLiteral("Error"),
                                QStringLiteral("Hubo un error al exportar los PDFs."));
        }
        // Sent from inside the delayed call, so listeners hear of the end after the box call and
        // not when the worker finishes.
        emit export_finished(QStringLiteral("pdf"), success);
    });
}

void AppController::_show_export_success(const QStringList &mat_list)
{
    m_prompts->information(m_ui.get(), QStringLiteral("Éxito"),
                           QStringLiteral("Despiece exportado en PDFs (") + QString::number(mat_list.size())
                               + QStringLiteral(" materiales)."));
    send_usage_event(QStringLiteral("Exportar_PDF"));
}

void AppController::send_usage_event(const QString &action)
{
    // The piece count is read at the moment of the call. After an export it is the size of the
    // current list, not of the copy the worker wrote.
    m_usage_reporter->send_telemetry(UsageReporter::device_id(), UsageReporter::role_label(m_ui->project_config),
                                     action, qint64(m_engine->processed_data.size()), 0);
}
