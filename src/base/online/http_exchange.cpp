/*
 * Sends one request and blocks the calling thread in a local event loop until the reply finishes.
 * A passed time limit, an oversized body and a cancelled token all end the wait the same way, by
 * aborting the reply, so the flags set beside each abort are what tells the outcomes apart
 * afterwards. The token knows the reply only between attach() and detach().
 */
#include "base/online/http_exchange.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

#include "base/online/read_buffer.h"
#include "base/online/send_threads.h"

namespace online {

HttpResult http_exchange(const HttpRequest &request, SendToken &token)
{
    HttpResult result;
    if (token.cancelled()) {
        result.outcome = HttpResult::Outcome::Cancelled;
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest qrequest(request.url);
    // A redirect is never followed: its 3xx status is the reply, and the address
    // it names receives nothing.
    qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : request.headers)
        qrequest.setRawHeader(name, value);

    // Anything but the exact text "POST" goes out as a GET and its body is ignored. The reply is
    // declared after the manager, so it is destroyed first, while its parent still exists.
    std::unique_ptr<QNetworkReply> reply(request.method == "POST" ? manager.post(qrequest, request.body)
                                                                  : manager.get(qrequest));
    if (!token.attach(reply.get())) {
        reply->abort();
        result.outcome = HttpResult::Outcome::Cancelled;
        return result;
    }

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timed_out = false;
    // The body is taken as it arrives, so a cap holds before the whole of it is in memory.
    const qint64 cap = request.max_body_bytes;
    // The bound leaves room for one byte past the cap, the byte that proves the body too long: cap
    // 10000 gives 10001, cap 100 gives the floor of 8192.
    if (cap >= 0)
        bound_read_buffer(*reply, qMax<qint64>(cap + 1, 8192));
    QByteArray body;
    bool over_cap = false;
    // `over_cap` is set before abort(), because the abort can emit signals at once and the body
    // must not grow again.
    const auto take_body = [&] {
        if (over_cap)
            return;
        body += reply->readAll();
        if (cap >= 0 && body.size() > cap) {
            body.truncate(cap);
            over_cap = true;
            reply->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take_body);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        reply->abort();
    });
    deadline.start(request.timeout_ms);
    // A reply that has already finished will not emit `finished` again, and the loop would then
    // run until the deadline.
    if (!reply->isFinished())
        loop.exec();
    token.detach();
    deadline.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool aborted = reply->error() == QNetworkReply::OperationCanceledError;
    // The time-out and the cap also leave OperationCanceledError on the reply, so both are tested
    // before `aborted` is read as a cancel.
    if (timed_out) {
        result.outcome = HttpResult::Outcome::TimedOut;
    } else if (over_cap) {
        result.outcome = HttpResult::Outcome::Reply;
        result.status = status.toInt();
        result.body = std::move(body);
        result.body_over_cap = true;
    } else if (status.isValid() && !aborted) {
        // A complete reply counts even when a cancel came in just after it.
        take_body();
        result.outcome = HttpResult::Outcome::Reply;
        result.status = status.toInt();
        result.body = std::move(body);
        // The last take_body() can itself pass the cap, so the flag is copied here too.
        result.body_over_cap = over_cap;
    } else if (aborted || token.cancelled()) {
        result.outcome = HttpResult::Outcome::Cancelled;
    } else {
        result.outcome = HttpResult::Outcome::NoConnection;
        result.error_text = reply->errorString();
    }
    return result;
}

} // namespace online
