#pragma once
// One GET of a JSON record from the maker's service, for a background thread:
// 8 s for the whole exchange, at most 1 MiB of body, aborted at once when its
// token is cancelled. Used by the start-up checks and the drawer's update check.
#include "base/core/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace online {

class SendToken;

inline constexpr int kServiceFetchTimeoutMs = 8000;
inline constexpr qint64 kServiceFetchMaxBody = 1024 * 1024;

struct ServiceFetch
{
    enum class Outcome {
        Record, // status 200 and a JSON object in `record`
        HttpStatus, // the service answered with another status (`status`)
        Failed, // no usable answer: `error` says why
        Cancelled, // the token was cancelled (the program is closing)
    };
    Outcome outcome = Outcome::Failed;
    int status = 0;
    Json record = Json::object();
    QString error;
};

// GETs `path` ("/api/version.json") on the service whose base address is the
// "service/base_url" setting. An unusable or empty base address sends nothing
// and fails with "Sin dirección del servicio configurada".
ServiceFetch fetch_service_record(const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers,
                                  SendToken &token);

// The User-Agent of the start-up checks.
inline constexpr char kStartupUserAgent[] = "DEZadidu-Vivoviz/1.0";

} // namespace online
