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

#include <functional>
#include <optional>
#include <vector>

class AppController;
class CommercialProposalTab;

struct ScriptStep
{
    QString op;            // "wait_pieces", "import", "save", "export_excel", ...
    QString path;          // "path" or "folder", as given
    int min = 0;           // wait_pieces: rows the table must hold
    QString field;         // type: the proposal view's field (its objectName)
    QString text;          // type: what is typed into it
    int timeout_ms = 0;    // bound on the step's work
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

    QString failure;          // the step's first failing box, empty while none
    int boxes = 0;            // boxes of the step
    bool closing = false;     // leaving: "save before?" is answered with its discarding button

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

class ScriptRunner : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptRunner)

public:
    ScriptRunner(AppController &controller, ScriptPrompts &prompts, std::vector<ScriptStep> steps);

    // Runs the steps in order, stopping at the first that fails (the rest are
    // logged as not run), then closes the window. 0 when every step passed.
    int run_all();

private:
    // Empty when the step passed, else the reason.
    QString run_step(const ScriptStep &step);
    QString wait_pieces(const ScriptStep &step);
    QString import_report(const ScriptStep &step);
    QString save_project(const ScriptStep &step);
    QString export_cutlist(const ScriptStep &step);
    QString export_drawings(const ScriptStep &step);
    QString proposal_pdf(const ScriptStep &step);
    QString open_estimate();
    QString open_proposal();
    QString add_bank();
    QString type_text(const ScriptStep &step);
    QString shown_proposal(CommercialProposalTab *&tab);
    // How a job on the controller's pool ended, from its finished signal.
    struct JobEnd
    {
        bool finished = false;
        bool success = false;
    };
    // Answers the next picker with `answer`, runs the window's `command` and
    // waits for `end`; `failed` is the reason when the job ended unsuccessfully.
    QString run_job(const ScriptStep &step, const QString &answer, const std::function<void()> &command,
                    const JobEnd &end, const QString &failed);
    // Runs the event loop until `done`, a failing box or the time-out; the reason when not done.
    QString wait_until(const std::function<bool()> &done, int timeout_ms);

    AppController &m_controller;
    ScriptPrompts &m_prompts;
    std::vector<ScriptStep> m_steps;
};
