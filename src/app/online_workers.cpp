/*
 * Two start-up GETs, each made for a pool thread, go through one helper that turns each failure it
 * handles into an empty result. The update check then parses the record and compares versions,
 * while the announcement is passed on as fetched. With QRunnable's default auto-delete the pool
 * destroys a task after run(), so signal connections and a copy of the token must be taken before
 * it is started.
 */
#include "app/online_workers.h"

#include "base/online/send_threads.h"
#include "base/online/service_fetch.h"
#include "base/online/service_records.h"
#include "base/settings/logger.h"

#include <exception>
#include <optional>

namespace {

// The record of one start-up GET, or nothing (the failure already logged).
std::optional<Json> fetch_record(const QString &path, online::SendToken &token, const QString &warning_prefix)
{
    using Outcome = online::ServiceFetch::Outcome;
    // An exception that left run() would escape into the pool's thread, so standard ones end here
    // as a warning and an empty result.
    try {
        const online::ServiceFetch fetch =
            online::fetch_service_record(path, {{"User-Agent", online::kStartupUserAgent}}, token);
        switch (fetch.outcome) {
        case Outcome::Record: return fetch.record;
        case Outcome::HttpStatus:
        case Outcome::Cancelled: return std::nullopt;
        case Outcome::Failed: vdlog::warning(warning_prefix + fetch.error); return std::nullopt;
        }
    } catch (const std::exception &e) {
        vdlog::warning(warning_prefix + QString::fromLocal8Bit(e.what()));
    }
    return std::nullopt;
}

} // namespace

WorkerUpdateCheck::WorkerUpdateCheck()
    : token(std::make_shared<online::SendToken>()), worker_signals(std::make_unique<GenericSignals>())
{
}

void WorkerUpdateCheck::run()
{
    const QString prefix = QStringLiteral("Fallo al buscar actualizaciones en segundo plano: ");
    const std::optional<Json> record = fetch_record(QStringLiteral("/api/version.json"), *token, prefix);
    if (!record)
        return;
    const Result<online::VersionRecord> version = online::read_version_record(*record);
    // A record that arrived but cannot be read as a version gets the same log prefix as a failed
    // fetch.
    if (!version) {
        vdlog::warning(prefix + version.error());
        return;
    }
    // An equal (0) or older (negative) version is dropped silently; receivers get the raw Json,
    // not the parsed VersionRecord.
    if (version->comparison > 0)
        emit worker_signals->update_data(QVariant::fromValue(*record));
}

WorkerAnnouncements::WorkerAnnouncements()
    : token(std::make_shared<online::SendToken>()), worker_signals(std::make_unique<GenericSignals>())
{
}

void WorkerAnnouncements::run()
{
    const std::optional<Json> record = fetch_record(QStringLiteral("/api/comunicados.json"), *token,
                                                    QStringLiteral("Fallo al buscar comunicados en segundo plano: "));
    if (record)
        emit worker_signals->update_data(QVariant::fromValue(*record));
}
