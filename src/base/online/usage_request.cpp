/*
 * Carries out the reporter's event post and its country lookup, folding every outcome into a Json
 * value so that the calling thread needs no error handling of its own. Both fill an HttpRequest,
 * hand it with the caller's SendToken to http_exchange, and pass a received body through
 * parse_object, which gives null for anything but an object. A post's result then goes to
 * is_delivered, which decides whether the event counts as sent.
 */
#include "base/online/usage_request.h"

#include "base/core/json_depth.h"
#include "base/online/http_exchange.h"
#include "base/online/send_threads.h"

namespace online {

namespace {

const char *const kUnknownCountry = "Desconocido";

Json failure(const QString &message)
{
    return Json{{"status", "error"}, {"message", message.toStdString()}};
}

// The body as a JSON object, or null when it is anything else (nested too deep included).
Json parse_object(const QByteArray &body)
{
    // The view borrows the bytes of `body` without copying them. Valid JSON of another kind, such
    // as `[1]` or `"ok"`, also ends as null.
    auto parsed = parse_json_text(std::string_view(body.constData(), size_t(body.size())));
    return parsed && parsed.value().is_object() ? std::move(parsed).value() : Json();
}

} // namespace

Json post_usage_request(const QUrl &endpoint, const Json &event, int timeout_ms, SendToken &token)
{
    try {
        if (endpoint.isEmpty())
            return failure(QStringLiteral("Sin dirección de envío"));
        HttpRequest request;
        request.url = endpoint;
        request.method = "POST";
        request.headers = {{"Content-Type", "application/json"}, {"User-Agent", "VADovada/" VD_APP_VERSION}};
        // With the replace handler, invalid UTF-8 in an event text becomes U+FFFD; the default
        // handler would throw and the event could not be posted.
        request.body = QByteArray::fromStdString(event.dump(-1, ' ', false, Json::error_handler_t::replace));
        request.timeout_ms = timeout_ms;
        request.max_body_bytes = kUsageReplyMaxBody;

        const HttpResult result = http_exchange(request, token);
        switch (result.outcome) {
        case HttpResult::Outcome::TimedOut: return failure(QStringLiteral("Tiempo de espera agotado"));
        case HttpResult::Outcome::Cancelled: return failure(QStringLiteral("Envío cancelado"));
        case HttpResult::Outcome::NoConnection:
            return failure(QStringLiteral("Sin conexión con el servidor: ") + result.error_text);
        case HttpResult::Outcome::Reply: break;
        }
        // Tested before parsing: a body cut off at the cap would otherwise be reported as an
        // invalid reply, hiding the real reason.
        if (result.body_over_cap)
            return failure(QStringLiteral("La respuesta supera %1 bytes").arg(kUsageReplyMaxBody));
        Json reply = parse_object(result.body);
        // The server's message is kept but its status is replaced: a 500 with {"status":
        // "success", "message": "x"} returns {"status": "error", "message": "x"}. The message
        // keeps its JSON type, so it need not be a text.
        if (result.status < 200 || result.status > 299) {
            // An error status never counts as delivered, whatever its body says.
            if (reply.is_object() && reply.contains("message"))
                return Json{{"status", "error"}, {"message", reply["message"]}};
            return failure(QStringLiteral("Error HTTP ") + QString::number(result.status));
        }
        if (reply.is_null())
            return failure(QStringLiteral("Respuesta no válida del servidor"));
        // Handed on as received, even without a "status" key; is_delivered treats such a reply as
        // undelivered.
        return reply;
    } catch (const std::exception &e) {
        return failure(QString::fromUtf8(e.what()));
    }
}

Json lookup_country(const QUrl &lookup, int timeout_ms, SendToken &token)
{
    try {
        if (lookup.isEmpty())
            return kUnknownCountry;
        HttpRequest request;
        request.url = lookup;
        request.headers = {{"User-Agent", "ZUVuzuze-Dud/1.0"}};
        request.timeout_ms = timeout_ms;
        request.max_body_bytes = kUsageReplyMaxBody;
        const HttpResult result = http_exchange(request, token);
        if (result.outcome != HttpResult::Outcome::Reply || result.body_over_cap)
            return kUnknownCountry;
        const Json reply = parse_object(result.body);
        // The contains test must come first, because operator[] on a const Json requires the key
        // to exist. A stored null is returned as null, not as the unknown country.
        if (reply.is_object() && reply.contains("country"))
            return reply["country"];
        return kUnknownCountry;
    } catch (const std::exception &) {
        return kUnknownCountry;
    }
}

bool is_delivered(const Json &reply)
{
    if (!reply.is_object())
        return false;
    const auto it = reply.find("status");
    // The type test guards get, which throws on a non-text value, and nothing here catches it. The
    // comparison is exact: "Success" is not delivered.
    return it != reply.end() && it->is_string() && it->get<std::string>() == "success";
}

} // namespace online
