/*
 * Checks where the service settings are read from, how file values and defaults combine, and which
 * addresses are accepted for use. Each reading test creates a TestEnv first, so the path leads
 * into a folder of its own, then loads the settings and compares them field by field. The address
 * test needs no file: it looks only at whether the result is empty.
 */
#include <QDir>
#include <QFile>
#include <QTest>

#include "base/settings/service_settings.h"
#include "support/test_env.h"
#include "test_online.h"

namespace {

// QVERIFY returns from this helper alone, so after a failure the calling test is marked as failed
// but runs on. The file is closed, and so flushed, on return, before the settings are loaded.
void write_ini(const TestEnv &env, const QByteArray &text)
{
    // Opening a file for writing doesn't create missing folders.
    QDir().mkpath(env.user_folder());
    QFile file(env.user_folder() + QStringLiteral("/vadovada_service.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

void TestServiceSettings::missingFileGivesBuildDefaults()
{
    TestEnv env;
    QCOMPARE(service_settings_path(), env.user_folder() + QStringLiteral("/vadovada_service.ini"));
    const ServiceSettings read = load_service_settings();
    // Compared with the defaults function instead of fixed texts, so the test holds whatever
    // values the build was given.
    const ServiceSettings defaults = default_service_settings();
    QCOMPARE(read.service_base_url, defaults.service_base_url);
    QCOMPARE(read.usage_endpoint, defaults.usage_endpoint);
    QCOMPARE(read.geoip_url, defaults.geoip_url);
    QCOMPARE(read.messaging_web_url, defaults.messaging_web_url);
    QCOMPARE(read.app_key, defaults.app_key);
    QVERIFY(!QFile::exists(service_settings_path())); // reading creates nothing

    env.unset("LOCALAPPDATA");
    QCOMPARE(service_settings_path(), env.file(QStringLiteral("home/VADovada/vadovada_service.ini")));
}

void TestServiceSettings::valuesFromFile()
{
    TestEnv env;
    write_ini(env,
              "[service]\n"
              "base_url = https://servicio.example\n"
              "usage_endpoint=\n" // explicitly off
              "geoip_url=https://pais.example/json?a=1,2\n" // a comma stays
              "app_key=clave\n");
    const ServiceSettings read = load_service_settings();
    QCOMPARE(read.service_base_url, QStringLiteral("https://servicio.example"));
    // An empty value is not the same as a missing key: this one stays empty and turns the feature
    // off, while the absent messaging key below takes its default.
    QCOMPARE(read.usage_endpoint, QString());
    // QSettings reads an unquoted INI value with a comma as a list of strings, so the loader has
    // to give back the whole address and not lose the part from the comma on.
    QCOMPARE(read.geoip_url, QStringLiteral("https://pais.example/json?a=1,2"));
    QCOMPARE(read.messaging_web_url, default_service_settings().messaging_web_url); // missing key
    QCOMPARE(read.app_key, QStringLiteral("clave"));
}

void TestServiceSettings::usableUrl_data()
{
    // The rule the rows trace: https is accepted for a named host whatever the case of the scheme,
    // plain http only for this machine, and other schemes, blank text or an address without a host
    // give an empty result.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("usable");
    QTest::newRow("https") << "https://servicio.example/api/t.php" << true;
    QTest::newRow("https upper case") << "HTTPS://servicio.example/" << true;
    QTest::newRow("http loopback v4") << "http://127.0.0.1:8080/t" << true;
    QTest::newRow("http localhost") << "http://localhost/t" << true;
    QTest::newRow("http loopback v6") << "http://[::1]:81/t" << true;
    QTest::newRow("http remote") << "http://servicio.example/t" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("ftp") << "ftp://servicio.example/" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "   " << false;
    // The third slash starts the path, so the host is empty although the scheme is accepted.
    QTest::newRow("no host") << "https:///t" << false;
    QTest::newRow("garbage") << "no es una dirección" << false;
}

void TestServiceSettings::usableUrl()
{
    QFETCH(QString, address);
    QFETCH(bool, usable);
    QCOMPARE(!usable_service_url(address).isEmpty(), usable);
}
