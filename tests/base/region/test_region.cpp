#include "base/region/app_country.h"
#include "base/settings/settings_store.h"
#include "support/test_env.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

QByteArray read_file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRegion : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        region_testing::reset_session_country();
    }

    void cleanup()
    {
        region_testing::reset_session_country();
        m_env.reset();
    }

    void table()
    {
        const CountryTable &t = COUNTRY_CONFIG();
        QCOMPARE(t.size(), size_t(21));
        QCOMPARE(t.front().first, QStringLiteral("AR"));
        QCOMPARE(t[16].first, QStringLiteral("PE"));
        QCOMPARE(t.back().first, QStringLiteral("US"));
        const RegionConfig &cr = AppCountryManager::get_config_for(QStringLiteral("CR"));
        QCOMPARE(cr.currency, QString(QChar(0x20A1)));
        QCOMPARE(AppCountryManager::get_config_for(QStringLiteral("CU")).currency, QString(QChar(0x20B1)));
        QCOMPARE(AppCountryManager::get_config_for(QStringLiteral("PY")).currency, QString(QChar(0x20B2)));
        QCOMPARE(AppCountryManager::get_config_for(QStringLiteral("ES")).currency, QString(QChar(0x20AC)));
        QCOMPARE(AppCountryManager::get_config_for(QStringLiteral("PR")).taxRate, 11.5);
        QCOMPARE(AppCountryManager::get_config_for(QStringLiteral("DO")).taxLabel, QStringLiteral("ITBIS"));
        QCOMPARE(AppCountryManager::get_config_for(QStringLiteral("PA")).currency, QStringLiteral("B/."));
    }

    void freshInstallIsPeru()
    {
        QCOMPARE(AppCountryManager::get_current_country(), QStringLiteral("PE"));
        const RegionConfig &pe = AppCountryManager::get_config_for(AppCountryManager::get_current_country());
        QCOMPARE(pe.name, QStringLiteral("Perú"));
        QCOMPARE(pe.currency, QStringLiteral("S/"));
        QCOMPARE(pe.taxLabel, QStringLiteral("IGV"));
        QCOMPARE(pe.taxRate, 18.0);
    }

    void unknownCodesIgnored_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("outside the table") << QStringLiteral("XX");
        QTest::newRow("lower case") << QStringLiteral("pe");
        QTest::newRow("empty") << QString();
    }

    void unknownCodesIgnored()
    {
        QFETCH(QString, code);
        QSignalSpy spy(&AppCountryManager::region_signals(), &GlobalRegionSignals::region_changed);
        AppCountryManager::set_country(code, true);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!QFile::exists(get_config_path()));
        QCOMPARE(AppCountryManager::get_current_country(), QStringLiteral("PE"));
        QCOMPARE(&AppCountryManager::get_config_for(code), &AppCountryManager::get_config_for(QStringLiteral("PE")));
    }

    void sessionChoiceWinsAndStoresNothing()
    {
        QVERIFY(save_local_data(Json::parse(R"({"country":"CO"})")));
        const QByteArray before = read_file(get_config_path());
        QSignalSpy spy(&AppCountryManager::region_signals(), &GlobalRegionSignals::region_changed);
        AppCountryManager::set_country(QStringLiteral("MX"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("MX"));
        QCOMPARE(AppCountryManager::get_current_country(), QStringLiteral("MX"));
        QCOMPARE(read_file(get_config_path()), before);
        // Setting it again emits again.
        AppCountryManager::set_country(QStringLiteral("MX"));
        QCOMPARE(spy.count(), 2);
    }

    void persistentChoiceKeepsOtherKeys()
    {
        QVERIFY(save_local_data(Json::parse(R"({"companyName":"Muebles Ana","taxRate":18.0,"country":"PE"})")));
        QString storedWhenSignalled;
        QObject::connect(&AppCountryManager::region_signals(), &GlobalRegionSignals::region_changed, this,
                         [&](const QString &) { storedWhenSignalled = QString::fromStdString(load_local_data()["country"].get<std::string>()); });
        AppCountryManager::set_country(QStringLiteral("MX"), true);
        QCOMPARE(storedWhenSignalled, QStringLiteral("MX")); // saved before the signal
        const Json data = load_local_data();
        QCOMPARE(QString::fromStdString(data.dump()),
                 QStringLiteral(R"({"companyName":"Muebles Ana","taxRate":16.0,"country":"MX","currencySymbol":"$","taxLabel":"IVA"})"));
        QVERIFY(data["taxRate"].is_number_float());
        QObject::disconnect(&AppCountryManager::region_signals(), nullptr, this, nullptr);
    }

    void storedCountryReadAfreshAndUnchecked()
    {
        QVERIFY(save_local_data(Json::parse(R"({"country":"ZZ"})")));
        QCOMPARE(AppCountryManager::get_current_country(), QStringLiteral("ZZ"));
        QCOMPARE(AppCountryManager::get_config_for(QStringLiteral("ZZ")).name, QStringLiteral("Perú"));
        // Another writer changes it: seen at the next call.
        QVERIFY(save_local_data(Json::parse(R"({"country":"CL"})")));
        QCOMPARE(AppCountryManager::get_current_country(), QStringLiteral("CL"));
    }

    void countriesList()
    {
        const auto list = AppCountryManager::get_all_countries_list();
        QCOMPARE(list.size(), size_t(21));
        QCOMPARE(list.front(), std::make_pair(QStringLiteral("AR"), QStringLiteral("Argentina ($)")));
        QCOMPARE(list[16], std::make_pair(QStringLiteral("PE"), QStringLiteral("Perú (S/)")));
        QCOMPARE(list.back(), std::make_pair(QStringLiteral("US"), QStringLiteral("Estados Unidos ($)")));
    }
};

QTEST_GUILESS_MAIN(TestRegion)
#include "test_region.moc"
