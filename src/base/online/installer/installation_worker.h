#pragma once
// The configuration installer's worker: one thread per request. It refuses
// while Polyboard runs, finds the library folder of the chosen version,
// downloads the package from the maker's service (size and SHA-256 checked
// while it arrives), unpacks it into a fresh temporary folder, checks and
// imports its registry file with reg.exe, points post-processor 33 at the
// watched folder and merges the files into the library. Every run ends with
// one sig_finished; failures come as ready-made user messages.
//
// Created without a Qt parent on the GUI thread, all fields set before
// start(). Only abort_download() may be called while it runs (from any thread).
#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QThread>

#include "base/online/http_stream.h"
#include "base/online/installer/installation_config.h"
#include "base/online/installer/library_merge.h"
#include "base/online/installer/package_unpacker.h"
#include "base/online/send_threads.h"

class PolyboardRegistry;

// Seams; every default is the real thing.
struct InstallerSeams
{
    PolyboardRegistry *registry = nullptr; // the registry stand-in when null
    installer::MergeFileSystem *files = nullptr; // the file system when null
    int tasklist_timeout_ms = 30000;
    int reg_timeout_ms = 120000;
    online::HttpStream::Limits http; // 30 s per wait, 10 minutes in all
    installer::UnpackLimits unpack; // 512 MiB, 20,000 entries
};

class InstallationWorker : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstallationWorker)

public:
    explicit InstallationWorker(InstallationConfig config, InstallerSeams seams = {});
    ~InstallationWorker() override;

    static constexpr qint64 MAX_RAM_LIMIT = 52428800; // largest package accepted, bytes
    static constexpr qint64 PIECE_SIZE = 8192; // body read size
    static constexpr qint64 MAX_ERROR_BODY = 64 * 1024; // a 403 body read up to here

    // Aborts the download in flight (or the one about to start); the run then
    // ends with a connection error. Later steps, once begun, finish their work.
    void abort_download();

    // Probes of the Polyboard installation (worker thread).
    QString _get_true_polyboard_path();
    bool _is_polyboard_running();

    const InstallationConfig _config;
    const QString api_url;
    const QString email;
    const QString hwid;
    const QString categoria;
    const QString recurso_name;
    const QString export_folder_path;
    const QString target_version;
    const QString api_key_segura; // the application key setting, read at construction
    QString dest_path; // set by run: the library base folder

signals:
    void sig_progress(const QString &message);
    void sig_finished(bool success, const QString &message);

protected:
    void run() override;

private:
    struct Outcome;
    Outcome guarded_run(QString &temp_dir);
    Outcome download(QByteArray &package);
    Outcome install(const QString &extract_path);
    Outcome apply_registry_file(const QString &extract_path, const QString &name, bool &folder_set);
    QByteArray request_body() const;
    PolyboardRegistry &registry() const;

    InstallerSeams m_seams;
    online::SendToken m_token;
    QSharedPointer<char> m_direct_body; // the downloaded package's buffer, while it is unpacked
};
