#pragma once
// One blocking HTTP request for a background thread: runs its own event loop,
// ends at a total time-out, and is aborted at once when its SendToken is cancelled.
// Follows no redirect: a 3xx comes back as the reply's status.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace online {

class SendToken;

struct HttpRequest
{
    QUrl url;
    QByteArray method = "GET"; // "GET" or "POST"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeout_ms = 15000; // for the whole exchange
    // Largest reply body kept, in bytes; -1 keeps all. A longer body is cut off
    // there: the transfer is aborted and the result says so (body_over_cap).
    qint64 max_body_bytes = -1;
};

struct HttpResult
{
    enum class Outcome { Reply, NoConnection, TimedOut, Cancelled };
    Outcome outcome = Outcome::NoConnection;
    int status = 0; // HTTP status when a reply arrived
    QByteArray body; // also the body of an error status
    bool body_over_cap = false; // the body went past max_body_bytes; `body` holds its first bytes
    QString error_text; // Qt's description when there is no reply
};

HttpResult http_exchange(const HttpRequest &request, SendToken &token);

} // namespace online
