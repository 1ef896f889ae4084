/*
 * Plays the HTTP service on a local port, driven by the event loop of its thread. Bytes from each
 * socket gather in m_buffers until a whole request is there; it is then recorded and given to the
 * handler, whose reply is sent, ignored or parked in m_held for release_held(). Written replies
 * end by closing the connection, so a client connects anew for its next request.
 */
#include "support/loopback_http_server.h"

#include <QHostAddress>
#include <QTimer>

#include <memory>

LoopbackHttpServer::LoopbackHttpServer()
{
    m_handler = [](const RecordedRequest &) { return ScriptedReply(); };
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::on_connection);
}

bool LoopbackHttpServer::start()
{
    // Port 0 lets the system choose a free port, so url() is usable only after this has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

QList<RecordedRequest> LoopbackHttpServer::requests_to(const QByteArray &path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : m_requests)
        if (request.path == path)
            found.append(request);
    return found;
}

void LoopbackHttpServer::release_held()
{
    // The list is emptied before anything is sent, so a held reply goes out once. The QPointer is
    // null for a client whose socket has been deleted meanwhile, and that reply is dropped.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held &item : held)
        if (item.socket)
            respond(item.socket, item.reply);
}

quint16 LoopbackHttpServer::closed_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LoopbackHttpServer::on_connection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_ready_read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The key is a raw pointer: without this, a later socket at the same address could
            // inherit old bytes.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::on_ready_read(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype head_end = buffer.indexOf("\r\n\r\n");
        if (head_end < 0)
            return;
        // Splitting at '\n' leaves a '\r' on the lines, which the trimmed() calls below remove.
        const QList<QByteArray> lines = buffer.left(head_end).split('\n');
        RecordedRequest request;
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        request.method = start.value(0);
        request.path = start.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // A request may arrive in several parts. With a head of 60 bytes and a Content-Length of
        // 10, nothing is recorded until 74 bytes are buffered; until then the next readyRead
        // parses the head again.
        if (buffer.size() < head_end + 4 + length)
            return;
        request.body = buffer.mid(head_end + 4, length);
        buffer.remove(0, head_end + 4 + length);
        m_requests.append(request);

        const ScriptedReply reply = m_handler(request);
        switch (reply.kind) {
        case ScriptedReply::Kind::Respond: respond(socket, reply); return;
        // The socket stays open without an answer, so the client runs into its own time-out.
        case ScriptedReply::Kind::Silent: return;
        case ScriptedReply::Kind::Hold: m_held.append({socket, reply}); return;
        }
    }
}

void LoopbackHttpServer::respond(QTcpSocket *socket, const ScriptedReply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    bool has_type = false;
    for (const auto &[name, value] : reply.headers) {
        has_type = has_type || name.compare("content-type", Qt::CaseInsensitive) == 0;
        out += name + ": " + value + "\r\n";
    }
    if (!has_type)
        out += "Content-Type: application/json\r\n";
    if (!reply.unannounced)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    // Cut only after the full size was announced: a body of 100 bytes with close_after 40 promises
    // 100 and delivers 40.
    const QByteArray body = reply.close_after >= 0 ? reply.body.left(reply.close_after) : reply.body;
    if (reply.piece_bytes <= 0) {
        socket->write(out + body);
        socket->disconnectFromHost();
        return;
    }
    socket->write(out);
    // As a child of the socket, the timer cannot outlive it. A body of 10 bytes in pieces of 4
    // goes out as 4, 4 and 2, the first piece one interval after the headers.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qint64>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent, piece = reply.piece_bytes] {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        socket->write(body.mid(*sent, piece));
        *sent += piece;
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(reply.piece_interval_ms);
}
