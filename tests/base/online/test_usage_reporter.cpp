/*
 * Checks the usage reporter's two ways of sending: an immediate event, which looks up the country
 * and is posted once, and a stored queue, whose entries stay until the service confirms them. The
 * sends run in the background, so a test scripts the loopback server, starts a send, waits until
 * the reporter is idle and then looks at the recorded requests, the log and the stored queue.
 * Timeouts, the idle state and the shutdown state belong to the class and not to an instance, so
 * tests must restore them. The later tests hold replies back to fix the moment at which another
 * writer or the shutdown comes in.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>
#include <QTest>

#include <atomic>
#include <thread>

#include "base/online/usage_reporter.h"
#include "base/settings/logger.h"
#include "base/settings/settings_store.h"
#include "platform/device_id.h"
#include "support/deep_json.h"
#include "support/loopback_http_server.h"
#include "support/test_env.h"
#include "test_online.h"

using namespace Qt::StringLiterals;

// Compares JSON texts: key order and integer/float kinds count.
#define JCOMPARE(actual, expected)                                                                                     \
    QCOMPARE(QString::fromStdString(Json(actual).dump()), QString::fromStdString(Json(expected).dump()))

namespace {

// Well above the 300 ms and 800 ms limits set in init, so a wait runs out only when a send is
// really stuck.
constexpr int kWaitMs = 8000;

// Json::parse throws on malformed text, so a request body that isn't JSON can't pass unnoticed.
Json body_of(const RecordedRequest &request)
{
    return Json::parse(request.body.toStdString());
}

// Keys come in their stored order, so comparing this list checks the order as well as the names.
QStringList keys_of(const Json &object)
{
    QStringList keys;
    for (const auto &item : object.items())
        keys.append(QString::fromStdString(item.key()));
    return keys;
}

// Null means the key is absent, which the tests tell apart from an empty list. The check for the
// key comes first because reading a missing key from a const object isn't allowed.
Json stored_queue()
{
    const Json data = load_local_data();
    return data.contains("telemetry_queue") ? data["telemetry_queue"] : Json();
}

// Writes the store directly, without the reporter's limit or endpoint check, so a test can start
// from any queue. The other keys of the store are kept.
void set_queue(const Json &queue)
{
    QVERIFY(modify_local_data([&queue](Json &data) { data["telemetry_queue"] = queue; }));
}

// Most fields are fixed; piezas serves as the mark by which a test recognises an entry. Two calls
// with the same arguments give equal entries, which the duplicate tests rely on.
Json entry(const char *accion, int piezas, int uso_cnc = 0)
{
    return Json{
        {"hardware_id", "hw-1"}, {"rol", "Master"}, {"accion", accion}, {"piezas", piezas}, {"uso_cnc", uso_cnc}};
}

// The match is case-sensitive: "Telemetría" doesn't find a line that has only "telemetría".
QStringList lines_with(const vdlog::Capture &capture, const QString &fragment)
{
    return capture.lines().filter(fragment);
}

} // namespace

// The order matters: the settings file goes into the environment's folder and needs the addresses
// of a server that is already listening.
void TestUsageReporter::init()
{
    m_env = std::make_unique<TestEnv>();
    m_server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_server->start());
    // The first limit is for the country lookup, the second for the post. They are shared by all
    // reporters, so a temporary one created in a test obeys them too.
    UsageReporter::set_timeouts_for_tests(300, 800);
    write_service(m_server->url(QStringLiteral("/usage")), m_server->url(QStringLiteral("/geo")));
}

void TestUsageReporter::cleanup()
{
    // Held replies go out first, otherwise a send could stay waiting for one until its timeout.
    // The server and the environment are removed only once the reporter is idle, because a running
    // send still uses both.
    m_server->release_held();
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    m_server.reset();
    m_env.reset();
    // Zeros bring the built-in limits back.
    UsageReporter::set_timeouts_for_tests(0, 0);
}

void TestUsageReporter::write_service(const QString &usage, const QString &geoip)
{
    // The same file that the settings loader reads; tests call this again to change the addresses
    // between sends.
    QSettings ini(m_env->user_folder() + QStringLiteral("/vadovada_service.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("service/usage_endpoint"), usage);
    ini.setValue(QStringLiteral("service/geoip_url"), geoip);
    ini.sync();
}

// ---------------------------------------------------------------- immediate send

void TestUsageReporter::constructorMakesFolderAndSendsNothing()
{
    // The folder exists by now because init wrote the settings into it. It is removed so that its
    // presence afterwards can only come from the constructor.
    QDir(m_env->user_folder()).removeRecursively();
    const UsageReporter reporter;
    QVERIFY(QFileInfo(m_env->user_folder()).isDir());
    QCOMPARE(reporter.config_path(), get_config_path());
    // Runs the event loop for a moment, so that a request sent by mistake would arrive and be
    // recorded.
    QTest::qWait(50);
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(!QFile::exists(get_config_path()));
}

void TestUsageReporter::immediateEventKeysAndHeaders()
{
    m_server->set_handler([](const RecordedRequest &request) {
        if (request.path == "/geo")
            return ScriptedReply::json(200, R"({"ip": "1.2.3.4", "country": "ES"})");
        // A reply left at its defaults counts as a delivery, here and in the tests below.
        return ScriptedReply();
    });
    vdlog::Capture capture;
    // The temporary reporter is gone at the end of this statement while its send goes on, so the
    // background work can't depend on the instance. That is also why idle() is asked of the class.
    UsageReporter().send_telemetry(QStringLiteral("hw-1"), QStringLiteral("Profesional"),
                                   QStringLiteral("Exportar_PDF"), 42, 0);
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);

    const auto lookups = m_server->requests_to("/geo");
    QCOMPARE(lookups.size(), 1);
    QCOMPARE(lookups[0].method, QByteArray("GET"));
    QCOMPARE(lookups[0].headers.value("user-agent"), QByteArray("ZUVuzuze-Dud/1.0"));

    const auto posts = m_server->requests_to("/usage");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].method, QByteArray("POST"));
    QVERIFY(posts[0].headers.value("content-type").startsWith("application/json"));
    const Json event = body_of(posts[0]);
    // The full key list in order: an added, missing or moved key fails here, before the values are
    // looked at.
    QCOMPARE(keys_of(event),
             (QStringList{u"action"_s, u"hardware_id"_s, u"rol"_s, u"accion"_s, u"piezas"_s, u"uso_cnc"_s, u"pais"_s,
                          u"version_app"_s, u"os_version"_s}));
    JCOMPARE(event["action"], Json("telemetria"));
    JCOMPARE(event["hardware_id"], Json("hw-1"));
    JCOMPARE(event["rol"], Json("Profesional"));
    JCOMPARE(event["accion"], Json("Exportar_PDF"));
    QVERIFY(event["piezas"].is_number_integer());
    JCOMPARE(event["piezas"], Json(42));
    QVERIFY(event["uso_cnc"].is_number_integer());
    JCOMPARE(event["uso_cnc"], Json(0));
    JCOMPARE(event["pais"], Json("ES"));
    JCOMPARE(event["version_app"], Json("2.4.0"));
    QCOMPARE(QString::fromStdString(event["os_version"].get<std::string>()), UsageReporter::os_version());
    QVERIFY(capture.lines().filter(QStringLiteral("ERROR")).isEmpty());
    QVERIFY(stored_queue().is_null()); // the queue is not touched
}

void TestUsageReporter::lookupCountry_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    // JSON text and not a plain string, because the value is passed on with whatever type it had:
    // an object stays an object, and a string keeps its quotes.
    QTest::addColumn<QByteArray>("expected"); // JSON text of "pais"
    QTest::newRow("country") << 200 << QByteArray(R"({"country": "MX"})") << QByteArray(R"("MX")");
    QTest::newRow("error status with country") << 500 << QByteArray(R"({"country": "CO"})") << QByteArray(R"("CO")");
    QTest::newRow("value as received") << 200 << QByteArray(R"({"country": {"code": 34}})")
                                       << QByteArray(R"({"code": 34})");
    QTest::newRow("no country key") << 200 << QByteArray(R"({"ip": "1.2.3.4"})") << QByteArray(R"("Desconocido")");
    QTest::newRow("not json") << 200 << QByteArray("<html>hola</html>") << QByteArray(R"("Desconocido")");
    QTest::newRow("json list") << 200 << QByteArray(R"(["ES"])") << QByteArray(R"("Desconocido")");
    // The country key is there, but the depth of its value makes the reader turn down the whole
    // reply, so the fallback is used.
    QTest::newRow("nested too deep") << 200 << R"({"country": )" + nested_arrays_text(70000) + "}"
                                     << QByteArray(R"("Desconocido")");
    QTest::newRow("empty body") << 404 << QByteArray() << QByteArray(R"("Desconocido")");
}

void TestUsageReporter::lookupCountry()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, expected);
    // The handler refers to this row's variables, so the send must be over before the function
    // returns; the wait for idle sees to that.
    m_server->set_handler([&](const RecordedRequest &request) {
        return request.path == "/geo" ? ScriptedReply::json(status, reply) : ScriptedReply();
    });
    UsageReporter().send_telemetry(QStringLiteral("hw"), QStringLiteral("r"), QStringLiteral("Planos_CNC"), 1, 0);
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    const auto posts = m_server->requests_to("/usage");
    QCOMPARE(posts.size(), 1);
    // Parsing the expected text and dumping it again removes differences in spacing, leaving only
    // keys, order and values to compare.
    JCOMPARE(body_of(posts[0])["pais"], Json::parse(expected.toStdString()));
}

void TestUsageReporter::lookupTimesOut()
{
    // The lookup never gets an answer, so it ends at its own limit. The event must still be
    // posted, with the country unknown.
    m_server->set_handler([](const RecordedRequest &request) {
        return request.path == "/geo" ? ScriptedReply::silent() : ScriptedReply();
    });
    QElapsedTimer clock;
    clock.start();
    UsageReporter().send_telemetry(QStringLiteral("hw"), QStringLiteral("r"), QStringLiteral("Planos_CNC"), 0, 0);
    QVERIFY(clock.elapsed() < 500); // returns at once
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    const auto posts = m_server->requests_to("/usage");
    QCOMPARE(posts.size(), 1);
    JCOMPARE(body_of(posts[0])["pais"], Json("Desconocido"));

    // No lookup address: no lookup, and the country is unknown.
    write_service(m_server->url(QStringLiteral("/usage")), QString());
    UsageReporter().send_telemetry(QStringLiteral("hw"), QStringLiteral("r"), QStringLiteral("Planos_CNC"), 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    // The server's record covers the whole test: the single lookup is the one from the first send,
    // so the second made none, and index 1 below is the second send's post.
    QCOMPARE(m_server->requests_to("/geo").size(), 1);
    JCOMPARE(body_of(m_server->requests_to("/usage").value(1))["pais"], Json("Desconocido"));
}

void TestUsageReporter::immediateReply_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("logged"); // empty: nothing logged
    // What the rows show: only status 200 together with the text "success" counts as delivered.
    // Otherwise the reply's own message is logged if it has one; without it, a status other than
    // 200 gives "Error HTTP" and the number, and a 200 gives "Desconocido". So 403 with a message
    // logs "Prohibido", while 500 claiming success logs "Error HTTP 500".
    QTest::newRow("success") << 200 << QByteArray(R"({"status": "success"})") << QString();
    QTest::newRow("error with message") << 200 << QByteArray(R"({"status": "error", "message": "Cuota superada"})")
                                        << "Fallo en telemetría (Servidor): Cuota superada";
    QTest::newRow("error without message")
        << 200 << QByteArray(R"({"status": "error"})") << "Fallo en telemetría (Servidor): Desconocido";
    QTest::newRow("no status") << 200 << QByteArray(R"({"ok": true})") << "Fallo en telemetría (Servidor): Desconocido";
    QTest::newRow("status not text") << 200 << QByteArray(R"({"status": true})")
                                     << "Fallo en telemetría (Servidor): Desconocido";
    QTest::newRow("error status claiming success")
        << 500 << QByteArray(R"({"status": "success"})") << "Fallo en telemetría (Servidor): Error HTTP 500";
    QTest::newRow("error status with message") << 403 << QByteArray(R"({"status": "error", "message": "Prohibido"})")
                                               << "Fallo en telemetría (Servidor): Prohibido";
    QTest::newRow("not json") << 200 << QByteArray("<html></html>")
                              << "Fallo en telemetría (Servidor): Respuesta no válida del servidor";
    // The success text alone is not enough: nesting in a key nobody reads still makes the whole
    // reply invalid.
    QTest::newRow("nested too deep") << 200 << R"({"status": "success", "x": )" + nested_arrays_text(64) + "}"
                                     << "Fallo en telemetría (Servidor): Respuesta no válida del servidor";
}

void TestUsageReporter::immediateReply()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, logged);
    m_server->set_handler([&](const RecordedRequest &request) {
        return request.path == "/usage" ? ScriptedReply::json(status, reply)
                                        : ScriptedReply::json(200, R"({"country": "ES"})");
    });
    vdlog::Capture capture;
    UsageReporter().send_telemetry(QStringLiteral("hw"), QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 3, 0);
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    QCOMPARE(m_server->requests_to("/usage").size(), 1); // never retried
    const QStringList failures = lines_with(capture, QStringLiteral("Fallo en telemetría"));
    if (logged.isEmpty()) {
        QVERIFY(failures.isEmpty());
    } else {
        // The whole list is compared, so there must be exactly one such line, with this level and
        // this text.
        QCOMPARE(failures, QStringList{QStringLiteral("ERROR - ") + logged});
    }
    QVERIFY(stored_queue().is_null()); // an undelivered immediate event is not queued
}

void TestUsageReporter::immediateRefused()
{
    // Nothing listens on this port, so the connection is refused. It serves for both addresses:
    // the lookup fails as well, and the post must still be tried and its failure logged.
    const QString closed = QStringLiteral("http://127.0.0.1:%1/usage").arg(LoopbackHttpServer::closed_port());
    write_service(closed, closed);
    vdlog::Capture capture;
    UsageReporter().send_telemetry(QStringLiteral("hw"), QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 3, 0);
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    const QStringList failures = lines_with(capture, QStringLiteral("Fallo en telemetría (Servidor): Sin conexión"));
    QCOMPARE(failures.size(), 1);
    QVERIFY(failures[0].startsWith(QStringLiteral("ERROR - ")));
}

void TestUsageReporter::immediateTimesOut()
{
    m_server->set_handler([](const RecordedRequest &request) {
        return request.path == "/usage" ? ScriptedReply::silent() : ScriptedReply::json(200, R"({"country": "ES"})");
    });
    vdlog::Capture capture;
    QElapsedTimer clock;
    clock.start();
    UsageReporter().send_telemetry(QStringLiteral("hw"), QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 3, 0);
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    // The post's limit is 800 ms; the 50 ms less leaves room for timer inaccuracy. A failure that
    // came back at once would be caught here.
    QVERIFY(clock.elapsed() >= 750); // the post's time-out, not earlier
    QCOMPARE(lines_with(capture, QStringLiteral("Fallo en telemetría (Servidor): Tiempo de espera agotado")).size(), 1);
}

void TestUsageReporter::emptyEndpointSendsNothing()
{
    write_service(QString(), m_server->url(QStringLiteral("/geo")));
    // One entry is put in beforehand, so that the queue's send has something it could wrongly post
    // or drop.
    set_queue(Json::array({entry("Exportar_Excel", 1)}));
    const UsageReporter reporter;
    reporter.send_telemetry(QStringLiteral("hw"), QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 3, 0);
    reporter.sync_telemetry_silently();
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    QVERIFY(m_server->requests().isEmpty()); // not even the lookup
    JCOMPARE(stored_queue(), Json::array({entry("Exportar_Excel", 1)}));

    // An address of another host over plain HTTP is not used either.
    write_service(QStringLiteral("http://servicio.example/usage"), QString());
    reporter.send_telemetry(QStringLiteral("hw"), QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 3, 0);
    reporter.sync_telemetry_silently();
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    JCOMPARE(stored_queue(), Json::array({entry("Exportar_Excel", 1)}));
}

// ---------------------------------------------------------------- queue

void TestUsageReporter::queueEntryKeys()
{
    const UsageReporter reporter;
    // The hardware identifier isn't passed in; the entry must carry the device's own, as checked
    // below.
    reporter.queue_telemetry(QStringLiteral("Máster"), QStringLiteral("Exportar_Excel"), 12, 1);
    reporter.queue_telemetry(QStringLiteral("Máster"), QStringLiteral("Exportar_Excel"), 3, 0);
    QVERIFY(m_server->requests().isEmpty());
    const Json queue = stored_queue();
    QCOMPARE(queue.size(), size_t(2));
    // Only what is known at the time of the event is stored. The action, the app version and the
    // system version are added when the entry is posted.
    QCOMPARE(keys_of(queue[0]), (QStringList{u"hardware_id"_s, u"rol"_s, u"accion"_s, u"piezas"_s, u"uso_cnc"_s}));
    JCOMPARE(queue[0]["hardware_id"], Json(UsageReporter::device_id().toStdString()));
    JCOMPARE(queue[0]["rol"], Json("Máster"));
    QVERIFY(queue[0]["piezas"].is_number_integer());
    JCOMPARE(queue[0]["piezas"], Json(12));
    JCOMPARE(queue[0]["uso_cnc"], Json(1));
    JCOMPARE(queue[1]["piezas"], Json(3)); // oldest first
}

void TestUsageReporter::queueReplacesForeignValue()
{
    // A neighbouring key and a queue of the wrong type: the queue has to be replaced by a list,
    // and the neighbour must survive.
    QVERIFY(modify_local_data([](Json &data) {
        data["otra"] = 1;
        data["telemetry_queue"] = "no es una lista";
    }));
    vdlog::Capture capture;
    UsageReporter().queue_telemetry(QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 1, 0);
    const Json data = load_local_data();
    JCOMPARE(data["otra"], Json(1));
    QVERIFY(data["telemetry_queue"].is_array());
    QCOMPARE(data["telemetry_queue"].size(), size_t(1));
    // The replaced value is reported once and not dropped silently.
    QCOMPARE(lines_with(capture, QStringLiteral("WARNING")).size(), 1);
}

// Nothing would ever post the entries: none are kept.
void TestUsageReporter::queueNeedsAnEndpoint()
{
    write_service(QString(), QString());
    const UsageReporter reporter;
    for (int i = 0; i < 3; ++i)
        reporter.queue_telemetry(QStringLiteral("r"), QStringLiteral("Exportar_Excel"), i, 0);
    // Null and not an empty list: the key was never created.
    QVERIFY(stored_queue().is_null());
    // Stands for entries left from a time when an endpoint was set.
    set_queue(Json::array({entry("Exportar_Excel", 1)}));
    reporter.queue_telemetry(QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 2, 0);
    JCOMPARE(stored_queue(), Json::array({entry("Exportar_Excel", 1)})); // what was there stays
    QVERIFY(m_server->requests().isEmpty());
}

void TestUsageReporter::queueKeepsTheNewest_data()
{
    // With one entry added, dropped is before + 1 - limit: limit - 1 gives 0, limit gives 1, and
    // limit + 5 gives 6, so a queue that is already too long is cut back in one go.
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("dropped");
    QTest::newRow("room for one more") << int(UsageReporter::QUEUE_LIMIT) - 1 << 0;
    QTest::newRow("full: the oldest goes") << int(UsageReporter::QUEUE_LIMIT) << 1;
    QTest::newRow("over the limit already") << int(UsageReporter::QUEUE_LIMIT) + 5 << 6;
}

void TestUsageReporter::queueKeepsTheNewest()
{
    QFETCH(int, before);
    QFETCH(int, dropped);
    Json queue = Json::array();
    // piezas equals the position, so after the cut the first entry left carries the number of
    // entries dropped.
    for (int i = 0; i < before; ++i)
        queue.push_back(entry("Exportar_Excel", i));
    set_queue(queue);
    vdlog::Capture capture;
    UsageReporter().queue_telemetry(QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 99999, 0);

    const Json stored = stored_queue();
    QCOMPARE(int(stored.size()), std::min(before + 1, int(UsageReporter::QUEUE_LIMIT)));
    JCOMPARE(stored[0], entry("Exportar_Excel", dropped)); // the oldest left
    // The last entry seeded is still next to the new one, so the cut was made only at the front.
    JCOMPARE(stored[stored.size() - 2], entry("Exportar_Excel", before - 1));
    JCOMPARE(stored.back()["piezas"], Json(99999));
    const QStringList lines = lines_with(capture, QStringLiteral("Cola de telemetría llena"));
    if (dropped == 0)
        QVERIFY(lines.isEmpty());
    else
        QCOMPARE(lines,
                 QStringList{QStringLiteral("WARNING - Cola de telemetría llena: se descartaron los %1 "
                                            "eventos más antiguos.")
                                 .arg(dropped)});
    QVERIFY(m_server->requests().isEmpty());
}

void TestUsageReporter::queuePostedForm()
{
    // The key is appended at the end, and its presence marks an entry that already knows its
    // version.
    Json old_version = entry("Exportar_Excel", 5);
    old_version["version_app"] = "2.3.0";
    // An entry with an unknown key and another order, to show that stored keys are neither sorted
    // nor filtered.
    Json extra = Json{{"rol", "r"}, {"zeta", 1}, {"accion", "Exportar_Excel"}};
    set_queue(Json::array({entry("Exportar_Excel", 7, 1), old_version, extra, "no es un objeto"}));

    UsageReporter().sync_telemetry_silently();
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    const auto posts = m_server->requests_to("/usage");
    // Three posts for four items: the plain string is passed over and doesn't stop the others.
    QCOMPARE(posts.size(), 3);
    QVERIFY(m_server->requests_to("/geo").isEmpty()); // no country for queued entries

    const Json first = body_of(posts[0]);
    // The action goes in front of the stored keys and the two versions behind them; there is no
    // country key.
    QCOMPARE(keys_of(first),
             (QStringList{u"action"_s, u"hardware_id"_s, u"rol"_s, u"accion"_s, u"piezas"_s, u"uso_cnc"_s,
                          u"version_app"_s, u"os_version"_s}));
    JCOMPARE(first["action"], Json("telemetria"));
    JCOMPARE(first["piezas"], Json(7));
    JCOMPARE(first["version_app"], Json("2.4.0")); // the version of the sending moment
    QCOMPARE(QString::fromStdString(first["os_version"].get<std::string>()), UsageReporter::os_version());

    const Json second = body_of(posts[1]); // carries its own version: stored keys alone
    QCOMPARE(keys_of(second),
             (QStringList{u"action"_s, u"hardware_id"_s, u"rol"_s, u"accion"_s, u"piezas"_s, u"uso_cnc"_s,
                          u"version_app"_s}));
    JCOMPARE(second["version_app"], Json("2.3.0"));

    const Json third = body_of(posts[2]); // stored order kept
    QCOMPARE(keys_of(third),
             (QStringList{u"action"_s, u"rol"_s, u"zeta"_s, u"accion"_s, u"version_app"_s, u"os_version"_s}));

    JCOMPARE(stored_queue(), Json::array({"no es un objeto"})); // not ours to post or drop
}

void TestUsageReporter::queueSecondOfThreeFails()
{
    set_queue(Json::array({entry("Exportar_Excel", 1), entry("Exportar_Excel", 2), entry("Exportar_Excel", 3)}));
    // Only the entry with piezas 2 is refused, so the entries before and after it show whether a
    // failure stops the pass.
    m_server->set_handler([](const RecordedRequest &request) {
        return body_of(request)["piezas"] == 2 ? ScriptedReply::json(200, R"({"status": "error", "message": "x"})")
                                               : ScriptedReply();
    });
    vdlog::Capture capture;
    UsageReporter().sync_telemetry_silently();
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    const auto posts = m_server->requests_to("/usage");
    QCOMPARE(posts.size(), 3);
    for (int i = 0; i < 3; ++i) // in queue order
        JCOMPARE(body_of(posts[i])["piezas"], Json(i + 1));
    QCOMPARE(lines_with(capture, QStringLiteral("INFO - Telemetría offline enviada con éxito al servidor.")).size(), 2);
    // An undelivered queue entry isn't logged as an error, unlike a failed immediate event: it
    // stays stored for a later pass.
    QVERIFY(lines_with(capture, QStringLiteral("ERROR")).isEmpty());
    // Both delivered entries are gone and the refused one is left unchanged.
    JCOMPARE(stored_queue(), Json::array({entry("Exportar_Excel", 2)}));
}

void TestUsageReporter::queueKeptAcrossFailedSends()
{
    m_server->set_handler([](const RecordedRequest &) { return ScriptedReply::json(500, "{}"); });
    const UsageReporter reporter;
    reporter.queue_telemetry(QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 4, 0);
    const Json queued = stored_queue();
    for (int round = 1; round <= 3; ++round) {
        UsageReporter().sync_telemetry_silently(); // another instance shares the queue
        QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
        // The requests add up over the rounds, so this equality means one post per pass, with no
        // retry inside a pass.
        QCOMPARE(m_server->requests_to("/usage").size(), round);
        JCOMPARE(stored_queue(), queued); // still there, once
    }
    m_server->set_handler([](const RecordedRequest &) { return ScriptedReply(); });
    reporter.sync_telemetry_silently();
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    // After the last delivery an empty list stays in the store; the key isn't removed.
    JCOMPARE(stored_queue(), Json::array());
}

void TestUsageReporter::queueEmptyOrAbsentSendsAndWritesNothing_data()
{
    QTest::addColumn<bool>("store_exists");
    QTest::addColumn<QByteArray>("queue"); // JSON text, empty: key absent
    QTest::newRow("no store") << false << QByteArray();
    QTest::newRow("key absent") << true << QByteArray();
    QTest::newRow("empty list") << true << QByteArray("[]");
    QTest::newRow("not a list") << true << QByteArray(R"({"a": 1})");
}

void TestUsageReporter::queueEmptyOrAbsentSendsAndWritesNothing()
{
    QFETCH(bool, store_exists);
    QFETCH(QByteArray, queue);
    if (store_exists) {
        QVERIFY(modify_local_data([&queue](Json &data) {
            data["x"] = 1;
            // The key is written only for rows that give a text, which keeps "key absent" apart
            // from "empty list".
            if (!queue.isEmpty())
                data["telemetry_queue"] = Json::parse(queue.toStdString());
        }));
    }
    const QString path = get_config_path();
    // For the row without a store this is an invalid time, and it is the same again afterwards, so
    // the comparison below holds for that row too.
    const QDateTime before = QFileInfo(path).lastModified();
    // Puts some time between the two readings, so that a rewrite of the file would show as a later
    // modification time.
    QTest::qWait(20);
    UsageReporter().sync_telemetry_silently();
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(QFile::exists(path), store_exists);
    QCOMPARE(QFileInfo(path).lastModified(), before);
}

void TestUsageReporter::queueRefusedKeepsEntries()
{
    // Replaces the address from init with a port where nothing listens, so both posts fail without
    // reaching a server.
    write_service(QStringLiteral("http://127.0.0.1:%1/usage").arg(LoopbackHttpServer::closed_port()), QString());
    set_queue(Json::array({entry("Exportar_Excel", 1), entry("Exportar_Excel", 2)}));
    vdlog::Capture capture;
    UsageReporter().sync_telemetry_silently();
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    JCOMPARE(stored_queue(), Json::array({entry("Exportar_Excel", 1), entry("Exportar_Excel", 2)}));
    QVERIFY(lines_with(capture, QStringLiteral("Telemetría")).isEmpty()); // nothing logged for queued entries
}

void TestUsageReporter::queueEntryAddedDuringSendStays()
{
    set_queue(Json::array({entry("Exportar_Excel", 1), entry("Exportar_Excel", 2)}));
    // The first entry is refused at once and the second stays open, which keeps the pass running
    // while the store is changed.
    m_server->set_handler([](const RecordedRequest &request) {
        return body_of(request)["piezas"] == 1 ? ScriptedReply::json(200, R"({"status": "fail"})")
                                               : ScriptedReply::held();
    });
    const UsageReporter reporter;
    reporter.sync_telemetry_silently();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->held_count(), 1, kWaitMs); // the second post is out
    // Does what another writer would: reads the current queue, appends and saves. Both old entries
    // are still in it, since the pass hasn't saved its result yet.
    set_queue([] {
        Json queue = stored_queue();
        queue.push_back(entry("Exportar_Excel", 9));
        return queue;
    }());
    // The held post now counts as delivered. The pass has to take that entry out of the queue as
    // it is now; saving back the list it started with would lose the entry with 9.
    m_server->release_held();
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    // The undelivered one in its place, the newcomer behind it.
    JCOMPARE(stored_queue(), Json::array({entry("Exportar_Excel", 1), entry("Exportar_Excel", 9)}));
}

void TestUsageReporter::queueRemovesOneEqualEntryPerDelivery()
{
    // Two exports of the same job give two equal entries: one delivery takes one away.
    set_queue(Json::array({entry("Exportar_Excel", 5)}));
    m_server->set_handler([](const RecordedRequest &) { return ScriptedReply::held(); });
    const UsageReporter reporter;
    reporter.sync_telemetry_silently();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->held_count(), 1, kWaitMs);
    // The pass took one entry, and meanwhile the store holds two equal ones. Removing every match
    // would also lose the event that was never posted.
    set_queue(Json::array({entry("Exportar_Excel", 5), entry("Exportar_Excel", 5)}));
    m_server->release_held();
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    JCOMPARE(stored_queue(), Json::array({entry("Exportar_Excel", 5)}));

    // Within one batch: the first of two equal entries delivered, the second not.
    int posts = 0;
    m_server->set_handler([&posts](const RecordedRequest &) {
        return ++posts == 1 ? ScriptedReply() : ScriptedReply::json(200, R"({"status": "error"})");
    });
    set_queue(Json::array({entry("Exportar_Excel", 5), entry("Exportar_Excel", 6), entry("Exportar_Excel", 5)}));
    reporter.sync_telemetry_silently();
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    // The first 5 is delivered, 6 and the second 5 are refused. Removing the first match leaves 6,
    // 5; removing the last would leave 5, 6 and change the order.
    JCOMPARE(stored_queue(), Json::array({entry("Exportar_Excel", 6), entry("Exportar_Excel", 5)}));
}

void TestUsageReporter::queueSendsOneAtATimeAndReruns()
{
    // The first entry's reply is held, so the pass is surely still running when the next calls
    // come.
    m_server->set_handler([](const RecordedRequest &request) {
        return body_of(request)["piezas"] == 1 ? ScriptedReply::held() : ScriptedReply();
    });
    const UsageReporter reporter;
    reporter.queue_telemetry(QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 1, 0);
    reporter.sync_telemetry_silently();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->held_count(), 1, kWaitMs);

    // Two more exports while the first send is out.
    reporter.queue_telemetry(QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 2, 0);
    // A pass is already out, so this call and the one from another instance below must not start a
    // second one; they leave a request for another run.
    reporter.sync_telemetry_silently();
    reporter.queue_telemetry(QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 3, 0);
    UsageReporter().sync_telemetry_silently();
    // Long enough for a second post to arrive if one had been started.
    QTest::qWait(200);
    QCOMPARE(m_server->requests_to("/usage").size(), 1); // no second send beside the first

    m_server->release_held();
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    const auto posts = m_server->requests_to("/usage");
    QCOMPARE(posts.size(), 3); // each entry posted once: the rerun took the other two
    // The rerun loads the queue afresh, which is how it finds the entries added after the first
    // pass began, and posts them in queue order.
    JCOMPARE(body_of(posts[1])["piezas"], Json(2));
    JCOMPARE(body_of(posts[2])["piezas"], Json(3));
    JCOMPARE(stored_queue(), Json::array());
}

void TestUsageReporter::queueConcurrentWritersLoseNothing()
{
    // Exports keep queueing from other threads while sends run and save.
    for (int i = 0; i < 5; ++i)
        UsageReporter().queue_telemetry(QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 1000 + i, 0);
    // The five entries queued first have 1000 or more and are accepted; the writer's, 0 to 39, are
    // refused. The queue expected at the end is therefore known however the threads interleave.
    m_server->set_handler([](const RecordedRequest &request) {
        return body_of(request)["piezas"].get<int>() >= 1000 ? ScriptedReply()
                                                             : ScriptedReply::json(200, R"({"status": "no"})");
    });
    // Ends the loop below and is set on another thread, so it has to be atomic.
    std::atomic<bool> writing{true};
    std::thread writer([&writing] {
        const UsageReporter reporter;
        for (int i = 0; i < 40; ++i)
            reporter.queue_telemetry(QStringLiteral("r"), QStringLiteral("Exportar_Excel"), i, 0);
        writing = false;
    });
    const UsageReporter reporter;
    // Passes are asked for as long as the writer runs, so their saves fall between its additions.
    // The short wait also runs the event loop that answers the posts.
    while (writing) {
        reporter.sync_telemetry_silently();
        QTest::qWait(5);
    }
    writer.join();
    // The last pass may still be running after the writer has ended; the queue is final only once
    // the reporter is idle.
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    const Json queue = stored_queue();
    QCOMPARE(queue.size(), size_t(40)); // the delivered five gone, all forty undelivered kept
    // The order shows that no save moved an entry or put back an older list.
    for (int i = 0; i < 40; ++i)
        JCOMPARE(queue[size_t(i)]["piezas"], Json(i));
}

void TestUsageReporter::queueFinalCycleIsLocked()
{
    // A writer that comes in after the send's second load must not be overwritten
    // by its save: the writer waits for the store's lock and appends afterwards.
    set_queue(Json::array({entry("Exportar_Excel", 1)}));
    // Declared outside the hook so that the thread can be joined after the pass is over.
    std::thread writer;
    std::atomic<bool> written{false};
    // Starts as true, so the test also fails if the hook is never called.
    bool written_inside_cycle = true;
    // The hook runs inside the pass's last load-and-save cycle, while the store's lock is held.
    UsageReporter::set_queue_save_hook_for_tests([&] {
        writer = std::thread([&written] {
            UsageReporter().queue_telemetry(QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 77, 0);
            written = true;
        });
        // Gives the writer up to 200 ms (20 steps of 10 ms) to get through, which it must not
        // manage. Joining it here would hang: it waits for the lock that this cycle holds.
        for (int i = 0; i < 20 && !written; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        written_inside_cycle = written;
    });
    UsageReporter().sync_telemetry_silently();
    QTRY_VERIFY_WITH_TIMEOUT(UsageReporter::idle(), kWaitMs);
    // The hook refers to local variables, so it must be removed before the function returns.
    UsageReporter::set_queue_save_hook_for_tests({});
    // Shows that the hook ran and started the thread; join() on a thread that was never started
    // throws.
    QVERIFY(writer.joinable());
    writer.join();
    QVERIFY(!written_inside_cycle);
    // The delivered entry is gone and the late one is there, so the writer appended to the saved
    // result and neither change undid the other.
    QCOMPARE(stored_queue().size(), size_t(1));
    JCOMPARE(stored_queue()[0]["piezas"], Json(77));
}

// ---------------------------------------------------------------- exit

void TestUsageReporter::shutdownAbortsAndJoinsQuickly()
{
    // With limits this long, a quick return below can only come from the requests being aborted.
    UsageReporter::set_timeouts_for_tests(0, 0); // the real 2 s and 15 s
    // Only the post with piezas 1 is answered; the other requests stay open until they are cut
    // off.
    m_server->set_handler([](const RecordedRequest &request) {
        if (request.path == "/usage" && body_of(request)["piezas"] == 1)
            return ScriptedReply();
        return ScriptedReply::silent();
    });
    const UsageReporter reporter;
    reporter.queue_telemetry(QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 1, 0);
    reporter.queue_telemetry(QStringLiteral("r"), QStringLiteral("Exportar_Excel"), 2, 0);
    reporter.sync_telemetry_silently();
    // This event also has piezas 1, but its lookup hangs first, so it never gets as far as its own
    // post.
    reporter.send_telemetry(QStringLiteral("hw"), QStringLiteral("r"), QStringLiteral("Exportar_PDF"), 1, 0);
    // The first entry delivered; the second post and the lookup hang.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests_to("/usage").size(), 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests_to("/geo").size(), 1, kWaitMs);
    // Both sends must really be running here, or the shutdown would have nothing to stop.
    QVERIFY(!UsageReporter::idle());

    QElapsedTimer clock;
    clock.start();
    UsageReporter::shutdown_all();
    // One second is less than either limit, so waiting for a timeout to pass would fail this
    // check.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(UsageReporter::idle());
    // The delivered entry is taken out before the thread ends; the other stays.
    const Json queue = stored_queue();
    // The reply for the first entry came before the abort, so the entry must not be posted again
    // later. The aborted one was never confirmed and has to stay.
    QCOMPARE(queue.size(), size_t(1));
    JCOMPARE(queue[0]["piezas"], Json(2));

    // Nothing starts after the shutdown.
    reporter.sync_telemetry_silently();
    reporter.send_telemetry(QStringLiteral("hw"), QStringLiteral("r"), QStringLiteral("Exportar_PDF"), 1, 0);
    QVERIFY(UsageReporter::idle());
    QTest::qWait(100);
    // Two posts and one lookup from before the shutdown, and none since.
    QCOMPARE(m_server->requests().size(), 3);
    // The shutdown state is shared by the whole class, so leaving it set would stop the sends of
    // later tests.
    UsageReporter::resume_after_shutdown_for_tests();
}

void TestUsageReporter::helpers_data()
{
    // JSON text of the saved settings. A role is used only when it is text inside an object; a
    // missing key, a number or a list gives the guest label.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("role");
    QTest::newRow("role set") << QByteArray(R"({"rol": "Profesional"})") << "Profesional";
    QTest::newRow("role missing") << QByteArray(R"({"email": "a@b.c"})") << "Invitado";
    QTest::newRow("role not text") << QByteArray(R"({"rol": 3})") << "Invitado";
    QTest::newRow("not a map") << QByteArray("[]") << "Invitado";
}

void TestUsageReporter::helpers()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, role);
    QCOMPARE(UsageReporter::role_label(Json::parse(settings.toStdString())), role);
    QCOMPARE(UsageReporter::device_id(), platform::device_id());
    // "<system name> <release>" as the system gives them.
    QCOMPARE(UsageReporter::os_version(), QStringLiteral("Linux ") + QSysInfo::kernelVersion());
}
