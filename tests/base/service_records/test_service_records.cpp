// The records of the maker's service, the schedule of the start-up checks, the
// download-link policy and the service settings they read.
#include "base/core/json_metatype.h"
#include "base/online/link_policy.h"
#include "base/online/service_records.h"
#include "base/settings/service_settings.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// A fixed day keeps the rows independent of the day on which the tests run. It lies ten days after
// 29 February of a leap year, so going back 14 or 15 days crosses that date.
const QDate kToday(2024, 3, 10);

// Builds the stored form that the check accepts, such as "2024-03-10", with two digits for month
// and day.
Json date_text(const QDate &d)
{
    return Json(d.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
}

} // namespace

// Records, dates and host lists are handed to the functions as arguments. Only linkHostsSetting
// needs a TestEnv, as it loads the settings from a file.
class TestServiceRecords : public QObject
{
    Q_OBJECT
private slots:
    void checkIsDue_data();
    void checkIsDue();
    void versionRecord_data();
    void versionRecord();
    void announcementId_data();
    void announcementId();
    void recordTextDefaults();
    void downloadLink_data();
    void downloadLink();
    void linkHostsSetting_data();
    void linkHostsSetting();
    void serviceEndpoint_data();
    void serviceEndpoint();
};

// A check is due when the stored value is no readable date, or when at least the given number of
// days has passed. With an interval of 15, a date 14 days back is not yet due and one 15 days back
// is.
void TestServiceRecords::checkIsDue_data()
{
    QTest::addColumn<Json>("stored");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("due");
    // A default Json is null, which stands for a key that was never stored.
    QTest::newRow("missing") << Json() << 15 << true;
    QTest::newRow("empty text") << Json("") << 15 << true;
    QTest::newRow("today") << date_text(kToday) << 15 << false;
    QTest::newRow("14 days") << date_text(kToday.addDays(-14)) << 15 << false;
    QTest::newRow("15 days") << date_text(kToday.addDays(-15)) << 15 << true;
    QTest::newRow("6 days, weekly") << date_text(kToday.addDays(-6)) << 7 << false;
    QTest::newRow("7 days, weekly") << date_text(kToday.addDays(-7)) << 7 << true;
    // Written out instead of computed with addDays. From 25 to 29 February is 4 days and from
    // there to 10 March 10 more, 14 in all; a count that missed the leap day would give 13, and
    // the next row would then wrongly stay at 14.
    QTest::newRow("14 days across a leap day") << Json("2024-02-25") << 15 << false;
    QTest::newRow("15 days across a leap day") << Json("2024-02-24") << 15 << true;
    // Only the exact yyyy-MM-dd form counts as a date, and whatever else is stored makes the check
    // due. A lenient reading would change some answers: "2024-3-01" would be 9 days old and "
    // 2024-03-09" one day old, both not due.
    QTest::newRow("day first with slashes") << Json("15/01/2024") << 15 << true;
    QTest::newRow("one-digit month") << Json("2024-3-01") << 15 << true;
    QTest::newRow("blank around") << Json(" 2024-03-09") << 15 << true;
    QTest::newRow("no such day") << Json("2024-02-30") << 15 << true;
    QTest::newRow("a number") << Json(20240309) << 15 << true;
    // For a date in the future the days passed are negative, here -3, so the check waits, however
    // far ahead the date lies.
    QTest::newRow("three days ahead") << date_text(kToday.addDays(3)) << 15 << false;
    QTest::newRow("a year ahead, weekly") << date_text(kToday.addDays(365)) << 7 << false;
}

void TestServiceRecords::checkIsDue()
{
    QFETCH(Json, stored);
    QFETCH(int, days);
    QFETCH(bool, due);
    QCOMPARE(online::check_is_due(stored, kToday, days), due);
}

void TestServiceRecords::versionRecord_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("version");
    // How the record's version stands to the reference version: 1 newer, 0 equal, -1 older. The
    // rows fit a reference equal to 2.4.0 and have to change with it.
    QTest::addColumn<int>("comparison");
    QTest::addColumn<QString>("changelog");
    QTest::addColumn<QString>("url");
    // A missing version is no error: it reads as 2.1.0, which compares as older. An empty or
    // numeric version, further down, is refused.
    QTest::newRow("no version") << QByteArray(R"({"changelog": "x"})") << true << "2.1.0" << -1 << "x"
                                << "";
    QTest::newRow("same") << QByteArray(R"({"version": "2.4.0"})") << true << "2.4.0" << 0 << ""
                          << "";
    // Missing parts count as zero, so 2.4 equals 2.4.0.
    QTest::newRow("shorter, equal") << QByteArray(R"({"version": "2.4"})") << true << "2.4" << 0 << ""
                                    << "";
    // Parts compare as numbers, 10 against 4. As plain text "2.10" would sort before "2.4".
    QTest::newRow("2.10 is newer") << QByteArray(R"({"version": "2.10.0", "url_descarga": "https://d/x"})") << true
                                   << "2.10.0" << 1 << ""
                                   << "https://d/x";
    QTest::newRow("older") << QByteArray(R"({"version": "2.3.9"})") << true << "2.3.9" << -1 << ""
                           << "";
    // A null changelog gives an empty text, and so does a download address that is not a text.
    QTest::newRow("changelog not a text")
        << QByteArray(R"({"version": "3.0", "changelog": null, "url_descarga": 5})") << true << "3.0" << 1 << ""
        << "";
    // A changelog of another kind is turned into text instead of being dropped: the number 5
    // becomes "5", and the list in the next row its compact JSON with the accents kept.
    QTest::newRow("changelog a number") << QByteArray(R"({"version": "3.0", "changelog": 5})") << true << "3.0" << 1
                                        << "5"
                                        << "";
    QTest::newRow("changelog a list") << QByteArray(R"({"version": "3.0", "changelog": ["Mejoras", "Corrección"]})")
                                      << true << "3.0" << 1 << QStringLiteral(R"(["Mejoras","Corrección"])") << "";
    // From here on the record is refused: a part that is not a number, a version that is empty or
    // not a text, or a top level that is not an object. The columns after ok are fillers, as the
    // test returns before it looks at them.
    QTest::newRow("beta") << QByteArray(R"({"version": "2.5.0-beta"})") << false << "" << 0 << ""
                          << "";
    QTest::newRow("empty version") << QByteArray(R"({"version": ""})") << false << "" << 0 << ""
                                   << "";
    QTest::newRow("number version") << QByteArray(R"({"version": 3})") << false << "" << 0 << ""
                                    << "";
    QTest::newRow("a list") << QByteArray(R"(["2.5.0"])") << false << "" << 0 << ""
                            << "";
    QTest::newRow("null") << QByteArray("null") << false << "" << 0 << ""
                          << "";
}

void TestServiceRecords::versionRecord()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, ok);
    const auto read = online::read_version_record(Json::parse(record.toStdString()));
    QCOMPARE(read.ok(), ok);
    // A refusal has no value to compare, so all that is asked of it is a message.
    if (!ok) {
        QVERIFY(!read.error().isEmpty());
        return;
    }
    // QTEST fetches the expected value from the named column itself, so these columns need no
    // QFETCH.
    QTEST(read->version, "version");
    QTEST(read->comparison, "comparison");
    QTEST(read->changelog, "changelog");
    QTEST(read->url_descarga, "url");
}

// The id counts as present by the rules of truth in Python: the text "0" is not empty and passes,
// while the numbers 0 and 0.0, an empty text, null and false do not.
void TestServiceRecords::announcementId_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("present");
    QTest::newRow("number") << QByteArray(R"({"id": 7})") << true;
    QTest::newRow("text") << QByteArray(R"({"id": "7"})") << true;
    QTest::newRow("text zero") << QByteArray(R"({"id": "0"})") << true;
    QTest::newRow("missing") << QByteArray(R"({"titulo": "x"})") << false;
    QTest::newRow("zero") << QByteArray(R"({"id": 0})") << false;
    QTest::newRow("zero float") << QByteArray(R"({"id": 0.0})") << false;
    QTest::newRow("empty text") << QByteArray(R"({"id": ""})") << false;
    QTest::newRow("null") << QByteArray(R"({"id": null})") << false;
    QTest::newRow("false") << QByteArray(R"({"id": false})") << false;
    // The id inside the list is not looked for; only a record that is itself an object can have
    // one.
    QTest::newRow("not an object") << QByteArray(R"([{"id": 7}])") << false;
}

void TestServiceRecords::announcementId()
{
    QFETCH(QByteArray, record);
    QTEST(online::announcement_id_present(Json::parse(record.toStdString())), "present");
}

void TestServiceRecords::recordTextDefaults()
{
    const Json record = Json::parse(R"({"titulo": "", "mensaje": 5, "url_accion": null})");
    // The default stands in for a key that is missing or holds no text. An empty text is still a
    // text and comes back empty, without the default.
    QCOMPARE(online::record_text(record, "titulo", QStringLiteral("Nuevo Comunicado")), QString());
    QCOMPARE(online::record_text(record, "mensaje", QStringLiteral("d")), QStringLiteral("d"));
    // With no third argument the default is an empty text, which is what null gives here.
    QCOMPARE(online::record_text(record, "url_accion"), QString());
    QCOMPARE(online::record_text(record, "texto_boton", QStringLiteral("Ver más")), QStringLiteral("Ver más"));
    // A record that is not an object behaves as if the key were missing.
    QCOMPARE(online::record_text(Json::array(), "titulo", QStringLiteral("d")), QStringLiteral("d"));
}

// A refusal has one of three texts: wrong protocol, invalid link, or a host outside the list. The
// last one quotes the host that was read from the link, so these rows also pin down which part of
// a misleading link counts as its host.
void TestServiceRecords::downloadLink_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("opened"); // empty: refused
    QTest::addColumn<QString>("detail");
    const QString insecure = QStringLiteral("Protocolo inseguro detectado (No es HTTPS).");
    const QString invalid = QStringLiteral("Enlace no válido.");
    QTest::newRow("allowed host") << "https://allowed.com/v.exe"
                                  << "https://allowed.com/v.exe"
                                  << "";
    // A host passes if it equals an entry or ends in a dot followed by the entry. That dot lets
    // cdn.allowed.com through and keeps evilallowed.com out.
    QTest::newRow("below an allowed host") << "https://cdn.allowed.com/v"
                                           << "https://cdn.allowed.com/v"
                                           << "";
    QTest::newRow("second host") << "https://maker.org/x"
                                 << "https://maker.org/x"
                                 << "";
    // Case does not matter in scheme and host, which come back in lower case; the path keeps its
    // capital V.
    QTest::newRow("capitals") << "HTTPS://ALLOWED.COM/V"
                              << "https://allowed.com/V"
                              << "";
    // User information and port take no part in the host check and stay in the link that is
    // opened.
    QTest::newRow("user information") << "https://ana:pw@allowed.com/x"
                                      << "https://ana:pw@allowed.com/x"
                                      << "";
    QTest::newRow("port") << "https://allowed.com:8443/x"
                          << "https://allowed.com:8443/x"
                          << "";
    // Whatever does not start with the https scheme gets the protocol message, even an empty text
    // or a link with no scheme, and not the message for invalid links.
    QTest::newRow("http") << "http://allowed.com/x"
                          << "" << insecure;
    QTest::newRow("empty") << ""
                           << "" << insecure;
    QTest::newRow("ftp") << "ftp://allowed.com/x"
                         << "" << insecure;
    QTest::newRow("no scheme") << "allowed.com/x"
                               << "" << insecure;
    QTest::newRow("another host") << "https://other.com/x"
                                  << ""
                                  << "Dominio no autorizado: other.com";
    QTest::newRow("letters in front") << "https://evilallowed.com/x"
                                      << ""
                                      << "Dominio no autorizado: evilallowed.com";
    // An entry has to stand at the end of the host; here it is only the beginning.
    QTest::newRow("further domain") << "https://allowed.com.evil/x"
                                    << ""
                                    << "Dominio no autorizado: allowed.com.evil";
    // The text before the @ is user information, so the host is evil.com.
    QTest::newRow("user information naming a host") << "https://allowed.com@evil.com/"
                                                    << ""
                                                    << "Dominio no autorizado: evil.com";
    // The # starts the fragment and so ends the host before the @ is reached.
    QTest::newRow("fragment naming a host") << "https://evil.com#@allowed.com"
                                            << ""
                                            << "Dominio no autorizado: evil.com";
    // The host is empty, so the message ends right after its colon and blank.
    QTest::newRow("no host") << "https:///x"
                             << ""
                             << "Dominio no autorizado: ";
    // Parsers disagree about a backslash: browsers take it for a slash and would go to evil.com,
    // while others may see allowed.com after the @. Such a link is refused whatever its host, as
    // the next row shows with an allowed one.
    QTest::newRow("backslash trick") << "https://evil.com\\@allowed.com/"
                                     << "" << invalid;
    QTest::newRow("backslash after host") << "https://allowed.com\\x"
                                          << "" << invalid;
    // Blanks, tabs, line ends, control characters and invisible characters are refused and not
    // stripped, even at the end of a link that would pass without them.
    QTest::newRow("blank inside") << "https://allowed.com /x"
                                  << "" << invalid;
    QTest::newRow("tab") << "https://allowed.com\t/x"
                         << "" << invalid;
    QTest::newRow("trailing new line") << "https://allowed.com/x\n"
                                       << "" << invalid;
    QTest::newRow("control character") << QStringLiteral("https://allowed.com/\u0001") << "" << invalid;
    QTest::newRow("zero-width space") << QStringLiteral("https://allo\u200Bwed.com/") << "" << invalid;
    // An opening bracket starts an IPv6 address, and without the closing one the link has no valid
    // host.
    QTest::newRow("does not parse") << "https://[allowed.com/"
                                    << "" << invalid;
}

void TestServiceRecords::downloadLink()
{
    QFETCH(QString, url);
    QFETCH(QString, opened);
    QFETCH(QString, detail);
    // An empty entry must never match a link without host.
    const QStringList hosts = {QString(), QStringLiteral("allowed.com"), QStringLiteral("maker.org")};
    const Result<QUrl> checked = online::check_download_link(url, hosts);
    // Accepted rows expect an empty error. This comparison comes first because a failed one ends
    // the test: a link refused against its row stops here, before its missing value is used.
    QCOMPARE(checked.error(), detail);
    if (!opened.isEmpty())
        QCOMPARE(checked->toString(), opened);
    QCOMPARE(checked.ok(), !opened.isEmpty());
}

void TestServiceRecords::linkHostsSetting_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<QString>("email");
    // For an empty text the test writes no file at all, which is not the same as a file without
    // these keys.
    QTest::newRow("no file") << QByteArray() << QStringList() << QString();
    // Without a list, the host of the base address becomes the one allowed host, in lower case and
    // without port or path.
    QTest::newRow("from the base address") << QByteArray("[service]\nbase_url=https://Servicio.Example:8443/api\n")
                                           << QStringList{QStringLiteral("servicio.example")} << QString();
    // A list replaces the host of the base address and does not add to it: servicio.example is
    // gone from the result. Entries are split at commas, trimmed and put in lower case.
    QTest::newRow("listed") << QByteArray("[service]\nbase_url=https://servicio.example\n"
                                          "allowed_link_hosts=Descargas.Example, otro.example\n"
                                          "support_email=ayuda@example.org\n")
                            << QStringList{QStringLiteral("descargas.example"), QStringLiteral("otro.example")}
                            << QStringLiteral("ayuda@example.org");
    // A key that is present but empty allows no host, while a missing key falls back to the base
    // address.
    QTest::newRow("listed empty") << QByteArray("[service]\nbase_url=https://servicio.example\nallowed_link_hosts=\n")
                                  << QStringList() << QString();
}

void TestServiceRecords::linkHostsSetting()
{
    TestEnv env;
    QFETCH(QByteArray, ini);
    if (!ini.isEmpty())
        env.write_service_settings(ini);
    const ServiceSettings settings = load_service_settings();
    QTEST(settings.allowed_link_hosts, "hosts");
    QTEST(settings.support_email, "email");
}

void TestServiceRecords::serviceEndpoint_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("url");
    QTest::newRow("host only") << "https://s.example"
                               << "https://s.example/api/version.json";
    // Base and path meet in exactly one slash, whether or not the base ends in one.
    QTest::newRow("trailing slash") << "https://s.example/"
                                    << "https://s.example/api/version.json";
    // The path of the base is kept although the endpoint starts with a slash. Resolving it as a
    // relative reference would drop /vd/.
    QTest::newRow("below a path") << "https://s.example/vd/"
                                  << "https://s.example/vd/api/version.json";
    QTest::newRow("query dropped") << "https://s.example/vd?x=1"
                                   << "https://s.example/vd/api/version.json";
    // Plain http is accepted for the loopback address and refused for a remote host. A refusal
    // gives an empty address, as an empty base does.
    QTest::newRow("loopback http") << "http://127.0.0.1:8080"
                                   << "http://127.0.0.1:8080/api/version.json";
    QTest::newRow("remote http") << "http://s.example"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestServiceRecords::serviceEndpoint()
{
    QFETCH(QString, base);
    QTEST(service_endpoint(base, QStringLiteral("/api/version.json")).toString(), "url");
}

QTEST_GUILESS_MAIN(TestServiceRecords)
#include "test_service_records.moc"
