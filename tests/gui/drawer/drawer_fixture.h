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
#include <QTest>

#include <memory>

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
            env.write_service_settings("[service]\nbase_url=" + server.url(QString()).toUtf8()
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
