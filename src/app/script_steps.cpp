// The operations of a scripted run (the file's format: script_runner.cpp):
// their table, and a step function for each, which starts its command and
// either ends at once (its reason, empty when it passed) or waits through
// ScriptRunner::await. A new operation is a row of the table (its name, its
// fields, its step and an example), its function here and its declaration.
#include "app/script_runner.h"

#include "app/app_controller.h"
#include "base/cutlist/despiece_engine.h"
#include "base/pricing/cost_record.h"
#include "gui/drawings/technical_drawings_phase.h"
#include "gui/mainwindow/main_window.h"
#include "gui/quotation/quotation_phase.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// A user picks an existing folder; the script's may not exist yet.
QString make_folder(const QString &folder)
{
    return QDir().mkpath(folder) ? QString() : QStringLiteral("no se pudo crear la carpeta ") + folder;
}

// The folder a file step writes into.
QString make_parent_folder(const QString &path)
{
    return make_folder(QFileInfo(path).absolutePath());
}

QString proposal_unavailable()
{
    return QStringLiteral("la vista de la propuesta comercial no está disponible en esta compilación");
}

ScriptField name_field(const char *key, QString ScriptStep::*into = &ScriptStep::path)
{
    return {key, ScriptField::Kind::Name, into};
}

ScriptField text_field(const char *key, QString ScriptStep::*into)
{
    return {key, ScriptField::Kind::Text, into};
}

ScriptField count_field(const char *key, int ScriptStep::*into, long long max, const char *rule)
{
    return {key, ScriptField::Kind::Count, nullptr, into, max, rule};
}

} // namespace

const std::vector<ScriptRunner::Operation> &ScriptRunner::operations()
{
    static const std::vector<Operation> table = {
        // {"op": "wait_pieces", "min": 4, "timeout_ms": 60000}
        //   until at least "min" pieces are in the table and no import runs
        //   (a report dropped into the watched folder arrives this way)
        {QStringLiteral("wait_pieces"),
         {count_field("min", &ScriptStep::min, 1000000, "un entero positivo")},
         &ScriptRunner::wait_pieces},
        // {"op": "import", "path": "C:/obra/reporte general zq.txt"}
        {QStringLiteral("import"), {name_field("path")}, &ScriptRunner::import_report},
        // {"op": "save", "path": "C:/salida/Obra.dpro"}   (".dpro" added when missing)
        {QStringLiteral("save"), {name_field("path")}, &ScriptRunner::save_project},
        // {"op": "export_excel", "folder": "C:/salida/excel"}   (xlsx cut lists, "Reporte_Corte.xlsx")
        {QStringLiteral("export_excel"), {name_field("folder")}, &ScriptRunner::export_excel},
        // {"op": "export_layout", "folder": "C:/salida/layout"}   (xlsx layout sheets)
        {QStringLiteral("export_layout"), {name_field("folder")}, &ScriptRunner::export_layout},
        // {"op": "export_pdf", "folder": "C:/salida/pdf"}   (PDF cut-list tables)
        {QStringLiteral("export_pdf"), {name_field("folder")}, &ScriptRunner::export_pdf},
        // {"op": "export_drawings", "folder": "C:/salida/planos"}   (drawings of every ticked piece)
        {QStringLiteral("export_drawings"), {name_field("folder")}, &ScriptRunner::export_drawings},
        // {"op": "open_drawings"}
        //   opens "Planos" with the pieces' drawings, as the button does; fails without pieces
        {QStringLiteral("open_drawings"), {}, &ScriptRunner::open_drawings},
        // {"op": "open_estimate"}
        //   opens "Cotización" with its "Costos Internos" estimate filled from
        //   the pieces, as the button does; fails without pieces
        {QStringLiteral("open_estimate"), {}, &ScriptRunner::open_estimate},
        // {"op": "open_proposal"}   (the "Propuesta Comercial" tab of the open quotation)
        {QStringLiteral("open_proposal"), {}, &ScriptRunner::open_proposal},
        // {"op": "add_bank"}   (presses "+ Agregar Cuenta" in the proposal view)
        {QStringLiteral("add_bank"), {}, &ScriptRunner::add_bank},
        // {"op": "type", "field": "clientName", "text": "Carpintería Ruiz"}
        //   types into the proposal view's field of that name ("clientName",
        //   "bankName_0", "accountType_0", "accountNumber_0", "cci_0", ...), key
        //   by key over its text, as a user does
        {QStringLiteral("type"),
         {name_field("field", &ScriptStep::field), text_field("text", &ScriptStep::text)},
         &ScriptRunner::type_text},
        // {"op": "proposal_pdf", "path": "C:/salida/Cotizacion.pdf"}
        //   writes the open proposal; opens the quotation first when it is not open
        {QStringLiteral("proposal_pdf"), {name_field("path")}, &ScriptRunner::proposal_pdf},
        // {"op": "pause", "ms": 3000}
        //   holds the run that long (at most 600000) with the window live: the
        //   moment to take a screenshot of the page it is on
        {QStringLiteral("pause"),
         {count_field("ms", &ScriptStep::pause_ms, 600000, "un entero entre 1 y 600000")},
         &ScriptRunner::pause},
        // {"op": "quit"}   (optional; only as the last step)
        {QStringLiteral("quit"), {}, &ScriptRunner::quit},
    };
    return table;
}

const ScriptRunner::Operation *ScriptRunner::operation(const QString &name)
{
    const std::vector<Operation> &table = operations();
    const auto it = std::find_if(table.begin(), table.end(), [&](const Operation &op) { return op.name == name; });
    return it == table.end() ? nullptr : &*it;
}

std::optional<QString> ScriptRunner::begin_step(const ScriptStep &step)
{
    const Operation *op = operation(step.op);
    if (!op)
        return QStringLiteral("operación desconocida \"") + step.op + QLatin1Char('"');
    return (this->*op->step)(step);
}

std::optional<QString> ScriptRunner::quit(const ScriptStep &)
{
    return QString(); // the window closes after the last step
}

std::optional<QString> ScriptRunner::wait_pieces(const ScriptStep &step)
{
    const int min = step.min;
    const auto done = [this, min] {
        return int(m_controller.engine().processed_data.size()) >= min && !m_controller.is_busy_with_pieces();
    };
    m_timeout_detail = [this, min] {
        return QStringLiteral(": %1 piezas de %2").arg(m_controller.engine().processed_data.size()).arg(min);
    };
    QObject *watch = await(step.timeout_ms, done, nullptr);
    // The pieces change, or a job that holds them ends, only at these signals.
    const auto recheck = [this] { queue_check(); };
    connect(&m_controller, &AppController::import_finished, watch, recheck);
    connect(&m_controller, &AppController::project_load_finished, watch, recheck);
    connect(&m_controller, &AppController::save_finished, watch, recheck);
    connect(&m_controller, &AppController::export_finished, watch, recheck);
    connect(&m_controller, &AppController::quote_pdf_finished, watch, recheck);
    return std::nullopt;
}

std::optional<QString> ScriptRunner::run_job(const ScriptStep &step, const QString &answer,
                                             const std::function<void()> &command, const QString &failed,
                                             const std::function<void(QObject *)> &watch_end)
{
    m_prompts.begin_step(answer);
    QObject *watch = await(
        step.timeout_ms, [this] { return m_end.finished; },
        [this, failed] { return m_end.success ? QString() : failed; });
    watch_end(watch);
    command();
    return std::nullopt;
}

std::optional<QString> ScriptRunner::import_report(const ScriptStep &step)
{
    return run_job(
        step, step.path, [this] { m_controller.ui()->_open_files_dialog(); },
        QStringLiteral("no se cargó ningún reporte"),
        [this](QObject *watch) {
            connect(&m_controller, &AppController::import_finished, watch, [this](bool ok) { job_ended(ok); });
        });
}

std::optional<QString> ScriptRunner::save_project(const ScriptStep &step)
{
    if (const QString why = make_parent_folder(step.path); !why.isEmpty())
        return why;
    return run_job(
        step, step.path, [this] { m_controller.ui()->_save_as_project_dialog(); },
        QStringLiteral("no se guardó el proyecto"),
        [this](QObject *watch) {
            connect(&m_controller, &AppController::save_finished, watch, [this](bool ok) { job_ended(ok); });
        });
}

std::optional<QString> ScriptRunner::export_excel(const ScriptStep &step)
{
    MainWindow *window = m_controller.ui();
    return export_cutlist(step, QDir(step.path).filePath(QStringLiteral("Reporte_Corte.xlsx")),
                          [window] { window->_export_excel_dialog(); });
}

std::optional<QString> ScriptRunner::export_layout(const ScriptStep &step)
{
    MainWindow *window = m_controller.ui();
    return export_cutlist(step, step.path, [window] { window->_export_layout_dialog(); });
}

std::optional<QString> ScriptRunner::export_pdf(const ScriptStep &step)
{
    MainWindow *window = m_controller.ui();
    return export_cutlist(step, step.path, [window] { window->_export_pdf_dialog(); });
}

std::optional<QString> ScriptRunner::export_cutlist(const ScriptStep &step, const QString &answer,
                                                    const std::function<void()> &command)
{
    if (const QString why = make_folder(step.path); !why.isEmpty())
        return why;
    return run_job(step, answer, command, QStringLiteral("la exportación falló"), [this](QObject *watch) {
        connect(&m_controller, &AppController::export_finished, watch,
                [this](const QString &, bool ok) { job_ended(ok); });
    });
}

std::optional<QString> ScriptRunner::export_drawings(const ScriptStep &step)
{
    if (const QString why = make_folder(step.path); !why.isEmpty())
        return why;
    MainWindow &window = *m_controller.ui();
    TechnicalDrawingsPhase *phase = window.page_phase2;
    if (!phase)
        return QStringLiteral("la fase de planos no existe");
    m_controller.handle_technical_drawings();
    if (!phase->has_selected_pieces()) {
        window.switch_to_phase(0);
        return QStringLiteral("ninguna pieza con plano marcada");
    }
    m_prompts.begin_step(step.path);
    // The export's own box follows its end by 100 ms; the step waits for it.
    QObject *watch = await(
        step.timeout_ms, [this] { return m_end.finished && m_prompts.boxes > m_boxes_at_end; },
        [this] {
            return m_written < m_total ? QStringLiteral("se escribieron %1 de %2 planos").arg(m_written).arg(m_total)
                                       : QString();
        });
    m_cleanup = [&window] { window.switch_to_phase(0); };
    connect(phase, &TechnicalDrawingsPhase::sig_export_finished, watch, [this](int written, int total) {
        m_end = {true, written == total};
        m_written = written;
        m_total = total;
        m_boxes_at_end = m_prompts.boxes;
    });
    phase->action_generar_pdf();
    return std::nullopt;
}

std::optional<QString> ScriptRunner::open_drawings(const ScriptStep &)
{
    if (m_controller.is_busy_with_pieces())
        return QStringLiteral("hay una operación en curso");
    if (m_controller.engine().processed_data.empty())
        return QStringLiteral("no hay piezas");
    m_controller.handle_technical_drawings();
    return m_controller.ui()->current_phase() == 1 ? QString() : QStringLiteral("no se abrió la fase de planos");
}

std::optional<QString> ScriptRunner::open_estimate(const ScriptStep &)
{
    MainWindow &window = *m_controller.ui();
    QuotationPhase *phase = window.page_phase3;
    if (!phase)
        return QStringLiteral("la fase de cotización no existe");
    if (m_controller.is_busy_with_pieces())
        return QStringLiteral("hay una operación en curso");
    if (m_controller.engine().processed_data.empty())
        return QStringLiteral("no hay piezas que cotizar");
    m_controller.handle_quote();
    phase->show_internal_costs();
    if (window.current_phase() != 2)
        return QStringLiteral("no se abrió la cotización");
    const std::optional<CostRecord> estimate = phase->estimate_record();
    const bool filled = estimate
        && std::any_of(estimate->sections.begin(), estimate->sections.end(),
                       [](const CostSectionRecord &s) { return !s.lines.empty(); });
    return filled ? QString() : QStringLiteral("los costos internos quedaron vacíos");
}

QString ScriptRunner::shown_proposal(QuotationPhase *&phase) const
{
    MainWindow &window = *m_controller.ui();
    phase = window.page_phase3;
    if (!phase)
        return QStringLiteral("la fase de cotización no existe");
    if (!phase->has_proposal_view())
        return proposal_unavailable();
    if (window.current_phase() != 2 || !phase->showing_proposal())
        return QStringLiteral("la propuesta comercial no está abierta");
    return QString();
}

std::optional<QString> ScriptRunner::open_proposal(const ScriptStep &)
{
    MainWindow &window = *m_controller.ui();
    QuotationPhase *phase = window.page_phase3;
    if (!phase)
        return QStringLiteral("la fase de cotización no existe");
    if (!phase->has_proposal_view())
        return proposal_unavailable();
    if (window.current_phase() != 2)
        return QStringLiteral("la cotización no está abierta (falta el paso open_estimate)");
    phase->show_proposal();
    return shown_proposal(phase);
}

std::optional<QString> ScriptRunner::add_bank(const ScriptStep &)
{
    QuotationPhase *phase = nullptr;
    if (const QString why = shown_proposal(phase); !why.isEmpty())
        return why;
    const int before = phase->bank_account_count();
    if (!phase->press_proposal_button(QStringLiteral("addBank")))
        return QStringLiteral("no existe el botón «+ Agregar Cuenta» en la propuesta");
    if (phase->bank_account_count() != before + 1)
        return QStringLiteral("no se agregó la cuenta");
    return QString();
}

std::optional<QString> ScriptRunner::type_text(const ScriptStep &step)
{
    QuotationPhase *phase = nullptr;
    if (const QString why = shown_proposal(phase); !why.isEmpty())
        return why;
    const QString name = QStringLiteral("«") + step.field + QStringLiteral("»");
    if (!phase->type_into_proposal_field(step.field, step.text))
        return QStringLiteral("no existe el campo ") + name + QStringLiteral(" en la propuesta");
    if (phase->proposal_field_text(step.field) != step.text)
        return QStringLiteral("el campo ") + name + QStringLiteral(" no tomó el texto");
    return QString();
}

std::optional<QString> ScriptRunner::pause(const ScriptStep &step)
{
    const auto over = std::make_shared<bool>(false);
    QObject *watch = await(
        step.pause_ms + step.timeout_ms, [over] { return *over; }, nullptr);
    QTimer::singleShot(step.pause_ms, Qt::PreciseTimer, watch, [this, over] {
        *over = true;
        queue_check();
    });
    return std::nullopt;
}

std::optional<QString> ScriptRunner::proposal_pdf(const ScriptStep &step)
{
    if (const QString why = make_parent_folder(step.path); !why.isEmpty())
        return why;
    MainWindow &window = *m_controller.ui();
    QuotationPhase *phase = window.page_phase3;
    if (!phase)
        return QStringLiteral("la fase de cotización no existe");
    // What earlier steps typed stays: the quotation opens only when it is not open.
    const bool opened_here = window.current_phase() != 2;
    if (opened_here)
        m_controller.handle_quote();
    m_prompts.begin_step(step.path);
    QObject *watch = await(
        step.timeout_ms, [this] { return m_end.finished; },
        [this] { return m_end.success ? QString() : QStringLiteral("no se generó el PDF"); });
    if (opened_here)
        m_cleanup = [&window] { window.switch_to_phase(0); };
    connect(&m_controller, &AppController::quote_pdf_finished, watch, [this](bool ok) { job_ended(ok); });
    phase->request_proposal_pdf();
    return std::nullopt;
}
