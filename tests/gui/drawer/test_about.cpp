/*
 * Drives the about page's update check from the button click to the message box, with a loopback
 * server giving the answers. The page sends its request from a worker thread, then the scripted
 * prompts record the boxes and supply the user's replies, while the recording desktop notes which
 * links were opened. Server handlers and scripted replies must be in place before the click. The
 * last three tests hold back or time the answers to check repeated clicks, thread hand-over and
 * destruction in mid-request.
 */
#include "drawer_fixture.h"
#include "test_drawer.h"

#include "gui/drawer/about_page.h"
#include "gui/drawer/update_worker.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// Expected boxes are written as title, a bar, then text, the form in which the scripted prompts
// return them.
const QString kNoConnection = QStringLiteral("Error|No se pudo conectar con el servidor.");
const QString kCurrent = QStringLiteral("Actualizador|Estás en la versión más reciente (2.4.0).");

// Clicks "Buscar Actualizaciones" and waits for the answer's box.
void check_and_wait(DrawerFixture &f)
{
    f.drawer->open_section(QStringLiteral("about"));
    // Counted before the click, so that a box shown during click() itself also ends the wait.
    const int before = int(f.prompts.boxes.size());
    f.drawer->page_about->btn_update->click();
    // The macro runs the event loop while it waits, which lets the worker's result arrive. On a
    // timeout it returns from this helper only, and the calling test carries on.
    QTRY_VERIFY_WITH_TIMEOUT(f.prompts.boxes.size() > before, 15000);
}

} // namespace

// No row may lead to the download question: each ends in the "up to date" box or the "no
// connection" box.
void TestAboutPage::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("box");
    // The body offers a newer version, so this row shows that the status is judged first.
    QTest::newRow("404") << 404 << QByteArray(R"({"version": "9.0.0"})") << kNoConnection;
    QTest::newRow("500") << 500 << QByteArray() << kNoConnection;
    QTest::newRow("same version") << 200 << QByteArray(R"({"version": "2.4.0"})") << kCurrent;
    QTest::newRow("shorter same version") << 200 << QByteArray(R"({"version": "2.4"})") << kCurrent;
    // The middle number decides: 3 is below 4, so the larger last number, 12 against 0, does not
    // count.
    QTest::newRow("older") << 200 << QByteArray(R"({"version": "2.3.12"})") << kCurrent;
    // A missing version counts as up to date, whereas one of the wrong type, two rows of which
    // follow, counts as a failed check.
    QTest::newRow("no version") << 200 << QByteArray(R"({"changelog": "x"})") << kCurrent;
    // The newer version sits inside a list, so it must not be found: the top level has to be an
    // object.
    QTest::newRow("a list") << 200 << QByteArray(R"([{"version": "9.0.0"}])") << kNoConnection;
    QTest::newRow("null") << 200 << QByteArray("null") << kNoConnection;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>mantenimiento</html>") << kNoConnection;
    // Reading only the leading 2.5.0 would bring up the download question; the whole text must be
    // refused.
    QTest::newRow("unreadable version") << 200 << QByteArray(R"({"version": "2.5.0-beta"})") << kNoConnection;
    QTest::newRow("version not a text") << 200 << QByteArray(R"({"version": 3})") << kNoConnection;
    // The filler alone is 1100 * 1024 = 1126400 bytes, above the 1048576 of 1 MiB. The version is
    // the current one, so without the size limit this row would give the "up to date" box.
    QTest::newRow("over 1 MiB") << 200
                                << QByteArray(R"({"version": "2.4.0", "x": ")") + QByteArray(1100 * 1024, 'a')
            + QByteArray(R"("})")
                                << kNoConnection;
}

void TestAboutPage::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    DrawerFixture f;
    // The handler holds references to status and body; both are declared before the fixture and so
    // outlive its server.
    f.server.set_handler([&](const RecordedRequest &) { return ScriptedReply::json(status, body); });
    check_and_wait(f);
    QCOMPARE(f.prompts.boxes.size(), 1);
    QTEST(f.prompts.last_box(), "box");
    QPushButton *button = f.drawer->page_about->btn_update;
    // Success and failure alike must leave the button ready for another check.
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Buscar Actualizaciones"));
    const QList<RecordedRequest> requests = f.server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].path, QByteArray("/api/version.json"));
    QCOMPARE(requests[0].headers.value("user-agent"),
             QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36"));
    QCOMPARE(requests[0].headers.value("accept"), QByteArray("application/json, text/plain, */*"));
    QVERIFY(f.desktop.opened().isEmpty());
}

// A redirect to another address is an answer other than 200: that address hears nothing.
void TestAboutPage::redirectNotFollowed()
{
    DrawerFixture f;
    LoopbackHttpServer elsewhere;
    QVERIFY(elsewhere.start());
    // Offers a newer version, so following the redirect would show the download question instead
    // of the connection error.
    elsewhere.set_handler([](const RecordedRequest &) { return ScriptedReply::json(200, R"({"version": "9.0.0"})"); });
    const QByteArray target = elsewhere.url(QStringLiteral("/api/version.json")).toUtf8();
    f.server.set_handler(
        [&](const RecordedRequest &) { return ScriptedReply::json(302, {}).with_header("Location", target); });
    check_and_wait(f);
    QCOMPARE(f.prompts.last_box(), kNoConnection);
    QCOMPARE(f.server.requests().size(), 1);
    QCOMPARE(elsewhere.requests().size(), 0);
}

// Version 2.10.0 is newer than 2.4.0 only when parts are compared as numbers, 10 against 4; as
// plain text it would sort lower. Each row expects an opened link, an alert, or neither, never
// both.
void TestAboutPage::downloadQuestion_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("alert"); // the security alert's detail line
    const QString head = QStringLiteral("¡Nueva actualización disponible (2.10.0)!\n\n");
    const QString tail = QStringLiteral("\n\n¿Deseas descargarla ahora?");
    QTest::newRow("No opens nothing") << QByteArray(
        R"({"version": "2.10.0", "changelog": "Mejoras", "url_descarga": "https://allowed.com/d"})")
                                      << int(QMessageBox::No) << head + QStringLiteral("Mejoras") + tail << ""
                                      << "";
    // Here -1 stands for a box closed without a choice, and only Yes may open a link. Without a
    // changelog the question keeps its blank lines, head and tail simply meeting.
    QTest::newRow("closed opens nothing")
        << QByteArray(R"({"version": "2.10.0", "url_descarga": "https://allowed.com/d"})") << -1 << head + tail << ""
        << "";
    // The settings list only allowed.com, so this row shows that its subdomains are accepted too.
    QTest::newRow("Yes, allowed host") << QByteArray(
        R"({"version": "2.10.0", "url_descarga": "https://dl.allowed.com/v.exe"})")
                                       << int(QMessageBox::Yes) << head + tail << "https://dl.allowed.com/v.exe"
                                       << "";
    // A missing link fails the HTTPS test and gives the same detail line as an http one.
    QTest::newRow("Yes, no link") << QByteArray(R"({"version": "2.10.0"})") << int(QMessageBox::Yes) << head + tail
                                  << ""
                                  << "Detalle: Protocolo inseguro detectado (No es HTTPS).";
    QTest::newRow("Yes, http") << QByteArray(R"({"version": "2.10.0", "url_descarga": "http://allowed.com/v"})")
                               << int(QMessageBox::Yes) << head + tail << ""
                               << "Detalle: Protocolo inseguro detectado (No es HTTPS).";
    // The host begins with the allowed name but does not end with it, so a prefix or substring
    // match would wrongly let it through.
    QTest::newRow("Yes, another host") << QByteArray(
        R"({"version": "2.10.0", "url_descarga": "https://allowed.com.evil/v"})")
                                       << int(QMessageBox::Yes) << head + tail << ""
                                       << "Detalle: Dominio no autorizado: allowed.com.evil";
}

void TestAboutPage::downloadQuestion()
{
    QFETCH(QByteArray, body);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QString, opened);
    QFETCH(QString, alert);
    DrawerFixture f;
    f.server.set_handler([&](const RecordedRequest &) { return ScriptedReply::json(200, body); });
    // Queued before the click, because the box takes its reply as soon as it is shown.
    f.prompts.message_answers << answer;
    check_and_wait(f);
    const MessageSpec &box = f.prompts.boxes.first();
    QCOMPARE(box.title, QStringLiteral("Actualización"));
    QCOMPARE(box.text, question);
    QCOMPARE(box.standard_buttons, QMessageBox::Yes | QMessageBox::No);
    QStringList urls;
    for (const QUrl &url : f.desktop.opened())
        urls << url.toString();
    // An empty cell means that nothing was opened, hence an empty list and not a list holding one
    // empty text.
    QCOMPARE(urls, opened.isEmpty() ? QStringList() : QStringList{opened});
    if (alert.isEmpty()) {
        QCOMPARE(f.prompts.boxes.size(), 1);
        return;
    }
    // The alert follows the question as a second box, after Yes was chosen and the link refused.
    QCOMPARE(f.prompts.boxes.size(), 2);
    const MessageSpec &critical = f.prompts.boxes.last();
    QCOMPARE(critical.icon, QMessageBox::Critical);
    QCOMPARE(critical.title, QStringLiteral("⚠️ Alerta de Seguridad Crítica"));
    QCOMPARE(critical.text,
             QStringLiteral("El servidor intentó redirigirte a un enlace peligroso no reconocido por "
                            "Tornaly.\nLa descarga ha sido bloqueada para proteger tu PC.\n\n")
                 + alert);
}

void TestAboutPage::noServiceAddressWarns()
{
    // Without service settings there is no address to ask, yet the user still gets exactly one
    // box, the button comes back and the e-mail label stays empty.
    DrawerFixture f(false);
    check_and_wait(f);
    QCOMPARE(f.prompts.box_texts(), QStringList{kNoConnection});
    QVERIFY(f.drawer->page_about->btn_update->isEnabled());
    QCOMPARE(f.drawer->page_about->lbl_email->text(), QString());
}

void TestAboutPage::secondClickWhileChecking()
{
    DrawerFixture f;
    // A held reply keeps the first check running until release_held(), so the second attempt
    // surely falls in the middle of it.
    f.server.set_handler([](const RecordedRequest &) { return ScriptedReply::held(200, R"({"version": "2.4.0"})"); });
    DrawerAboutPage *page = f.drawer->page_about;
    QCOMPARE(page->lbl_email->text(), QStringLiteral("soporte@example.org"));
    page->btn_update->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.held_count(), 1, 10000);
    // Called directly because click() does nothing on a disabled button; this reaches the method's
    // own guard against a second check.
    page->_check_updates();
    QVERIFY(!page->btn_update->isEnabled());
    QCOMPARE(page->btn_update->text(), QStringLiteral("Buscando..."));
    // Runs the event loop for a moment, giving an unwanted second request time to reach the
    // server.
    QTest::qWait(100);
    QCOMPARE(f.server.requests().size(), 1);
    QVERIFY(f.prompts.boxes.isEmpty());
    f.server.release_held();
    QTRY_COMPARE_WITH_TIMEOUT(f.prompts.boxes.size(), 1, 10000);
    QCOMPARE(f.prompts.last_box(), kCurrent);
    QVERIFY(page->btn_update->isEnabled());
    // The thread's end may be handled after its box was shown, so the pointer is polled and not
    // checked at once.
    QTRY_VERIFY(!page->updater_thread);
    QCOMPARE(f.server.requests().size(), 1);
}

void TestAboutPage::finishedThreadClearsOnlyItself()
{
    DrawerFixture f;
    int served = 0;
    f.server.set_handler([&](const RecordedRequest &) {
        // The first check is answered at once; the second is held so that it is still running when
        // the page's pointer is examined.
        return ++served == 1 ? ScriptedReply::json(200, R"({"version": "2.4.0"})")
                             : ScriptedReply::held(200, R"({"version": "2.4.0"})");
    });
    DrawerAboutPage *page = f.drawer->page_about;
    QPointer<UpdateWorker> first;
    QPointer<UpdateWorker> second;
    // The first check's box is "open": its thread has ended, but its end has
    // not been handled yet when the user starts the next check.
    f.prompts.on_message = [&](const MessageSpec &) {
        // This runs for every box, so without the guard the second check's box could start a
        // third.
        if (second)
            return;
        first = page->updater_thread;
        // wait() blocks without running the event loop, so the worker has ended while the page has
        // not yet handled that end.
        if (!first || !first->wait(5000))
            return;
        page->_check_updates();
        second = page->updater_thread;
    };
    page->btn_update->click();
    QTRY_VERIFY_WITH_TIMEOUT(second, 10000);
    QVERIFY(first != second);
    QTRY_VERIFY(first.isNull()); // its end was handled and it was deleted
    // Handling the first thread's end must not clear the pointer, which by now belongs to the
    // second; otherwise the page would lose track of a running check.
    QCOMPARE(page->updater_thread, second.data());
    QVERIFY(second->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(f.server.held_count(), 1, 10000);
    f.server.release_held();
    QTRY_COMPARE_WITH_TIMEOUT(f.prompts.boxes.size(), 2, 10000);
    QTRY_VERIFY(!page->updater_thread);
}

void TestAboutPage::destroyedWhileCheckHangs()
{
    DrawerFixture f;
    f.server.set_handler([](const RecordedRequest &) { return ScriptedReply::silent(); });
    f.drawer->page_about->btn_update->click();
    // The request must have arrived before the drawer goes, so that the worker is really waiting
    // for an answer.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 1, 10000);
    QPointer<UpdateWorker> worker = f.drawer->page_about->updater_thread;
    QVERIFY(worker && worker->isRunning());
    f.drawer.reset(); // cancels the request and joins its thread
    // Checked without running the event loop in between, so the worker must be gone when the
    // drawer's destruction returns, not deleted later.
    QVERIFY(worker.isNull());
    // Lets anything still queued be delivered; a cancelled check must show no box.
    QTest::qWait(50);
    QVERIFY(f.prompts.boxes.isEmpty());
}
