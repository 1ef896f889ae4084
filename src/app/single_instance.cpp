/*
 * Decides at start-up whether this process becomes the running instance or wakes the one already
 * there, then answers later starts. check() tries the server first and the lock second, and goes
 * on to listen when the lock was gained, taken over or could not be had. After that, every
 * incoming connection gets an IpcConnection, which compares its bytes with the wake-up message
 * and, on an exact match, leads to wake_up_received(). Both sides must build the server name from
 * the same user string, or they miss each other.
 */
#include "app/single_instance.h"

#include "base/settings/logger.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <functional>

QString SingleInstance::server_name_for(const QString &user)
{
    return QStringLiteral("VADovada_SingleInstance_Pipe_") + user;
}

QString SingleInstance::mutex_name_for(const QString &user)
{
    return QStringLiteral("VADovada_SingleInstance_Mutex_") + user;
}

SingleInstance::SingleInstance(QObject *parent, const QString &user)
    : QObject(parent), m_server_name(server_name_for(user)), m_lock(mutex_name_for(user))
{
}

SingleInstance::~SingleInstance()
{
    // Only the lock is dropped here. A server made without a parent is a child of this object and
    // goes later, in the QObject destructor.
    release();
}

bool SingleInstance::try_wake(int timeout_ms)
{
    QLocalSocket socket;
    socket.connectToServer(m_server_name);
    // True from this function means that a server accepted the connection, not that it has read
    // the message.
    if (!socket.waitForConnected(timeout_ms))
        return false;
    vdlog::info(QStringLiteral("Instancia ya abierta detectada. Enviando señal WAKE_UP y cerrando..."));
    socket.write(wake_up_message());
    // Waiting pushes the bytes out without an event loop; closing at once could drop them.
    socket.waitForBytesWritten(kWriteTimeoutMs);
    socket.disconnectFromServer();
    socket.abort();
    return true;
}

SingleInstance::Outcome SingleInstance::check()
{
    // The clock starts before the first attempt, so both phases share the 1500 ms: if that attempt
    // fails after 5 ms, the retry loop below has about 1495 ms left.
    const QDeadlineTimer deadline(kConnectTimeoutMs);
    if (try_wake(kConnectTimeoutMs))
        return Outcome::HandedOver;

    switch (m_lock.acquire()) {
    case platform::InstanceLock::State::Created:
    case platform::InstanceLock::State::Failed: // no lock to be had: run, as without a mutex
        break;
    case platform::InstanceLock::State::TookOverStale:
        vdlog::warning(QStringLiteral("El Mutex existe pero el servidor no respondió. Limpiando crash previo..."));
        break;
    case platform::InstanceLock::State::HeldByLive:
        // The first instance may still be on its way to listening: keep trying
        // until the 1500 ms are up, then leave it alone.
        while (!deadline.hasExpired()) {
            // Each attempt waits at most 100 ms and never past the deadline: 1200 ms left gives
            // 100, 30 left gives 30. The floor of 1 covers a deadline that runs out between the
            // loop test and this call.
            if (try_wake(int(qMax<qint64>(1, qMin<qint64>(100, deadline.remainingTime())))))
                return Outcome::HandedOver;
            QThread::msleep(50);
        }
        vdlog::info(QStringLiteral("Instancia ya abierta detectada, pero no respondió. Cerrando..."));
        return Outcome::NoAnswer;
    }
    // The result is not looked at: an instance that cannot listen still runs as Primary, but later
    // starts cannot wake it.
    setup_ipc_server(m_server_name);
    return Outcome::Primary;
}

bool SingleInstance::setup_ipc_server(const QString &server_name)
{
    if (!m_server) {
        m_server = new QLocalServer(parent() ? parent() : this);
        // The access option takes effect only when set before listen().
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
    }
    // Only the lock holder gets here, so a server of this name is a leftover.
    QLocalServer::removeServer(server_name);
    if (!m_server->listen(server_name)) {
        vdlog::error(QStringLiteral("Error al iniciar servidor IPC: ") + m_server->errorString());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::_handle_ipc_connection);
    vdlog::info(QStringLiteral("Servidor IPC escuchando en: ") + server_name);
    return true;
}

namespace {

// One incoming connection: its bytes are gathered without blocking the GUI
// thread and judged when the client hangs up, after 1000 ms, or past 64 bytes.
class IpcConnection : public QObject
{
public:
    // As a child of the socket, this object is deleted together with it, so nobody has to keep the
    // pointer.
    IpcConnection(QLocalSocket *socket, std::function<void()> on_wake)
        : QObject(socket), m_socket(socket), m_on_wake(std::move(on_wake))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &IpcConnection::finish);
        connect(socket, &QLocalSocket::readyRead, this, &IpcConnection::take);
        connect(socket, &QLocalSocket::disconnected, this, &IpcConnection::finish);
        m_timer.start(SingleInstance::kReadTimeoutMs);
        // Bytes may have arrived, or the client hung up, before the signals were connected, and
        // those signals will not come again. Hence one read and one state check by hand.
        take();
        if (socket->state() != QLocalSocket::ConnectedState)
            finish();
    }

private:
    void take()
    {
        if (m_done)
            return;
        // Reads at most one byte beyond the limit: with 7 bytes held it asks for up to 58. A
        // buffer of 65 bytes is enough to know the message is too long.
        m_buffer += m_socket->read(SingleInstance::kMaxMessageBytes + 1 - m_buffer.size());
        if (m_buffer.size() > SingleInstance::kMaxMessageBytes)
            finish();
    }

    void finish()
    {
        if (m_done)
            return;
        // Set before abort(), which can emit disconnected and so enter finish() again.
        m_done = true;
        if (m_buffer.size() <= SingleInstance::kMaxMessageBytes)
            m_buffer += m_socket->read(SingleInstance::kMaxMessageBytes + 1 - m_buffer.size());
        m_timer.stop();
        // The whole buffer must match, so a message with a trailing newline does not wake the
        // window.
        const bool wake = m_buffer == SingleInstance::wake_up_message();
        m_socket->abort();
        m_socket->deleteLater();
        if (wake)
            m_on_wake();
    }

    QLocalSocket *m_socket;
    std::function<void()> m_on_wake;
    QTimer m_timer;
    QByteArray m_buffer;
    bool m_done = false;
};

} // namespace

void SingleInstance::_handle_ipc_connection()
{
    // One newConnection signal may stand for several waiting clients, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        new IpcConnection(socket, [this] {
            vdlog::info(QStringLiteral("Señal WAKE_UP recibida desde una segunda instancia."));
            emit wake_up_received();
        });
    }
}

void SingleInstance::release()
{
    m_lock.release();
}
