#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the online tests. It records every
// request and answers each one as the handler says: a reply, silence (the
// client's time-out), or a reply held back until the test releases it. A reply
// may carry headers of its own (a redirect's Location, a hash), send its body in
// timed pieces, or close the connection before the announced length is sent.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

struct RecordedRequest
{
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct ScriptedReply
{
    enum class Kind { Respond, Silent, Hold };
    Kind kind = Kind::Respond;
    int status = 200;
    QByteArray body = R"({"status": "success"})";
    // Sent after the status line; "Content-Type: application/json" unless one is given here.
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 piece_bytes = 0; // > 0: the body goes out in pieces of this size ...
    int piece_interval_ms = 0; // ... one every this many milliseconds
    qint64 close_after = -1; // >= 0: the connection closes after this many body bytes
    bool unannounced = false; // no Content-Length: the body ends when the connection closes

    ScriptedReply &with_header(const QByteArray &name, const QByteArray &value)
    {
        headers.append({name, value});
        return *this;
    }
    ScriptedReply &trickled(qint64 bytes, int interval_ms)
    {
        piece_bytes = bytes;
        piece_interval_ms = interval_ms;
        return *this;
    }
    ScriptedReply &closed_after(qint64 bytes)
    {
        close_after = bytes;
        return *this;
    }
    ScriptedReply &without_length()
    {
        unannounced = true;
        return *this;
    }

    static ScriptedReply json(int status, const QByteArray &body)
    {
        return {Kind::Respond, status, body, {}, 0, 0, -1, false};
    }
    static ScriptedReply silent() { return {Kind::Silent, 0, {}, {}, 0, 0, -1, false}; }
    static ScriptedReply held(int status = 200, const QByteArray &body = R"({"status": "success"})")
    {
        return {Kind::Hold, status, body, {}, 0, 0, -1, false};
    }
};

class LoopbackHttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest &)>;

    LoopbackHttpServer();
    bool start();
    QString url(const QString &path) const;

    // Default: 200 {"status": "success"} for every request.
    void set_handler(Handler handler) { m_handler = std::move(handler); }

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requests_to(const QByteArray &path) const;
    int held_count() const { return int(m_held.size()); }
    void release_held(); // sends every held reply

    // A port on 127.0.0.1 where nothing listens (connection refused).
    static quint16 closed_port();

private:
    void on_connection();
    void on_ready_read(QTcpSocket *socket);
    static void respond(QTcpSocket *socket, const ScriptedReply &reply);

    QTcpServer m_server;
    Handler m_handler;
    QList<RecordedRequest> m_requests;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    struct Held
    {
        QPointer<QTcpSocket> socket;
        ScriptedReply reply;
    };
    QList<Held> m_held;
};
