#pragma once
// A controller on an isolated user folder, with scripted prompts and a
// recording desktop; reports are written into the test's own folder.
#include "app/app_controller.h"
#include "platform/desktop.h"
#include "scripted_prompts.h"
#include "support/loopback_http_server.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <memory>

class ControllerFixture
{
public:
    struct Setup
    {
        int debounce_ms = 3000;
        bool start_watch = false;
        int create_code = -1; // the desktop's answer to folder creation (-1: really create)
        AppController::Options extra; // quote_pdf_writer and the like
    };
    ControllerFixture() : ControllerFixture(Setup{}) {}
    explicit ControllerFixture(Setup setup);
    ~ControllerFixture();

    AppController &ctl() { return *m_ctl; }
    MainWindow &ui() { return *m_ctl->ui(); }

    // One report line: cix~module~ref~material~thickness~qty~length~width~grain~L1~L2~A1~A2~project.
    static QString line(const QString &ref, const QString &material, int length, int width,
                        const QString &edge = QString(), const QString &module = QStringLiteral("Cocina"));
    // Writes a report below the test folder; returns its absolute path.
    QString write_report(const QString &relative_path, const QStringList &lines);

    // Starts an import and waits for its end; false when it did not start or end.
    bool import_files(const QStringList &paths);
    bool wait_for(QSignalSpy &spy, int count = 1, int timeout_ms = 10000);

    // A loopback server that receives the usage events at "/usage" (no
    // country lookup); the reporter may send again after an earlier
    // controller's shutdown.
    LoopbackHttpServer &start_usage_server();
    // Sets a service address of vadovada_service.ini ("service/...").
    void set_service(const QString &key, const QString &value);

    int rows() const;
    QStringList column(int column) const; // the grid's texts of one column
    int piece_count() const;

    TestEnv env;
    ScriptedPrompts prompts;
    platform::RecordingDesktop desktop;

private:
    std::unique_ptr<LoopbackHttpServer> m_usage_server;
    std::unique_ptr<AppController> m_ctl;
};
