#include "base/online/http_exchange.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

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
    for (const auto &[name, value] : request.headers)
        qrequest.setRawHeader(name, value);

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
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        reply->abort();
    });
    deadline.start(request.timeout_ms);
    if (!reply->isFinished())
        loop.exec();
    token.detach();
    deadline.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool aborted = reply->error() == QNetworkReply::OperationCanceledError;
    if (timed_out) {
        result.outcome = HttpResult::Outcome::TimedOut;
    } else if (status.isValid() && !aborted) {
        // A complete reply counts even when a cancel came in just after it.
        result.outcome = HttpResult::Outcome::Reply;
        result.status = status.toInt();
        result.body = reply->readAll();
    } else if (aborted || token.cancelled()) {
        result.outcome = HttpResult::Outcome::Cancelled;
    } else {
        result.outcome = HttpResult::Outcome::NoConnection;
        result.error_text = reply->errorString();
    }
    return result;
}

} // namespace online
