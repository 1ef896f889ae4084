/*
 * These tests fix the contract of the signed settings store: where the file lies, its exact bytes,
 * which files are refused, and what survives a failed save. A save appends a signature computed
 * over the sorted, compact form of the map plus a salt that depends on the computer name; a load
 * checks it, strips it, and copies a refused file aside. Expected signatures and texts are often
 * built by hand, so that an error shared by the writer and the reader still shows. The environment
 * must be set before the salt is rebuilt, and both are renewed around each test.
 */
#include "test_settings.h"

#include "base/core/build_config.h"
#include "base/settings/logger.h"
#include "base/settings/python_json.h"
#include "base/settings/settings_store.h"
#include "support/deep_json.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTest>

#include <memory>
#include <thread>

// Comparing the dumped text keeps 18 and 18.0 apart and takes member order into account, and a
// mismatch prints both texts.
#define QCOMPARE_JSON(a, b) QCOMPARE(QString::fromStdString((a).dump()), QString::fromStdString((b).dump()))

namespace {

// Set only between init and cleanup; the path helpers and use_computer dereference it without a
// check.
std::unique_ptr<TestEnv> g_env;

QByteArray read_file(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Goes round the store, so the bytes land without signing or checking. The folder must already
// exist.
void write_raw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Built without get_config_path, so that the path tests compare two independent results.
QString config_path()
{
    return g_env->user_folder() + QStringLiteral("/zq_config.json");
}
QString rejected_path()
{
    return config_path() + QStringLiteral(".rechazado");
}

// Holds the cases a round trip could blur: the float 18.0 beside the integer 18, a non-ASCII
// letter, a nested list, and members out of alphabetical order (z before a).
Json sample()
{
    return Json::parse(R"({"country":"PE","name":"Perú","taxRate":18.0,"count":18,
                           "enchapes_config":[{"code":"C1","esp":0.4}],"nested":{"z":1,"a":[true,null]}})");
}

void use_computer(const char *name)
{
    g_env->set("COMPUTERNAME", QString::fromLatin1(name));
    // The salt has to be rebuilt after the variable changes, or signatures would go on using the
    // previous name.
    settings_testing::rebuild_signature_salt();
}

} // namespace

void TestSettingsStore::init()
{
    g_env = std::make_unique<TestEnv>();
    // Needs g_env, so it comes after the environment is made.
    use_computer("TALLER-1");
    settings_testing::set_writer({});
    get_config_path(); // makes the per-user folder
}

void TestSettingsStore::cleanup()
{
    settings_testing::set_writer({});
    g_env.reset();
    // Comes after the environment is dropped, so the salt is built from the variables as they
    // stand outside the test.
    settings_testing::rebuild_signature_salt();
}

void TestSettingsStore::pathUnderLocalAppData()
{
    QCOMPARE(get_config_path(), config_path());
    QVERIFY(QFileInfo(g_env->user_folder()).isDir());
}

void TestSettingsStore::pathUnderHomeWithoutLocalAppData()
{
    g_env->unset("LOCALAPPDATA");
    // The missing variable moves the base to the home folder, and asking for the path also makes
    // the folder, as the next check shows.
    QCOMPARE(get_config_path(), g_env->file(QStringLiteral("home/VADovada/zq_config.json")));
    QVERIFY(QFileInfo(g_env->file(QStringLiteral("home/VADovada"))).isDir());
    // An empty value would put the store below the working directory: it counts as unset.
    g_env->set("LOCALAPPDATA", QString());
    QCOMPARE(get_config_path(), g_env->file(QStringLiteral("home/VADovada/zq_config.json")));
}

void TestSettingsStore::pathInTempWhenFolderCannotBeMade()
{
    // A file where the base folder should be: no folder can be made below it.
    write_raw(g_env->file(QStringLiteral("blocker")), "x");
    g_env->set("LOCALAPPDATA", g_env->file(QStringLiteral("blocker")));
    vdlog::Capture log;
    // Failure to make the folder is logged but is not fatal: the caller still gets a usable path.
    QCOMPARE(get_config_path(), g_env->file(QStringLiteral("tmp/zq_config.json")));
    QVERIFY(log.contains(QStringLiteral("ERROR - No se pudo crear el directorio de config: ")));
    // The store still works there.
    QVERIFY(save_local_data(sample()));
    QCOMPARE_JSON(load_local_data(), sample());
}

void TestSettingsStore::missingFileIsEmptyAndSilent()
{
    vdlog::Capture log;
    const Json data = load_local_data();
    QVERIFY(data.is_object());
    QVERIFY(data.empty());
    QVERIFY(log.lines().isEmpty());
    // Absence is not a rejection, so no copy may appear beside the store.
    QVERIFY(!QFile::exists(rejected_path()));
}

void TestSettingsStore::roundTripKeepsOrderAndKinds()
{
    QVERIFY(save_local_data(sample()));
    const Json back = load_local_data();
    QCOMPARE(back.dump(), sample().dump()); // same order, same number kinds
    QVERIFY(back["taxRate"].is_number_float());
    QVERIFY(back["count"].is_number_integer());
    // The signature belongs to the file, not to the data; callers must not see it as a setting.
    QVERIFY(!back.contains("_signature"));
}

// A file a Python build signed over an integer beyond 64 bits: the signature
// holds, the digits stay, and the next save writes the same text.
void TestSettingsStore::bigIntegerSignedAndKept()
{
    // Thirty digits, while the largest unsigned 64-bit integer has twenty, so neither an integer
    // type nor a double can hold them exactly.
    const QByteArray digits = "123456789012345678901234567890";
    // In the signed form the members are sorted, and the underscore sorts before t, so the folio
    // comes first here although the file below has taxRate first.
    const QByteArray canonical = R"({"_global_folio":)" + digits + R"(,"taxRate":18.0})";
    const QByteArray salt = QByteArray(VD_SIGNATURE_SALT) + "TALLER-1";
    const QByteArray sig = QCryptographicHash::hash(QByteArray(canonical + salt), QCryptographicHash::Sha256).toHex();
    const QByteArray text =
        "{\n    \"taxRate\": 18.0,\n    \"_global_folio\": " + digits + ",\n    \"_signature\": \"" + sig + "\"\n}";
    write_raw(config_path(), text);
    const Json data = load_local_data();
    QVERIFY(data.contains("_global_folio"));
    QCOMPARE(QByteArray::fromStdString(pyjson::dump_canonical(data).value()), canonical);
    QVERIFY(save_local_data(data));
    // Byte equality shows that the digits, the member order and the recomputed signature all come
    // out as they went in.
    QCOMPARE(read_file(config_path()), text);
}

void TestSettingsStore::fileFormAndSignature()
{
    // Members are added in an order that is not alphabetical, so the file (insertion order) and
    // the signed text (sorted order) must differ.
    Json data = Json::object();
    data["taxRate"] = 18.0;
    data["country"] = "PE";
    data["name"] = "Perú";
    data["l"] = Json::array();
    QVERIFY(save_local_data(data));

    // The signed text, as Python's canonical json.dumps writes it.
    const QByteArray canonical = R"({"country":"PE","l":[],"name":"Per\u00fa","taxRate":18.0})";
    // The salt is the build constant followed by the computer name that init set.
    const QByteArray salt = QByteArray(VD_SIGNATURE_SALT) + "TALLER-1";
    const QByteArray sig = QCryptographicHash::hash(QByteArray(canonical + salt), QCryptographicHash::Sha256).toHex();
    QCOMPARE(QByteArray::fromStdString(compute_signature(data).value()), sig);

    // The signature is always the last member, the indent is four spaces, the accented letter is
    // escaped, an empty list stays on one line, and no newline ends the file.
    const QByteArray expected = "{\n    \"taxRate\": 18.0,\n    \"country\": \"PE\",\n    \"name\": \"Per\\u00fa\",\n"
                                "    \"l\": [],\n    \"_signature\": \""
        + sig + "\"\n}";
    QCOMPARE(read_file(config_path()), expected);
}

void TestSettingsStore::signatureIgnoresMemberOrder()
{
    // The order differs at the top and inside b, so sorting only the outer level would give two
    // signatures.
    const Json a = Json::parse(R"({"a":1,"b":{"x":1.5,"y":"t"}})");
    const Json b = Json::parse(R"({"b":{"y":"t","x":1.5},"a":1})");
    QCOMPARE(compute_signature(a).value(), compute_signature(b).value());

    // A file with the members moved by hand still loads.
    QVERIFY(save_local_data(a));
    const std::string sig = compute_signature(a).value();
    // The signature stands first here, so the load has to find it by name and not by position.
    write_raw(config_path(),
              QByteArray(R"({"_signature":")") + QByteArray::fromStdString(sig) + R"(","b":{"y":"t","x":1.5},"a":1})");
    QCOMPARE_JSON(load_local_data(), b);
}

void TestSettingsStore::anyChangeBreaksSignature_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    // The two numbers are equal in value; only the written form changes, and that alone must break
    // the signature.
    QTest::newRow("float becomes integer") << QByteArray("\"taxRate\": 18.0") << QByteArray("\"taxRate\": 18");
    // The comma is part of the pattern, so only the complete number 18 followed by another member
    // is matched.
    QTest::newRow("integer becomes float") << QByteArray("\"count\": 18,") << QByteArray("\"count\": 18.0,");
    QTest::newRow("nested value") << QByteArray("\"esp\": 0.4") << QByteArray("\"esp\": 0.5");
    QTest::newRow("deep list value") << QByteArray("true") << QByteArray("false");
    QTest::newRow("text") << QByteArray("\"PE\"") << QByteArray("\"MX\"");
}

void TestSettingsStore::anyChangeBreaksSignature()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QVERIFY(save_local_data(sample()));
    QByteArray text = read_file(config_path());
    // Without this check, a change in the file's layout would turn the replacement into a no-op
    // and the test would say nothing about signatures.
    QVERIFY(text.contains(from));
    text.replace(from, to);
    write_raw(config_path(), text);

    vdlog::Capture log;
    QVERIFY(load_local_data().empty());
    QVERIFY(log.contains(QStringLiteral("WARNING - Firma inválida. \nFile sig: ")));
    QVERIFY(log.contains(QStringLiteral("\n(Datos PII omitidos por seguridad)")));
    // The copy has to hold the altered text, exactly as it was found at load time.
    QCOMPARE(read_file(rejected_path()), text);
}

void TestSettingsStore::copiedFromAnotherComputer()
{
    QVERIFY(save_local_data(sample()));
    const QByteArray original = read_file(config_path());
    // Has to be computed before the computer name changes, because compute_signature uses the
    // current salt.
    const std::string oldSig = compute_signature(sample()).value();

    // Not one byte of the file changes; the new salt alone makes its signature wrong.
    use_computer("TALLER-2");
    vdlog::Capture log;
    QVERIFY(load_local_data().empty());
    QVERIFY(log.contains(QStringLiteral("Firma inválida. \nFile sig: ") + QString::fromStdString(oldSig)));
    QCOMPARE(read_file(rejected_path()), original);

    // An empty COMPUTERNAME adds nothing, which is not the fallback either.
    use_computer("");
    // Set but empty adds nothing to the constant, while an unset variable adds the fallback text.
    // Treating the two alike would change the salt, and so refuse files already signed.
    QCOMPARE(signature_salt(), QByteArray(VD_SIGNATURE_SALT));
    g_env->unset("COMPUTERNAME");
    settings_testing::rebuild_signature_salt();
    QCOMPARE(signature_salt(), QByteArray(VD_SIGNATURE_SALT) + QByteArray(VD_SIGNATURE_SALT_FALLBACK));
    // Pins the length of the constant, since a different salt would invalidate the signatures of
    // existing files.
    QCOMPARE(QByteArray(VD_SIGNATURE_SALT).size(), 26);
}

void TestSettingsStore::rejectedFileIsKeptAcrossSave()
{
    // Four characters can never equal a SHA-256 signature, which is 64 hex digits.
    write_raw(config_path(), R"({"companyName":"Muebles Ana","_signature":"0000"})");
    QVERIFY(load_local_data().empty());
    QVERIFY(save_local_data(Json::parse(R"({"country":"MX"})")));
    // The next save wrote a fresh store; the refused one survives beside it.
    QCOMPARE(read_file(rejected_path()), QByteArray(R"({"companyName":"Muebles Ana","_signature":"0000"})"));
    QCOMPARE_JSON(load_local_data(), Json::parse(R"({"country":"MX"})"));

    // A later rejection replaces the earlier copy.
    write_raw(config_path(), "[1]");
    // A list at the top level is refused too, and there is a single copy: the newest refusal
    // overwrites the one before.
    QVERIFY(load_local_data().empty());
    QCOMPARE(read_file(rejected_path()), QByteArray("[1]"));
}

// Every value here is one that Python treats as false, and each counts as no signature at all. A
// non-empty value such as 12 is refused instead, as unreadableFiles shows.
void TestSettingsStore::unsignedFileAccepted_data()
{
    QTest::addColumn<QByteArray>("signature");
    QTest::newRow("absent") << QByteArray();
    QTest::newRow("empty text") << QByteArray(R"("")");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("false") << QByteArray("false");
    QTest::newRow("zero") << QByteArray("0");
    QTest::newRow("empty list") << QByteArray("[]");
    QTest::newRow("empty map") << QByteArray("{}");
}

void TestSettingsStore::unsignedFileAccepted()
{
    QFETCH(QByteArray, signature);
    QByteArray text = R"({"country":"CO","taxRate":19.0)";
    // Only the "absent" row has a null array; the other rows hold text, even where that text is
    // just a pair of quotes. For "zero" the file becomes
    // {"country":"CO","taxRate":19.0,"_signature":0}.
    if (!signature.isNull())
        text += R"(,"_signature":)" + signature;
    text += "}";
    write_raw(config_path(), text);
    vdlog::Capture log;
    QCOMPARE_JSON(load_local_data(), Json::parse(R"({"country":"CO","taxRate":19.0})"));
    QVERIFY(log.lines().isEmpty());
    // The next save signs it.
    QVERIFY(save_local_data(load_local_data()));
    // The opening quote in the pattern shows that a text signature was written, whatever kind
    // stood there before.
    QVERIFY(read_file(config_path()).contains("\"_signature\": \""));
    QCOMPARE_JSON(load_local_data(), Json::parse(R"({"country":"CO","taxRate":19.0})"));
}

void TestSettingsStore::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"country\":\"PE\"}");
    QTest::newRow("list") << QByteArray("[{\"country\":\"PE\"}]");
    QTest::newRow("text") << QByteArray("\"hola\"");
    QTest::newRow("broken json") << QByteArray("{\"country\":");
    // The byte FA is the accented letter in Latin-1, but on its own it is not valid UTF-8.
    QTest::newRow("not utf-8") << QByteArray("{\"name\":\"Per\xFA\"}");
    QTest::newRow("empty file") << QByteArray("");
    // The number 12 is neither empty nor a text, so it is compared as a signature or refused,
    // never taken as unsigned.
    QTest::newRow("stored signature of another kind") << QByteArray("{\"a\":1,\"_signature\":12}");
    // The outer object adds one level to the 64 arrays, giving 65, one above the limit.
    QTest::newRow("65 levels") << "{\"enchapes_config\":" + nested_arrays_text(64) + "}";
    QTest::newRow("70,000 levels") << "{\"enchapes_config\":" + nested_arrays_text(70000) + "}";
}

void TestSettingsStore::unreadableFiles()
{
    QFETCH(QByteArray, content);
    write_raw(config_path(), content);
    vdlog::Capture log;
    QVERIFY(load_local_data().empty());
    // Exactly one line per load: a refusal must not be reported both as a read error and as a bad
    // signature.
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(
        log.lines().first().startsWith(QStringLiteral("WARNING - Error leyendo config local, se creará una nueva: "))
        || log.lines().first().startsWith(QStringLiteral("WARNING - Firma inválida. ")));
    QCOMPARE(read_file(rejected_path()), content);
    QCOMPARE(read_file(config_path()), content); // the load itself changes nothing
}

void TestSettingsStore::saveReplacesOldSignature()
{
    Json data = sample();
    // A map that still carries an old signature must not have it signed along with the data, or
    // the next load could never match.
    data["_signature"] = "viejo";
    QVERIFY(save_local_data(data));
    QCOMPARE(data["_signature"].get<std::string>(), std::string("viejo")); // caller's map untouched
    const QByteArray text = read_file(config_path());
    QVERIFY(!text.contains("viejo"));
    // The expected value is computed from sample() without the old member, so equality shows the
    // old one was left out of the hash.
    const QByteArray tail =
        "\"_signature\": \"" + QByteArray::fromStdString(compute_signature(sample()).value()) + "\"\n}";
    QVERIFY(text.endsWith(tail));
    QCOMPARE_JSON(load_local_data(), sample());

    // A map holding nothing but an old signature, and an empty map.
    const QByteArray emptySig = QByteArray::fromStdString(compute_signature(Json::object()).value());
    // Both maps are empty once the signature is set aside, so they must give the same file.
    for (const Json &m : {Json::parse(R"({"_signature":"viejo"})"), Json::object()}) {
        QVERIFY(save_local_data(m));
        QCOMPARE(read_file(config_path()), "{\n    \"_signature\": \"" + emptySig + "\"\n}");
        QVERIFY(load_local_data().empty());
    }
}

void TestSettingsStore::saveOfUnwritableValueLeavesFile()
{
    QVERIFY(save_local_data(sample()));
    const QByteArray before = read_file(config_path());
    // Three different refusals follow: a binary value, a text that is not UTF-8, and a top level
    // that is not an object.
    Json bad = sample();
    bad["logo"] = Json::binary({1, 2, 3});
    Json badText = sample();
    badText["name"] = std::string("Per\xFA");
    vdlog::Capture log;
    QVERIFY(!save_local_data(bad));
    QVERIFY(!save_local_data(badText));
    QVERIFY(!save_local_data(Json::array()));
    QCOMPARE(log.lines().size(), 3);
    for (const QString &line : log.lines())
        QVERIFY(line.startsWith(QStringLiteral("ERROR - Error guardando config UI local: ")));
    // The value is refused before the stored file is replaced, so not even a partial text reaches
    // it.
    QCOMPARE(read_file(config_path()), before);
}

// The store never writes what its own reader would refuse: a catalogue entry
// nested too deep (from an opened project, say) fails the save and the old
// file stays, instead of a file that the next start reads as empty.
void TestSettingsStore::tooDeepMapNeverWritten_data()
{
    QTest::addColumn<int>("entry_levels");
    QTest::addColumn<bool>("saved");
    // The store's own object and "enchapes_config" add two levels.
    QTest::newRow("64 in all") << 62 << true;
    // 2 + 63 = 65 levels, the first depth refused; the row above, 2 + 62 = 64, is the last one
    // saved.
    QTest::newRow("65 in all") << 63 << false;
    QTest::newRow("513 in all") << 511 << false;
    // Deep enough that a check recursing once per level could run out of stack instead of
    // returning a failure.
    QTest::newRow("70,002 in all") << 70000 << false;
}

void TestSettingsStore::tooDeepMapNeverWritten()
{
    QFETCH(int, entry_levels);
    QFETCH(bool, saved);
    QVERIFY(save_local_data(sample()));
    const QByteArray before = read_file(config_path());
    // Deep values are built in place, never copied (a copy recurses once per level).
    auto deep_catalogue = [entry_levels] {
        Json catalogue = Json::object();
        // The entry "X" sits in the catalogue object, which sits in the store's object; those are
        // the two levels added to entry_levels.
        catalogue["X"] = nested_value(entry_levels);
        return catalogue;
    };
    Json data = sample();
    data["enchapes_config"] = deep_catalogue();
    vdlog::Capture log;
    QCOMPARE(save_local_data(data), saved);
    // The modify cycle must apply the same limit as a whole save, so both routes are tried with an
    // equal map.
    QCOMPARE(modify_local_data([&](Json &d) { d["enchapes_config"] = deep_catalogue(); }), saved);
    if (saved) {
        QVERIFY(log.lines().isEmpty());
        const Json back = load_local_data();
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(back.size(), sample().size());
        QCOMPARE(pyjson::dump_canonical(back).value(), pyjson::dump_canonical(data).value());
        return;
    }
    // One line from each of the two routes, with the same text.
    QCOMPARE(log.lines().size(), 2);
    for (const QString &line : log.lines())
        QCOMPARE(line, QStringLiteral("ERROR - Error guardando config UI local: anidamiento de más de 64 niveles"));
    QCOMPARE(read_file(config_path()), before);
    // A refused map is not held for later either: the load still returns the stored data, without
    // the deep catalogue.
    QCOMPARE_JSON(load_local_data(), sample());
    QVERIFY(!QFile::exists(rejected_path()));
}

void TestSettingsStore::failedWriteKeepsOldFile()
{
    QVERIFY(save_local_data(sample()));
    const QByteArray before = read_file(config_path());
    // A disk that fills half-way through the temporary file.
    settings_testing::set_writer([](const QString &path, const QByteArray &data) -> VoidResult {
        // QSaveFile writes to a temporary file and replaces the target only on commit, which is
        // never reached here, so the old file stays whole.
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return VoidResult::failure(QStringLiteral("open"));
        f.write(data.left(data.size() / 2));
        f.cancelWriting();
        return VoidResult::failure(path + QStringLiteral(": No queda espacio en el dispositivo"));
    });
    Json changed = sample();
    changed["country"] = "MX";
    vdlog::Capture log;
    QVERIFY(!save_local_data(changed));
    QVERIFY(log.contains(QStringLiteral("ERROR - Error guardando config UI local: ")));
    QCOMPARE(read_file(config_path()), before);
    settings_testing::set_writer({});
    // The load returns the old country, so the change that failed to be written does not linger in
    // memory.
    QCOMPARE_JSON(load_local_data(), sample());
}

void TestSettingsStore::modifyCycleIsAtomicAcrossThreads()
{
    constexpr int kRounds = 40;
    auto writer = [](const char *key) {
        for (int i = 0; i < kRounds; ++i) {
            // Each thread has its own counter, but every save rewrites the whole map. If loading
            // and saving were not one locked step, a thread holding gui_count 7 could write it
            // back after it had become 8, and the total would end at 39 instead of 40.
            modify_local_data([key](Json &data) { data[key] = data.value(key, 0) + 1; });
        }
    };
    std::thread a(writer, "telemetry_count");
    std::thread b(writer, "last_update_count");
    // The test's own thread is the third writer, so 3 x 40 = 120 cycles compete for the store.
    writer("gui_count");
    a.join();
    b.join();
    const Json data = load_local_data();
    QCOMPARE(data.value("telemetry_count", 0), kRounds);
    QCOMPARE(data.value("last_update_count", 0), kRounds);
    QCOMPARE(data.value("gui_count", 0), kRounds);
}

void TestSettingsStore::modifyIfSkipsSave()
{
    // Returning false means there is nothing to save; that counts as success, and no file is made.
    QVERIFY(modify_local_data_if([](Json &) { return false; }));
    QVERIFY(!QFile::exists(config_path()));
    QVERIFY(modify_local_data_if([](Json &d) {
        d["a"] = 1;
        return true;
    }));
    QCOMPARE_JSON(load_local_data(), Json::parse(R"({"a":1})"));
}

void TestSettingsStore::projectConfigWritesOnlyItsKeys()
{
    // The window loaded its copy long ago; a direct writer changed the country since.
    Json projectConfig = Json::parse(R"({"country":"PE","companyName":"Vieja","sidebar_collapsed":false})");
    QVERIFY(save_local_data(Json::parse(R"({"country":"MX","companyName":"Nueva","email":"a@b.pe"})")));

    // These members are among the project keys and have to be written; country and companyName in
    // this copy are stale and must not be.
    projectConfig["sidebar_collapsed"] = true;
    projectConfig["name"] = "Ana";
    projectConfig["enchapes_config"] = Json::array({Json::object({{"code", "C1"}})});
    QVERIFY(save_project_config(projectConfig));

    const Json stored = load_local_data();
    // MX and Nueva survive, and the stored members keep their places with the new ones after them.
    // The new ones do not follow the window's map: name was added before enchapes_config there but
    // is stored after it.
    QCOMPARE(stored.dump(),
             Json::parse(R"({"country":"MX","companyName":"Nueva","email":"a@b.pe",
        "sidebar_collapsed":true,"enchapes_config":[{"code":"C1"}],"name":"Ana"})")
                 .dump());
    // Pins the size and the last entry of the key list, so adding or moving a key needs a
    // deliberate change here.
    QCOMPARE(project_config_keys().size(), size_t(9));
    QCOMPARE(project_config_keys().back(), std::string("watchdog_custom_path"));
}

void TestSettingsStore::sessionTokenNeverLogged()
{
    const QByteArray token = "tok-SECRETO-123";
    vdlog::Capture log;
    // The three cases fail at different points, each with the token in reach of the message: a
    // wrong signature, a syntax error just after the token, and a save stopped by a text that is
    // not UTF-8.
    write_raw(config_path(), R"({"session_token":")" + token + R"(","_signature":"abc"})");
    QVERIFY(load_local_data().empty());
    write_raw(config_path(), R"({"session_token":")" + token + R"(", oops})");
    QVERIFY(load_local_data().empty());
    Json bad = Json::object();
    bad["session_token"] = token.toStdString();
    bad["x"] = std::string("\xFF");
    QVERIFY(!save_local_data(bad));
    // Each failure must have logged something; otherwise the check below would pass on an empty
    // log.
    QVERIFY(log.lines().size() >= 3);
    QVERIFY(!log.contains(QString::fromLatin1(token)));
}
