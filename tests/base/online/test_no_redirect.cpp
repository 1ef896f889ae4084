/*
 * Checks that a redirect is taken as the final reply and never followed, both for the bare
 * exchange and for the version, announcement, usage and country requests built on it. Two loopback
 * servers are used: the first redirects to the second, and the second must end the test with no
 * requests. The request runs on a worker thread while the test's thread runs the event loop that
 * answers it, so the request must go through serve_while.
 */
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

#include "base/online/http_exchange.h"
#include "base/online/send_threads.h"
#include "base/online/service_fetch.h"
#include "base/online/usage_request.h"
#include "support/loopback_http_server.h"
#include "support/test_env.h"
#include "test_online.h"

namespace {

// The first server answers every request with `status` and a Location on the
// second; the second would answer 200 with a record every caller accepts.
struct RedirectRig
{
    // Declared first, so it is destroyed last, after both servers.
    TestEnv env;
    LoopbackHttpServer first;
    LoopbackHttpServer elsewhere;

    explicit RedirectRig(int status)
    {
        // A constructor can't report a test failure and return from the test, so a server that
        // doesn't start ends the process.
        if (!first.start() || !elsewhere.start())
            qFatal("loopback servers did not start");
        const QByteArray target = elsewhere.url(QStringLiteral("/destino")).toUtf8();
        // Both values are captured by copy because the handler runs after the constructor has
        // returned.
        first.set_handler([status, target](const RecordedRequest &) {
            return ScriptedReply::json(status, R"({"status": "success", "country": "PE"})")
                .with_header("Location", target);
        });
        elsewhere.set_handler([](const RecordedRequest &) {
            return ScriptedReply::json(200, R"({"status": "success", "country": "CL", "version": "9.9.9"})");
        });
        // fetch_service_record takes only a path, so the first server's address has to reach it
        // through the settings file. This must come after start(), when the server is listening.
        env.write_service_settings("[service]\nbase_url=" + first.url(QString()).toUtf8() + "\n");
    }
};

} // namespace

void serve_while(const std::function<void(online::SendToken &)> &request)
{
    // Written by the worker and polled by this thread, hence atomic.
    std::atomic<bool> done = false;
    std::thread worker([&] {
        online::SendToken token;
        request(token);
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    // qWait runs the event loop, and that is what lets the servers answer; joining straight away
    // would leave the request without a reply. After 20 s the serving stops but the join still
    // waits, so a request has to end by itself.
    while (!done && clock.elapsed() < 20000)
        QTest::qWait(5);
    worker.join();
}

void TestNoRedirect::exchange_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");

    // These codes differ in what a following client would do with the method: 303 turns a POST
    // into a GET, while 307 and 308 keep method and body. Here all of them must end the same way.
    for (const int status : {301, 302, 303, 307, 308})
        QTest::addRow("GET %d", status) << QByteArray("GET") << status;
    for (const int status : {302, 307})
        QTest::addRow("POST %d", status) << QByteArray("POST") << status;
}

// The 3xx is the reply; the address it names receives nothing.
void TestNoRedirect::exchange()
{
    QFETCH(QByteArray, method);
    QFETCH(int, status);

    RedirectRig rig(status);
    online::HttpRequest request;
    request.url = QUrl(rig.first.url(QStringLiteral("/x")));
    request.method = method;
    request.body = "{}";
    online::HttpResult result;
    serve_while([&](online::SendToken &token) { result = online::http_exchange(request, token); });

    QCOMPARE(int(result.outcome), int(online::HttpResult::Outcome::Reply));
    QCOMPARE(result.status, status);
    // Exactly one request: the exchange neither repeats the call nor comes back to the same
    // server.
    QCOMPARE(rig.first.requests().size(), 1);
    QCOMPARE(rig.elsewhere.requests().size(), 0);
}

void TestNoRedirect::everyRequest_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("start-up version check") << "version"
                                            << "status 302";
    QTest::newRow("start-up announcement") << "comunicados"
                                           << "status 302";
    QTest::newRow("usage event") << "usage"
                                 << R"({"status":"error","message":"Error HTTP 302"})";
    // The lookup reads whatever body comes back, status aside; never the other address's.
    QTest::newRow("country lookup") << "lookup"
                                    << R"("PE")";
}

// Each request of the program, answered with a redirect to a second listener:
// a failed fetch with its own text for a status other than 200, nothing sent there.
void TestNoRedirect::everyRequest()
{
    QFETCH(QString, request);
    QFETCH(QString, outcome);

    RedirectRig rig(302);
    QString got;
    serve_while([&](online::SendToken &token) {
        // The row's text doubles as the file name, so "version" asks for /api/version.json.
        if (request == u"version" || request == u"comunicados") {
            const online::ServiceFetch fetch =
                online::fetch_service_record(QStringLiteral("/api/") + request + QStringLiteral(".json"),
                                             {{"User-Agent", online::kStartupUserAgent}}, token);
            // Any other outcome is turned into text with its error, so a failing comparison shows
            // what happened instead of a bare mismatch.
            got = fetch.outcome == online::ServiceFetch::Outcome::HttpStatus
                ? QStringLiteral("status ") + QString::number(fetch.status)
                : QStringLiteral("other: ") + fetch.error;
        } else if (request == u"usage") {
            const Json reply = online::post_usage_request(QUrl(rig.first.url(QStringLiteral("/usage"))),
                                                          Json{{"evento", "x"}}, 5000, token);
            got = QString::fromStdString(reply.dump());
        } else {
            // dump() gives JSON text, so a country string arrives with its quotes, as the expected
            // column has it.
            got = QString::fromStdString(
                online::lookup_country(QUrl(rig.first.url(QStringLiteral("/geo"))), 5000, token).dump());
        }
    });

    // The two servers name different countries, so a followed redirect would also show in the
    // lookup row, as "CL" instead of "PE".
    QCOMPARE(got, outcome);
    QCOMPARE(rig.first.requests().size(), 1);
    QCOMPARE(rig.elsewhere.requests().size(), 0);
}
