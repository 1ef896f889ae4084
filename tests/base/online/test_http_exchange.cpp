/*
 * Checks how one HTTP exchange treats a limit on the reply body: the part up to the limit is kept,
 * a flag tells whether more came, and the outcome is still a reply with its status. Each row sets
 * up a loopback server with a patterned body, sends the request from a worker thread while this
 * thread serves it, and compares what was kept with the start of the body.
 */
#include <QTest>

#include "base/online/http_exchange.h"
#include "base/online/send_threads.h"
#include "support/loopback_http_server.h"
#include "test_online.h"

namespace {

// Bytes that differ along the body, so a wrong cut shows.
QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The i / 251 term breaks the 26-byte repeat: byte 251 is (1757 + 1) % 26 = 16, 'q', where i *
    // 7 alone would give 15, 'p'. A piece lost or repeated therefore shifts the text visibly.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

online::HttpResult exchange_off_thread(const online::HttpRequest &request)
{
    online::HttpResult result;
    // serve_while joins its worker before it returns, so result is complete and the captured
    // references stay valid throughout.
    serve_while([&](online::SendToken &token) { result = online::http_exchange(request, token); });
    return result;
}

} // namespace

void TestHttpExchange::bodyCap_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("body_size");
    QTest::addColumn<int>("piece"); // 0: all at once
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("over");

    QTest::newRow("no cap keeps all") << 200 << 300000 << 0 << qint64(-1) << 300000 << false;
    QTest::newRow("body of exactly the cap") << 200 << 1000 << 0 << qint64(1000) << 1000 << false;
    QTest::newRow("one byte over the cap") << 200 << 1001 << 0 << qint64(1000) << 1000 << true;
    QTest::newRow("empty body, cap 0") << 200 << 0 << 0 << qint64(0) << 0 << false;
    QTest::newRow("error status body capped") << 403 << 70000 << 0 << qint64(65536) << 65536 << true;
    // The limit falls inside the fifth piece: four pieces make 16384 bytes, five make 20480, and
    // only 20000 may be kept.
    QTest::newRow("trickled body cut mid-transfer") << 200 << 2000000 << 4096 << qint64(20000) << 20000 << true;
    QTest::newRow("trickled body under the cap") << 200 << 30000 << 4096 << qint64(1048576) << 30000 << false;
}

void TestHttpExchange::bodyCap()
{
    QFETCH(int, status);
    QFETCH(int, body_size);
    QFETCH(int, piece);
    QFETCH(qint64, cap);
    QFETCH(int, kept);
    QFETCH(bool, over);

    LoopbackHttpServer server;
    QVERIFY(server.start());
    const QByteArray body = patterned(body_size);
    server.set_handler([&](const RecordedRequest &) {
        ScriptedReply reply = ScriptedReply::json(status, body);
        if (piece > 0)
            reply.trickled(piece, 1);
        return reply;
    });

    online::HttpRequest request;
    request.url = QUrl(server.url(QStringLiteral("/x")));
    request.max_body_bytes = cap;
    const online::HttpResult result = exchange_off_thread(request);

    QCOMPARE(int(result.outcome), int(online::HttpResult::Outcome::Reply));
    QCOMPARE(result.status, status);
    QCOMPARE(result.body_over_cap, over);
    QCOMPARE(result.body.size(), qsizetype(kept));
    QVERIFY(result.body == body.left(kept));
}
