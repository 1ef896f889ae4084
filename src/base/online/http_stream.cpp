/*
 * Streams the reply to one POST on the calling thread: post() waits for the status and headers,
 * then read() hands out the body in pieces. Both wait through wait_until(), which runs a short
 * event loop per wait under a silence bound and a total bound. The first failure is kept by
 * fail(), which also aborts the reply, and read() then gives only Failed. The token stays attached
 * until close().
 */
#include "base/online/http_stream.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "base/online/read_buffer.h"
#include "base/online/send_threads.h"

namespace online {

namespace {

// Qt keeps at most this much of the body unread; beyond it the socket waits.
constexpr qint64 kReadBuffer = 1 << 20;

} // namespace

HttpStream::HttpStream(SendToken &token, Limits limits) : m_token(token), m_limits(limits) {}

HttpStream::~HttpStream()
{
    close();
}

void HttpStream::close()
{
    if (!m_reply)
        return;
    // Detached before the reply is freed, so that a cancel from another thread cannot reach a
    // deleted object.
    m_token.detach();
    if (!m_reply->isFinished())
        m_reply->abort();
    m_reply.reset();
}

void HttpStream::fail(Failure failure, const QString &text)
{
    // The abort below gives the reply an error of its own; keeping the first failure stops that
    // error from replacing, say, TotalTimedOut.
    if (m_failure != Failure::None)
        return;
    m_failure = failure;
    m_error_text = text;
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
}

void HttpStream::take_reply_error()
{
    // A cancel also reaches the reply as an error, so the token is asked first.
    if (m_token.cancelled())
        fail(Failure::Cancelled, QStringLiteral("Operación cancelada"));
    else
        fail(Failure::Network, m_reply->errorString());
}

template <typename Ready>
bool HttpStream::wait_until(Ready ready)
{
    // True also comes back when the reply ended without `ready` holding, so callers test their
    // condition again.
    while (!ready() && !m_reply->isFinished()) {
        if (m_token.cancelled()) {
            fail(Failure::Cancelled, QStringLiteral("Operación cancelada"));
            return false;
        }
        const qint64 remaining = m_total.remainingTime();
        // A deadline that never expires reports -1, so only 0 means the time is used up. With
        // 12000 ms left and a wait_ms of 30000, the timer below runs 12000 ms and its expiry
        // counts as TotalTimedOut.
        if (remaining == 0) {
            fail(Failure::TotalTimedOut, QStringLiteral("Tiempo máximo de la transferencia agotado"));
            return false;
        }
        // Whichever bound comes first ends this wait.
        const bool total_bound = remaining >= 0 && remaining < m_limits.wait_ms;
        QEventLoop loop;
        QTimer quiet;
        quiet.setSingleShot(true);
        quiet.setTimerType(Qt::PreciseTimer);
        bool silent = false;
        QObject::connect(&quiet, &QTimer::timeout, &loop, [&] {
            silent = true;
            loop.quit();
        });
        QObject::connect(m_reply.get(), &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
        // Headers can arrive before any body byte; this signal wakes post() for them.
        QObject::connect(m_reply.get(), &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
        QObject::connect(m_reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        quiet.start(int(total_bound ? remaining : m_limits.wait_ms));
        loop.exec();
        // Data or the end may have come in the same turn as the timer, and then the wait
        // succeeded.
        if (silent && !ready() && !m_reply->isFinished()) {
            if (total_bound)
                fail(Failure::TotalTimedOut, QStringLiteral("Tiempo máximo de la transferencia agotado"));
            else
                fail(Failure::WaitTimedOut,
                     QStringLiteral("El servidor no respondió en %1 segundos.").arg(m_limits.wait_ms / 1000.0));
            return false;
        }
    }
    return true;
}

bool HttpStream::post(const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body)
{
    m_total = QDeadlineTimer(m_limits.total_ms);
    m_manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (m_direct_max > 0)
        request.setAttribute(QNetworkRequest::MaximumDownloadBufferSizeAttribute, m_direct_max);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    m_reply.reset(m_manager->post(request, body));
    bound_read_buffer(*m_reply, kReadBuffer);
    if (!m_token.attach(m_reply.get())) {
        fail(Failure::Cancelled, QStringLiteral("Operación cancelada"));
        return false;
    }
    const auto headers_in = [this] { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); };
    if (!wait_until(headers_in))
        return false;
    // The reply ended without ever giving a status, so there was no HTTP answer.
    if (!headers_in()) {
        take_reply_error();
        return false;
    }
    m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return true;
}

QByteArray HttpStream::header(const QByteArray &name) const
{
    if (!m_reply)
        return {};
    for (const auto &[key, value] : m_reply->rawHeaderPairs())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

std::optional<HttpStream::DirectBody> HttpStream::direct_body() const
{
    if (!m_reply)
        return std::nullopt;
    const QVariant buffer = m_reply->attribute(QNetworkRequest::DownloadBufferAttribute);
    if (!buffer.isValid())
        return std::nullopt;
    bool known = false;
    // The size is the announced one, not the number of bytes received so far.
    const qint64 size = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known)
        return std::nullopt;
    return DirectBody{buffer.value<QSharedPointer<char>>(), size};
}

HttpStream::Read HttpStream::read(QByteArray &piece, qint64 max_bytes)
{
    piece.clear();
    // After a broken transfer the failure is recorded only once the buffer is empty, so the bytes
    // that did arrive are still handed out before this test stops the reading.
    if (!m_reply || m_failure != Failure::None)
        return Read::Failed;
    if (!wait_until([this] { return m_reply->bytesAvailable() > 0; }))
        return Read::Failed;
    // wait_until() returns at once while bytes are waiting and does not look at the total then;
    // without this test a server that keeps sending could outlast it.
    if (m_total.hasExpired()) {
        fail(Failure::TotalTimedOut, QStringLiteral("Tiempo máximo de la transferencia agotado"));
        return Read::Failed;
    }
    if (m_reply->bytesAvailable() > 0) {
        piece = m_reply->read(max_bytes);
        return Read::Data;
    }
    // Finished with nothing left to read.
    if (m_reply->error() != QNetworkReply::NoError) {
        take_reply_error();
        return Read::Failed;
    }
    return Read::End;
}

} // namespace online
