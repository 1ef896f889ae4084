#pragma once
// The scripted run behind "--script FILE": a list of controller actions read
// from a JSON file, run one after another on the GUI thread once the window
// shows, then the program quits (0 when every step passed). The file format
// is described at the top of script_runner.cpp. Without --script none of this
// is built.
#include "base/core/result.h"
#include "gui/mainwindow/prompts.h"
#include "platform/desktop.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class AppController;
class QuotationPhase;

struct ScriptStep
{
    QString op; // "wait_pieces", "import", "save", "export_excel", ...
    QString path; // "path" or "folder", as given
    int min = 0; // wait_pieces: rows the table must hold
    QString field; // type: the proposal view's field (its objectName)
    QString text; // type: what is typed into it
    int pause_ms = 0; // pause: how long the run holds
    int timeout_ms = 0; // bound on the step's work
};

// A field an operation reads from its step's object: a name (a text that may
// not be empty: a path, a folder, a field's name), a text (empty allowed), or
// a whole number from 1 to `max`, which `rule` words for the error.
struct ScriptField
{
    enum class Kind { Name, Text, Count };
    const char *key;
    Kind kind;
    QString ScriptStep::*text = nullptr; // Name, Text: where it goes
    int ScriptStep::*count = nullptr; // Count: where it goes
    long long max = 0;
    const char *rule = nullptr; // Count: "un entero positivo"
};

inline constexpr int kScriptDefaultTimeoutMs = 120000;
inline constexpr qint64 kMaxScriptBytes = 1 << 20;

// Reads and checks a whole script before anything runs; the error names the
// file or the step and the reason (Spanish, as logged).
Result<std::vector<ScriptStep>> parse_script(const QByteArray &text);
Result<std::vector<ScriptStep>> read_script(const QString &path);

// The path after "--script" in the program's arguments; none without the
// option, an empty text when the option has no value.
std::optional<QString> script_argument(const QStringList &arguments);
// Whether the raw arguments hold "--script" (before any Qt object exists).
bool has_script_flag(int argc, char **argv);

// Answers every picker with the running step's path (once; later pickers are
// cancelled) and every box with its default button, or OK. Every box and
// picker is logged. A box that reports an error (an error title, a critical
// icon, or a warning with only OK: in this program those say an action did
// not happen) becomes the step's failure.
class ScriptPrompts : public Prompts
{
public:
    int message(QWidget *parent, const MessageSpec &spec) override;
    QStringList pick(QWidget *parent, const PickerSpec &spec) override;
    std::optional<QString> pick_item(QWidget *parent, const ItemPickerSpec &spec) override;
    std::optional<QString> text_line(QWidget *parent, const QString &title, const QString &label,
                                     const QString &text) override;

    // A new step: its picker answer, no boxes and no failure yet.
    void begin_step(const QString &answer);
    void note_failure(const QString &reason);
    static bool reports_error(const MessageSpec &spec);

    QString failure; // the step's first failing box, empty while none
    int boxes = 0; // boxes of the step
    bool closing = false; // leaving: "save before?" is answered with its discarding button
    std::function<void()> on_change; // after each box and each failure (the run's wait)

private:
    QString m_answer;
};

// The desktop of a scripted run: opens nothing (a written PDF is only
// logged), no beep; the system error box becomes the running step's failure.
class ScriptDesktop : public platform::Desktop
{
public:
    bool open_url(const QUrl &url) override;
    void beep() override {}
    void show_error_box(const QString &title, const QString &text) override;

    ScriptPrompts *prompts = nullptr;
};

// Runs the steps in order, each from its own queued call once the one before
// has ended, so the event loop runs between steps and what a step left for
// deletion is freed before the next. A step that waits for work on the pool
// waits for the controller's (or the page's) finished signal, a box that
// fails it, or its time-out; nothing is polled.
class ScriptRunner : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptRunner)

public:
    ScriptRunner(AppController &controller, ScriptPrompts &prompts, std::vector<ScriptStep> steps);
    ~ScriptRunner() override;

    // A step's function: it either ends at once (its reason, empty when it
    // passed) or waits (nothing).
    using Step = std::optional<QString> (ScriptRunner::*)(const ScriptStep &);
    // An operation a script may name in "op": the fields it requires, read
    // in this order (each step may also give "timeout_ms"), and its step.
    struct Operation
    {
        QString name;
        std::vector<ScriptField> fields;
        Step step;
    };
    // The operations: the table in script_steps.cpp, where a new operation is
    // one row beside its step function.
    static const std::vector<Operation> &operations();
    // The operation of that name (compared exactly), or null.
    static const Operation *operation(const QString &name);

    // Queues the first step. After the last step, or the first that fails
    // (the rest are logged as not run), the window closes and finished is
    // emitted: 0 when every step passed, else 1.
    void start();
    bool running() const { return m_state == State::Running; }
    // The program is closing under the run: a step in progress is logged as
    // interrupted and the rest as not run. The run's exit code.
    int interrupt();

signals:
    void finished(int exit_code);

private:
    enum class State { Idle, Running, Done };
    // How a job on the controller's pool ended, from its finished signal.
    struct JobEnd
    {
        bool finished = false;
        bool success = false;
    };

    void queue_next();
    void queue_check(); // check() from the event loop
    void run_next();
    void end_step(const QString &reason);
    void log_not_run();
    void finish();
    QString head(size_t index) const;
    // A step's wait: it ends when `done` holds (with `outcome`'s reason,
    // empty for success), at a failing box, or at the time-out. The returned
    // object is the context of the step's connections; it goes with the step.
    QObject *await(int timeout_ms, std::function<bool()> done, std::function<QString()> outcome);
    void check();
    void on_timeout();

    // The steps (script_steps.cpp), one function for each operation of the table.
    std::optional<QString> begin_step(const ScriptStep &step);
    std::optional<QString> wait_pieces(const ScriptStep &step);
    std::optional<QString> import_report(const ScriptStep &step);
    std::optional<QString> save_project(const ScriptStep &step);
    std::optional<QString> export_excel(const ScriptStep &step);
    std::optional<QString> export_layout(const ScriptStep &step);
    std::optional<QString> export_pdf(const ScriptStep &step);
    std::optional<QString> export_drawings(const ScriptStep &step);
    std::optional<QString> proposal_pdf(const ScriptStep &step);
    std::optional<QString> open_drawings(const ScriptStep &step);
    std::optional<QString> open_estimate(const ScriptStep &step);
    std::optional<QString> open_proposal(const ScriptStep &step);
    std::optional<QString> add_bank(const ScriptStep &step);
    std::optional<QString> type_text(const ScriptStep &step);
    std::optional<QString> pause(const ScriptStep &step);
    std::optional<QString> quit(const ScriptStep &step);
    // The cut-list exports: the folder is made, `command` asks for it and the
    // picker gets `answer`; the step ends with the export.
    std::optional<QString> export_cutlist(const ScriptStep &step, const QString &answer,
                                          const std::function<void()> &command);
    // The quotation page when it shows the proposal view; else why not.
    QString shown_proposal(QuotationPhase *&phase) const;
    // Answers the next picker with `answer`, waits for the job's end signal
    // (connected by `watch_end`, which sets m_end) and runs `command`;
    // `failed` is the reason when the job ended unsuccessfully.
    std::optional<QString> run_job(const ScriptStep &step, const QString &answer, const std::function<void()> &command,
                                   const QString &failed, const std::function<void(QObject *)> &watch_end);
    // A job's finished signal: its end is noted and the wait checked.
    void job_ended(bool success);

    AppController &m_controller;
    ScriptPrompts &m_prompts;
    std::vector<ScriptStep> m_steps;

    State m_state = State::Idle;
    size_t m_current = 0; // the running step, or the next
    int m_failed_at = 0; // the failing step's number, 0 while none
    int m_exit_code = 0;

    // The running step's wait.
    bool m_step_over = true;
    bool m_waiting = false;
    QTimer m_timeout;
    QObject *m_watch = nullptr;
    std::function<bool()> m_done;
    std::function<QString()> m_outcome;
    std::function<QString()> m_timeout_detail; // added to the time-out's reason
    std::function<void()> m_cleanup; // runs however the step ends
    JobEnd m_end;
    int m_written = 0; // export_drawings: of m_total
    int m_total = 0;
    int m_boxes_at_end = 0; // export_drawings: boxes before its result box
};
