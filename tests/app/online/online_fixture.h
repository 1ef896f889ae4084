#pragma once
// A controller whose maker's service is a loopback server: scripted prompts,
// a recording desktop, a fixed "today" and announcement dialogs that are
// recorded instead of run. Isolated user folder.
#include "app/app_controller.h"
#include "app/scripted_prompts.h"
#include "gui/announcement_dialog.h"
#include "platform/desktop.h"
#include "support/loopback_http_server.h"
#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMap>
#include <QTest>

#include <memory>

struct OnlineFixture
{
    struct Setup
    {
        bool with_service = true;
        int periodic_delay_ms = 3000;
    };

    OnlineFixture() : OnlineFixture(Setup{}) {}
    explicit OnlineFixture(Setup setup)
    {
        QDir().mkpath(env.user_folder());
        if (!server.start())
            qFatal("loopback server did not start");
        server.set_handler([this](const RecordedRequest &r) {
            return replies.value(r.path, ScriptedReply::json(404, R"({"error": "no"})"));
        });
        if (setup.with_service)
            env.write_service_settings("[service]\nbase_url=" + server.url(QString()).toUtf8()
                                       + "\nallowed_link_hosts=allowed.com\n");
        AppController::Options options;
        options.prompts = &prompts;
        options.desktop = &desktop;
        options.start_watch = false;
        options.today = [this] { return today; };
        options.popup_retry_ms = 50;
        options.periodic_delay_ms = setup.periodic_delay_ms;
        options.run_announcement = [this](AnnouncementDialog &dialog) {
            order << QStringLiteral("dialog");
            dialog_titles << dialog.lbl_titulo->text();
            if (on_dialog)
                on_dialog(dialog);
        };
        ctl = std::make_unique<AppController>(options);
        ctl->wire();
        prompts.on_message = [this](const MessageSpec &spec) {
            if (spec.title == QStringLiteral("Actualización"))
                order << QStringLiteral("question");
            if (on_box)
                on_box(spec);
        };
    }
    ~OnlineFixture() { ctl->shutdown(); }

    void reply(const QByteArray &path, int status, const QByteArray &body)
    {
        replies[path] = ScriptedReply::json(status, body);
    }

    // Runs the start-up checks and waits until every fetch has ended and its
    // result (and any retry) has been handled.
    void run_periodic_tasks()
    {
        ctl->_run_periodic_tasks();
        settle();
    }
    void settle()
    {
        // The server answers on this thread: keep its events flowing meanwhile.
        QElapsedTimer timer;
        timer.start();
        while (!ctl->threadpool().waitForDone(10) && timer.elapsed() < 20000)
            QCoreApplication::processEvents();
        QTest::qWait(150);
    }

    TestEnv env;
    LoopbackHttpServer server;
    QMap<QByteArray, ScriptedReply> replies;
    ScriptedPrompts prompts;
    platform::RecordingDesktop desktop;
    QDate today = QDate(2024, 3, 10);
    QStringList order; // "question" and "dialog" as they were shown
    QStringList dialog_titles;
    std::function<void(AnnouncementDialog &)> on_dialog;
    std::function<void(const MessageSpec &)> on_box;
    std::unique_ptr<AppController> ctl;
};
