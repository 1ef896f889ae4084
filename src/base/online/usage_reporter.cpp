/*
 * Sends usage events to the configured endpoint in two ways: at once on a background thread, or
 * through a queue kept in the local data store. Queueing only writes to the store; a later sync
 * starts a worker that posts the stored events and afterwards takes the confirmed ones out of a
 * freshly loaded queue, so events added meanwhile survive. A shared pair of flags keeps the worker
 * single and remembers requests that arrive while it runs. The send token lets shutdown stop
 * either way of sending.
 */
#include "base/online/usage_reporter.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "base/online/send_threads.h"
#include "base/online/usage_request.h"
#include "base/settings/logger.h"
#include "base/settings/service_settings.h"
#include "base/settings/settings_store.h"
#include "platform/device_id.h"

namespace {

constexpr int kLookupTimeoutMs = 2000;
constexpr int kPostTimeoutMs = 15000;
// Atomic because the tests' setter and the send threads may use them at the same time.
std::atomic<int> g_lookup_timeout_ms{kLookupTimeoutMs};
std::atomic<int> g_post_timeout_ms{kPostTimeoutMs};

const char *const kQueueKey = "telemetry_queue";

std::mutex g_hook_mutex;
std::function<void()> g_queue_save_hook; // tests: runs between the second load and the save

void run_queue_save_hook()
{
    std::function<void()> hook;
    {
        // The hook is copied under the lock and run outside it, so a hook that replaces itself
        // does not deadlock.
        const std::lock_guard<std::mutex> lock(g_hook_mutex);
        hook = g_queue_save_hook;
    }
    if (hook)
        hook();
}

// One queue send at a time; a request meanwhile is remembered as one more run.
struct QueueSendState
{
    // Guards both flags. `running` is set before the worker's thread is started, and the worker
    // clears it in its last step.
    std::mutex mutex;
    bool running = false;
    bool again = false;
};

QueueSendState &queue_state()
{
    static QueueSendState *state = new QueueSendState; // outlives threads left at exit
    return *state;
}

std::string to_std(const QString &text)
{
    return text.toStdString();
}

QString reply_message(const Json &reply)
{
    // A reply that is not an object takes the same path as one without a message.
    const auto it = reply.is_object() ? reply.find("message") : reply.end();
    if (it == reply.end())
        return QStringLiteral("Desconocido");
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// Identity of a stored entry: its JSON text with keys sorted at every level.
std::string entry_identity(const Json &entry)
{
    // The text is parsed again as nlohmann::json because its objects sort their keys:
    // {"b":1,"a":2} and {"a":2,"b":1} get the same identity, so key order does not matter when
    // entries are matched.
    return nlohmann::json::parse(entry.dump()).dump();
}

// "action" first, the stored keys in their order, then the version and system
// of this moment unless the entry carries its own "version_app".
Json posted_form(const Json &entry)
{
    Json event = Json::object();
    // Set first to take the first place; an entry with its own "action" replaces the value below.
    event["action"] = "telemetria";
    for (const auto &[key, value] : entry.items())
        event[key] = value;
    // Entries made by queue_telemetry carry no version, so they report the program and system that
    // post them, not those that queued them. An entry with its own version gets no system added
    // either, which avoids pairing an old version with today's system.
    if (!entry.contains("version_app")) {
        event["version_app"] = VD_APP_VERSION;
        event["os_version"] = to_std(UsageReporter::os_version());
    }
    return event;
}

void send_immediate(const Json &event_head, online::SendToken &token)
{
    const ServiceSettings settings = load_service_settings();
    // Tested before the country lookup, so without an endpoint no request goes out at all.
    const QUrl endpoint = usable_service_url(settings.usage_endpoint);
    if (endpoint.isEmpty())
        return;
    Json event = event_head;
    event["pais"] = online::lookup_country(usable_service_url(settings.geoip_url), g_lookup_timeout_ms, token);
    event["version_app"] = VD_APP_VERSION;
    event["os_version"] = to_std(UsageReporter::os_version());
    // The lookup may have blocked for a while; a cancel that arrived meanwhile stops the event
    // before it is posted.
    if (token.cancelled())
        return;
    const Json reply = online::post_usage_request(endpoint, event, g_post_timeout_ms, token);
    // An event that fails here is logged and not queued, so it is not tried again.
    if (!online::is_delivered(reply))
        vdlog::error(QStringLiteral("Fallo en telemetría (Servidor): ") + reply_message(reply));
}

// Removes one equal entry of the re-read queue per delivery, keeping the rest in order.
void remove_delivered(Json &data, std::map<std::string, int> delivered)
{
    if (!data.is_object())
        data = Json::object();
    const auto it = data.find(kQueueKey);
    Json kept = Json::array();
    if (it != data.end() && it->is_array()) {
        for (const Json &entry : *it) {
            // Counts let equal entries be told apart by number: with two equal entries and one
            // delivery, the first uses up the count and is dropped, the second finds 0 and is
            // kept. The map is a copy, so using it up does not affect the caller.
            auto hit = delivered.find(entry_identity(entry));
            if (hit != delivered.end() && hit->second > 0)
                --hit->second;
            else
                kept.push_back(entry);
        }
    } else if (it != data.end()) {
        return; // a foreign value is left as it is
    }
    data[kQueueKey] = std::move(kept);
}

void send_queue_once(online::SendToken &token)
{
    const QUrl endpoint = usable_service_url(load_service_settings().usage_endpoint);
    if (endpoint.isEmpty())
        return;
    // A snapshot: `batch` refers into it, so it must live until the loop ends.
    const Json store = load_local_data();
    const auto it = store.is_object() ? store.find(kQueueKey) : store.end();
    if (it == store.end() || !it->is_array() || it->empty())
        return;
    const Json &batch = *it;

    std::map<std::string, int> delivered;
    int delivered_count = 0;
    for (const Json &entry : batch) {
        // Leaves the loop and not the function, since entries already delivered must still be
        // removed or the next run would post them again.
        if (token.cancelled())
            break;
        if (!entry.is_object())
            continue; // not ours to post; it stays where it is
        const Json reply = online::post_usage_request(endpoint, posted_form(entry), g_post_timeout_ms, token);
        // An entry that was not confirmed gets no count and so stays queued for a later run; the
        // loop goes on with the next one.
        if (online::is_delivered(reply)) {
            vdlog::info(QStringLiteral("Telemetría offline enviada con éxito al servidor."));
            ++delivered[entry_identity(entry)];
            ++delivered_count;
        }
    }
    // Stopped at exit with nothing delivered: the queue is already right.
    if (token.cancelled() && delivered_count == 0)
        return;
    // Entries queued while the batch was out are in this fresh load and stay.
    modify_local_data([&delivered](Json &data) {
        run_queue_save_hook();
        remove_delivered(data, delivered);
    });
}

void run_queue_sends(online::SendToken &token)
{
    QueueSendState &state = queue_state();
    for (;;) {
        // An exception that got past this loop would leave `running` set, and later syncs would
        // then only ask for another run that nobody makes.
        try {
            send_queue_once(token);
        } catch (const std::exception &e) {
            vdlog::warning(QStringLiteral("Error enviando la telemetría pendiente: ") + QString::fromUtf8(e.what()));
        }
        const std::lock_guard<std::mutex> lock(state.mutex);
        // Testing `again` and clearing `running` under one lock leaves no gap: a request is either
        // seen here or finds no worker and starts its own. A cancelled worker drops the pending
        // request.
        if (!state.again || token.cancelled()) {
            state.running = false;
            state.again = false;
            return;
        }
        state.again = false;
    }
}

} // namespace

UsageReporter::UsageReporter()
{
    QDir().mkpath(QFileInfo(service_settings_path()).absolutePath()); // the per-user folder
    m_config_path = get_config_path();
}

void UsageReporter::send_telemetry(const QString &hwid, const QString &rol, const QString &accion, qint64 piezas,
                                   int uso_cnc) const
{
    // Built on the caller's thread and captured by value, so the job does not depend on the
    // caller's strings. The country is left to the job because looking it up blocks.
    const Json head = {{"action", "telemetria"}, {"hardware_id", to_std(hwid)},
                       {"rol", to_std(rol)},     {"accion", to_std(accion)},
                       {"piezas", piezas},       {"uso_cnc", uso_cnc}};
    // The result is not used: once shutdown has begun the start is refused and the event is lost.
    online::start_send_thread([head](online::SendToken &token) { send_immediate(head, token); });
}

void UsageReporter::queue_telemetry(const QString &rol, const QString &accion, qint64 piezas, int uso_cnc) const
{
    // Exceptions from the settings or the store end here as a log line, so the caller's own work
    // goes on.
    try {
        // Without an endpoint nothing is ever posted, so nothing is kept for it.
        if (usable_service_url(load_service_settings().usage_endpoint).isEmpty())
            return;
        const Json entry = {{"hardware_id", to_std(device_id())},
                            {"rol", to_std(rol)},
                            {"accion", to_std(accion)},
                            {"piezas", piezas},
                            {"uso_cnc", uso_cnc}};
        modify_local_data([&entry](Json &data) {
            if (!data.is_object())
                data = Json::object();
            // The index creates a missing key as null. That is why null becomes an empty queue
            // without a warning, while any other non-array is replaced with one.
            Json &queue = data[kQueueKey];
            if (!queue.is_array()) {
                if (!queue.is_null())
                    vdlog::warning(QStringLiteral("Cola de telemetría no válida; se reinicia."));
                queue = Json::array();
            }
            queue.push_back(entry);
            if (queue.size() > UsageReporter::QUEUE_LIMIT) {
                // New entries go to the back, so the oldest are at the front. A full queue loses
                // one per call; one stored well over the limit is cut back in a single step.
                const size_t dropped = queue.size() - UsageReporter::QUEUE_LIMIT;
                auto &items = queue.get_ref<Json::array_t &>();
                items.erase(items.begin(), items.begin() + std::ptrdiff_t(dropped));
                vdlog::warning(QStringLiteral("Cola de telemetría llena: se descartaron los %1 eventos más antiguos.")
                                   .arg(dropped));
            }
        });
    } catch (const std::exception &e) {
        vdlog::warning(QStringLiteral("No se pudo guardar la telemetría pendiente: ") + QString::fromUtf8(e.what()));
    }
}

void UsageReporter::sync_telemetry_silently() const
{
    QueueSendState &state = queue_state();
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        // A worker that is already running may have taken its snapshot, so it is asked for one
        // more run instead of starting a second worker that could post the same entries twice.
        if (state.running) {
            state.again = true;
            return;
        }
        state.running = true;
    }
    if (!online::start_send_thread(run_queue_sends)) {
        // No worker was started to clear the flag, so it is cleared here; otherwise later syncs
        // would take one to be active.
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.running = false;
    }
}

QString UsageReporter::device_id()
{
    return platform::device_id();
}

QString UsageReporter::role_label(const Json &settings)
{
    if (settings.is_object()) {
        const auto it = settings.find("rol");
        // Only a text is taken; a missing or differently typed role gets the default label, while
        // an empty text is returned as it is.
        if (it != settings.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return QString::fromLatin1(DEFAULT_ROLE_LABEL);
}

QString UsageReporter::os_version()
{
    // The system's own name and release: "Windows 10", "Linux 6.1.0", "Darwin 23.1.0".
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("winnt"))
        return QStringLiteral("Windows ") + QSysInfo::productVersion();
    QString name = kernel;
    if (kernel == QLatin1String("darwin"))
        name = QStringLiteral("Darwin");
    else if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

void UsageReporter::shutdown_all()
{
    // Blocks for up to 2 s; later sends are refused until resume_after_shutdown_for_tests is
    // called.
    online::shutdown_send_threads(std::chrono::milliseconds(2000));
}

bool UsageReporter::idle()
{
    return online::send_threads_idle();
}

void UsageReporter::set_timeouts_for_tests(int lookup_ms, int post_ms)
{
    // Zero or a negative number brings back the normal time limit, which lets a test undo its
    // change.
    g_lookup_timeout_ms = lookup_ms > 0 ? lookup_ms : kLookupTimeoutMs;
    g_post_timeout_ms = post_ms > 0 ? post_ms : kPostTimeoutMs;
}

void UsageReporter::set_queue_save_hook_for_tests(std::function<void()> hook)
{
    const std::lock_guard<std::mutex> lock(g_hook_mutex);
    g_queue_save_hook = std::move(hook);
}

void UsageReporter::resume_after_shutdown_for_tests()
{
    online::resume_send_threads();
}
