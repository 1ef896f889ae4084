/*
 * Exercises the price store through its file: where it lives, the exact bytes it writes, what it
 * does with unreadable content, and how stored values turn into numbers. Each test gets a fresh
 * TestEnv, so the store starts without prices left by another test. Several tests write raw bytes
 * first and only then construct a PriceManager, because loading happens in the constructor. A
 * second PriceManager on the same path proves what really reached the disk.
 */
#include "test_pricing.h"

#include "base/pricing/price_manager.h"
#include "base/settings/logger.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <memory>

// Needed so that addColumn and QFETCH can carry Json values in the data rows.
Q_DECLARE_METATYPE(Json)

namespace {

// Built by init() and dropped by cleanup(), so store_path() may only be called between the two.
std::unique_ptr<TestEnv> g_env;

QString store_path()
{
    return g_env->user_folder() + QStringLiteral("/prices_db.json");
}

QByteArray read_file(const QString &path)
{
    // The marker keeps a file that cannot be opened apart from one that is empty.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write_raw(const QString &path, const QByteArray &bytes)
{
    // The user folder does not exist until a PriceManager has been built, and these tests write
    // before that. A failed check below returns from this helper only; the calling test goes on,
    // already marked as failed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList keys_of(const Json &map)
{
    // Collects the keys in iteration order without sorting, since the tests use the result to
    // check the order of the store.
    QStringList keys;
    for (const auto &[k, v] : map.items())
        keys << QString::fromStdString(k);
    return keys;
}

} // namespace

void TestPriceManager::init()
{
    g_env = std::make_unique<TestEnv>();
}

void TestPriceManager::cleanup()
{
    g_env.reset();
}

void TestPriceManager::fileLivesInUserFolder()
{
    // Checked before the constructor runs, so the folder found afterwards must be the
    // constructor's work.
    QVERIFY(!QFileInfo::exists(g_env->user_folder()));
    PriceManager pm;
    QCOMPARE(pm.db_path(), store_path());
    QVERIFY(QFileInfo(g_env->user_folder()).isDir());
    QVERIFY(!QFileInfo::exists(store_path())); // the store never creates the file by itself
    PriceManager other(QStringLiteral("otros.json"));
    QCOMPARE(other.db_path(), g_env->user_folder() + QStringLiteral("/otros.json"));
}

void TestPriceManager::fileUnderHomeWithoutLocalAppData()
{
    // Without the variable the path falls back to a folder under the home directory.
    g_env->unset("LOCALAPPDATA");
    PriceManager pm;
    QCOMPARE(pm.db_path(), g_env->file(QStringLiteral("home/VADovada/prices_db.json")));
}

void TestPriceManager::firstSaveOfEmptyStoreWritesBraces()
{
    // An empty map is written as a bare pair of braces, with no line break inside or after it.
    PriceManager pm;
    QVERIFY(pm.save_prices().ok());
    QCOMPARE(read_file(store_path()), QByteArray("{}"));
}

void TestPriceManager::goldenFile()
{
    // Fixes the file format byte by byte: insertion order, four-space indent, accents as raw UTF-8
    // instead of escapes, and no newline at the end. Number kinds count too: the integer 30 stays
    // 30 while the double 0.0 keeps its decimal.
    PriceManager pm;
    pm.set("_global_margen", 30);
    pm.set("Melamina Blanca 18mm", 185.5);
    pm.set("_type_Melamina Blanca 18mm", "Tablero");
    pm.set("_format_l_Melamina Blanca 18mm", 2.44);
    pm.set("_format_a_Melamina Blanca 18mm", 2.14);
    pm.set("Bisagra Estándar", 0.0);
    pm.set("_type_Bisagra Estándar", "Accesorio");
    QVERIFY(pm.save_prices().ok());
    const QByteArray expected = "{\n"
                                "    \"_global_margen\": 30,\n"
                                "    \"Melamina Blanca 18mm\": 185.5,\n"
                                "    \"_type_Melamina Blanca 18mm\": \"Tablero\",\n"
                                "    \"_format_l_Melamina Blanca 18mm\": 2.44,\n"
                                "    \"_format_a_Melamina Blanca 18mm\": 2.14,\n"
                                "    \"Bisagra Est\xc3\xa1ndar\": 0.0,\n"
                                "    \"_type_Bisagra Est\xc3\xa1ndar\": \"Accesorio\"\n"
                                "}";
    QCOMPARE(read_file(store_path()), expected);
}

void TestPriceManager::reloadKeepsOrderAndMergeReplacesInPlace()
{
    // The keys are deliberately not in alphabetical order, so a map that sorts them would fail the
    // first check.
    write_raw(store_path(), R"({"b": 1.5, "a": "2,5", "_type_b": "Tablero", "c": 3})");
    PriceManager pm;
    QCOMPARE(keys_of(pm.prices()).join(u'|'), QStringLiteral("b|a|_type_b|c"));
    // The merge holds one known key and one new one: "a" must keep second place with its new
    // value, and "nuevo" must go to the end.
    Json entries = Json::object();
    entries["a"] = 9.0;
    entries["nuevo"] = 1.0;
    QVERIFY(pm.save_prices(entries).ok());
    PriceManager reread;
    QCOMPARE(keys_of(reread.prices()).join(u'|'), QStringLiteral("b|a|_type_b|c|nuevo"));
    // Compared as text, so an integer 9 would not pass for 9.0.
    QCOMPARE_JSON(reread.prices().at("a"), Json(9.0));
    QVERIFY(reread.prices().at("c").is_number_integer()); // kinds are kept as read
}

void TestPriceManager::getPrice_data()
{
    QTest::addColumn<Json>("stored"); // discarded: the key is absent
    QTest::addColumn<double>("fallback");
    QTest::addColumn<double>("expected");
    QTest::newRow("number") << Json(12.5) << 9.0 << 12.5;
    // The fallback replaces missing or unusable values only; a price of zero is a real price.
    QTest::newRow("stored zero is not the default") << Json(0) << 9.0 << 0.0;
    QTest::newRow("integer") << Json(40) << 9.0 << 40.0;
    QTest::newRow("decimal comma") << Json("12,50") << 9.0 << 12.5;
    QTest::newRow("blanks around") << Json(" 7,5 ") << 9.0 << 7.5;
    QTest::newRow("exponent") << Json("1e3") << 9.0 << 1000.0;
    QTest::newRow("blank text") << Json("  ") << 9.0 << 9.0;
    QTest::newRow("empty text") << Json("") << 9.0 << 9.0;
    QTest::newRow("null") << Json(nullptr) << 9.0 << 9.0;
    // A point and a comma together make the whole text unreadable, so the result is the fallback
    // 9.0 and not 1234.5 or 1.234.
    QTest::newRow("thousands separator") << Json("1.234,50") << 9.0 << 9.0;
    QTest::newRow("currency symbol") << Json("S/ 12") << 9.0 << 9.0;
    QTest::newRow("nan text") << Json("nan") << 9.0 << 9.0;
    QTest::newRow("inf text") << Json("inf") << 9.0 << 9.0;
    QTest::newRow("digit separator") << Json("1_000") << 9.0 << 9.0;
    // The kind is numeric here, yet NaN must still give way to the fallback, as it would turn
    // every sum it enters into NaN.
    QTest::newRow("stored NaN number") << Json(std::nan("")) << 9.0 << 9.0;
    // True must not count as a price of 1.
    QTest::newRow("boolean") << Json(true) << 9.0 << 9.0;
    QTest::newRow("list") << Json::array({1}) << 9.0 << 9.0;
    QTest::newRow("missing key") << Json(Json::value_t::discarded) << 2.44 << 2.44;
}

void TestPriceManager::getPrice()
{
    QFETCH(Json, stored);
    QFETCH(double, fallback);
    QFETCH(double, expected);
    PriceManager pm;
    // A second key keeps the store from being empty in the "missing key" row and shows that the
    // tested value leaves its neighbour alone.
    pm.set("otro", 1.0);
    if (!stored.is_discarded())
        pm.set("clave", stored);
    QCOMPARE(pm.get_price("clave", fallback), expected);
    QCOMPARE(pm.get_price("otro"), 1.0);
    QCOMPARE(pm.get_price("ausente"), 0.0); // the default default
}

// Valid JSON that Python reads is no corrupt store: an integer beyond 64 bits
// keeps its digits and every price stays.
void TestPriceManager::bigIntegerKeepsTheCatalogue()
{
    write_raw(store_path(), R"({"Tablero": 10.0, "_global_folio": 123456789012345678901234567890})");
    // Capturing starts before the constructor, because that is when a rejected file would be
    // logged.
    vdlog::Capture log;
    PriceManager pm;
    QCOMPARE(log.lines(), QStringList());
    QCOMPARE(keys_of(pm.prices()).join(u'|'), QStringLiteral("Tablero|_global_folio"));
    QCOMPARE(pm.get_price("Tablero"), 10.0);
    // Adding a price forces a real rewrite, so the 30 digits must survive both reading and
    // writing.
    pm.set("Canto", 2.5);
    QVERIFY(pm.save_prices().ok());
    QCOMPARE(read_file(store_path()),
             QByteArray("{\n    \"Tablero\": 10.0,\n"
                        "    \"_global_folio\": 123456789012345678901234567890,\n"
                        "    \"Canto\": 2.5\n}"));
}

void TestPriceManager::rejectedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("logged");
    // The expected text is only the start of the message where a detail follows it.
    QTest::newRow("not JSON") << QByteArray("{bad")
                              << QStringLiteral("Base de datos de precios corrupta (se asumirá en cero): ");
    // This is valid JSON, but its root is a list; only an object can be a price map.
    QTest::newRow("a list")
        << QByteArray(R"([{"a": 1}])")
        << QStringLiteral("Base de datos de precios corrupta (se asumirá en cero): el contenido no es un objeto JSON");
    // The lone byte f3 is not valid UTF-8, and such a file gets a different message from one with
    // broken JSON.
    QTest::newRow("not UTF-8") << QByteArray("{\"Caj\xf3n\": 12.5}")
                               << QStringLiteral("Error inesperado leyendo prices_db.json: ");
    // The JSON after the three mark bytes is fine; the mark alone makes the store reject the file.
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf{\"a\": 1}")
                                     << QStringLiteral("Base de datos de precios corrupta (se asumirá en cero): ");
}

void TestPriceManager::rejectedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, logged);
    write_raw(store_path(), content);
    // An older rejected copy is already there, so the test also proves that a new rejection
    // overwrites it.
    write_raw(store_path() + QStringLiteral(".rechazado"), "older copy");
    vdlog::Capture log;
    PriceManager pm;
    QVERIFY(pm.prices().is_object());
    QCOMPARE(pm.size(), size_t(0));
    // One rejected file gives exactly one log line.
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().startsWith(QStringLiteral("ERROR - ") + logged), qPrintable(log.lines().first()));
    QCOMPARE(read_file(store_path()), content); // left as it was until the next save
    QCOMPARE(read_file(store_path() + QStringLiteral(".rechazado")), content);

    // Saving now replaces the unreadable file, which leaves the copy as the only place where the
    // old content survives.
    pm.set("Tablero nuevo", 10.0);
    QVERIFY(pm.save_prices().ok());
    QCOMPARE(read_file(store_path() + QStringLiteral(".rechazado")), content); // the save keeps the copy
}

void TestPriceManager::missingFileIsSilent()
{
    // A missing file is the normal first start, so it must not be logged and must not produce a
    // rejected copy.
    vdlog::Capture log;
    PriceManager pm;
    QCOMPARE(pm.size(), size_t(0));
    QVERIFY(log.lines().isEmpty());
    QVERIFY(!QFileInfo::exists(store_path() + QStringLiteral(".rechazado")));
}

void TestPriceManager::failedWriteKeepsMapAndOldFile()
{
    write_raw(store_path(), "{\n    \"a\": 1.0\n}");
    PriceManager pm;
    QString written_to;
    // Stands in for the disk write: it records the path and reports failure without touching the
    // file.
    pm.set_writer([&written_to](const QString &path, const QByteArray &) {
        written_to = path;
        return VoidResult::failure(QStringLiteral("disco lleno"));
    });
    vdlog::Capture log;
    Json entry = Json::object();
    entry["b"] = 2.0;
    const VoidResult saved = pm.save_prices(entry);
    QVERIFY(!saved.ok());
    QCOMPARE(saved.error(), QStringLiteral("disco lleno"));
    QCOMPARE(written_to, store_path());
    QVERIFY(log.contains(QStringLiteral("Error guardando base de datos de precios: disco lleno")));
    // The merge into memory happens even though the write failed, so the entry is not lost for the
    // session.
    QCOMPARE(pm.get_price("b"), 2.0);
    QCOMPARE(read_file(store_path()), QByteArray("{\n    \"a\": 1.0\n}"));

    // An empty function brings back the normal file writing.
    pm.set_writer({});
    QVERIFY(pm.save_prices().ok()); // the next good save writes what memory kept
    QCOMPARE(read_file(store_path()), QByteArray("{\n    \"a\": 1.0,\n    \"b\": 2.0\n}"));
}

void TestPriceManager::mergeOfNonObjectChangesNothing()
{
    // Both calls must refuse a value that is not an object before changing the map or writing,
    // hence the check that no file exists.
    PriceManager pm;
    pm.set("a", 1.0);
    QVERIFY(!pm.save_prices(Json::array({"a", 2.0})).ok());
    QVERIFY(!pm.replace_prices(Json("texto")).ok());
    QCOMPARE(pm.get_price("a"), 1.0);
    QVERIFY(!QFileInfo::exists(store_path()));
}

// Random sets, erases and replacements against a plain reference list: after
// each step every key is found with its value and the order is the reference's.
void TestPriceManager::indexFollowsEveryChange()
{
    PriceManager pm;
    std::vector<std::pair<std::string, double>> reference;
    // The fixed seed makes each run use the same sequence, so a failure can be repeated.
    QRandomGenerator rng(1234);
    auto check = [&] {
        // The sizes are compared first, so that reference[i] below stays in range.
        QCOMPARE(pm.size(), reference.size());
        size_t i = 0;
        for (const auto &[k, v] : pm.prices().items()) {
            QCOMPARE(k, reference[i].first);
            QCOMPARE(v.get<double>(), reference[i].second);
            ++i;
        }
        for (const auto &[k, v] : reference) {
            const Json *found = pm.find(k);
            QVERIFY(found);
            QCOMPARE(found->get<double>(), v);
        }
        QVERIFY(!pm.find("nunca"));
    };
    for (int step = 0; step < 400; ++step) {
        // With only 40 names over 400 steps, keys come back often, so sets and erases meet both
        // present and absent keys.
        const std::string key = "k" + std::to_string(rng.bounded(40));
        const double value = double(step);
        auto it = std::find_if(reference.begin(), reference.end(), [&](const auto &e) { return e.first == key; });
        // Of the ten values, 0 to 5 set, 6 to 8 erase and 9 replaces the whole map.
        const int op = rng.bounded(10);
        if (op < 6) {
            pm.set(key, value);
            if (it != reference.end())
                it->second = value;
            else
                reference.emplace_back(key, value);
        } else if (op < 9) {
            // The result must tell whether the key was there; a key erased and set again later
            // goes to the end, as in the reference.
            QCOMPARE(pm.erase(key), it != reference.end());
            if (it != reference.end())
                reference.erase(it);
        } else {
            Json map = Json::object();
            reference.clear();
            // Counting down gives keys in reverse alphabetical order, so a replacement that sorted
            // them would be noticed.
            for (int j = 5; j > 0; --j) {
                const std::string k = "r" + std::to_string(j) + "_" + std::to_string(step);
                map[k] = double(j);
                reference.emplace_back(k, double(j));
            }
            QVERIFY(pm.replace_prices(map).ok());
        }
        check();
        // A failed check inside the lambda only leaves the lambda, so the loop has to stop itself.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestPriceManager::globalParams()
{
    // A global parameter is stored under its name with "_global_" in front. Setting one also
    // saves, which the second store proves by reading it from disk, and the text "18,5" comes back
    // as text because no number conversion takes place.
    PriceManager pm;
    QVERIFY(pm.get_global_param("iva").is_null());
    QCOMPARE_JSON(pm.get_global_param("iva", 18), Json(18));
    QVERIFY(pm.set_global_param("iva", "18,5").ok());
    QCOMPARE_JSON(pm.get_global_param("iva"), Json("18,5")); // unconverted
    PriceManager reread;
    QCOMPARE_JSON(reread.prices().at("_global_iva"), Json("18,5"));
}
