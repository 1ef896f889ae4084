#pragma once
// A drawer on an isolated user folder, with scripted prompts, a recording
// desktop and, when asked, a loopback server as the maker's service.
#include "app/scripted_prompts.h"
#include "gui/drawer/unified_left_drawer.h"
#include "platform/desktop.h"
#include "support/loopback_http_server.h"
#include "support/json_compare.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

inline void write_service_ini(const TestEnv &env, const QByteArray &text)
{
    QDir().mkpath(env.user_folder());
    QFile file(env.user_folder() + QStringLiteral("/vadovada_service.ini"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the service settings");
    file.write(text);
}

struct DrawerFixture
{
    // `with_service`: the base address points at the loopback server and the
    // allowed link hosts are "allowed.com".
    explicit DrawerFixture(bool with_service = true)
    {
        QDir().mkpath(env.user_folder());
        if (with_service) {
            if (!server.start())
                qFatal("loopback server did not start");
            write_service_ini(env, "[service]\nbase_url=" + server.url(QString()).toUtf8()
                                       + "\nallowed_link_hosts=allowed.com\nsupport_email=soporte@example.org\n");
        }
        drawer = std::make_unique<UnifiedLeftDrawer>();
        drawer->set_prompts(&prompts);
        drawer->set_desktop(&desktop);
    }

    TestEnv env;
    LoopbackHttpServer server;
    ScriptedPrompts prompts;
    platform::RecordingDesktop desktop;
    std::unique_ptr<UnifiedLeftDrawer> drawer;
};
