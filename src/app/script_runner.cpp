// The scripted run: vadovada --script FILE
//
// FILE is UTF-8 JSON (a byte-order mark is allowed), at most 1 MiB and 64
// levels deep: a list of steps, each an object with "op" and the fields of
// its operation. Paths are used exactly as written (absolute paths are the
// safe choice; a relative one is taken from the working folder); nothing is
// run through a shell. Every step may give "timeout_ms" (default 120000),
// the bound on its work.
//
// The operations, each with its fields and an example, are the table of
// ScriptRunner::operations() in script_steps.cpp.
//
// Each step goes the user's way: the window's command, its picker answered
// with the step's path or folder (a missing folder, or a file's missing
// parent folder, is created first), its boxes with their default button; it
// waits for the controller's signal that the work on the pool has ended. Each
// step starts from the event loop once the one before has ended, so what a
// step leaves for deletion is freed as the run goes. One line per step goes to the log
// (and standard output): "SCRIPT paso N <op>: OK" or "SCRIPT paso N <op>:
// ERROR <motivo>". A box with an error title fails its step (the warning
// that some CIX files gave no machining is logged and does not). The run stops at
// the first failing step (the later ones are logged as not run), closes the
// window without saving and ends with exit code 0 when every step passed, 1
// otherwise; a script that cannot be read ends with 2 before any step.
#include "app/script_runner.h"

#include "app/app_controller.h"
#include "base/core/json_depth.h"
#include "base/settings/logger.h"
#include "gui/mainwindow/main_window.h"

#include <QFile>
#include <QTimer>

#include <set>
#include <utility>

namespace {

const QString kPrefix = QStringLiteral("SCRIPT ");
constexpr int kMaxTimeoutMs = 3600000;

QString one_line(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral(" / "));
}

// Reads one of the operation's fields into the step; the reason when it is
// missing or not of its kind, else an empty text.
QString read_field(const Json &item, const ScriptField &field, ScriptStep &step)
{
    const QString key = QString::fromLatin1(field.key);
    const auto it = item.find(field.key);
    switch (field.kind) {
    case ScriptField::Kind::Name:
    case ScriptField::Kind::Text:
        if (it == item.end() || !it->is_string()
            || (field.kind == ScriptField::Kind::Name && it->get<std::string>().empty()))
            return QStringLiteral("falta \"") + key + QLatin1Char('"');
        step.*field.text = QString::fromStdString(it->get<std::string>());
        return QString();
    case ScriptField::Kind::Count:
        if (it == item.end() || !it->is_number_integer() || it->get<long long>() < 1
            || it->get<long long>() > field.max)
            return QLatin1Char('"') + key + QStringLiteral("\" debe ser ") + QString::fromUtf8(field.rule);
        step.*field.count = int(it->get<long long>());
        return QString();
    }
    return QString();
}

Result<ScriptStep> parse_step(const Json &item, int number)
{
    using R = Result<ScriptStep>;
    const QString where = QStringLiteral("paso %1: ").arg(number);
    if (!item.is_object())
        return R::failure(where + QStringLiteral("no es un objeto"));
    const auto op_it = item.find("op");
    if (op_it == item.end() || !op_it->is_string())
        return R::failure(where + QStringLiteral("falta \"op\""));
    ScriptStep step;
    step.op = QString::fromStdString(op_it->get<std::string>());
    const ScriptRunner::Operation *operation = ScriptRunner::operation(step.op);
    if (!operation)
        return R::failure(where + QStringLiteral("operación desconocida \"") + step.op + QLatin1Char('"'));
    std::set<std::string> allowed = {"op", "timeout_ms"};
    for (const ScriptField &field : operation->fields)
        allowed.insert(field.key);
    for (const auto &[key, value] : item.items()) {
        if (!allowed.count(key))
            return R::failure(where + QStringLiteral("campo desconocido \"") + QString::fromStdString(key)
                              + QLatin1Char('"'));
    }
    for (const ScriptField &field : operation->fields) {
        if (const QString why = read_field(item, field, step); !why.isEmpty())
            return R::failure(where + why);
    }
    step.timeout_ms = kScriptDefaultTimeoutMs;
    if (const auto it = item.find("timeout_ms"); it != item.end()) {
        if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > kMaxTimeoutMs)
            return R::failure(where + QStringLiteral("\"timeout_ms\" debe ser un entero entre 1 y 3600000"));
        step.timeout_ms = int(it->get<long long>());
    }
    return step;
}

} // namespace

// ---- the script file ------------------------------------------------------

Result<std::vector<ScriptStep>> parse_script(const QByteArray &text)
{
    using R = Result<std::vector<ScriptStep>>;
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    const Result<Json> parsed = parse_json_text(std::string_view(body.constData(), size_t(body.size())));
    if (!parsed)
        return R::failure(QStringLiteral("el guion no es JSON válido: ") + parsed.error());
    const Json &list = parsed.value();
    if (!list.is_array() || list.empty())
        return R::failure(QStringLiteral("el guion debe ser una lista de pasos no vacía"));
    std::vector<ScriptStep> steps;
    for (size_t i = 0; i < list.size(); ++i) {
        Result<ScriptStep> step = parse_step(list[i], int(i) + 1);
        if (!step)
            return R::failure(step.error());
        if (step->op == QLatin1String("quit") && i + 1 != list.size())
            return R::failure(QStringLiteral("paso %1: \"quit\" solo puede ser el último paso").arg(i + 1));
        steps.push_back(std::move(step).value());
    }
    return steps;
}

Result<std::vector<ScriptStep>> read_script(const QString &path)
{
    using R = Result<std::vector<ScriptStep>>;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return R::failure(QStringLiteral("no se pudo leer el guion ") + path + QStringLiteral(": ")
                          + file.errorString());
    if (file.size() > kMaxScriptBytes)
        return R::failure(QStringLiteral("el guion ") + path + QStringLiteral(" pasa de 1 MiB"));
    const QByteArray text = file.read(kMaxScriptBytes + 1);
    if (text.size() > kMaxScriptBytes)
        return R::failure(QStringLiteral("el guion ") + path + QStringLiteral(" pasa de 1 MiB"));
    R steps = parse_script(text);
    if (!steps)
        return R::failure(path + QStringLiteral(": ") + steps.error());
    return steps;
}

std::optional<QString> script_argument(const QStringList &arguments)
{
    const int at = arguments.indexOf(QStringLiteral("--script"));
    if (at < 0)
        return std::nullopt;
    return at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

bool has_script_flag(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && qstrcmp(argv[i], "--script") == 0)
            return true;
    }
    return false;
}

// ---- prompts and desktop --------------------------------------------------

void ScriptPrompts::begin_step(const QString &answer)
{
    m_answer = answer;
    failure.clear();
    boxes = 0;
}

void ScriptPrompts::note_failure(const QString &reason)
{
    if (failure.isEmpty())
        failure = reason;
    if (on_change)
        on_change();
}

bool ScriptPrompts::reports_error(const MessageSpec &spec)
{
    if (spec.title.contains(QLatin1String("error"), Qt::CaseInsensitive) || spec.icon == QMessageBox::Critical)
        return true;
    // The CIX warning follows an import that succeeded: it is logged, the step goes on.
    if (spec.title == AppController::cix_warning_title())
        return false;
    // "Aviso" boxes with only OK tell that nothing was done (no data, busy, nothing read).
    return spec.icon == QMessageBox::Warning && spec.buttons.isEmpty()
        && (spec.standard_buttons == QMessageBox::Ok || spec.standard_buttons == QMessageBox::NoButton);
}

int ScriptPrompts::message(QWidget *, const MessageSpec &spec)
{
    ++boxes;
    if (on_change)
        on_change();
    vdlog::info(kPrefix + QStringLiteral("caja «") + spec.title + QStringLiteral("»: ") + one_line(spec.text));
    if (!closing && reports_error(spec))
        note_failure(QStringLiteral("caja «") + spec.title + QStringLiteral("»: ") + one_line(spec.text));
    if (!spec.buttons.isEmpty()) {
        if (closing) {
            for (int i = 0; i < spec.buttons.size(); ++i) {
                if (spec.buttons.at(i).role == QMessageBox::DestructiveRole)
                    return i;
            }
        }
        if (spec.default_button >= 0 && spec.default_button < spec.buttons.size())
            return spec.default_button;
        for (int i = 0; i < spec.buttons.size(); ++i) {
            if (spec.buttons.at(i).role == QMessageBox::AcceptRole || spec.buttons.at(i).role == QMessageBox::YesRole)
                return i;
        }
        return -1;
    }
    if (spec.default_standard != QMessageBox::NoButton)
        return int(spec.default_standard);
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Save})
        if (spec.standard_buttons.testFlag(b))
            return int(b);
    return spec.standard_buttons == QMessageBox::NoButton ? int(QMessageBox::Ok) : -1;
}

QStringList ScriptPrompts::pick(QWidget *, const PickerSpec &spec)
{
    QStringList chosen;
    if (!m_answer.isEmpty())
        chosen << m_answer;
    m_answer.clear();
    vdlog::info(kPrefix + QStringLiteral("selector «") + spec.title + QStringLiteral("»: ")
                + (chosen.isEmpty() ? QStringLiteral("cancelado") : chosen.first()));
    return chosen;
}

std::optional<QString> ScriptPrompts::pick_item(QWidget *, const ItemPickerSpec &spec)
{
    vdlog::info(kPrefix + QStringLiteral("lista «") + spec.title + QStringLiteral("»: cancelada"));
    return std::nullopt;
}

std::optional<QString> ScriptPrompts::text_line(QWidget *, const QString &title, const QString &, const QString &)
{
    vdlog::info(kPrefix + QStringLiteral("pregunta «") + title + QStringLiteral("»: cancelada"));
    return std::nullopt;
}

bool ScriptDesktop::open_url(const QUrl &url)
{
    vdlog::info(kPrefix + QStringLiteral("no se abre: ") + url.toDisplayString(QUrl::PreferLocalFile));
    return true;
}

void ScriptDesktop::show_error_box(const QString &title, const QString &text)
{
    vdlog::error(kPrefix + QStringLiteral("caja de error «") + title + QStringLiteral("»: ") + one_line(text));
    if (prompts)
        prompts->note_failure(QStringLiteral("caja de error «") + title + QStringLiteral("»: ") + one_line(text));
}

// ---- the run ----------------------------------------------------------------

ScriptRunner::ScriptRunner(AppController &controller, ScriptPrompts &prompts, std::vector<ScriptStep> steps)
    : m_controller(controller), m_prompts(prompts), m_steps(std::move(steps))
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &ScriptRunner::on_timeout);
    // A box or an error box during a wait ends the step once the code that
    // showed it has returned.
    m_prompts.on_change = [this] {
        if (m_waiting)
            queue_check();
    };
}

ScriptRunner::~ScriptRunner()
{
    m_prompts.on_change = nullptr;
}

void ScriptRunner::start()
{
    if (m_state != State::Idle)
        return;
    m_state = State::Running;
    queue_next();
}

void ScriptRunner::queue_check()
{
    QMetaObject::invokeMethod(this, &ScriptRunner::check, Qt::QueuedConnection);
}

void ScriptRunner::queue_next()
{
    QMetaObject::invokeMethod(this, &ScriptRunner::run_next, Qt::QueuedConnection);
}

QString ScriptRunner::head(size_t index) const
{
    return kPrefix + QStringLiteral("paso %1 ").arg(index + 1) + m_steps[index].op + QStringLiteral(": ");
}

void ScriptRunner::run_next()
{
    if (m_state != State::Running)
        return;
    if (m_current >= m_steps.size()) {
        finish();
        return;
    }
    m_step_over = false;
    m_end = {};
    m_prompts.begin_step(QString());
    // A step that ends at once fails on its own reason, else on a failing box it showed.
    if (const std::optional<QString> reason = begin_step(m_steps[m_current]))
        end_step(reason->isEmpty() ? m_prompts.failure : *reason);
}

void ScriptRunner::end_step(const QString &reason)
{
    if (m_step_over || m_state != State::Running)
        return;
    m_step_over = true;
    m_waiting = false;
    m_timeout.stop();
    m_done = nullptr;
    m_outcome = nullptr;
    m_timeout_detail = nullptr;
    // The step's connections end with their context (a signal that is being
    // delivered to one of them finishes safely).
    delete m_watch;
    m_watch = nullptr;
    if (const std::function<void()> cleanup = std::exchange(m_cleanup, nullptr))
        cleanup();
    const size_t index = m_current++;
    if (reason.isEmpty()) {
        vdlog::info(head(index) + QStringLiteral("OK"));
        queue_next();
        return;
    }
    vdlog::error(head(index) + QStringLiteral("ERROR ") + reason);
    m_failed_at = int(index) + 1;
    log_not_run();
    finish();
}

void ScriptRunner::log_not_run()
{
    for (; m_current < m_steps.size(); ++m_current)
        vdlog::error(head(m_current) + QStringLiteral("ERROR no se ejecutó (falló el paso %1)").arg(m_failed_at));
}

void ScriptRunner::finish()
{
    m_state = State::Done;
    m_exit_code = m_failed_at ? 1 : 0;
    // Leaving as the user would, answering "No" to saving what no step saved.
    m_prompts.begin_step(QString());
    m_prompts.closing = true;
    if (MainWindow *window = m_controller.ui())
        window->close();
    emit finished(m_exit_code);
}

int ScriptRunner::interrupt()
{
    if (m_state == State::Running) {
        m_state = State::Done;
        m_waiting = false;
        m_timeout.stop();
        if (m_current < m_steps.size()) {
            vdlog::error(head(m_current) + QStringLiteral("ERROR interrumpido: el programa se cierra"));
            m_failed_at = int(m_current) + 1;
            ++m_current;
            log_not_run();
        }
        m_exit_code = 1;
    } else if (m_state == State::Idle) {
        m_exit_code = 1;
    }
    return m_exit_code;
}

QObject *ScriptRunner::await(int timeout_ms, std::function<bool()> done, std::function<QString()> outcome)
{
    m_done = std::move(done);
    m_outcome = std::move(outcome);
    m_watch = new QObject(this);
    m_waiting = true;
    m_timeout.start(timeout_ms);
    // The command may already have ended the step (a box, or work done at once).
    queue_check();
    return m_watch;
}

void ScriptRunner::check()
{
    if (!m_waiting || m_step_over)
        return;
    if (!m_prompts.failure.isEmpty()) {
        end_step(m_prompts.failure);
        return;
    }
    if (m_done && m_done())
        end_step(m_outcome ? m_outcome() : QString());
}

void ScriptRunner::on_timeout()
{
    if (!m_waiting || m_step_over)
        return;
    if (!m_prompts.failure.isEmpty()) {
        end_step(m_prompts.failure);
        return;
    }
    QString why = QStringLiteral("tiempo agotado (%1 ms)").arg(m_timeout.interval());
    if (m_timeout_detail)
        why += m_timeout_detail();
    end_step(why);
}

void ScriptRunner::job_ended(bool success)
{
    m_end = {true, success};
    // Checked once the controller is done with the job's end (its box may follow the signal).
    queue_check();
}
