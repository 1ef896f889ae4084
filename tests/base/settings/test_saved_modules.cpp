/*
 * These tests drive load_saved_modules and save_saved_modules against a real file in a test
 * folder, comparing exact bytes on disk and exact log lines. Before each test, init builds a new
 * environment, which the path helper depends on, and cleanup drops it again. Input that the store
 * itself would not produce is put in place with write_raw, and a disk failure is simulated by
 * swapping the writer. Loads never fail towards the caller here: they give an empty list, and only
 * the log and the kept copy tell broken content from absent content.
 */
#include "test_settings.h"

#include "base/settings/logger.h"
#include "base/settings/saved_modules_store.h"
#include "support/deep_json.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace {

std::unique_ptr<TestEnv> g_env;

QString modules_path()
{
    return g_env->user_folder() + QStringLiteral("/saved_modules.json");
}

// The marker text keeps a file that cannot be opened apart from an empty one, so a comparison with
// expected bytes fails visibly.
QByteArray read_file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write_raw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

const char kRecord[] = R"([{"id":"3f2a","name":"Módulo Cocina","cost":1250.5,"date":"2026-12-15"}])";

} // namespace

void TestSavedModules::init()
{
    g_env = std::make_unique<TestEnv>();
    saved_modules_testing::set_writer({});
    // write_raw opens files but makes no folders, so the folder has to exist before a test places
    // its own content.
    QDir().mkpath(g_env->user_folder());
}

void TestSavedModules::cleanup()
{
    // A failed QVERIFY returns from the test at once, so a writer set there may still be
    // installed; clearing it here keeps it out of the next test.
    saved_modules_testing::set_writer({});
    g_env.reset();
}

void TestSavedModules::missingFileIsEmptyAndSilent()
{
    vdlog::Capture log;
    const Json list = load_saved_modules();
    QVERIFY(list.is_array());
    QVERIFY(list.empty());
    QVERIFY(log.lines().isEmpty());
}

// Each row is valid JSON whose top level is not a list, which counts as no modules rather than as
// damage.
void TestSavedModules::otherShapesAreEmptyAndSilent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("object") << QByteArray(R"({"id":"x"})");
    QTest::newRow("text") << QByteArray(R"("hola")");
    QTest::newRow("number") << QByteArray("12");
}

void TestSavedModules::otherShapesAreEmptyAndSilent()
{
    QFETCH(QByteArray, content);
    write_raw(modules_path(), content);
    vdlog::Capture log;
    QVERIFY(load_saved_modules().empty());
    QVERIFY(log.lines().isEmpty());
}

void TestSavedModules::brokenFileLoggedAndKept_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("broken json") << QByteArray(R"([{"id":"x",)");
    // The list and the object add two levels to the 63 arrays: 1 + 1 + 63 = 65, one more than the
    // accepted 64.
    QTest::newRow("65 levels") << "[{\"id\":" + nested_arrays_text(63) + "}]";
    QTest::newRow("70,000 levels") << nested_arrays_text(70000);
}

void TestSavedModules::brokenFileLoggedAndKept()
{
    QFETCH(QByteArray, content);
    write_raw(modules_path(), content);
    vdlog::Capture log;
    QVERIFY(load_saved_modules().empty());
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(log.lines().first().startsWith(QStringLiteral("ERROR - Error cargando módulos guardados: ")));
    // The kept copy must match the refused bytes exactly, so the content can still be recovered
    // after a later save.
    QCOMPARE(read_file(modules_path() + QStringLiteral(".rechazado")), content);
}

void TestSavedModules::elementsReturnedUninspected()
{
    write_raw(modules_path(), R"([1, "dos", null, {"name": "x"}, [3.0]])");
    QCOMPARE(QString::fromStdString(load_saved_modules().dump()),
             QStringLiteral(R"([1,"dos",null,{"name":"x"},[3.0]])"));
}

void TestSavedModules::bigIntegerRoundTrip()
{
    // The id is 2^64, one above the largest unsigned 64-bit integer; reading it as a double would
    // change the digits on the way back.
    const QByteArray text = "[\n  {\n    \"id\": 18446744073709551616,\n    \"cost\": 1250.5\n  }\n]";
    write_raw(modules_path(), text);
    const Json modules = load_saved_modules();
    QCOMPARE(modules.size(), size_t(1));
    QVERIFY(save_saved_modules(modules));
    QCOMPARE(read_file(modules_path()), text);
}

void TestSavedModules::fileForm()
{
    QVERIFY(save_saved_modules(Json::parse(kRecord)));
    // The literal is split after \xB3 because the d of "dulo" is itself a hex digit and would be
    // taken into the escape.
    QCOMPARE(read_file(modules_path()),
             QByteArray("[\n  {\n    \"id\": \"3f2a\",\n    \"name\": \"M\xC3\xB3"
                        "dulo Cocina\",\n"
                        "    \"cost\": 1250.5,\n    \"date\": \"2026-12-15\"\n  }\n]"));
    QCOMPARE(load_saved_modules().dump(), Json::parse(kRecord).dump());
    QVERIFY(save_saved_modules(Json::array()));
    QCOMPARE(read_file(modules_path()), QByteArray("[]"));
}

void TestSavedModules::unavailableFolderUsesTemp()
{
    write_raw(g_env->file(QStringLiteral("blocker")), "x");
    // The base folder now names a plain file, so no folder can be made below it and the store has
    // to fall back.
    g_env->set("LOCALAPPDATA", g_env->file(QStringLiteral("blocker")));
    QVERIFY(save_saved_modules(Json::parse(kRecord)));
    QVERIFY(QFile::exists(g_env->file(QStringLiteral("tmp/saved_modules.json"))));
    QCOMPARE(load_saved_modules().dump(), Json::parse(kRecord).dump());
}

void TestSavedModules::failedSaveKeepsOldFileAndNeverThrows()
{
    QVERIFY(save_saved_modules(Json::parse(kRecord)));
    const QByteArray before = read_file(modules_path());
    saved_modules_testing::set_writer([](const QString &path, const QByteArray &) {
        return VoidResult::failure(path + QStringLiteral(": No queda espacio en el dispositivo"));
    });
    vdlog::Capture log;
    QVERIFY(!save_saved_modules(Json::array()));
    // With the normal writer back, the next two saves can only fail because of the values
    // themselves.
    saved_modules_testing::set_writer({});
    Json bad = Json::array();
    bad.push_back(Json::binary({1}));
    QVERIFY(!save_saved_modules(bad));
    // Nothing is written that the load would refuse.
    Json deep = Json::array();
    deep.push_back(nested_value(64));
    QVERIFY(!save_saved_modules(deep));
    // One line for each refused save: the failing writer, the binary value, and the list around 64
    // levels, which makes 65.
    QCOMPARE(log.lines().size(), 3);
    for (const QString &line : log.lines())
        QVERIFY(line.startsWith(QStringLiteral("ERROR - Error guardando módulos: ")));
    QCOMPARE(read_file(modules_path()), before);
}
