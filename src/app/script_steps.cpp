// The steps of a scripted run (the file format: script_runner.cpp), one
// function each: every step starts its command and either ends at once (its
// reason, empty when it passed) or waits through ScriptRunner::await.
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
#include <map>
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

} // namespace

std::optional<QString> ScriptRunner::begin_step(const ScriptStep &step)
{
    using Step = std::optional<QString> (ScriptRunner::*)(const ScriptStep &);
    static const std::map<QString, Step> steps = {
        {QStringLiteral("wait_pieces"), &ScriptRunner::wait_pieces},
        {QStringLiteral("import"), &ScriptRunner::import_report},
        {QStringLiteral("save"), &ScriptRunner::save_project},
        {QStringLiteral("export_excel"), &ScriptRunner::export_cutlist},
        {QStringLiteral("export_layout"), &ScriptRunner::export_cutlist},
        {QStringLiteral("export_pdf"), &ScriptRunner::export_cutlist},
        {QStringLiteral("export_drawings"), &ScriptRunner::export_drawings},
        {QStringLiteral("open_drawings"), &ScriptRunner::open_drawings},
        {QStringLiteral("open_estimate"), &ScriptRunner::open_estimate},
        {QStringLiteral("open_proposal"), &ScriptRunner::open_proposal},
        {QStringLiteral("add_bank"), &ScriptRunner::add_bank},
        {QStringLiteral("type"), &ScriptRunner::type_text},
        {QStringLiteral("proposal_pdf"), &ScriptRunner::proposal_pdf},
        {QStringLiteral("pause"), &ScriptRunner::pause},
        {QStringLiteral("quit"), &ScriptRunner::quit},
    };
    const auto it = steps.find(step.op);
    if (it == steps.end())
        return QStringLiteral("operación desconocida \"") + step.op + QLatin1Char('"');
    return (this->*it->second)(step);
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

std::optional<QString> ScriptRunner::export_cutlist(const ScriptStep &step)
{
    if (const QString why = make_folder(step.path); !why.isEmpty())
        return why;
    MainWindow *window = m_controller.ui();
    std::function<void()> command = [window] { window->_export_pdf_dialog(); };
    QString answer = step.path;
    if (step.op == QLatin1String("export_excel")) {
        command = [window] { window->_export_excel_dialog(); };
        answer = QDir(step.path).filePath(QStringLiteral("Reporte_Corte.xlsx"));
    } else if (step.op == QLatin1String("export_layout")) {
        command = [window] { window->_export_layout_dialog(); };
    }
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
