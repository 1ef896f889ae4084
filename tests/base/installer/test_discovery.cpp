/*
 * Tests how the installer worker and its helpers find PolyBoard: the versions in the registry, the
 * folder behind a library value, the fallback to a cached path, and whether the program is
 * running. Each test method runs once per row of its _data method and fetches the columns by name,
 * so names and types must agree on both sides. The folder test lays out disk, registry and cache
 * first, then builds the worker, starts a log capture and compares the result, the log and the
 * cache afterwards. Table texts carry {root} because the test folder is known only at run time.
 */
#include <QDir>
#include <QTest>

#include "base/online/installer/library_path.h"
#include "base/online/installer/polyboard_registry.h"
#include "base/settings/logger.h"
#include "base/settings/settings_store.h"
#include "support/fake_registry.h"
#include "support/installer_rig.h"
#include "platform/registry.h"
#include "test_installer.h"

namespace {

// Takes the text by value because replace() edits in place; text without the mark comes back
// unchanged.
QString rooted(QString text, const TestEnv &env)
{
    return text.replace(QLatin1String("{root}"), env.root());
}

// "Name=path" sets a text value, "Name:dword" a number.
void set_values(InstallerRig &rig, const QStringList &values)
{
    // Deleting the key first means an empty list leaves no Folders key at all, which the "Folders
    // key missing" row relies on.
    platform::Registry registry;
    registry.delete_key(rig.folders_key());
    for (const QString &item : values) {
        // Tested before the text form, since such an item has no "=". "Library:dword" loses its
        // last 6 characters and leaves the name "Library".
        if (item.endsWith(QLatin1String(":dword"))) {
            platform::RegValue number;
            number.type = platform::RegType::DWord;
            number.number = 5;
            registry.set_value(rig.folders_key(), item.chopped(6), number);
        } else {
            // Only the first "=" splits name from path, so a path that itself holds "=" stays
            // whole.
            rig.set_folder_value(item.section(u'=', 0, 0), rooted(item.section(u'=', 1), rig.env));
        }
    }
}

// Returns a null string when the entry is absent, which compares equal to an empty cache_after.
// Otherwise the entry is compared as text, so expected values must match the dump in spacing and
// key order too.
QString cache_text()
{
    const Json data = load_local_data();
    return data.contains("polyboard_paths") ? QString::fromStdString(data["polyboard_paths"].dump()) : QString();
}

} // namespace

void TestDiscovery::installedVersions_data()
{
    QTest::addColumn<QStringList>("keys");
    // The version whose key the fake registry refuses to open; empty refuses none.
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("error");

    QTest::newRow("no key") << QStringList() << QString() << QStringList() << QString();
    QTest::newRow("8 only") << QStringList{"Software\\Boole & Partners\\PolyBoard 8"} << QString() << QStringList{"8"}
                            << QString();
    // Created as 8 then 7 but expected as 7 then 8: the result must not follow creation order.
    QTest::newRow("both, 7 first") << QStringList{"Software\\Boole & Partners\\PolyBoard 8",
                                                  "Software\\Boole & Partners\\PolyBoard 7"}
                                   << QString() << QStringList{"7", "8"} << QString();
    // Only the Folders subkey is named, in lower case; the version must still be found through its
    // parent key.
    QTest::newRow("key in another case") << QStringList{"software\\boole & partners\\polyboard 7\\Folders"} << QString()
                                         << QStringList{"7"} << QString();
    // "PolyBoard 8" is a prefix of "PolyBoard 80", so matching by prefix would wrongly report
    // version 8.
    QTest::newRow("PolyBoard 80 is not 8")
        << QStringList{"Software\\Boole & Partners\\PolyBoard 80"} << QString() << QStringList() << QString();
    // The key exists but is refused, so the whole query must fail with the system's text instead
    // of returning an empty list.
    QTest::newRow("a key that cannot be opened")
        << QStringList{"Software\\Boole & Partners\\PolyBoard 8"} << QStringLiteral("8") << QStringList()
        << QStringLiteral("Acceso denegado.");
}

void TestDiscovery::installedVersions()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, refused);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);

    TestEnv env;
    for (const QString &key : keys)
        QVERIFY(platform::Registry().create_key(key));
    FakeRegistry registry;
    // The refused key is entered in lower case, as in the folder test below.
    if (!refused.isEmpty())
        registry.unopenable.insert(polyboard_key(refused).toLower());
    const Result<QStringList> versions = PolyboardRegistryService::get_installed_versions(registry);
    // The error is compared first because a value is read only when no error is expected.
    QCOMPARE(versions.error(), error);
    if (error.isEmpty())
        QCOMPARE(versions.value(), expected);
}

// These rows exercise text handling alone: the function gets just the string, so the paths need
// not exist.
void TestDiscovery::libraryParent_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("parent");

    // The trailing separator must go before the last component is cut, or the result would still
    // end in "Methods".
    QTest::newRow("trailing separator, mixed case") << "C:\\Users\\Public\\Documents\\Polyboard 7\\Methods\\"
                                                    << "C:\\Users\\Public\\Documents\\Polyboard 7";
    QTest::newRow("materials folder") << "D:\\PB\\Materials"
                                      << "D:\\PB";
    // Only the last component, "lib", is removed, even though the hint sits in the folder above
    // it.
    QTest::newRow("hint in a parent") << "E:\\methods_backup\\lib"
                                      << "E:\\methods_backup";
    // "C:" without its separator would mean the current folder of that drive, not its root.
    QTest::newRow("drive root keeps its separator") << "C:\\methods"
                                                    << "C:\\";
    // Cleaning gives C:\PB\Lib\Methods, since "x/.." cancels out; cutting the last component then
    // leaves C:\PB\Lib.
    QTest::newRow("forward slashes, dots, doubled separators") << "C:/PB//Lib/./x/../Methods"
                                                               << "C:\\PB\\Lib";
    // Both ".." steps are dropped at the root, leaving C:\Methods and then C:\.
    QTest::newRow("dot-dot stops at the root") << "C:\\..\\..\\Methods"
                                               << "C:\\";
    // The two leading separators mark a network path and must survive the merging of doubled
    // separators.
    QTest::newRow("network share") << "\\\\server\\share\\PB\\Methods"
                                   << "\\\\server\\share\\PB";
    // A path that starts with "/" keeps its forward slashes, while "C:/PB" above is turned into
    // backslashes.
    QTest::newRow("this system's path") << "/srv/pb/PB8/Methods/"
                                        << "/srv/pb/PB8";
    QTest::newRow("this system's root") << "/methods"
                                        << "/";
    // "b/.." cancels out, giving /srv/a/Methods and then /srv/a.
    QTest::newRow("this system's dot-dot") << "/srv/a/b/../Methods"
                                           << "/srv/a";
}

void TestDiscovery::libraryParent()
{
    QFETCH(QString, value);
    QFETCH(QString, parent);
    QCOMPARE(installer::parent_of_library_value(value), parent);
}

void TestDiscovery::libraryFolder_data()
{
    QTest::addColumn<QStringList>("values"); // of the Folders key; empty: no key
    QTest::addColumn<bool>("refused"); // the Folders key cannot be opened
    QTest::addColumn<QString>("cache"); // polyboard_paths as JSON, empty: absent
    QTest::addColumn<QString>("expected");
    // Fragments that must each occur in the log; further lines are allowed, so silence has to be
    // checked through the warning count.
    QTest::addColumn<QStringList>("logged");
    // The exact number of warnings, which also catches one that no fragment names.
    QTest::addColumn<int>("warnings");
    QTest::addColumn<QString>("cache_after");

    // The bracket stays open on purpose: rows close it with "\\Library]" for a value or with "]"
    // for the key itself.
    const QString key = QStringLiteral("[Software\\Boole & Partners\\PolyBoard 8\\Folders");
    const QStringList pb8 = {"Library={root}/PB8/Methods"};
    QTest::newRow("library under Methods") << pb8 << false << QString() << "{root}/PB8"
                                           << QStringList{"INFO - Ruta detectada en " + key + "\\Library]: {root}/PB8",
                                                          "INFO - Ruta persistida en zq_config.json para PolyBoard 8"}
                                           << 0 << R"({"8":"{root}/PB8"})";
    // The log masks the user's folder name as ***. A path that is not on disk must not reach the
    // cache either.
    QTest::newRow("Windows path on another system")
        << QStringList{"Library=C:\\Users\\Public\\Documents\\Polyboard 7\\Methods\\"} << false << QString() << ""
        << QStringList{"WARNING - La ruta existe en registro pero no en disco: C:\\Users\\***\\Documents\\Polyboard 7"}
        << 1 << QString();
    // "Lib" carries no hint, so Library is skipped without a warning, although its parent PB8
    // exists. Materials then supplies the folder.
    QTest::newRow("library without its hint, materials used")
        << QStringList{"Library={root}/PB8/Lib", "Materials={root}/PB8/Materials"} << false << QString() << "{root}/PB8"
        << QStringList{"Ruta detectada en " + key + "\\Materials]: {root}/PB8"} << 0 << R"({"8":"{root}/PB8"})";
    QTest::newRow("hint anywhere in the path")
        << QStringList{"Library={root}/methods_backup/lib"} << false << QString() << "{root}/methods_backup"
        << QStringList{"\\Library]: {root}/methods_backup"} << 0 << R"({"8":"{root}/methods_backup"})";
    // The number is skipped silently, hence 0 warnings, and the search goes on to Texture.
    QTest::newRow("number value passed over, texture used")
        << QStringList{"Library:dword", "Texture={root}/PB8/Textures"} << false << QString() << "{root}/PB8"
        << QStringList{"\\Texture]: {root}/PB8"} << 0 << R"({"8":"{root}/PB8"})";
    // The percent signs stay literal, so the disk check fails on the unexpanded text.
    QTest::newRow("environment reference is not expanded")
        << QStringList{"Library=%USERPROFILE%/PB/Methods"} << false << QString() << ""
        << QStringList{"WARNING - La ruta existe en registro pero no en disco: %USERPROFILE%/PB"} << 1 << QString();
    // A missing folder costs one warning but does not end the search; Materials is still tried.
    QTest::newRow("library gone, materials there")
        << QStringList{"Library={root}/Old/Methods", "Materials={root}/PB8/Materials"} << false << QString()
        << "{root}/PB8" << QStringList{"La ruta existe en registro pero no en disco: {root}/Old", "\\Materials]"} << 1
        << R"({"8":"{root}/PB8"})";
    QTest::newRow("Folders key missing") << QStringList() << false << QString() << ""
                                         << QStringList{"WARNING - No se pudo abrir la clave oficial de PolyBoard "
                                                        + key
                                                        + "]: El sistema no puede encontrar el archivo especificado."}
                                         << 1 << QString();
    // The values are present, but a key that cannot be opened gives the same outcome as a missing
    // one, with a different system message.
    QTest::newRow("Folders key refused") << pb8 << true << QString() << ""
                                         << QStringList{"WARNING - No se pudo abrir la clave oficial de PolyBoard "
                                                        + key + "]: Acceso denegado."}
                                         << 1 << QString();
    // Both folders exist, so this row proves the order: the registry wins and its path replaces
    // the cached one.
    QTest::newRow("registry before the cache")
        << pb8 << false << R"({"8":"{root}/Cached"})"
        << "{root}/PB8" << QStringList{"\\Library]: {root}/PB8"} << 0 << R"({"8":"{root}/PB8"})";
    // The single warning comes from the missing Folders key; using the cache is logged as INFO.
    QTest::newRow("cache when the registry gives nothing")
        << QStringList() << false << R"({"8":"{root}/Cached"})"
        << "{root}/Cached" << QStringList{"INFO - Ruta de PolyBoard 8 obtenida desde zq_config.json: {root}/Cached"}
        << 1 << R"({"8":"{root}/Cached"})";
    // The cached folder is not on disk. The entry is ignored but not erased, and the one warning
    // belongs to the missing key.
    QTest::newRow("stale cache") << QStringList() << false << R"({"8":"{root}/Gone"})"
                                 << "" << QStringList() << 1 << R"({"8":"{root}/Gone"})";
    // Failing to save must not lose the folder already found, and the unusable cache content stays
    // as it was.
    QTest::newRow("cache not a map, registry finds")
        << pb8 << false << R"("texto")"
        << "{root}/PB8" << QStringList{"WARNING - No se pudo guardar la caché: "} << 1 << R"("texto")";
    // Two warnings: one for the missing key, one for the cache that cannot be read.
    QTest::newRow("cache not a map, registry gives nothing")
        << QStringList() << false << R"("texto")"
        << "" << QStringList{"WARNING - Error al leer caché zq_config.json: "} << 2 << R"("texto")";
    QTest::newRow("cache entry not text")
        << QStringList() << false << R"({"8":5})"
        << "" << QStringList{"WARNING - Error al leer caché zq_config.json: "} << 2 << R"({"8":5})";
    // Saving adds version 8 beside version 7 instead of rewriting the map, and 7's path is kept
    // unchecked.
    QTest::newRow("other versions kept in the cache")
        << pb8 << false << R"({"7":"C:\\PB7"})"
        << "{root}/PB8" << QStringList() << 0 << R"({"7":"C:\\PB7","8":"{root}/PB8"})";
}

void TestDiscovery::libraryFolder()
{
    QFETCH(QStringList, values);
    QFETCH(bool, refused);
    QFETCH(QString, cache);
    QFETCH(QString, expected);
    QFETCH(QStringList, logged);
    QFETCH(int, warnings);
    QFETCH(QString, cache_after);

    InstallerRig rig;
    // mkpath also creates PB8 itself. Old and Gone, named by some rows, are deliberately not made
    // here.
    for (const char *folder : {"PB8/Materials", "PB8/Textures", "methods_backup", "Cached"})
        QDir().mkpath(rig.env.file(QString::fromUtf8(folder)));
    set_values(rig, values);
    // {root} is filled in before parsing, so the stored cache holds real paths.
    if (!cache.isEmpty())
        QVERIFY(modify_local_data(
            [&](Json &data) { data["polyboard_paths"] = Json::parse(rooted(cache, rig.env).toStdString()); }));
    FakeRegistry registry;
    if (refused)
        registry.unopenable.insert(rig.folders_key().toLower());
    InstallerSeams seams;
    // The worker gets the address of a local, so the registry is declared before it and outlives
    // it.
    seams.registry = &registry;
    InstallationWorker worker(rig.config(), seams);

    // Started after the set-up, so the warning count is about the lookup.
    vdlog::Capture capture;
    QCOMPARE(worker._get_true_polyboard_path(), rooted(expected, rig.env));
    for (const QString &line : logged)
        QVERIFY2(capture.contains(rooted(line, rig.env)), qPrintable(capture.lines().join(u'\n')));
    // Counts lines by substring, so the prefix must not occur in lines of another level.
    QCOMPARE(capture.lines().filter(QStringLiteral("WARNING - ")).size(), warnings);
    QCOMPARE(cache_text(), rooted(cache_after, rig.env));
}

void TestDiscovery::polyboardRunning_data()
{
    QTest::addColumn<QString>("tool"); // "prints", "hangs", "missing"
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<bool>("running");
    // True when the check itself failed, not when the program was found.
    QTest::addColumn<bool>("warned");

    QTest::newRow("PolyBoard.exe listed")
        << "prints"
        << "PolyBoard.exe                 4242 Console                    1    120.000 KB\r\n"
        << 0 << true << false;
    QTest::newRow("Polyboard.exe listed") << "prints"
                                          << "Polyboard.exe   17 Console   1   9.000 KB\r\n"
                                          << 0 << true << false;
    // Matching the image name must ignore case.
    QTest::newRow("image name in capitals") << "prints"
                                            << "POLYBOARD.EXE   17 Console   1   9.000 KB\r\n"
                                            << 0 << true << false;
    // This notice is output too, so non-empty output alone must not count as running.
    QTest::newRow("no task matches") << "prints"
                                     << "INFO: No tasks are running which match the specified criteria.\r\n"
                                     << 0 << false << false;
    QTest::newRow("another program only") << "prints"
                                          << "vadovada.exe   12 Console   1   9.000 KB\r\n"
                                          << 0 << false << false;
    // The listing decides: a matching line counts even with exit code 1.
    QTest::newRow("exit code not looked at") << "prints"
                                             << "PolyBoard.exe 1 Console\n"
                                             << 1 << true << false;
    // A check that cannot be made counts as not running and leaves a warning, so the installation
    // is not blocked.
    QTest::newRow("no tasklist") << "missing" << QString() << 0 << false << true;
    QTest::newRow("tasklist hangs") << "hangs" << QString() << 0 << false << true;
}

void TestDiscovery::polyboardRunning()
{
    QFETCH(QString, tool);
    QFETCH(QString, output);
    QFETCH(int, exit_code);
    QFETCH(bool, running);
    QFETCH(bool, warned);

    InstallerRig rig;
    if (tool == QLatin1String("prints"))
        rig.tools.prints(QStringLiteral("tasklist"), output, exit_code);
    else if (tool == QLatin1String("hangs"))
        rig.tools.hangs(QStringLiteral("tasklist"));
    else
        rig.tools.remove(QStringLiteral("tasklist"));
    InstallerSeams seams;
    // Cuts the wait for the "hangs" row; the same limit applies to rows where the tool answers.
    seams.tasklist_timeout_ms = 300;
    InstallationWorker worker(rig.config(), seams);

    vdlog::Capture capture;
    QCOMPARE(worker._is_polyboard_running(), running);
    QCOMPARE(capture.contains(QStringLiteral("WARNING - No se pudo comprobar si PolyBoard está en ejecución: ")),
             warned);
    // The missing tool can record no call. Elsewhere exactly one call is expected, its arguments
    // joined by "|".
    if (tool != QLatin1String("missing"))
        QCOMPARE(rig.tools.calls(QStringLiteral("tasklist")), QStringList{"/FI|IMAGENAME eq Polyboard*|/NH"});
}
