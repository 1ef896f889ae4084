#pragma once
// The worker tasks of the controller's thread pool. Each is a QRunnable that
// owns its signal object (created with the task, on the GUI thread), runs its
// whole job inside one catch-all and reports exactly once. None of them touches
// an object the GUI thread may change meanwhile: each gets a snapshot (the
// report reader a copy of the catalogue, the exports a copy of the pieces, the
// project save the package already built) and results are applied by the
// receiving slot on the GUI thread.
#include "app/worker_signals.h"
#include "base/core/json.h"

#include <QRunnable>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DespieceEngine;
struct ZqReportRead;
struct ParsedProject;

// ---- payloads ----------------------------------------------------------

// update_data of WorkerLoadReport.
struct LoadReportResult
{
    bool success = false;
    QString error; // set only when the read raised
    QString filepath;
    std::shared_ptr<ZqReportRead> read; // the pieces and catalogue codes read
};

// update_data of WorkerProjectLoad.
struct ProjectLoadResult
{
    bool success = false;
    QString error;
    std::shared_ptr<ParsedProject> project; // checked pieces, client data, settings
    Json quotation_data = Json::object(); // {} when the file has none
    Json estimate_data = Json::object(); // {} when the file has none (or an unusable one)
};

// update_data of WorkerGeneratePDF.
struct QuotePdfResult
{
    bool success = false;
    QString error;
    QString path;
};

Q_DECLARE_METATYPE(LoadReportResult)
Q_DECLARE_METATYPE(ProjectLoadResult)
Q_DECLARE_METATYPE(QuotePdfResult)

// ---- tasks ------------------------------------------------------------

// Reads one Polyboard report (and its CIX files) into a new list.
class WorkerLoadReport : public QRunnable
{
public:
    WorkerLoadReport(QString filepath, Json ranura_config, Json enchapes_config);
    void run() override;

    const QString filepath;
    const Json ranura_config;
    const Json enchapes_config; // a copy of the catalogue
    const std::unique_ptr<GenericSignals> worker_signals;
};

// Writes a project file from a package built on the GUI thread.
class WorkerProjectSave : public QRunnable
{
public:
    WorkerProjectSave(QString filepath, Json data_package, Json quotation_data, Json estimate_data,
                      qint64 max_member_bytes);
    void run() override;

    const QString filepath;
    const Json data_package;
    const Json quotation_data;
    const Json estimate_data; // {}: the file gets no estimate
    const qint64 max_member_bytes; // the open's limit: a larger member is not written
    const std::unique_ptr<WorkerSignals> worker_signals;
};

// Reads and checks a project file; the GUI thread applies it.
class WorkerProjectLoad : public QRunnable
{
public:
    WorkerProjectLoad(QString filepath, qint64 max_member_bytes);
    void run() override;

    const QString filepath;
    const qint64 max_member_bytes;
    const std::unique_ptr<GenericSignals> worker_signals;
};

// One cut-list export on a copy of the pieces: the job's outcome, a denied
// write included; an exception it throws is a failure with its text.
struct ExportOutcome
{
    bool success = false;
    QStringList groups;
    bool denied = false;
    QString denied_message;
};
using ExportJob = std::function<ExportOutcome()>;

// The shared shape of the three cut-list exports below: a denied write is
// error("PERMISSION_ERROR") or error(its own text), as `denied_as` says.
class WorkerExport : public QRunnable
{
public:
    enum class DeniedAs { PermissionErrorCode, Message };
    WorkerExport(ExportJob job, DeniedAs denied_as, QString log_context);
    void run() override;

    const ExportJob job;
    const DeniedAs denied_as;
    const QString log_context;
    const std::unique_ptr<WorkerSignals> worker_signals;
};

// Each export takes a copy of the engine's pieces when it is built, on the
// GUI thread, and writes that copy on the pool.

// export_to_excel: finished(result, material names); a denied write is
// error("PERMISSION_ERROR").
class WorkerExcelExport : public WorkerExport
{
public:
    WorkerExcelExport(const DespieceEngine &engine, QString path, Json data,
                      QString export_mode = QStringLiteral("netas"));

    const QString path;
    const Json data;
    const QString export_mode;
};

// export_layout_excel: finished(result, furniture-module names); a denied
// write is error("PERMISSION_ERROR").
class WorkerLayoutExport : public WorkerExport
{
public:
    WorkerLayoutExport(const DespieceEngine &engine, QString folder_path,
                       QString export_mode = QStringLiteral("netas"));

    const QString folder_path;
    const QString export_mode;
};

// export_table_pdf: finished(result, material names); any error, a denied
// write included, is error(its text).
class WorkerPDFExport : public WorkerExport
{
public:
    WorkerPDFExport(const DespieceEngine &engine, QString folder_path, Json client_data, QString export_mode);

    const QString folder_path;
    const Json client_data;
    const QString export_mode;
};

// Writes the proposal PDF with the given writer (generate_pdf_quote).
using QuotePdfWriter = std::function<bool(const Json &propuesta, const QString &out_path)>;
class WorkerGeneratePDF : public QRunnable
{
public:
    WorkerGeneratePDF(Json propuesta, QString path, QuotePdfWriter writer);
    void run() override;

    const Json propuesta;
    const QString path;
    const QuotePdfWriter writer;
    const std::unique_ptr<GenericSignals> worker_signals;
};

// Thrown by a QuotePdfWriter for a denied write; carries the text the user sees.
struct PermissionDenied
{
    QString message;
};
