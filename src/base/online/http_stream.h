#pragma once
// One streamed HTTP request for a background thread: the reply's status and
// headers first, then its body piece by piece as the caller asks for it, so a
// caller can refuse a body before all of it has arrived. Follows no redirect
// (a 3xx reply is an ordinary reply). Every wait for the server is bounded, and
// so is the whole exchange; the SendToken aborts it from any other thread.
// Not a QObject; lives and is used on one thread.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace online {

class SendToken;

class HttpStream
{
public:
    struct Limits
    {
        int wait_ms = 30000; // the longest silence of the server, per wait
        qint64 total_ms = 10 * 60 * 1000; // the whole exchange, from the request on
    };
    enum class Failure { None, Network, WaitTimedOut, TotalTimedOut, Cancelled };
    enum class Read { Data, End, Failed };

    explicit HttpStream(SendToken &token, Limits limits);
    ~HttpStream(); // aborts a reply still open
    HttpStream(const HttpStream &) = delete;
    HttpStream &operator=(const HttpStream &) = delete;

    // Before post(): a body announced with a Content-Length of at most
    // `max_bytes` is received straight into one buffer of that size, which
    // direct_body() then hands over (read() still gives the pieces).
    void receive_directly(qint64 max_bytes) { m_direct_max = max_bytes; }

    // Sends the POST and waits for the reply's status and headers. False on a
    // failure (failure(), error_text()); nothing is then readable.
    bool post(const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body);

    int status() const { return m_status; }
    // A reply header, names compared in any case; empty when absent.
    QByteArray header(const QByteArray &name) const;

    // The next piece of the body, at most `max_bytes` (> 0): Data (piece not
    // empty), End (the body is complete) or Failed (the transfer broke off, timed
    // out or was cancelled; bytes that arrived before are read out first).
    Read read(QByteArray &piece, qint64 max_bytes);

    // The buffer the body is received into (see receive_directly), known once
    // the headers are in; it holds the whole body once read() gave End, and it
    // stays alive as long as a copy of `owner` does. None: the body comes only
    // through read().
    struct DirectBody
    {
        QSharedPointer<char> owner;
        qint64 size = 0;
    };
    std::optional<DirectBody> direct_body() const;

    Failure failure() const { return m_failure; }
    QString error_text() const { return m_error_text; }

    // Aborts the reply (if still open) and frees it.
    void close();

private:
    // Runs the thread's events until `ready` holds, the reply ends or a bound
    // passes. False when a bound passed or the token was cancelled.
    template <typename Ready>
    bool wait_until(Ready ready);
    void fail(Failure failure, const QString &text);
    void take_reply_error();

    SendToken &m_token;
    Limits m_limits;
    QDeadlineTimer m_total;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<QNetworkReply> m_reply;
    int m_status = 0;
    qint64 m_direct_max = 0;
    Failure m_failure = Failure::None;
    QString m_error_text;
};

} // namespace online
