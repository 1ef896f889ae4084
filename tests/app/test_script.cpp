// The scripted run (--script FILE): the script reader's checks, and the built
// program started on an isolated user folder, fed a report with CIX programs
// through its watched folder, writing every output, handing a second start
// over, and failing on a bad step; the quotation steps typing into the
// proposal view.
#include "app/script_runner.h"
#include "base/core/json_depth.h"
#include "base/project/project_file.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <initializer_list>

namespace {

// Creates the missing parent folders first, since QFile::open does not, and replaces what the file
// held. A failed open or a short write ends the whole test program through qFatal, so callers need
// no check and the built program is not started on a half-written script. The file closes when the
// function returns, before a caller starts a process that reads it.
void write_text(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Copies a fixture folder into `target`, the report last (the watch's cue).
void drop_job(const QString &fixture_folder, const QString &target)
{
    // Compared with the path relative to the fixture folder, so it matches the report at the top
    // level; a file of the same name in a subfolder would be copied by the loop like the others.
    const QString report = QStringLiteral("reporte general zq.txt");
    QDirIterator it(fixture_folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = QDir(fixture_folder).relativeFilePath(from);
        if (relative == report)
            continue;
        // QFile::copy neither creates folders nor overwrites a file, so the subfolder is made
        // first and the target must not hold the same file yet.
        QDir().mkpath(QFileInfo(QDir(target).filePath(relative)).absolutePath());
        QVERIFY(QFile::copy(from, QDir(target).filePath(relative)));
    }
    // Copied after the loop so that the CIX programs are already in place when the report appears
    // and the running program reacts to it.
    QVERIFY(QFile::copy(QDir(fixture_folder).filePath(report), QDir(target).filePath(report)));
}

// Files below `folder` whose names end with `suffix`.
QStringList files_below(const QString &folder, const QString &suffix)
{
    // The iterator gives no fixed order and a missing folder yields an empty list, so callers test
    // for emptiness and then check each file without relying on positions.
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix, Qt::CaseInsensitive))
            out << path;
    }
    return out;
}

// Reads at most `n` bytes from the start of a file. A file that is missing or cannot be opened
// gives an empty array, so comparing the result with a signature also proves that the file exists.
QByteArray head_of(const QString &path, int n)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(n) : QByteArray();
}

// Decodes the literals as UTF-8, so expected names and log lines with accents compare equal to the
// program's text.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromUtf8(item);
    return out;
}

// Escapes a path for use inside a JSON string literal. Backslashes go first: the other order would
// double the backslash just put before a quote. `C:\obra` becomes `C:\\obra`, which the parser
// turns back into the original. Control characters are not escaped, so paths must hold none.
QString json_path(const QString &path)
{
    return QString(path)
        .replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
}

// Outcome of one run of the program. `exit_code` keeps -1 when the run timed out or crashed, so a
// test expecting 0 or 1 fails in both cases, and `log` still holds what was printed until then.
struct ScriptRun
{
    int exit_code = -1;
    QString log;
};

// Runs the built program on `steps` (a JSON list) in the test's user folder.
ScriptRun run_script(TestEnv &env, const QString &steps, int timeout_ms = 120000)
{
    const QString script = env.file(QStringLiteral("guion.json"));
    write_text(script, steps.toUtf8());
    QProcess run;
    // Standard output and standard error are joined into one text, so the checks need not know
    // which of the two a line was written to.
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(VD_APP_EXE), {QStringLiteral("--script"), script});
    ScriptRun out;
    // A run past its time is killed, and the second wait lets the process end before its output is
    // read and the QProcess destroyed. The exit code is taken just after a normal exit, because
    // after a crash it means nothing.
    if (!run.waitForFinished(timeout_ms)) {
        run.kill();
        run.waitForFinished();
    } else if (run.exitStatus() == QProcess::NormalExit) {
        out.exit_code = run.exitCode();
    }
    out.log = QString::fromUtf8(run.readAll());
    return out;
}

// The small job (four pieces, one with a CIX program), copied into the
// test's folder; the path of its report.
QString small_report(TestEnv &env)
{
    const QString fixture = fixture_path(QStringLiteral("cutlist/job_cix"));
    const QString folder = env.file(QStringLiteral("obra"));
    QDirIterator it(fixture, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // `next()` moves the iterator on and returns the entry that `filePath()` names again two
        // lines below, so it must be called once per pass and before the copy.
        const QString to = QDir(folder).filePath(QDir(fixture).relativeFilePath(it.next()));
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::copy(it.filePath(), to);
    }
    return QDir(folder).filePath(QStringLiteral("reporte general zq.txt"));
}

// Extracts the text with the external `pdftotext` tool, which must be on the PATH; the final "-"
// sends the result to standard output. A tool that cannot start or takes over 30 seconds gives an
// empty string, so a caller looking for a phrase fails instead of passing unnoticed.
QString pdf_text(const QString &path)
{
    QProcess run;
    run.start(QStringLiteral("pdftotext"),
              {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    return run.waitForFinished(30000) ? QString::fromUtf8(run.readAllStandardOutput()) : QString();
}

} // namespace

// Reading a script: its steps, its faults, its argument.
class TestScript : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order of declaration. A slot ending in `_data` is not
    // a test of its own: it fills the rows for the slot with the same name, which then runs once
    // per row.
    void readsEveryOperation();
    void everyOperationReadsItsFields();
    void refusesBadScripts_data();
    void refusesBadScripts();
    void scriptArgument();
    void badStepFails();
    void unreadableScriptFails();
};

// Whole runs of the built program: every output, the typed proposal, the
// log's lines.
class TestScriptRun : public QObject
{
    Q_OBJECT

private slots:
    void fullRunWritesEveryOutput();
    void typedProposalReachesPdfAndProject();
    void linesHideTheAccount_data();
    void linesHideTheAccount();
};

// A long run of the built program keeps its memory.
class TestScriptMemory : public QObject
{
    Q_OBJECT

private slots:
    void longRunKeepsItsMemory();
};

// Steps that fail on the page they drive, and a pause that holds the run.
class TestScriptSteps : public QObject
{
    Q_OBJECT

private slots:
    void quotationStepFails_data();
    void quotationStepFails();
    void pauseHoldsTheRun();
};

// Parses one script that uses the operations together and checks where their values land. The
// checks go by position, counted from 0 (the pause is step 13, the first `type` step 10), so a
// step inserted into the text shifts the indexes used below.
void TestScript::readsEveryOperation()
{
    // The text starts with the three bytes of a UTF-8 byte order mark, which some editors write,
    // so the parser has to skip them before the JSON. The bracket can follow directly because it
    // is not a hexadecimal digit; a letter from A to F there would be read as part of the last
    // escape.
    const QByteArray text = "\xEF\xBB\xBF["
                            R"({"op":"wait_pieces","min":3,"timeout_ms":5000},)"
                            R"({"op":"import","path":"C:\\obra\\reporte general zq.txt"},)"
                            R"({"op":"save","path":"/tmp/o.dpro"},)"
                            R"({"op":"export_excel","folder":"x"},{"op":"export_layout","folder":"y"},)"
                            R"({"op":"export_pdf","folder":"z"},{"op":"export_drawings","folder":"Ñandú/planos"},)"
                            R"({"op":"open_estimate"},{"op":"open_proposal"},{"op":"add_bank"},)"
                            R"({"op":"type","field":"clientName","text":"Carpintería Ruiz"},)"
                            R"({"op":"type","field":"cci_0","text":""},)"
                            R"({"op":"proposal_pdf","path":"p.pdf"},{"op":"pause","ms":2500},)"
                            R"({"op":"open_drawings"},{"op":"quit"}])";
    const Result<std::vector<ScriptStep>> steps = parse_script(text);
    QVERIFY2(steps.ok(), qPrintable(steps.error()));
    QStringList ops;
    for (const ScriptStep &s : steps.value())
        ops << s.op;
    QCOMPARE(ops,
             texts({"wait_pieces", "import", "save", "export_excel", "export_layout", "export_pdf", "export_drawings",
                    "open_estimate", "open_proposal", "add_bank", "type", "type", "proposal_pdf", "pause",
                    "open_drawings", "quit"}));
    QCOMPARE(steps->at(13).pause_ms, 2500);
    QCOMPARE(steps->at(10).field, QStringLiteral("clientName"));
    QCOMPARE(steps->at(10).text, QStringLiteral("Carpintería Ruiz"));
    QCOMPARE(steps->at(11).field, QStringLiteral("cci_0"));
    // An empty `text` is a valid value, which lets a script clear a field, while an empty `field`
    // or `path` is refused as missing (see the rows of refusesBadScripts_data). A null and an
    // empty QString compare equal here.
    QCOMPARE(steps->at(11).text, QString());
    QCOMPARE(steps->at(0).min, 3);
    QCOMPARE(steps->at(0).timeout_ms, 5000);
    QCOMPARE(steps->at(1).path, QStringLiteral("C:\\obra\\reporte general zq.txt")); // as given
    // This step gives no `timeout_ms`, so it must carry the default, unlike step 0 with its own
    // 5000.
    QCOMPARE(steps->at(1).timeout_ms, kScriptDefaultTimeoutMs);
    // The JSON key of this operation is "folder", yet its value is read into the same `path`
    // member that "path" fills for other operations.
    QCOMPARE(steps->at(6).path, QStringLiteral("Ñandú/planos"));
}

// Driven by the program's own table of operations, so an operation added there is tested without a
// change here. For each one it builds a step with the listed fields, checks that each value
// reaches its member, and then drops the fields one at a time to see the step refused.
void TestScript::everyOperationReadsItsFields()
{
    QSet<QString> names;
    for (const ScriptRunner::Operation &op : ScriptRunner::operations()) {
        // A step finds its operation by name, so two entries with the same name would leave one of
        // them out of reach.
        QVERIFY2(!names.contains(op.name), qPrintable(op.name));
        names << op.name;
        QVERIFY(op.step);
        // Each field gets a value of its own, so two fields read into one place show.
        Json item{{"op", op.name.toStdString()}};
        // A count field gets its largest allowed value, which also shows that the upper limit
        // itself is accepted. A text field gets its own key after a non-ASCII word, such as "Ñandú
        // path", so both a mixed-up field and a broken UTF-8 conversion show.
        for (const ScriptField &field : op.fields)
            item[field.key] =
                field.kind == ScriptField::Kind::Count ? Json(field.max) : Json(std::string("Ñandú ") + field.key);
        const Result<std::vector<ScriptStep>> steps =
            parse_script(QByteArray::fromStdString(Json::array({item}).dump()));
        QVERIFY2(steps.ok(), qPrintable(op.name + QStringLiteral(": ") + steps.error()));
        const ScriptStep &step = steps->front();
        for (const ScriptField &field : op.fields) {
            // `count` and `text` are pointers to members of ScriptStep, and `kind` tells which of
            // the two to follow; using the other one would read the wrong member.
            if (field.kind == ScriptField::Kind::Count)
                QCOMPARE(step.*field.count, int(field.max));
            else
                QCOMPARE(step.*field.text, QStringLiteral("Ñandú ") + QLatin1String(field.key));
        }
        // Without any one of them the step is refused, naming that field.
        for (const ScriptField &field : op.fields) {
            // A fresh copy per pass, so that exactly one field is missing. The refusal depends on
            // the kind: a text field gives `paso 1: falta "path"`, a count field one like `"ms"
            // debe ser`. Both must start with the step number and quote the key. An optional key
            // such as `timeout_ms` therefore cannot be listed in `fields`, since a step without it
            // is accepted.
            Json without = item;
            without.erase(field.key);
            const Result<std::vector<ScriptStep>> refused =
                parse_script(QByteArray::fromStdString(Json::array({without}).dump()));
            QVERIFY(!refused.ok());
            QVERIFY2(refused.error().startsWith(QStringLiteral("paso 1: "))
                         && refused.error().contains(QLatin1Char('"') + QLatin1String(field.key) + QLatin1Char('"')),
                     qPrintable(refused.error()));
        }
    }
}

// Each row pairs a script with a piece of the expected message. The test looks for that piece
// inside the error, so a row can leave out the step number or the end of the sentence, such as the
// range after "debe ser".
void TestScript::refusesBadScripts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("not JSON") << QByteArray(R"([{"op":"quit")") << QStringLiteral("el guion no es JSON válido");
    QTest::newRow("not a list") << QByteArray(R"({"op":"quit"})") << QStringLiteral("lista de pasos");
    QTest::newRow("empty list") << QByteArray("[]") << QStringLiteral("lista de pasos no vacía");
    QTest::newRow("step not an object") << QByteArray(R"(["quit"])") << QStringLiteral("paso 1: no es un objeto");
    QTest::newRow("no op") << QByteArray(R"([{"path":"x"}])") << QStringLiteral("paso 1: falta \"op\"");
    // The operation is unknown and so is its use of "path"; the message has to be about the
    // operation, since the fields can be judged only once the operation is known.
    QTest::newRow("unknown op") << QByteArray(R"([{"op":"run","path":"cmd.exe"}])")
                                << QStringLiteral("paso 1: operación desconocida \"run\"");
    QTest::newRow("quit before the end") << QByteArray(R"([{"op":"quit"},{"op":"import","path":"a"}])")
                                         << QStringLiteral("paso 1: \"quit\" solo puede ser el último paso");
    QTest::newRow("import without path") << QByteArray(R"([{"op":"import"}])")
                                         << QStringLiteral("paso 1: falta \"path\"");
    // An empty path gets the same message as an absent one, so an empty string cannot reach an
    // operation as a file name.
    QTest::newRow("missing path") << QByteArray(R"([{"op":"save","path":""}])")
                                  << QStringLiteral("paso 1: falta \"path\"");
    QTest::newRow("folder op given a path")
        << QByteArray(R"([{"op":"export_pdf","path":"x"}])") << QStringLiteral("paso 1: campo desconocido \"path\"");
    QTest::newRow("type without field") << QByteArray(R"([{"op":"type","text":"a"}])")
                                        << QStringLiteral("paso 1: falta \"field\"");
    QTest::newRow("type empty field") << QByteArray(R"([{"op":"type","field":"","text":"a"}])")
                                      << QStringLiteral("paso 1: falta \"field\"");
    QTest::newRow("type without text") << QByteArray(R"([{"op":"type","field":"clientName"}])")
                                       << QStringLiteral("paso 1: falta \"text\"");
    // A value of the wrong type is not converted: the number 7 counts as a missing text, and
    // further down the string "3" is refused for `min`.
    QTest::newRow("type a number") << QByteArray(R"([{"op":"type","field":"clientName","text":7}])")
                                   << QStringLiteral("paso 1: falta \"text\"");
    QTest::newRow("field on another op") << QByteArray(R"([{"op":"add_bank","field":"addBank"}])")
                                         << QStringLiteral("paso 1: campo desconocido \"field\"");
    QTest::newRow("min zero") << QByteArray(R"([{"op":"wait_pieces","min":0}])") << QStringLiteral("\"min\" debe ser");
    QTest::newRow("min text") << QByteArray(R"([{"op":"wait_pieces","min":"3"}])")
                              << QStringLiteral("\"min\" debe ser");
    QTest::newRow("pause without ms") << QByteArray(R"([{"op":"pause"}])") << QStringLiteral("\"ms\" debe ser");
    QTest::newRow("pause of no time") << QByteArray(R"([{"op":"pause","ms":0}])") << QStringLiteral("\"ms\" debe ser");
    // Ten minutes are 600000 ms, so 600001 is the first value past the limit.
    QTest::newRow("pause past ten minutes")
        << QByteArray(R"([{"op":"pause","ms":600001}])") << QStringLiteral("\"ms\" debe ser");
    QTest::newRow("ms on another op") << QByteArray(R"([{"op":"quit","ms":5}])")
                                      << QStringLiteral("campo desconocido \"ms\"");
    QTest::newRow("time-out negative") << QByteArray(R"([{"op":"import","path":"a","timeout_ms":-1}])")
                                       << QStringLiteral("paso 1: \"timeout_ms\" debe ser");
    QTest::newRow("time-out fractional") << QByteArray(R"([{"op":"quit","timeout_ms":1.5}])")
                                         << QStringLiteral("\"timeout_ms\" debe ser");
    QTest::newRow("second step bad") << QByteArray(R"([{"op":"quit_"},{"op":"quit"}])")
                                     << QStringLiteral("paso 1: operación desconocida");
    // The list and the step's object already take two levels, so kMaxJsonDepth arrays inside them
    // go past the limit. The brackets are balanced, which leaves the depth as the reason for
    // refusal, and the expected message is the depth error rather than the one for invalid JSON.
    QTest::newRow("nested past the limit")
        << QByteArray(R"([{"op":"quit","x":)") + QByteArray(kMaxJsonDepth, '[') + QByteArray(kMaxJsonDepth, ']') + "}]"
        << json_depth_error();
}

void TestScript::refusesBadScripts()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const Result<std::vector<ScriptStep>> steps = parse_script(text);
    QVERIFY(!steps.ok());
    QVERIFY2(steps.error().contains(error), qPrintable(steps.error()));
}

// Three answers must stay apart: no value when the flag is absent, the path when it is given, and
// an empty string when the flag comes last without a path. The last one lets the program tell a
// script that was asked for but not named from an ordinary start.
void TestScript::scriptArgument()
{
    QCOMPARE(script_argument(texts({"vadovada"})), std::nullopt);
    QCOMPARE(script_argument(texts({"vadovada", "--script", "C:/a b/s.json"})),
             std::optional<QString>(QStringLiteral("C:/a b/s.json")));
    QCOMPARE(script_argument(texts({"vadovada", "--script"})), std::optional<QString>(QString()));
    // `has_script_flag` takes the raw arguments and so needs no QApplication. With a count of 2
    // the flag at index 2 lies outside the range and must not be found, which shows that the
    // search respects `argc`.
    const char *raw[] = {"vadovada", "--force-compact", "--script", "s.json"};
    QVERIFY(has_script_flag(4, const_cast<char **>(raw)));
    QVERIFY(!has_script_flag(2, const_cast<char **>(raw)));
}

// The order of events matters. The first process starts and waits for pieces, a second start hands
// over to it, and only then is the job dropped into the watched folder. Dropping it earlier would
// let the first run go through its steps and perhaps end before the second start could meet it.
void TestScriptRun::fullRunWritesEveryOutput()
{
    TestEnv env;
    const QString out = env.file(QStringLiteral("salida"));
    const QString project = out + QStringLiteral("/Obra Ñ"); // ".dpro" is added
    const QString proposal = out + QStringLiteral("/Cotizacion.pdf");
    const QString script = env.file(QStringLiteral("guion.json"));
    // The three paths go in through one `arg` call, which replaces the markers in a single pass;
    // with chained calls, a path containing something like "%2" would itself be altered.
    write_text(script,
               QStringLiteral(R"([
        {"op": "wait_pieces", "min": 4, "timeout_ms": 60000},
        {"op": "save", "path": "%1"},
        {"op": "export_excel", "folder": "%2/excel"},
        {"op": "export_layout", "folder": "%2/layout"},
        {"op": "export_pdf", "folder": "%2/pdf"},
        {"op": "export_drawings", "folder": "%2/planos"},
        {"op": "proposal_pdf", "path": "%3"},
        {"op": "quit"}
    ])")
                   .arg(json_path(project), json_path(out), json_path(proposal))
                   .toUtf8());

    QProcess first;
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(VD_APP_EXE), {QStringLiteral("--script"), script});
    QVERIFY(first.waitForStarted());
    const QString watched = env.file(QStringLiteral("home/Documents/TornalyStudio"));
    // The test waits for this folder instead of creating it. It is looked for inside the test's
    // home, and the wait keeps the second start and the copied job from coming before the first
    // process has got under way.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(watched).isDir(), 30000);

    // A second start while the script runs hands over and ends; its own script is not run.
    const QString other = env.file(QStringLiteral("otro.json"));
    // This script could not succeed: importing a missing file ends a run with exit code 1, as
    // badStepFails shows. Exit code 0 and a log without "SCRIPT" therefore prove that the second
    // process left it alone.
    write_text(other, R"([{"op":"import","path":"/no/existe.txt"}])");
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(VD_APP_EXE), {QStringLiteral("--script"), other});
    QVERIFY(second.waitForFinished(20000));
    const QString second_log = QString::fromUtf8(second.readAll());
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(second_log.contains(QStringLiteral("Enviando señal WAKE_UP")), qPrintable(second_log));
    QVERIFY(!second_log.contains(QStringLiteral("SCRIPT")));

    drop_job(fixture_path(QStringLiteral("cutlist/job_cix")), watched);
    QVERIFY(first.waitForFinished(180000));
    const QString log = QString::fromUtf8(first.readAll());
    if (first.exitStatus() != QProcess::NormalExit || first.exitCode() != 0)
        qWarning().noquote() << log; // the whole run's log: the failure message cuts it short
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    // The receiving side of the handover. The line checked in the second log shows that the signal
    // was sent, this one that the first process got it while its script was running.
    QVERIFY(log.contains(QStringLiteral("Señal WAKE_UP recibida")));
    const QStringList ops = texts({"wait_pieces", "save", "export_excel", "export_layout", "export_pdf",
                                   "export_drawings", "proposal_pdf", "quit"});
    // Steps are numbered from 1 in the log, so `i` = 0 looks for "SCRIPT paso 1 wait_pieces: OK".
    // The list above must keep the order of the script written at the start.
    for (int i = 0; i < ops.size(); ++i) {
        const QString line = QStringLiteral("SCRIPT paso %1 %2: OK").arg(i + 1).arg(ops.at(i));
        QVERIFY2(log.contains(line), qPrintable(line + QStringLiteral("\n") + log));
    }
    QVERIFY(!log.contains(QStringLiteral(": ERROR")));

    // Every output is there and is what it claims to be.
    QVERIFY(QFileInfo(project + QStringLiteral(".dpro")).size() > 0);
    // "PK" opens a ZIP archive, the container of both the project file and the .xlsx books checked
    // below, as "%PDF-" opens a PDF. A file that exists but was written empty or in another format
    // fails here.
    QCOMPARE(head_of(project + QStringLiteral(".dpro"), 2), QByteArray("PK"));
    for (const char *folder : {"excel", "layout"}) {
        const QStringList books = files_below(out + QLatin1Char('/') + QLatin1String(folder), QStringLiteral(".xlsx"));
        // Needed before the loop, which would check nothing and pass if the export had written no
        // book.
        QVERIFY2(!books.isEmpty(), folder);
        for (const QString &book : books)
            QCOMPARE(head_of(book, 2), QByteArray("PK"));
    }
    for (const char *folder : {"pdf", "planos"}) {
        const QStringList pdfs = files_below(out + QLatin1Char('/') + QLatin1String(folder), QStringLiteral(".pdf"));
        QVERIFY2(!pdfs.isEmpty(), folder);
        for (const QString &pdf : pdfs)
            QCOMPARE(head_of(pdf, 5), QByteArray("%PDF-"));
    }
    QCOMPARE(head_of(proposal, 5), QByteArray("%PDF-"));
    // The written PDF was not handed to a viewer.
    QVERIFY(log.contains(QStringLiteral("SCRIPT no se abre: ") + proposal));
}

// Types a client and a bank account into the proposal view and follows the values to two places:
// the text of the PDF and the saved project. The PDF step comes before the save, and both read the
// same typed data.
void TestScriptRun::typedProposalReachesPdfAndProject()
{
    TestEnv env;
    const QString report = small_report(env);
    const QString out = env.file(QStringLiteral("salida"));
    // The suffix of the bank fields is an index from 0. The proposal already has one bank, so
    // `add_bank` creates number 1 and the fields typed after it end in "_1"; typing them before
    // that step would name fields that do not exist yet.
    const ScriptRun run = run_script(env,
                                     QStringLiteral(R"([
        {"op": "import", "path": "%1"},
        {"op": "open_estimate"},
        {"op": "open_proposal"},
        {"op": "type", "field": "clientName", "text": "Carpintería Ruiz"},
        {"op": "add_bank"},
        {"op": "type", "field": "bankName_1", "text": "Banco Andino"},
        {"op": "type", "field": "accountType_1", "text": "Corriente"},
        {"op": "type", "field": "accountNumber_1", "text": "191-2345678-0-99"},
        {"op": "type", "field": "cci_1", "text": "00219100234567809952"},
        {"op": "proposal_pdf", "path": "%2/Propuesta.pdf"},
        {"op": "save", "path": "%2/Obra.dpro"}
    ])")
                                         .arg(json_path(report), json_path(out)));
    QVERIFY2(run.exit_code == 0, qPrintable(run.log));
    for (const char *line : {"SCRIPT paso 2 open_estimate: OK", "SCRIPT paso 3 open_proposal: OK",
                             "SCRIPT paso 4 type: OK", "SCRIPT paso 5 add_bank: OK", "SCRIPT paso 10 proposal_pdf: OK"})
        QVERIFY2(run.log.contains(QString::fromUtf8(line)), qPrintable(run.log));
    // No warning of the view's engine (a binding that broke, a missing property).
    QVERIFY2(!run.log.contains(QStringLiteral("qrc:/src/qml/")), qPrintable(run.log));

    const QString text = pdf_text(out + QStringLiteral("/Propuesta.pdf"));
    // The bank's name is expected in capitals, unlike what was typed: the PDF prints it that way,
    // while the project file checked below keeps "Banco Andino" as entered.
    for (const char *typed : {"Carpintería Ruiz", "BANCO ANDINO", "191-2345678-0-99", "00219100234567809952"})
        QVERIFY2(text.contains(QString::fromUtf8(typed)),
                 qPrintable(QString::fromUtf8(typed) + QStringLiteral("\n") + text));

    const Result<ProjectFile> project = ProjectFile::read(out + QStringLiteral("/Obra.dpro"));
    QVERIFY2(project.ok(), qPrintable(project.error()));
    const Json &quotation = project->quotation_data;
    // `value` with a default turns a missing key into an empty string, so the comparison fails
    // with a readable message instead of an exception ending the test.
    QCOMPARE(quotation.value("clientName", std::string()), std::string("Carpintería Ruiz"));
    QVERIFY(quotation["banks"].is_array());
    // One bank from the start plus the added one. The count is checked first because the next line
    // reads index 1.
    QCOMPARE(quotation["banks"].size(), size_t(2));
    const Json &bank = quotation["banks"][1];
    QCOMPARE(bank.value("bankName", std::string()), std::string("Banco Andino"));
    QCOMPARE(bank.value("accountType", std::string()), std::string("Corriente"));
    QCOMPARE(bank.value("accountNumber", std::string()), std::string("191-2345678-0-99"));
    QCOMPARE(bank.value("cci", std::string()), std::string("00219100234567809952"));
    // The estimate the step filled went into the project too.
    QVERIFY(!project->estimate_data.empty());
}

// `import` decides whether an import step is put before the row's own steps, which moves the
// numbers in the expected message. For "no such field" the import is step 1, open_estimate 2,
// open_proposal 3 and the failing `type` step 4; the rows without pieces fail at step 1.
void TestScriptSteps::quotationStepFails_data()
{
    QTest::addColumn<bool>("import");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("error");
    QTest::newRow("drawings without pieces") << false << QStringLiteral(R"({"op":"open_drawings"})")
                                             << QStringLiteral("SCRIPT paso 1 open_drawings: ERROR no hay piezas");
    QTest::newRow("estimate without pieces")
        << false << QStringLiteral(R"({"op":"open_estimate"})")
        << QStringLiteral("SCRIPT paso 1 open_estimate: ERROR no hay piezas que cotizar");
    QTest::newRow("proposal before the estimate")
        << true << QStringLiteral(R"({"op":"open_proposal"})")
        << QStringLiteral(
               "SCRIPT paso 2 open_proposal: ERROR la cotización no está abierta (falta el paso open_estimate)");
    QTest::newRow("typing on the estimate tab")
        << true << QStringLiteral(R"({"op":"open_estimate"},{"op":"type","field":"clientName","text":"x"})")
        << QStringLiteral("SCRIPT paso 3 type: ERROR la propuesta comercial no está abierta");
    QTest::newRow("no such field")
        << true
        << QStringLiteral(
               R"({"op":"open_estimate"},{"op":"open_proposal"},{"op":"type","field":"bankName_7","text":"x"})")
        << QStringLiteral("SCRIPT paso 4 type: ERROR no existe el campo «bankName_7» en la propuesta");
    // `addBank` must give the same message as a name that does not exist, so typing cannot be
    // directed at a button.
    QTest::newRow("a button is no field")
        << true
        << QStringLiteral(R"({"op":"open_estimate"},{"op":"open_proposal"},{"op":"type","field":"addBank","text":"x"})")
        << QStringLiteral("SCRIPT paso 4 type: ERROR no existe el campo «addBank» en la propuesta");
}

void TestScriptSteps::quotationStepFails()
{
    QFETCH(bool, import);
    QFETCH(QString, steps);
    QFETCH(QString, error);
    TestEnv env;
    // The added `quit` gives the run a step after the failing one, which makes it possible to
    // check how the remaining steps are reported.
    QString list = steps + QStringLiteral(R"(,{"op":"quit"})");
    // The marker is filled in before the fragment is joined to the row's steps, so their text does
    // not pass through `arg`.
    if (import)
        list = QStringLiteral(R"({"op":"import","path":"%1"},)").arg(json_path(small_report(env))) + list;
    const ScriptRun run = run_script(env, QLatin1Char('[') + list + QLatin1Char(']'));
    // Exit codes tell the outcomes apart: 0 for a script that ran to its end, 1 for a failed step,
    // and 2 for a script that could not be read (unreadableScriptFails).
    QVERIFY2(run.exit_code == 1, qPrintable(run.log));
    QVERIFY2(run.log.contains(error), qPrintable(run.log));
    // The step number is left out of the searched text because it differs between rows; the
    // leading space ends the match right after it.
    QVERIFY2(run.log.contains(QStringLiteral(" quit: ERROR no se ejecutó")), qPrintable(run.log));
}

namespace {

// The anonymous resident memory of a running process in kB, 0 when unknown:
// its heap and thread stacks, without the mapped program, libraries and fonts.
qint64 heap_kb(qint64 pid)
{
    // Linux lists the figure in a line such as "RssAnon:   1234 kB". Dropping the 8 characters of
    // the label and trimming leaves "1234 kB", whose first word gives 1234. The entry exists only
    // while the process does, so the reading must be taken during the run; without it the result
    // is 0.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace

// A day of the same small job, round after round: what each round's steps
// leave for deletion is freed as the run goes, so the memory levels off.
void TestScriptMemory::longRunKeepsItsMemory()
{
    TestEnv env;
    const QString report = json_path(small_report(env));
    const QString out = json_path(env.file(QStringLiteral("salida")));
    // The comparison below takes its level from rounds 8 to 10 and checks those from 11 on, so a
    // number of 10 or less would leave nothing to compare.
    constexpr int kRounds = 20;
    // Ten steps, with the proposal's PDF last so that its OK line marks the end of a round. The
    // `type` step keeps its "%2" for now, as it gets no `arg` call; the loop below puts the round
    // number there, so the client's name changes from round to round.
    const QStringList round = {
        QStringLiteral(R"({"op":"import","path":"%1"})").arg(report),
        QStringLiteral(R"({"op":"save","path":"%1/Obra.dpro"})").arg(out),
        QStringLiteral(R"({"op":"export_excel","folder":"%1/excel"})").arg(out),
        QStringLiteral(R"({"op":"export_layout","folder":"%1/layout"})").arg(out),
        QStringLiteral(R"({"op":"export_pdf","folder":"%1/pdf"})").arg(out),
        QStringLiteral(R"({"op":"export_drawings","folder":"%1/planos"})").arg(out),
        QStringLiteral(R"({"op":"open_estimate"})"),
        QStringLiteral(R"({"op":"open_proposal"})"),
        QStringLiteral(R"({"op":"type","field":"clientName","text":"Cliente %2"})"),
        QStringLiteral(R"({"op":"proposal_pdf","path":"%1/Propuesta.pdf"})").arg(out),
    };
    QStringList steps;
    for (int r = 1; r <= kRounds; ++r) {
        for (const QString &step : round)
            steps << QString(step).replace(QStringLiteral("%2"), QString::number(r));
    }
    const QString script = env.file(QStringLiteral("guion.json"));
    write_text(script, (QLatin1Char('[') + steps.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8());

    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    QString log;
    // Index 0 stays unused so that `heap[r]` belongs to round `r`.
    std::vector<qint64> heap(kRounds + 1, 0); // kB after each round
    int next_round = 1;
    // Memory has to be read while the process is alive, so the readings are taken as output
    // arrives, which waitForFinished also reports while it blocks. The text is gathered in `log`
    // because a line can arrive in several pieces and would not be found in one piece alone.
    connect(&run, &QProcess::readyRead, &run, [&] {
        log += QString::fromUtf8(run.readAll());
        // Round r ends at step r × 10: the first with "SCRIPT paso 10 proposal_pdf: OK", the
        // twentieth with step 200. A loop rather than a single test, since one read can bring the
        // ends of several rounds.
        while (next_round <= kRounds
               && log.contains(QStringLiteral("SCRIPT paso %1 proposal_pdf: OK").arg(next_round * round.size()))) {
            heap[size_t(next_round)] = heap_kb(run.processId());
            ++next_round;
        }
    });
    run.start(QStringLiteral(VD_APP_EXE), {QStringLiteral("--script"), script});
    QVERIFY(run.waitForFinished(900000));
    log += QString::fromUtf8(run.readAll());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(log));
    // Shows that the end of each round was seen in the log. A round that was missed would keep 0
    // in `heap` and pass the limit below without having been measured.
    QCOMPARE(next_round, kRounds + 1);

    QStringList figures;
    for (int r = 1; r <= kRounds; ++r)
        figures << QString::number(heap[size_t(r)] / 1024.0, 'f', 1);
    qInfo().noquote() << "anonymous resident MB after each round:" << figures.join(QLatin1Char(' '));
    // The first rounds fill the program's caches (fonts, the catalogue, the
    // drawing's buffers): a run can still be 3 MB short of its level at round
    // 8. The level is the highest of rounds 8 to 10; a round's leaked job
    // would add megabytes a round from there.
    const qint64 settled = *std::max_element(heap.begin() + 8, heap.begin() + 11);
    // A level of 0 means that no reading was obtained, in which case the comparison with later
    // rounds would say nothing.
    QVERIFY(settled > 0);
    // Later rounds may exceed the level by a tenth: from 100000 kB the limit is 110000 kB. The
    // multiplication comes before the integer division, because 11 / 10 on its own would give 1
    // and remove the margin.
    for (int r = 11; r <= kRounds; ++r)
        QVERIFY2(
            heap[size_t(r)] <= settled * 11 / 10,
            qPrintable(
                QStringLiteral("round %1: %2 kB, rounds 8 to 10: %3 kB").arg(r).arg(heap[size_t(r)]).arg(settled)));
}

// The time of the log line that holds `text` (its "2026-01-31 10:00:00,123" stamp).
QDateTime line_time(const QString &log, const QString &text)
{
    // The first line holding the text counts. Its stamp takes exactly 23 characters, with a comma
    // before the milliseconds. Without a match, or with a line that starts differently, the result
    // is an invalid time, which the caller must check before subtracting.
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (line.contains(text))
            return QDateTime::fromString(line.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
    }
    return {};
}

// The drawings page opened and held, as the Windows smoke test takes its screenshot.
void TestScriptSteps::pauseHoldsTheRun()
{
    TestEnv env;
    // The 10 ms pause is there for its log line: it is written just before the long pause begins.
    // The distance from that line to the next pause's line is then the 1500 ms wait itself,
    // without the start of the program or the import.
    const ScriptRun run = run_script(env,
                                     QStringLiteral(R"([{"op":"import","path":"%1"},{"op":"open_drawings"},)"
                                                    R"({"op":"pause","ms":10},{"op":"pause","ms":1500},{"op":"quit"}])")
                                         .arg(json_path(small_report(env))));
    QVERIFY2(run.exit_code == 0, qPrintable(run.log));
    QVERIFY2(run.log.contains(QStringLiteral("SCRIPT paso 2 open_drawings: OK")), qPrintable(run.log));
    const QDateTime first = line_time(run.log, QStringLiteral("SCRIPT paso 3 pause: OK"));
    const QDateTime second = line_time(run.log, QStringLiteral("SCRIPT paso 4 pause: OK"));
    QVERIFY2(first.isValid() && second.isValid(), qPrintable(run.log));
    const qint64 held = first.msecsTo(second);
    // The lower bound is the requested time, as a pause may not end early. The upper one leaves
    // room for a slow machine but still catches a run that hangs or takes the wrong duration.
    QVERIFY2(held >= 1500 && held < 10000, qPrintable(QStringLiteral("held %1 ms").arg(held)));
}

void TestScript::badStepFails()
{
    TestEnv env;
    const QString project = env.file(QStringLiteral("o.dpro"));
    const QString script = env.file(QStringLiteral("guion.json"));
    // The report's folder does not exist, so the import has to fail. The save after it is a valid
    // step, which makes its absence a result of the stop and not of a fault of its own.
    write_text(script,
               QStringLiteral(R"([{"op":"import","path":"%1","timeout_ms":30000},{"op":"save","path":"%2"}])")
                   .arg(json_path(env.file(QStringLiteral("no existe/reporte general zq.txt"))), json_path(project))
                   .toUtf8());
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(VD_APP_EXE), {QStringLiteral("--script"), script});
    QVERIFY(run.waitForFinished(90000));
    const QString log = QString::fromUtf8(run.readAll());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 1, qPrintable(log));
    // The program announces this failure in a message box; in a scripted run the box's title and
    // text become the reason given for the failed step.
    QVERIFY2(log.contains(QStringLiteral("SCRIPT paso 1 import: ERROR caja «Aviso»: No se pudo cargar ningún reporte")),
             qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("SCRIPT paso 2 save: ERROR no se ejecutó (falló el paso 1)")));
    // The log says that the save was skipped; the missing file proves it.
    QVERIFY(!QFileInfo::exists(project));
}

// The script named on the command line was not created, so the run must stop before its first
// step: exit code 2 and no line for a step.
void TestScript::unreadableScriptFails()
{
    TestEnv env;
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(VD_APP_EXE), {QStringLiteral("--script"), env.file(QStringLiteral("falta.json"))});
    QVERIFY(run.waitForFinished(60000));
    const QString log = QString::fromUtf8(run.readAll());
    QCOMPARE(run.exitCode(), 2);
    QVERIFY2(log.contains(QStringLiteral("SCRIPT: ERROR no se pudo leer el guion")), qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("SCRIPT paso")));
}

// Both path styles are tested on whatever system runs the test, so the hiding has to go by the
// shape of the path and not by the home folder of the current user.
void TestScriptRun::linesHideTheAccount_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("masked");
    QTest::newRow("windows") << QStringLiteral("C:/Users/cuentaprivada/Documents/reporte general zq.txt")
                             << QStringLiteral("C:/Users/***/Documents/reporte general zq.txt");
    QTest::newRow("posix") << QStringLiteral("/home/cuentaprivada/Documents/reporte general zq.txt")
                           << QStringLiteral("/home/***/Documents/reporte general zq.txt");
}

// The run's own lines (the picker's answer, the failing step's reason) show
// every path with the account name hidden.
void TestScriptRun::linesHideTheAccount()
{
    // The named report is missing in both rows, so the run fails with exit code 1. That is
    // intended: it makes the program write the path both as the picker's answer and in the reason
    // for the failure.
    QFETCH(QString, path);
    QFETCH(QString, masked);
    TestEnv env;
    const QString script = env.file(QStringLiteral("guion.json"));
    write_text(script,
               QStringLiteral(R"([{"op":"import","path":"%1","timeout_ms":30000}])").arg(json_path(path)).toUtf8());
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    // Outside Windows "C:/Users/..." is a relative path and resolves against the working
    // directory, which is set here to the test's own folder.
    run.setWorkingDirectory(env.root());
    run.start(QStringLiteral(VD_APP_EXE), {QStringLiteral("--script"), script});
    QVERIFY(run.waitForFinished(90000));
    const QString log = QString::fromUtf8(run.readAll());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 1, qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("SCRIPT selector «")) && log.contains(QStringLiteral("»: ") + masked),
             qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("cuentaprivada")), qPrintable(log));
    QStringList logs; // in ~/.local/share here
    // The hidden flag is needed because the log lies below a folder whose name starts with a dot,
    // which the iterator would otherwise pass over.
    QDirIterator it(env.root(), {QStringLiteral("vadovada_app.log")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        logs << it.next();
    // Exactly one log file is expected; this also makes `first()` below valid.
    QCOMPARE(logs.size(), 1);
    QFile file(logs.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The log file is checked apart from the console output, since a line could be masked in one
    // and written in full in the other.
    const QByteArray written = file.readAll();
    QVERIFY(written.contains(masked.toUtf8()));
    QVERIFY(!written.contains("cuentaprivada"));
}

// The test classes have to be listed here: one that is declared but left out compiles and does not
// run. The application object is created first and outlives the tests. The .moc include at the end
// supplies the generated code for the Q_OBJECT classes defined in this source file.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestScript>(), vd_test::test_class<TestScriptRun>(),
                         vd_test::test_class<TestScriptMemory>(), vd_test::test_class<TestScriptSteps>()});
}

#include "test_script.moc"
