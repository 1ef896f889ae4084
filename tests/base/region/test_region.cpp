/*
 * Tests the country table and the choice of the current country against a settings file in an
 * environment made for each test. The current country comes from the session choice, else from the
 * stored "country" key, else from the "PE" default. The tests write the file with save_local_data
 * and then ask AppCountryManager. The session choice lives outside the test object, so init and
 * cleanup both clear it; a choice left behind would hide the stored value that a later test reads.
 * Some tests also watch region_changed for how often and when it fires.
 */
#include "base/region/app_country.h"
#include "base/settings/settings_store.h"
#include "support/test_env.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Gives the raw bytes, so a comparison also notices changed blanks or key order. A file that
// cannot be opened reads as empty.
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
    // A new one for each test and each data row; cleanup destroys it before init makes the next.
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

    // The whole table, in its order: code, name, currency, tax label, tax rate.
    void table()
    {
        struct Row
        {
            const char *code, *name, *currency, *taxLabel;
            double taxRate;
        };
        static const Row expected[] = {
            {"AR", "Argentina", "$", "IVA", 21.0},
            {"BO", "Bolivia", "Bs.", "IVA", 13.0},
            {"CL", "Chile", "$", "IVA", 19.0},
            {"CO", "Colombia", "$", "IVA", 19.0},
            {"CR", "Costa Rica", "\u20A1", "IVA", 13.0},
            {"CU", "Cuba", "\u20B1", "IVA", 0.0},
            {"DO", "República Dominicana", "RD$", "ITBIS", 18.0},
            {"EC", "Ecuador", "$", "IVA", 15.0},
            {"SV", "El Salvador", "$", "IVA", 13.0},
            {"ES", "España", "\u20AC", "IVA", 21.0},
            {"GT", "Guatemala", "Q", "IVA", 12.0},
            {"HN", "Honduras", "L", "ISV", 15.0},
            {"MX", "México", "$", "IVA", 16.0},
            {"NI", "Nicaragua", "C$", "IVA", 15.0},
            {"PA", "Panamá", "B/.", "ITBMS", 7.0},
            {"PY", "Paraguay", "\u20B2", "IVA", 10.0},
            {"PE", "Perú", "S/", "IGV", 18.0},
            {"PR", "Puerto Rico", "$", "IVU", 11.5},
            {"UY", "Uruguay", "$U", "IVA", 22.0},
            {"VE", "Venezuela", "Bs.", "IVA", 16.0},
            {"US", "Estados Unidos", "$", "TAX", 7.0},
        };
        // Both tables become one text per row, so a single list comparison checks order, row count
        // and the five fields, and names the first row that differs. The first arg call fills %1
        // to %4 and leaves %5 for the rate: Argentina gives "AR|Argentina|$|IVA|21" and Puerto
        // Rico ends in "11.5".
        QStringList want, got;
        for (const Row &r : expected)
            want << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(QString::fromUtf8(r.code), QString::fromUtf8(r.name), QString::fromUtf8(r.currency),
                             QString::fromUtf8(r.taxLabel))
                        .arg(r.taxRate);
        for (const auto &[code, row] : COUNTRY_CONFIG())
            got << QStringLiteral("%1|%2|%3|%4|%5").arg(code, row.name, row.currency, row.taxLabel).arg(row.taxRate);
        QCOMPARE(got, want);
        // Each row is what the lookup answers for its code.
        for (const auto &[code, row] : COUNTRY_CONFIG())
            QCOMPARE(&AppCountryManager::get_config_for(code), &row);
    }

    // No session choice has been made and this test saves nothing, so the answer is the built-in
    // default.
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
        // Codes match exactly: "pe" is as unknown as "XX", although "PE" has a row.
        QTest::newRow("lower case") << QStringLiteral("pe");
        QTest::newRow("empty") << QString();
    }

    void unknownCodesIgnored()
    {
        QFETCH(QString, code);
        QSignalSpy spy(&AppCountryManager::region_signals(), &GlobalRegionSignals::region_changed);
        // Saving is asked for here, which gives the missing file below its meaning: an unknown
        // code neither stores anything nor emits the signal.
        AppCountryManager::set_country(code, true);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!QFile::exists(get_config_path()));
        QCOMPARE(AppCountryManager::get_current_country(), QStringLiteral("PE"));
        // Addresses are compared, so the fallback must be the "PE" row itself and not an equal
        // copy.
        QCOMPARE(&AppCountryManager::get_config_for(code), &AppCountryManager::get_config_for(QStringLiteral("PE")));
    }

    void sessionChoiceWinsAndStoresNothing()
    {
        QVERIFY(save_local_data(Json::parse(R"({"country":"CO"})")));
        const QByteArray before = read_file(get_config_path());
        QSignalSpy spy(&AppCountryManager::region_signals(), &GlobalRegionSignals::region_changed);
        // Without the second argument the choice lasts for the session only: MX is announced and
        // answered, while the file still says CO, byte for byte.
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
        // The lambda runs inside set_country, because sender and receiver are used on one thread,
        // so it reads the file as it stands at the moment of the signal.
        QObject::connect(
            &AppCountryManager::region_signals(), &GlobalRegionSignals::region_changed, this, [&](const QString &) {
                storedWhenSignalled = QString::fromStdString(load_local_data()["country"].get<std::string>());
            });
        AppCountryManager::set_country(QStringLiteral("MX"), true);
        QCOMPARE(storedWhenSignalled, QStringLiteral("MX")); // saved before the signal
        const Json data = load_local_data();
        // Four region keys are rewritten and the rest is left alone. The text comparison makes key
        // order count too: taxRate goes from 18.0 to 16.0 and country from PE to MX in their old
        // places, and the two keys that were missing are appended.
        QCOMPARE(
            QString::fromStdString(data.dump()),
            QStringLiteral(
                R"({"companyName":"Muebles Ana","taxRate":16.0,"country":"MX","currencySymbol":"$","taxLabel":"IVA"})"));
        QVERIFY(data["taxRate"].is_number_float());
        // The lambda refers to a local variable while its context object lives on after this test,
        // so a later region_changed would write through a dangling reference.
        QObject::disconnect(&AppCountryManager::region_signals(), nullptr, this, nullptr);
    }

    // Two saves without a reset between them are each seen by the next call, so no earlier answer
    // is kept. ZZ comes back as stored; the row lookup is what turns it into Peru's data.
    void storedCountryReadAfreshAndUnchecked()
    {
        QVERIFY(save_local_data(Json::parse(R"({"country":"ZZ"})")));
        QCOMPARE(AppCountryManager::get_current_country(), QStringLiteral("ZZ"));
        QCOMPARE(AppCountryManager::get_config_for(QStringLiteral("ZZ")).name, QStringLiteral("Perú"));
        // Another writer changes it: seen at the next call.
        QVERIFY(save_local_data(Json::parse(R"({"country":"CL"})")));
        QCOMPARE(AppCountryManager::get_current_country(), QStringLiteral("CL"));
    }

    // A stored country comes back unchecked; one that is not text, in its JSON
    // text form; and every lookup of such a code falls back to the "PE" row.
    void storedCountryOfAnyKind_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("current");
        QTest::newRow("text outside the table") << QByteArray(R"("ZZ")") << "ZZ";
        // An empty text counts as a stored value, so it is not replaced with "PE" as a missing key
        // is.
        QTest::newRow("empty text") << QByteArray(R"("")") << "";
        QTest::newRow("integer") << QByteArray("42") << "42";
        // The text form is the compact dump: 18.0 keeps its fraction, and the map below loses the
        // blank after its colon.
        QTest::newRow("float") << QByteArray("18.0") << "18.0";
        QTest::newRow("null") << QByteArray("null") << "null";
        QTest::newRow("true") << QByteArray("true") << "true";
        QTest::newRow("list") << QByteArray(R"(["MX"])") << R"(["MX"])";
        QTest::newRow("map") << QByteArray(R"({"code": "MX"})") << R"({"code":"MX"})";
    }

    void storedCountryOfAnyKind()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, current);
        Json data = Json::object();
        // Parsed on its own and then put under the key, so a row can hold a value of whatever JSON
        // kind.
        data["country"] = Json::parse(stored.toStdString());
        QVERIFY(save_local_data(data));
        QCOMPARE(AppCountryManager::get_current_country(), current);
        QCOMPARE(&AppCountryManager::get_config_for(AppCountryManager::get_current_country()),
                 &AppCountryManager::get_config_for(QStringLiteral("PE")));
    }

    void countriesList()
    {
        const auto list = AppCountryManager::get_all_countries_list();
        QCOMPARE(list.size(), size_t(21));
        QCOMPARE(list.front(), std::make_pair(QStringLiteral("AR"), QStringLiteral("Argentina ($)")));
        // The list follows the order of the table, where PE is the seventeenth row and so has
        // index 16. A label is the name with the currency in brackets.
        QCOMPARE(list[16], std::make_pair(QStringLiteral("PE"), QStringLiteral("Perú (S/)")));
        QCOMPARE(list.back(), std::make_pair(QStringLiteral("US"), QStringLiteral("Estados Unidos ($)")));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRegion)
#include "test_region.moc"
