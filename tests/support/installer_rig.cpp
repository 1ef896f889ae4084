#include "support/installer_rig.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include "platform/registry.h"

QByteArray sha256_hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Members are built in the order the header declares them, so m_own_env exists before env binds to
// it, and env before tools and m_library use it. Moving those declarations would break this.
InstallerRig::InstallerRig()
    : m_own_env(std::make_unique<TestEnv>()), env(*m_own_env), m_library(env.file(QStringLiteral("PB8")))
{
    prepare();
}

// m_own_env stays null here; the caller's environment must outlive the rig, which keeps only a
// reference.
InstallerRig::InstallerRig(TestEnv &outer) : env(outer), m_library(env.file(QStringLiteral("PB8")))
{
    prepare();
}

void InstallerRig::prepare()
{
    QDir().mkpath(m_library + QStringLiteral("/Methods"));
    QDir().mkpath(env.user_folder());
    QDir().mkpath(export_folder());
    set_folder_value(QStringLiteral("Library"), m_library + QStringLiteral("/Methods"));
    tools.prints(
        QStringLiteral("tasklist"),
        QStringLiteral("INFORMACIÓN: no hay tareas ejecutándose que coincidan con los criterios especificados.\n"));
    tools.imports();
    if (!server.start())
        qFatal("loopback server did not start");
}

QString InstallerRig::folders_key(const QString &version) const
{
    return QStringLiteral("Software\\Boole & Partners\\PolyBoard ") + version + QStringLiteral("\\Folders");
}

void InstallerRig::set_folder_value(const QString &name, const QString &path, const QString &version)
{
    platform::RegValue value;
    value.text = path;
    if (!platform::Registry().set_value(folders_key(version), name, value))
        qFatal("cannot write the registry stand-in");
}

void InstallerRig::serve(ScriptedReply reply)
{
    // The reply is captured by value, so the same answer goes to every request until another
    // handler is set.
    server.set_handler([reply](const RecordedRequest &) { return reply; });
}

void InstallerRig::serve_package(const QByteArray &zip)
{
    serve(ScriptedReply::json(200, zip)
              .with_header("Content-Type", "application/zip")
              .with_header("X-File-Hash", sha256_hex(zip)));
}

InstallationConfig InstallerRig::config(const QString &version) const
{
    return config_at(api_url(), version);
}

InstallationConfig InstallerRig::config_at(const QString &api_url, const QString &version) const
{
    return InstallationConfig{.api_url = api_url,
                              .email = QStringLiteral("taller@example.com"),
                              .hwid = QStringLiteral("hw-1"),
                              .categoria = QStringLiteral("profesional"),
                              .recurso_name = QStringLiteral("pack.zip"),
                              .export_folder_path = export_folder(),
                              .target_version = version,
                              .session_token = QStringLiteral("tok")};
}

WorkerRun InstallerRig::run(InstallationWorker &worker)
{
    WorkerRun result;
    // Lives in the calling thread, so signals emitted in the worker's thread are queued and the
    // lambdas run here. Its destruction on return cuts the connections, which capture the local
    // result by reference.
    QObject context;
    QObject::connect(&worker, &InstallationWorker::sig_progress, &context,
                     [&](const QString &text) { result.progress.append(text); });
    QObject::connect(&worker, &InstallationWorker::sig_finished, &context, [&](bool success, const QString &message) {
        result.finished = true;
        result.success = success;
        result.message = message;
    });
    worker.start();
    QElapsedTimer clock;
    clock.start();
    // qWait() processes events, which the loopback server needs to answer the worker; a blocking
    // wait on the thread would starve it. After 120 seconds the loop gives up, and finished stays
    // false unless the signal came.
    while (!worker.isFinished() && clock.elapsed() < 120000)
        QTest::qWait(5);
    // Signals queued just before the thread ended may still be waiting, and must be delivered
    // while context and result exist.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    return result;
}

WorkerRun InstallerRig::install(const QByteArray &zip, InstallerSeams seams)
{
    serve_package(zip);
    InstallationWorker worker(config(), seams);
    return run(worker);
}

QStringList InstallerRig::leftover_temp_folders() const
{
    return QDir(env.file(QStringLiteral("tmp")))
        .entryList({QStringLiteral("vadovada_install_*")}, QDir::Dirs | QDir::Hidden);
}

QByteArray InstallerRig::library_file(const QString &relative) const
{
    QFile file(m_library + u'/' + relative);
    // The marker tells a file that cannot be opened from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
