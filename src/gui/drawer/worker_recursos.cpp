/*
 * Downloads the install catalogue on its own thread and hands it over as a parsed object. `run`
 * starts from a failed result and replaces it only when each check has passed, so the single emit
 * at its end serves all paths.
 */
#include "gui/drawer/worker_recursos.h"

#include "base/core/json_depth.h"
#include "base/online/http_exchange.h"
#include "base/settings/service_settings.h"

WorkerRecursos::WorkerRecursos(QObject *parent) : QThread(parent) {}

WorkerRecursos::~WorkerRecursos()
{
    // Destroying a QThread that still runs is fatal; cancelling first keeps the wait short.
    cancel();
    wait();
}

void WorkerRecursos::cancel()
{
    m_token.cancel();
}

void WorkerRecursos::run()
{
    Json data = Json::object();
    bool success = false;
    try {
        QString base = load_service_settings().service_base_url;
        // A base ending in "//" loses both slashes, so the joined path has exactly one.
        while (base.endsWith(u'/'))
            base.chop(1);
        online::HttpRequest request;
        request.url = usable_service_url(base + QStringLiteral("/api/recursos.json"));
        request.headers = {{"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36"},
                           {"Accept", "application/json"}};
        request.timeout_ms = TIMEOUT_MS;
        request.max_body_bytes = MAX_BODY;
        // An empty address skips the request, and the failure is still reported below.
        if (!request.url.isEmpty()) {
            const online::HttpResult reply = online::http_exchange(request, m_token);
            if (reply.outcome == online::HttpResult::Outcome::Reply && reply.status == 200 && !reply.body_over_cap) {
                // Nested too deep, it is refused before nlohmann's reader sees it.
                auto parsed = parse_json_text(std::string_view(reply.body.constData(), size_t(reply.body.size())));
                if (parsed && parsed.value().is_object()) {
                    data = std::move(parsed).value();
                    success = true;
                }
            }
        }
    } catch (const std::exception &) {
        // Puts back the failed result, whatever the block had already set.
        data = Json::object();
        success = false;
    }
    emit finished_signal(data, success);
}
