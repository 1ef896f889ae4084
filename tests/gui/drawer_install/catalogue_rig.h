/*
 * Gives a test a ready install page and turns what the page shows into one string. A test first
 * sets the server's reply, then calls open_and_wait, and compares shown() with the expected text.
 */
#pragma once
// An install page on an isolated user folder, the loopback server as the
// maker's service, Polyboard 8 in the registry stand-in and scripted prompts.
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "app/scripted_prompts.h"
#include "base/settings/service_settings.h"
#include "gui/drawer/install_page.h"
#include "gui/drawer/seccion_acordeon.h"
#include "gui/drawer/unified_left_drawer.h"
#include "platform/registry.h"
#include "support/loopback_http_server.h"
#include "support/test_env.h"

// sync writes the value to disk at once, so that a reader opening the file afterwards finds it.
inline void set_service_base(const QString &base)
{
    QSettings ini(service_settings_path(), QSettings::IniFormat);
    ini.setValue("service/base_url", base);
    ini.sync();
}

struct CatalogueRig
{
    // The order of the members matters. The environment must stand before the constructor writes
    // the settings file, and the page, declared last, is destroyed first, while the prompts and
    // the server still exist.
    TestEnv env;
    LoopbackHttpServer server;
    ScriptedPrompts prompts;
    std::unique_ptr<InstallPage> page;

    CatalogueRig()
    {
        if (!server.start())
            qFatal("loopback server did not start");
        set_service_base(server.url(QString()));
        // With just this one version registered, a click on a row asks no question, which shown()
        // relies on.
        platform::Registry().create_key("Software\\Boole & Partners\\PolyBoard 8");
        page = std::make_unique<InstallPage>(prompts, nullptr);
    }

    void serve(int status, const QByteArray &body)
    {
        // Captures by value, because the handler runs later, when the arguments of serve are gone.
        server.set_handler([=](const RecordedRequest &) { return ScriptedReply::json(status, body); });
    }

    // Opens the page and waits until its fetch has filled it.
    bool open_and_wait()
    {
        page->_build_install_content();
        // The page's pointer to the fetch thread turns null when the fetch is over. If no thread
        // was started it is null already and the wait ends at once; false means ten seconds were
        // not enough.
        return QTest::qWaitFor([&] { return page->recursos_thread.isNull(); }, 10000);
    }

    // "title[name=category/package,...]" per section, "label:text" per label.
    QString shown()
    {
        QSignalSpy requested(page.get(), &InstallPage::install_requested);
        QStringList out;
        for (int i = 0; i < page->dyn_layout->count(); ++i) {
            QWidget *item = page->dyn_layout->itemAt(i)->widget();
            if (auto *label = qobject_cast<QLabel *>(item)) {
                out << "label:" + label->text();
                continue;
            }
            auto *section = qobject_cast<SeccionAcordeon *>(item);
            // This leaves the section toggled, so a second call on the same sections would not
            // start from the same state.
            section->toggle(); // its rows are made when it opens
            QStringList rows;
            for (int r = 0; r < section->content_layout->count(); ++r) {
                QWidget *row = section->content_layout->itemAt(r)->widget();
                row->findChild<QPushButton *>()->click();
                // Takes the signal sent by the click just made and empties the spy for the next
                // row. The first argument is the category, the second the package.
                const QList<QVariant> args = requested.takeLast();
                rows << row->findChild<QLabel *>()->text() + "=" + args[0].toString() + "/" + args[1].toString();
            }
            out << section->titulo_base + "[" + rows.join(",") + "]";
        }
        return out.join("|");
    }
};
