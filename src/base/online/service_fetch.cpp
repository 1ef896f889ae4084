/*
 * Makes one blocking request and sorts what comes back into a single result. The base address is
 * read from the settings at each call, and the caller's token goes into the exchange so that
 * another thread can cancel it. The answer is tested from the outside in: transport, status, size,
 * JSON syntax, JSON type; the record is filled only when all of them pass.
 */
#include "base/online/service_fetch.h"

#include "base/online/http_exchange.h"
#include "base/online/send_threads.h"
#include "base/settings/python_json.h"
#include "base/settings/service_settings.h"

namespace online {

ServiceFetch fetch_service_record(const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers,
                                  SendToken &token)
{
    // Starts as Failed, so the paths below that set only `error` are already complete.
    ServiceFetch fetch;
    HttpRequest request;
    request.url = service_endpoint(load_service_settings().service_base_url, path);
    if (request.url.isEmpty()) {
        fetch.error = QStringLiteral("Sin dirección del servicio configurada");
        return fetch;
    }
    request.headers = headers;
    request.timeout_ms = kServiceFetchTimeoutMs;
    request.max_body_bytes = kServiceFetchMaxBody;

    const HttpResult result = http_exchange(request, token);
    switch (result.outcome) {
    case HttpResult::Outcome::Cancelled: fetch.outcome = ServiceFetch::Outcome::Cancelled; return fetch;
    case HttpResult::Outcome::TimedOut:
        fetch.error = QStringLiteral("Tiempo de espera agotado (%1 s): ").arg(kServiceFetchTimeoutMs / 1000)
            + request.url.toDisplayString();
        return fetch;
    case HttpResult::Outcome::NoConnection: fetch.error = result.error_text; return fetch;
    case HttpResult::Outcome::Reply: break;
    }
    // Tested before the size, so an error page over the cap still reports its status. Another
    // success code, such as 204, ends here too.
    if (result.status != 200) {
        fetch.outcome = ServiceFetch::Outcome::HttpStatus;
        fetch.status = result.status;
        return fetch;
    }
    // Kept through the failures below: Failed with status 200 means that an answer came but could
    // not be used, while 0 means no reply was received.
    fetch.status = 200;
    if (result.body_over_cap) {
        fetch.error = QStringLiteral("La respuesta supera %1 bytes").arg(kServiceFetchMaxBody);
        return fetch;
    }
    auto parsed = pyjson::parse(std::string_view(result.body.constData(), size_t(result.body.size())));
    if (!parsed) {
        fetch.error = parsed.error();
        return fetch;
    }
    // A text such as [1, 2] parses well but has no keys to read.
    if (!parsed.value().is_object()) {
        fetch.error = QStringLiteral("la respuesta no es un objeto JSON");
        return fetch;
    }
    fetch.outcome = ServiceFetch::Outcome::Record;
    fetch.record = std::move(parsed).value();
    return fetch;
}

} // namespace online
