#pragma once
// One running instance per user. The first start takes the instance lock and
// listens on a local server (user-only access); a later start connects, writes
// "WAKE_UP" and ends; the first brings its window to the front on
// wake_up_received().
//
// Controller use (constructor, right after the application object exists):
//     m_single = std::make_unique<SingleInstance>(app);
//     if (m_single->check() != SingleInstance::Outcome::Primary) { handed over: exit code 0 }
//     connect(m_single.get(), &SingleInstance::wake_up_received, ..., &_bring_to_front);
//     ... cleanup: m_single->release();
#include "platform/instance_lock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)
public:
    enum class Outcome {
        Primary, // this process is the running instance (server listening unless it failed)
        HandedOver, // another instance answered and got "WAKE_UP": end with exit code 0
        NoAnswer // a live first instance did not answer within 1500 ms: end with exit code 0
    };

    static constexpr int kConnectTimeoutMs = 1500;
    static constexpr int kWriteTimeoutMs = 500;
    static constexpr int kReadTimeoutMs = 1000;
    static constexpr int kMaxMessageBytes = 64;
    static QByteArray wake_up_message() { return QByteArrayLiteral("WAKE_UP"); }
    static QString server_name_for(const QString &user); // "VADovada_SingleInstance_Pipe_" + user
    static QString mutex_name_for(const QString &user); // "VADovada_SingleInstance_Mutex_" + user

    // `parent` owns the server (the application object).
    explicit SingleInstance(QObject *parent = nullptr, const QString &user = platform::current_user_name());
    ~SingleInstance() override;

    // The whole check, on the GUI thread; logs its lines.
    Outcome check();
    // setup_ipc_server: removes a leftover server of that name (only ever
    // called while this process holds the lock), listens, logs.
    bool setup_ipc_server(const QString &server_name);
    // Drops this process's hold on the lock (the mutex handle's CloseHandle).
    void release();

    const QString &server_name() const { return m_server_name; }
    QLocalServer *local_server() const { return m_server; }
    bool holds_lock() const { return m_lock.held(); }

signals:
    void wake_up_received();

private:
    bool try_wake(int timeout_ms);
    void _handle_ipc_connection();

    QString m_server_name;
    platform::InstanceLock m_lock;
    QLocalServer *m_server = nullptr;
};
