#pragma once
// A world for one installer run: isolated user folders, a registry stand-in
// with Polyboard 8 and a library folder, recording tool stubs as the whole
// search path (tasklist finds no Polyboard, reg.exe imports), and the
// loopback server as the maker's service.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include "base/online/installer/installation_worker.h"
#include "support/loopback_http_server.h"
#include "support/test_env.h"
#include "support/tool_stubs.h"

struct WorkerRun
{
    bool finished = false;
    bool success = false;
    QString message;
    QStringList progress;
};

class InstallerRig
{
public:
    InstallerRig(); // on a test environment of its own
    explicit InstallerRig(TestEnv &env); // on the caller's

    // Polyboard 8 with Folders\Library = <root>/PB8/Methods (created).
    QString library() const { return m_library; }
    QString export_folder() const { return env.file(QStringLiteral("TornalyStudio")); }
    QString folders_key(const QString &version = QStringLiteral("8")) const;
    void set_folder_value(const QString &name, const QString &path, const QString &version = QStringLiteral("8"));

    // The service answers the download with `zip`, its hash in X-File-Hash.
    void serve_package(const QByteArray &zip);
    void serve(ScriptedReply reply);
    QString api_url() const { return server.url(QStringLiteral("/api/descargar.php")); }

    InstallationConfig config(const QString &version = QStringLiteral("8")) const;
    // The same request to another download address.
    InstallationConfig config_at(const QString &api_url, const QString &version = QStringLiteral("8")) const;
    // Starts the worker and waits for its thread to end, collecting its signals.
    WorkerRun run(InstallationWorker &worker);
    WorkerRun install(const QByteArray &zip, InstallerSeams seams = {});

    // Names in the temporary folder that begin "vadovada_install_".
    QStringList leftover_temp_folders() const;
    QByteArray library_file(const QString &relative) const;

private:
    void prepare();
    std::unique_ptr<TestEnv> m_own_env;

public:
    TestEnv &env;
    ToolStubs tools{env};
    LoopbackHttpServer server;

private:
    QString m_library;
};

QByteArray sha256_hex(const QByteArray &bytes);
