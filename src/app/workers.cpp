/*
 * Does the slow file work of the program as tasks that take their input at construction: reading
 * reports, saving and loading projects, exporting, and writing the proposal PDF. Each run() passes
 * its work through run_guarded, so that an exception becomes text instead of leaving the task, and
 * then emits one signal. Report load, project load and proposal PDF send a result struct through
 * update_data whether they succeed or fail; save and exports choose between finished and error.
 * The three export classes only prepare a job, which WorkerExport::run() carries out and sorts by
 * outcome.
 */
#include "app/workers.h"

#include "base/project/project_file.h"
#include "base/cutlist/despiece_engine.h"
#include "base/cutlist/report_reader.h"
#include "base/exports/cutlist_exports.h"
#include "base/paths/paths.h"
#include "base/settings/logger.h"

#include <exception>
#include <optional>

namespace {

// Every task's one catch-all: runs `job` and gives the text of what it threw,
// if it threw. A denied write of the proposal PDF carries the text the user
// sees; anything that is not a std::exception is "error desconocido".
template <class Job>
std::optional<QString> run_guarded(Job &&job)
{
    // Handlers are tried from the top, so PermissionDenied must stay ahead of the general ones or
    // its user text would be lost.
    try {
        job();
        return std::nullopt;
    } catch (const PermissionDenied &denied) {
        return denied.message;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("error desconocido");
    }
}

ExportOutcome outcome_of(const exports::ExportResult &result)
{
    ExportOutcome outcome;
    outcome.success = result.success;
    outcome.groups = result.groups;
    // permission_error is read only once denied() has confirmed it; otherwise the message stays as
    // constructed.
    if (result.denied()) {
        outcome.denied = true;
        outcome.denied_message = result.permission_error->message;
    }
    return outcome;
}

} // namespace

// ---- WorkerLoadReport ---------------------------------------------------

WorkerLoadReport::WorkerLoadReport(QString filepath_, Json ranura_config_, Json enchapes_config_)
    : filepath(std::move(filepath_)), ranura_config(std::move(ranura_config_)),
      enchapes_config(std::move(enchapes_config_)), worker_signals(std::make_unique<GenericSignals>())
{
}

void WorkerLoadReport::run()
{
    LoadReportResult result;
    // Set before the guarded part, so the receiver knows which report a failure belongs to.
    result.filepath = filepath;
    const std::optional<QString> thrown = run_guarded([&] {
        // A report that was read but is not ok still travels in result.read, with success false
        // and no error text set here. If the reader throws, read is not set and error holds the
        // text. The shared pointer lets copies of the result share one read.
        auto read = std::make_shared<ZqReportRead>(read_zq_report(filepath, ranura_config, &enchapes_config));
        result.success = read->ok;
        result.read = std::move(read);
    });
    if (thrown) {
        result.success = false;
        result.error = *thrown;
    }
    emit worker_signals->update_data(QVariant::fromValue(result));
}

// ---- WorkerProjectSave --------------------------------------------------

WorkerProjectSave::WorkerProjectSave(QString filepath_, Json data_package_, Json quotation_data_, Json estimate_data_,
                                     qint64 max_member_bytes_)
    : filepath(std::move(filepath_)), data_package(std::move(data_package_)),
      quotation_data(std::move(quotation_data_)), estimate_data(std::move(estimate_data_)),
      max_member_bytes(max_member_bytes_), worker_signals(std::make_unique<WorkerSignals>())
{
}

void WorkerProjectSave::run()
{
    // Declared outside the job so that their values survive an exception thrown inside it.
    bool written = false;
    QString failure;
    const std::optional<QString> thrown = run_guarded([&] {
        ProjectFile file;
        file.data_package = data_package;
        file.quotation_data = quotation_data;
        file.estimate_data = estimate_data;
        const VoidResult result = file.write(filepath, max_member_bytes);
        written = result.ok();
        failure = result.error();
    });
    // The write's own success decides first: once written is true, a later throw in the job does
    // not turn a saved file into a failure.
    if (written) {
        emit worker_signals->finished(true, QVariant(QStringList()));
        return;
    }
    // When the job threw, no error came back from write(), so the exception's text takes its
    // place.
    if (thrown)
        failure = *thrown;
    // The log gets the text passed through sanitize_paths_in_text, while the signal carries it
    // unchanged to the receiver.
    vdlog::error(QStringLiteral("Error en WorkerProjectSave: ") + sanitize_paths_in_text(failure));
    emit worker_signals->error(failure);
}

// ---- WorkerProjectLoad --------------------------------------------------

WorkerProjectLoad::WorkerProjectLoad(QString filepath_, qint64 max_member_bytes_)
    : filepath(std::move(filepath_)), max_member_bytes(max_member_bytes_),
      worker_signals(std::make_unique<GenericSignals>())
{
}

void WorkerProjectLoad::run()
{
    ProjectLoadResult result;
    const std::optional<QString> thrown = run_guarded([&] {
        // Loading can fail at two stages, opening the file and parsing its data package. Both end
        // with success false and an error text, but only the second is logged here.
        Result<ProjectFile> contents = ProjectFile::read(filepath, max_member_bytes);
        if (!contents.ok()) {
            result.error = contents.error();
        } else {
            Result<ParsedProject> parsed = DespieceEngine::parse_project(contents.value().data_package);
            if (!parsed.ok()) {
                vdlog::error(QStringLiteral("Error cargando proyecto: ") + sanitize_path_log(filepath)
                             + QStringLiteral(": ") + sanitize_paths_in_text(parsed.error()));
                result.error = parsed.error();
            } else {
                result.success = true;
                result.project = std::make_shared<ParsedProject>(std::move(parsed).value());
                // The quotation and estimate data are passed on as read; only the data package
                // goes through parse_project.
                result.quotation_data = contents.value().quotation_data;
                result.estimate_data = contents.value().estimate_data;
            }
        }
    });
    if (thrown) {
        // The whole result is replaced, not just its flag. If copying the quotation data threw,
        // success would already be true and the project set, and the receiver would take a
        // half-filled result for a good one.
        result = ProjectLoadResult();
        result.error = *thrown;
    }
    emit worker_signals->update_data(QVariant::fromValue(result));
}

// ---- WorkerExport -------------------------------------------------------

WorkerExport::WorkerExport(ExportJob job_, DeniedAs denied_as_, QString log_context_)
    : job(std::move(job_)), denied_as(denied_as_), log_context(std::move(log_context_)),
      worker_signals(std::make_unique<WorkerSignals>())
{
}

// There are three endings: a throw is logged and sent as error, a denied write is sent as error
// without a log line, and everything else goes out as finished. An export that fails without being
// denied therefore arrives as finished with success false, so receivers must check the flag.
void WorkerExport::run()
{
    ExportOutcome outcome;
    if (const std::optional<QString> thrown = run_guarded([&] { outcome = job(); })) {
        vdlog::error(log_context + sanitize_paths_in_text(*thrown));
        emit worker_signals->error(*thrown);
        return;
    }
    if (!outcome.denied) {
        emit worker_signals->finished(outcome.success, QVariant(outcome.groups));
        return;
    }
    // A denied write is the user's to mend (close the file): no log line.
    emit worker_signals->error(denied_as == DeniedAs::PermissionErrorCode ? QStringLiteral("PERMISSION_ERROR")
                                                                          : outcome.denied_message);
}

// The base is initialised before the members, so the lambda copies path_, data_ and export_mode_
// first and the members may then move from them. Moving them into the lambda instead would leave
// the members empty. The pieces and the usage hook are also fetched here, on the constructing
// thread, so that run() does not touch the engine.
WorkerExcelExport::WorkerExcelExport(const DespieceEngine &engine, QString path_, Json data_, QString export_mode_)
    : WorkerExport(
        [pieces = engine.copy_pieces(), path_, data_, export_mode_,
         usage = exports::excel_usage_hook(engine.usage_reporter)] {
            return outcome_of(export_to_excel(pieces, path_, data_, export_mode_, usage));
        },
        DeniedAs::PermissionErrorCode, QStringLiteral("Error exportando a Excel: ")),
      path(std::move(path_)), data(std::move(data_)), export_mode(std::move(export_mode_))
{
}

// The same order holds here: the job keeps its own copies of the folder and mode, and the members
// take the originals.
WorkerLayoutExport::WorkerLayoutExport(const DespieceEngine &engine, QString folder_path_, QString export_mode_)
    : WorkerExport([pieces = engine.copy_pieces(), folder_path_,
                    export_mode_] { return outcome_of(export_layout_excel(pieces, folder_path_, export_mode_)); },
                   DeniedAs::PermissionErrorCode, QStringLiteral("Error exportando Layout: ")),
      folder_path(std::move(folder_path_)), export_mode(std::move(export_mode_))
{
}

// Unlike the two Excel tasks, a denied write reaches the receiver as its message text, not as the
// fixed code "PERMISSION_ERROR".
WorkerPDFExport::WorkerPDFExport(const DespieceEngine &engine, QString folder_path_, Json client_data_,
                                 QString export_mode_)
    : WorkerExport(
        [pieces = engine.copy_pieces(), folder_path_, client_data_, export_mode_] {
            return outcome_of(export_table_pdf(pieces, folder_path_, client_data_, export_mode_));
        },
        DeniedAs::Message, QStringLiteral("Error exportando a PDF: ")),
      folder_path(std::move(folder_path_)), client_data(std::move(client_data_)), export_mode(std::move(export_mode_))
{
}

// ---- WorkerGeneratePDF --------------------------------------------------

WorkerGeneratePDF::WorkerGeneratePDF(Json propuesta_, QString path_, QuotePdfWriter writer_)
    : propuesta(std::move(propuesta_)), path(std::move(path_)), writer(std::move(writer_)),
      worker_signals(std::make_unique<GenericSignals>())
{
}

void WorkerGeneratePDF::run()
{
    QuotePdfResult result;
    result.path = path;
    // An unset writer counts as a plain failure and is not called. That case, like a writer
    // returning false, sets no error text; only a throw does.
    const std::optional<QString> thrown =
        run_guarded([&] { result.success = writer ? writer(propuesta, path) : false; });
    if (thrown) {
        result.success = false;
        result.error = *thrown;
    }
    emit worker_signals->update_data(QVariant::fromValue(result));
}
