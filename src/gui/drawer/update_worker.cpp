/*
 * Fetches the version record on its own thread and turns each outcome of the fetch into one signal
 * or, when cancelled, into silence. `cancel` and `run` share only the token, which is handed to
 * the fetch.
 */
#include "gui/drawer/update_worker.h"

#include "base/online/service_fetch.h"

#include <exception>

UpdateWorker::UpdateWorker(QObject *parent) : QThread(parent) {}

void UpdateWorker::cancel()
{
    m_token.cancel();
}

void UpdateWorker::run()
{
    using Outcome = online::ServiceFetch::Outcome;
    // An exception leaving `run` would end the whole program, so it becomes a failed result
    // carrying its text.
    try {
        const online::ServiceFetch fetch = online::fetch_service_record(
            QStringLiteral("/api/version.json"),
            {{"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36"},
             {"Accept", "application/json, text/plain, */*"}},
            m_token);
        switch (fetch.outcome) {
        case Outcome::Cancelled: return;
        case Outcome::Record: emit finished_signal(fetch.record, true, QString()); return;
        case Outcome::HttpStatus:
            // A reply with status 404, for instance, arrives as "Error HTTP 404".
            emit finished_signal(Json::object(), false, QStringLiteral("Error HTTP ") + QString::number(fetch.status));
            return;
        case Outcome::Failed: emit finished_signal(Json::object(), false, fetch.error); return;
        }
    } catch (const std::exception &e) {
        emit finished_signal(Json::object(), false, QString::fromLocal8Bit(e.what()));
    }
}
