// The controller's start-up checks against a loopback service: schedule,
// the update question and its download link, the announcement, their turns.
#include "online_fixture.h"

#include "base/core/json_metatype.h"
#include "base/settings/logger.h"
#include "base/settings/settings_store.h"
#include "gui/drawer/profile_page.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/mainwindow/main_window.h"
#include "support/json_compare.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

namespace {

// Must equal the fixture's default `today`: the tests compare dates written by the controller,
// which takes its date from the fixture, with values worked out from this constant.
const QDate kToday(2024, 3, 10);

// Gives the date as ISO text, the form the tests expect back from the store. day(0) is
// "2024-03-10" and day(-14) is "2024-02-25", since 2024 is a leap year.
Json day(int offset)
{
    return Json(kToday.addDays(offset).toString(QStringLiteral("yyyy-MM-dd")).toStdString());
}

// Loads the store at each call, so it can also be used inside a pop-up callback to see what had
// been written by then. A missing key comes back as the text "<absent>", which keeps it apart from
// a key that holds null.
Json stored(const char *key)
{
    const Json store = load_local_data();
    const auto it = store.find(key);
    return it != store.end() ? *it : Json("<absent>");
}

QStringList paths(const LoopbackHttpServer &server)
{
    QStringList out;
    for (const RecordedRequest &r : server.requests())
        out << QString::fromLatin1(r.path);
    // The fetches run on a thread pool, so their order of arrival isn't fixed. Sorting puts
    // "/api/comunicados.json" before "/api/version.json", which is why expected lists are written
    // {a, v}.
    out.sort();
    return out;
}

// These must match the request paths exactly: the fixture looks replies up by path and answers 404
// for one that has no entry.
const QByteArray kVersion = "/api/version.json";
const QByteArray kAnnouncement = "/api/comunicados.json";

} // namespace

// Each test builds its own OnlineFixture, seeds the store and the replies, triggers the checks and
// then looks at the requests, boxes, dialogs and stored keys. The `_data` slots supply the rows
// that Qt Test feeds to the slot of the same name.
class TestOnlineController : public QObject
{
    Q_OBJECT
private slots:
    void schedule_data();
    void schedule();
    void noServiceAddressSendsNothing();
    void updateQuestion_data();
    void updateQuestion();
    void announcement_data();
    void announcement();
    void popupsTakeTurns_data();
    void popupsTakeTurns();
    void profileSaveKeepsAnnouncementKeys();
    void timerArmedOncePerStart();
    void shutdownAbortsHangingFetches();
};

// Pins both intervals at their edges: an update check is due from 15 days on, an announcement
// check from 7. Each edge row sets the other date to today, so a request can come only from the
// check under test.
void TestOnlineController::schedule_data()
{
    QTest::addColumn<Json>("store");
    QTest::addColumn<QStringList>("requested");
    QTest::addColumn<Json>("last_update_after");
    const QString v = QString::fromLatin1(kVersion);
    const QString a = QString::fromLatin1(kAnnouncement);
    QTest::newRow("fresh store") << Json::object() << QStringList{a, v} << day(0);
    QTest::newRow("update 14 days") << Json{{"last_update_check", day(-14)}, {"last_announcement_check", day(0)}}
                                    << QStringList() << day(-14);
    QTest::newRow("update 15 days") << Json{{"last_update_check", day(-15)}, {"last_announcement_check", day(0)}}
                                    << QStringList{v} << day(0);
    QTest::newRow("announcement 6 days") << Json{{"last_update_check", day(0)}, {"last_announcement_check", day(-6)}}
                                         << QStringList() << day(0);
    QTest::newRow("announcement 7 days") << Json{{"last_update_check", day(0)}, {"last_announcement_check", day(-7)}}
                                         << QStringList{a} << day(0);
    // Read day first, 10/03/2024 would be today and the announcement would not be due, yet both
    // requests are expected. A date with slashes therefore doesn't hold a check back, and the
    // update date is rewritten in ISO form.
    QTest::newRow("day first with slashes")
        << Json{{"last_update_check", "15/01/2024"}, {"last_announcement_check", "10/03/2024"}} << QStringList{a, v}
        << day(0);
    // A date in the future counts as not yet due: nothing is requested and the stored value is
    // kept.
    QTest::newRow("dates ahead") << Json{{"last_update_check", day(3)}, {"last_announcement_check", day(3)}}
                                 << QStringList() << day(3);
}

void TestOnlineController::schedule()
{
    QFETCH(Json, store);
    OnlineFixture f;
    // The store is written after the fixture is built, because the fixture creates the isolated
    // user folder, and before the checks run, because they read the dates from it.
    QVERIFY(save_local_data(store));
    const Json announcement_before = stored("last_announcement_check");
    vdlog::Capture log;
    f.run_periodic_tasks(); // both answer 404
    QTEST(paths(f.server), "requested");
    for (const RecordedRequest &r : f.server.requests()) {
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.headers.value("user-agent"), QByteArray("DEZadidu-Vivoviz/1.0"));
    }
    QFETCH(Json, last_update_after);
    // The server answers 404 here, yet rows with a due update check still expect today's date. The
    // update date depends on the check being made, not on a usable reply.
    QCOMPARE_JSON(stored("last_update_check"), last_update_after);
    // A 404 is dropped without a log line and stores nothing for the announcement.
    QCOMPARE_JSON(stored("last_announcement_check"), announcement_before);
    QVERIFY(!log.contains(QStringLiteral("Fallo al buscar")));
    QVERIFY(f.prompts.boxes.isEmpty());
    QVERIFY(f.order.isEmpty());
}

// The store is empty, so both checks would be due; only the missing address holds them back. No
// date may be written either, or a service configured later would have to wait out the interval.
void TestOnlineController::noServiceAddressSendsNothing()
{
    OnlineFixture f(OnlineFixture::Setup{false});
    f.run_periodic_tasks();
    QVERIFY(f.server.requests().isEmpty());
    QCOMPARE_JSON(stored("last_update_check"), Json("<absent>"));
}

// The rows treat 2.4.0 as the running version. 2.10.0 must count as newer, which needs a
// comparison number by number: as plain text "2.10.0" sorts before "2.4.0".
void TestOnlineController::updateQuestion_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question"); // empty: no question
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("alert"); // detail of the security alert
    QTest::addColumn<QString>("warning"); // a log line fragment
    const QString head = QStringLiteral("¡Nueva actualización (2.10.0)!\n\n");
    const QString tail = QStringLiteral("\n\n¿Descargar?");
    const int yes = int(QMessageBox::Yes);
    // The link is pasted into the JSON text without escaping, so callers must pass it already
    // escaped for JSON.
    const auto newer = [](const char *url) -> QByteArray {
        return QByteArray(R"({"version": "2.10.0", "url_descarga": ")") + url + QByteArray(R"("})");
    };
    QTest::newRow("no version") << QByteArray(R"({"changelog": "x"})") << yes << ""
                                << ""
                                << ""
                                << "";
    QTest::newRow("same version") << QByteArray(R"({"version": "2.4.0"})") << yes << ""
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("changelog, No") << QByteArray(R"({"version": "2.10.0", "changelog": "Mejoras", )"
                                                 R"("url_descarga": "https://allowed.com/d"})")
                                   << int(QMessageBox::No) << head + QStringLiteral("Mejoras") + tail << ""
                                   << ""
                                   << "";
    // -1 stands for a box closed without choosing a button. It has to act like No: no link is
    // opened and no alert appears.
    QTest::newRow("no changelog, closed") << newer("https://allowed.com/d") << -1 << head + tail << ""
                                          << ""
                                          << "";
    QTest::newRow("Yes, allowed link") << newer("https://allowed.com/setup.exe") << yes << head + tail
                                       << "https://allowed.com/setup.exe"
                                       << ""
                                       << "";
    // A missing link takes the same path as one that isn't HTTPS, so Yes leads to the alert and
    // not to silence.
    QTest::newRow("Yes, no link") << QByteArray(R"({"version": "2.10.0"})") << yes << head + tail << ""
                                  << "Protocolo inseguro detectado (No es HTTPS)."
                                  << "";
    QTest::newRow("Yes, http") << newer("http://allowed.com/setup.exe") << yes << head + tail << ""
                               << "Protocolo inseguro detectado (No es HTTPS)."
                               << "";
    QTest::newRow("Yes, another host") << newer("https://descargas.example/setup.exe") << yes << head + tail << ""
                                       << "Dominio no autorizado: descargas.example"
                                       << "";
    // The host ends with the letters "allowed.com" but is a different domain, so a bare comparison
    // of endings would accept it. The next row does the same for a comparison of beginnings.
    QTest::newRow("Yes, evilallowed.com") << newer("https://evilallowed.com/s") << yes << head + tail << ""
                                          << "Dominio no autorizado: evilallowed.com"
                                          << "";
    QTest::newRow("Yes, allowed.com.evil") << newer("https://allowed.com.evil/s") << yes << head + tail << ""
                                           << "Dominio no autorizado: allowed.com.evil"
                                           << "";
    QTest::newRow("Yes, backslash trick")
        << newer(R"(https://evil.example\\@allowed.com/s)") << yes << head + tail << ""
        << "Enlace no válido."
        << "";
    // The host is what follows the "@", here allowed.com, so the link is opened unchanged. The
    // port in the next row likewise plays no part in the host check.
    QTest::newRow("Yes, user information")
        << newer("https://ana@allowed.com/s") << yes << head + tail << "https://ana@allowed.com/s"
        << ""
        << "";
    QTest::newRow("Yes, port") << newer("https://allowed.com:8443/s") << yes << head + tail
                               << "https://allowed.com:8443/s"
                               << ""
                               << "";
    // A version with a part that isn't a number is logged as a failed check. It is not taken as
    // 2.5.0, which would have raised the question.
    QTest::newRow("beta version") << QByteArray(R"({"version": "2.5.0-beta"})") << yes << ""
                                  << ""
                                  << ""
                                  << "Fallo al buscar actualizaciones en segundo plano: ";
    QTest::newRow("not an object") << QByteArray(R"(["2.10.0"])") << yes << ""
                                   << ""
                                   << ""
                                   << "Fallo al buscar actualizaciones en segundo plano: ";
    QTest::newRow("not JSON") << QByteArray("<html>") << yes << ""
                              << ""
                              << ""
                              << "Fallo al buscar actualizaciones en segundo plano: ";
}

void TestOnlineController::updateQuestion()
{
    QFETCH(QByteArray, body);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QString, opened);
    QFETCH(QString, alert);
    QFETCH(QString, warning);
    OnlineFixture f;
    // With the announcement checked today only the version is fetched, so the first box can only
    // come from the update check.
    QVERIFY(save_local_data(Json{{"last_announcement_check", day(0)}}));
    f.reply(kVersion, 200, body);
    f.prompts.message_answers << answer;
    Json date_while_asking;
    // Runs while the box is up, which is the moment to read the store. The title test keeps the
    // later security alert from overwriting the value.
    f.on_box = [&](const MessageSpec &spec) {
        if (spec.title == QStringLiteral("Actualización"))
            date_while_asking = stored("last_update_check");
    };
    vdlog::Capture log;
    f.run_periodic_tasks();

    if (question.isEmpty()) {
        QVERIFY(f.prompts.boxes.isEmpty());
    } else {
        QCOMPARE(f.prompts.boxes.first().title, QStringLiteral("Actualización"));
        QCOMPARE(f.prompts.boxes.first().text, question);
        QCOMPARE(f.prompts.boxes.first().standard_buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(f.prompts.boxes.first().default_standard, QMessageBox::NoButton);
        QCOMPARE_JSON(date_while_asking, day(0)); // stored before the reply was handled
    }
    QStringList urls;
    for (const QUrl &url : f.desktop.opened())
        urls << url.toString();
    QCOMPARE(urls, opened.isEmpty() ? QStringList() : QStringList{opened});
    if (!alert.isEmpty()) {
        QCOMPARE(f.prompts.boxes.size(), 2);
        QCOMPARE(f.prompts.boxes.last().title, QStringLiteral("⚠️ Alerta de Seguridad Crítica"));
        QVERIFY(f.prompts.boxes.last().text.endsWith(QStringLiteral("\n\nDetalle: ") + alert));
    } else if (!question.isEmpty()) {
        QCOMPARE(f.prompts.boxes.size(), 1);
    }
    // Checked in both directions: rows without a warning must leave no failure line in the log.
    QCOMPARE(log.contains(QStringLiteral("Fallo al buscar")), !warning.isEmpty());
    if (!warning.isEmpty())
        QVERIFY(log.contains(warning));
    QVERIFY(!f.ctl->_showing_popup);
    // Holds for the unreadable replies too, so a broken answer isn't asked for again until the
    // interval has passed.
    QCOMPARE_JSON(stored("last_update_check"), day(0));
}

// Ids are compared by type as well as value, so "7" and 7 are different announcements. A missing,
// zero, empty or null id makes the reply unusable: no dialog, and the check date stays as it was,
// so the check remains due. A known id shows nothing but still counts as a completed check.
void TestOnlineController::announcement_data()
{
    QTest::addColumn<Json>("stored_id"); // "<absent>": none stored
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown"); // the dialog's title; empty: no dialog
    QTest::addColumn<Json>("id_after");
    QTest::addColumn<bool>("date_written");
    const Json none("<absent>");
    QTest::newRow("id 7 shown") << none << QByteArray(R"({"id": 7, "titulo": "Feria"})") << "Feria" << Json(7) << true;
    QTest::newRow("same id again") << Json(7) << QByteArray(R"({"id": 7})") << "" << Json(7) << true;
    QTest::newRow("text stored, number received")
        << Json("7") << QByteArray(R"({"id": 7})") << "Nuevo Comunicado" << Json(7) << true;
    QTest::newRow("number stored, text received")
        << Json(7) << QByteArray(R"({"id": "7"})") << "Nuevo Comunicado" << Json("7") << true;
    QTest::newRow("title not a text") << none << QByteArray(R"({"id": "a1", "titulo": null})") << "Nuevo Comunicado"
                                      << Json("a1") << true;
    QTest::newRow("missing id") << none << QByteArray(R"({"titulo": "x"})") << "" << none << false;
    QTest::newRow("id 0") << none << QByteArray(R"({"id": 0})") << "" << none << false;
    QTest::newRow("empty id") << none << QByteArray(R"({"id": ""})") << "" << none << false;
    QTest::newRow("null id") << none << QByteArray(R"({"id": null})") << "" << none << false;
    QTest::newRow("not an object") << none << QByteArray(R"([{"id": 7}])") << "" << none << false;
}

void TestOnlineController::announcement()
{
    QFETCH(Json, stored_id);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    QFETCH(Json, id_after);
    QFETCH(bool, date_written);
    OnlineFixture f;
    // Today's update date keeps the version request out. 30 days is past the announcement interval
    // and differs from day(0), so a rewritten date can be told from an untouched one.
    Json store = Json{{"last_update_check", day(0)}, {"last_announcement_check", day(-30)}};
    if (stored_id != Json("<absent>"))
        store["last_read_announcement_id"] = stored_id;
    QVERIFY(save_local_data(store));
    f.reply(kAnnouncement, 200, body);
    // Stays at this marker unless a dialog opens; the callback then records the id stored while
    // the dialog is still up.
    Json id_while_open = Json("<not shown>");
    f.on_dialog = [&](AnnouncementDialog &) { id_while_open = stored("last_read_announcement_id"); };
    f.run_periodic_tasks();

    QCOMPARE(f.dialog_titles, shown.isEmpty() ? QStringList() : QStringList{shown});
    if (!shown.isEmpty())
        QCOMPARE_JSON(id_while_open, stored_id); // written only after the dialog has closed
    QCOMPARE_JSON(stored("last_read_announcement_id"), id_after);
    QCOMPARE_JSON(stored("last_announcement_check"), date_written ? day(0) : day(-30));
    QVERIFY(!f.ctl->_showing_popup);
}

void TestOnlineController::popupsTakeTurns_data()
{
    QTest::addColumn<bool>("question_first");
    QTest::newRow("announcement while the question is open") << true;
    QTest::newRow("question while an announcement is open") << false;
}

// Emits the signals directly, without any fetch, so the moment of the second arrival is exact:
// inside the callback of the first pop-up.
void TestOnlineController::popupsTakeTurns()
{
    QFETCH(bool, question_first);
    OnlineFixture f;
    const Json version = Json::parse(R"({"version": "3.0.0"})");
    const Json announcement = Json::parse(R"({"id": 11, "titulo": "Aviso"})");
    QStringList seen_while_open;
    // While the first pop-up is open the second arrives, and time passes.
    auto second_arrives = [&] {
        if (question_first)
            emit f.ctl->orchestrator_signals().announcement_available(announcement);
        else
            emit f.ctl->orchestrator_signals().update_available(version);
        // The wait runs the event loop while the first pop-up is still open. With the fixture's
        // retry interval of 50 ms that leaves room for about six attempts, none of which may show
        // the second pop-up.
        QTest::qWait(300); // several retries
        seen_while_open = f.order;
    };
    if (question_first) {
        f.on_box = [&](const MessageSpec &) {
            // The snapshot is empty until the second signal has been sent and waited for, so a
            // later box can't send it again.
            if (seen_while_open.isEmpty())
                second_arrives();
        };
        emit f.ctl->orchestrator_signals().update_available(version);
    } else {
        f.on_dialog = [&](AnnouncementDialog &) {
            if (seen_while_open.isEmpty())
                second_arrives();
        };
        emit f.ctl->orchestrator_signals().announcement_available(announcement);
    }
    const QString first = question_first ? QStringLiteral("question") : QStringLiteral("dialog");
    const QString second = question_first ? QStringLiteral("dialog") : QStringLiteral("question");
    // Compared straight after the emit, so this relies on the first pop-up being shown and closed
    // within that call. The fixture adds to `order` before it calls the callback, so the snapshot
    // already holds the first entry.
    QCOMPARE(seen_while_open, QStringList{first});
    QTRY_COMPARE_WITH_TIMEOUT(f.order, (QStringList{first, second}), 5000);
    // Leaves time for a few more retries, so that a pop-up shown twice would be caught by the
    // count.
    QTest::qWait(200);
    QCOMPARE(f.order.size(), 2); // each shown once
    QCOMPARE_JSON(stored("last_read_announcement_id"), Json(11));
}

// Saving the profile must merge into the store. Writing the window's older map back whole would
// drop the announcement id and both check dates.
void TestOnlineController::profileSaveKeepsAnnouncementKeys()
{
    OnlineFixture f;
    f.reply(kAnnouncement, 200, R"({"id": 7})");
    // The same version as the running one, so the check completes without raising a question.
    f.reply(kVersion, 200, R"({"version": "2.4.0"})");
    f.run_periodic_tasks();
    QCOMPARE_JSON(stored("last_read_announcement_id"), Json(7));
    // The window's map was loaded at start, before any of these keys existed.
    MainWindow &w = *f.ctl->ui();
    w.left_drawer->open_section(QStringLiteral("profile"), &w.project_config);
    w.left_drawer->page_profile->e_name->setText(QStringLiteral("Taller Ruiz"));
    w.left_drawer->page_profile->save_profile_data();
    QCOMPARE_JSON(stored("name"), Json("Taller Ruiz"));
    QCOMPARE_JSON(stored("last_read_announcement_id"), Json(7));
    QCOMPARE_JSON(stored("last_update_check"), day(0));
    QCOMPARE_JSON(stored("last_announcement_check"), day(0));
}

void TestOnlineController::timerArmedOncePerStart()
{
    {
        // The short delay lets the timer fire within the test. Arming twice must still give one
        // run, which is two requests, one for each path.
        OnlineFixture f(OnlineFixture::Setup{true, 30});
        f.ctl->arm_periodic_tasks();
        f.ctl->arm_periodic_tasks();
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 2, 10000);
        f.settle();
        // The 404 replies leave the announcement date unwritten, so that check is still due. A
        // second run would show up here as a third request.
        QTest::qWait(200);
        QCOMPARE(f.server.requests().size(), 2);
    }
    {
        // A delay of -1 turns the start-up checks off: nothing is sent and no date is stored, even
        // though arming was requested.
        OnlineFixture f(OnlineFixture::Setup{true, -1});
        f.ctl->arm_periodic_tasks();
        QTest::qWait(300);
        QVERIFY(f.server.requests().isEmpty());
        QCOMPARE_JSON(stored("last_update_check"), Json("<absent>"));
    }
}

void TestOnlineController::shutdownAbortsHangingFetches()
{
    OnlineFixture f;
    f.replies[kVersion] = ScriptedReply::silent();
    f.replies[kAnnouncement] = ScriptedReply::silent();
    vdlog::Capture log;
    // Called on the controller directly, because the fixture's own wrapper would wait for fetches
    // that get no answer.
    f.ctl->_run_periodic_tasks();
    // Both requests must have reached the server first; otherwise shutdown might find no fetch
    // hanging and the timing would prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 2, 10000);
    QElapsedTimer timer;
    timer.start();
    // The fixture's destructor calls shutdown again, so it has to tolerate a second call.
    f.ctl->shutdown();
    // Far below the 8 s time-out the fetches would otherwise wait for.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    // A fetch cut short by shutdown is not a failure of the service and must not be logged as one.
    QVERIFY(!log.contains(QStringLiteral("Fallo al buscar")));
}

int main(int argc, char *argv[])
{
    // The tests build the main window and dialogs, so they need a full QApplication, created
    // before any widget.
    QApplication app(argc, argv);
    TestOnlineController t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_online_controller.moc"
