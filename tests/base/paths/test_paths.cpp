/*
 * Data-driven Qt tests that pin down how program paths are built, how output paths fall back when
 * the base folder cannot be written, how account names are masked in paths, free text and log
 * lines, and how version strings compare. Before each test or data row a new environment and an
 * empty base folder are set up and installed as the base path override; afterwards the override is
 * cleared before the environment is destroyed. Many cases also check the disk, because computing a
 * path must leave no files or folders behind.
 */
#include "base/paths/paths.h"
#include "base/paths/version.h"
#include "base/settings/logger.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QResource>
#include <QTest>

#include <memory>

class TestPaths : public QObject
{
    Q_OBJECT
private:
    // Empty between tests: init() creates it and cleanup() resets it. The _data functions run
    // before init(), so they must not use it.
    std::unique_ptr<TestEnv> m_env;
    // Absolute folder without a trailing slash, so expected values append a tail that starts with
    // "/". While a _data function runs it is empty or left over from an earlier test, which is why
    // the tables hold tails or placeholders instead of full paths.
    QString m_base;

    // Creates an empty file for tests that need something on disk. A failing QVERIFY here returns
    // from this helper only: the test is marked as failed, but its caller carries on.
    void touch(const QString &path)
    {
        // QFile::open does not create missing parent folders, so they have to be made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    // Runs once before the other tests. The ":/assets/logo.png" checks depend on this bundle, and
    // if registration fails Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(QResource::registerResource(QStringLiteral(VD_BUILD_DIR "/resources.rcc"))); }

    void init()
    {
        m_env = std::make_unique<TestEnv>();
        // These variables steer the Documents fallback. Values inherited from the host would
        // otherwise replace the home folder that the fallback tests expect.
        for (const char *name : {"USERPROFILE", "HOMEDRIVE", "HOMEPATH"})
            m_env->unset(name);
        m_base = m_env->file(QStringLiteral("app"));
        // The folder must exist before a test asks for an output path; with a missing base the
        // result moves to Documents, as unwritableBaseFallsBackToDocuments() shows.
        QDir().mkpath(m_base);
        paths_testing::set_base_path_override(m_base);
    }

    void cleanup()
    {
        // A null string removes the override. Qt calls cleanup() after a failed test too, so the
        // next one does not inherit a changed base.
        paths_testing::set_base_path_override(QString());
        m_env.reset();
    }

    void basePathIsExecutableFolder()
    {
        // Undoes the override from init() so that the real lookup is exercised.
        paths_testing::set_base_path_override(QString());
        QCOMPARE(get_base_path(), QCoreApplication::applicationDirPath());
        QVERIFY(QDir::isAbsolutePath(get_base_path()));
    }

    void resourcePath_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("tail");
        QTest::newRow("leading slash") << QStringLiteral("/assets/logo.png") << QStringLiteral("/assets/logo.png");
        QTest::newRow("backslashes") << QStringLiteral("\\assets\\logo.png") << QStringLiteral("/assets/logo.png");
        QTest::newRow("plain") << QStringLiteral("assets/logo.png") << QStringLiteral("/assets/logo.png");
        // The whole run of leading separators collapses, whatever its mix: "/\//assets/logo.png"
        // gives the base plus "/assets/logo.png".
        QTest::newRow("mixed leading") << QStringLiteral("/\\//assets/logo.png") << QStringLiteral("/assets/logo.png");
        QTest::newRow("empty") << QString() << QString();
        // Nothing is left once the separators are stripped, so the result is the bare base folder
        // with no trailing slash, the same as for empty input.
        QTest::newRow("only separators") << QStringLiteral("\\/") << QString();
    }

    void resourcePath()
    {
        QFETCH(QString, relative);
        QFETCH(QString, tail);
        QCOMPARE(get_resource_path(relative), m_base + tail);
        QVERIFY(!QFile::exists(m_base + QStringLiteral("/assets"))); // nothing is created
    }

    void resolveResource()
    {
        // In the bundle: the ":/" form, whatever the separators.
        QCOMPARE(resolve_qt_resource(QStringLiteral("\\assets\\logo.png\\")), QStringLiteral(":/assets/logo.png"));
        // Neither in the bundle nor on disk: still the ":/" form.
        QCOMPARE(resolve_qt_resource(QStringLiteral("assets/nada.png")), QStringLiteral(":/assets/nada.png"));
        // On disk only: the disk path.
        touch(m_base + QStringLiteral("/assets/propio.png"));
        // Has to come after the file is created: with neither a bundle entry nor a file, the
        // answer would be the ":/" form, as for nada.png above.
        QCOMPARE(resolve_qt_resource(QStringLiteral("assets/propio.png")),
                 m_base + QStringLiteral("/assets/propio.png"));
        // Creating the file also creates its parent, and that folder is what the next check
        // resolves. The trailing slash survives in the disk result, while the bundle lookup above
        // dropped its trailing backslash.
        touch(m_base + QStringLiteral("/propios/x.png"));
        QCOMPARE(resolve_qt_resource(QStringLiteral("propios/")),
                 m_base + QStringLiteral("/propios/")); // a folder counts
        // In both places: the bundle wins.
        touch(m_base + QStringLiteral("/assets/logo.png"));
        QCOMPARE(resolve_qt_resource(QStringLiteral("assets/logo.png")), QStringLiteral(":/assets/logo.png"));
    }

    // Each path must come back character for character. Drive and network forms count as absolute
    // on any platform, not just on Windows.
    void absoluteOutputUnchanged_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("drive and backslash") << QStringLiteral("D:\\Salida\\plano.pdf");
        QTest::newRow("drive and slash") << QStringLiteral("C:/Salida/plano.pdf");
        QTest::newRow("network share") << QStringLiteral("\\\\servidor\\taller\\plano.pdf");
        QTest::newRow("double slash") << QStringLiteral("//servidor/taller/plano.pdf");
        // The ".." stays: an absolute path is not normalised, so it does not become
        // "/srv/plano.pdf".
        QTest::newRow("posix absolute") << QStringLiteral("/srv/taller/../plano.pdf");
    }

    void absoluteOutputUnchanged()
    {
        QFETCH(QString, path);
        QCOMPARE(obtener_ruta_trabajo(path), path);
        // Hidden is needed in the filter because a leftover ".write_test" starts with a dot and
        // would otherwise go unnoticed on Unix.
        QVERIFY(QDir(m_base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    void relativeOutput_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("expected"); // "@" stands for the base folder
        QTest::newRow("backslashes") << QStringLiteral("Salida\\plano.pdf") << QStringLiteral("@/Salida/plano.pdf");
        QTest::newRow("slashes") << QStringLiteral("Salida/plano.pdf") << QStringLiteral("@/Salida/plano.pdf");
        // "C:" with no separator after it does not make a path absolute here; the whole text is
        // treated as a relative name and joined to the base.
        QTest::newRow("drive without separator") << QStringLiteral("C:plano.pdf") << QStringLiteral("@/C:plano.pdf");
        // Rooted without a drive: keeps only the base's drive, and a base here has none.
        QTest::newRow("rooted without drive")
            << QStringLiteral("\\Salida\\plano.pdf") << QStringLiteral("/Salida/plano.pdf");
    }

    void relativeOutput()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, expected);
        // The base folder differs from run to run, so it is filled in here, after init() has
        // chosen it.
        expected.replace(QStringLiteral("@"), m_base);
        QCOMPARE(obtener_ruta_trabajo(proposed), expected);
        // The probe leaves nothing behind and no folder is made.
        QVERIFY(QDir(m_base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    // Each row sets one combination of profile variables. A null QString means "leave unset",
    // which is not the same as setting an empty value.
    void unwritableBaseFallsBackToDocuments_data()
    {
        QTest::addColumn<QString>("userProfile");
        QTest::addColumn<QString>("homeDrive");
        QTest::addColumn<QString>("homePath");
        QTest::addColumn<QString>("expected"); // "~" stands for $HOME
        // The profile value keeps its backslashes and the rest is joined with "/", so the expected
        // path mixes both kinds of separator.
        QTest::newRow("USERPROFILE") << QStringLiteral("C:\\Users\\ana") << QString() << QString()
                                     << QStringLiteral("C:\\Users\\ana/Documents/Salida/plano.pdf");
        // Drive and path are concatenated as they are: "C:" + "\Users\ana" gives "C:\Users\ana".
        QTest::newRow("HOMEDRIVE and HOMEPATH") << QString() << QStringLiteral("C:") << QStringLiteral("\\Users\\ana")
                                                << QStringLiteral("C:\\Users\\ana/Documents/Salida/plano.pdf");
        QTest::newRow("HOMEPATH alone") << QString() << QString() << QStringLiteral("\\Users\\ana")
                                        << QStringLiteral("\\Users\\ana/Documents/Salida/plano.pdf");
        // With the three Windows variables unset, the fallback uses the home folder.
        QTest::newRow("no Windows profile")
            << QString() << QString() << QString() << QStringLiteral("~/Documents/Salida/plano.pdf");
    }

    void unwritableBaseFallsBackToDocuments()
    {
        QFETCH(QString, userProfile);
        QFETCH(QString, homeDrive);
        QFETCH(QString, homePath);
        QFETCH(QString, expected);
        // init() has already unset the variable, so skipping the null case leaves it absent.
        if (!userProfile.isNull())
            m_env->set("USERPROFILE", userProfile);
        if (!homeDrive.isNull())
            m_env->set("HOMEDRIVE", homeDrive);
        if (!homePath.isNull())
            m_env->set("HOMEPATH", homePath);
        expected.replace(QStringLiteral("~"), m_env->file(QStringLiteral("home")));
        // A base folder that is gone (an installation that cannot be written).
        paths_testing::set_base_path_override(m_env->file(QStringLiteral("no-existe")));
        // The relative part, including its Salida subfolder, is kept under Documents with its
        // separators turned into "/".
        QCOMPARE(obtener_ruta_trabajo(QStringLiteral("Salida\\plano.pdf")), expected);
        QVERIFY(!QFile::exists(m_env->file(QStringLiteral("home/Documents")))); // not created
    }

    void probeBlockedByFolderFallsBack()
    {
        // A folder with this name stops a probe file of the same name from being opened, so the
        // base counts as unwritable although it exists. init() unset the profile variables, hence
        // the home folder in the expected path.
        QVERIFY(QDir(m_base).mkdir(QStringLiteral(".write_test")));
        QCOMPARE(obtener_ruta_trabajo(QStringLiteral("plano.pdf")),
                 m_env->file(QStringLiteral("home/Documents/plano.pdf")));
        // The failed probe must not remove something it did not create.
        QVERIFY(QFileInfo(m_base + QStringLiteral("/.write_test")).isDir());
    }

    // Whole-path masking: the component after Users or home becomes "***". Paths with a drive also
    // come out with backslashes, unlike sanitizeInText(), where separators stay as written.
    void sanitize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows user") << QStringLiteral("C:\\Users\\usuario\\Documents\\reporte general zq.txt")
                                      << QStringLiteral("C:\\Users\\***\\Documents\\reporte general zq.txt");
        QTest::newRow("lower-case users") << QStringLiteral("C:\\users\\usuario") << QStringLiteral("C:\\users\\***");
        QTest::newRow("forward slashes with drive")
            << QStringLiteral("C:/Users/usuario/Documents/r.txt") << QStringLiteral("C:\\Users\\***\\Documents\\r.txt");
        // Qt's form of C:\users\root\Documents on Windows: the backslash after
        // the drive stays where it was.
        QTest::newRow("qt form, lower case")
            << QStringLiteral("C:/users/root/Documents") << QStringLiteral("C:\\users\\***\\Documents");
        // Matching ignores case, but the drive letter and folder name keep theirs. The account
        // name is replaced up to the next separator, blank included.
        QTest::newRow("qt form, other drive")
            << QStringLiteral("d:/USERS/Juan Pérez/Obras/a.dpro") << QStringLiteral("d:\\USERS\\***\\Obras\\a.dpro");
        QTest::newRow("drive and account only") << QStringLiteral("C:/Users/ana") << QStringLiteral("C:\\Users\\***");
        QTest::newRow("wine profile folder") << QStringLiteral("C:\\users\\root\\AppData\\Local\\VADovada")
                                             << QStringLiteral("C:\\users\\***\\AppData\\Local\\VADovada");
        QTest::newRow("other drive folder")
            << QStringLiteral("D:\\Proyectos\\r.txt") << QStringLiteral("D:\\Proyectos\\r.txt");
        // There is no component after Users, so there is no account to mask.
        QTest::newRow("two components") << QStringLiteral("C:\\Users") << QStringLiteral("C:\\Users");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("linux home") << QStringLiteral("/home/ana/Documents/TornalyStudio/reporte general zq.txt")
                                    << QStringLiteral("/home/***/Documents/TornalyStudio/reporte general zq.txt");
        // Only a home folder at the root counts; "/srv/home/ana" is left alone.
        QTest::newRow("linux other") << QStringLiteral("/srv/home/ana/r.txt") << QStringLiteral("/srv/home/ana/r.txt");
        QTest::newRow("linux relative") << QStringLiteral("reportes/r.txt") << QStringLiteral("reportes/r.txt");
    }

    void sanitize()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(sanitize_path_log(path), expected);
    }

    // Masking inside running text, where a path has to be found among other words and the text
    // around it must stay untouched.
    void sanitizeInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("posix path after a colon")
            << QStringLiteral("No se pudo escribir: /home/ana/Obras/x.dpro: Permission denied")
            << QStringLiteral("No se pudo escribir: /home/***/Obras/x.dpro: Permission denied");
        // The blank in "Juan Pérez" does not end the account name; the next separator does. Both
        // paths are masked and each keeps its own slash style.
        QTest::newRow("two paths, name with a blank")
            << QStringLiteral("de C:\\Users\\Juan Pérez\\a.txt a c:/users/Juan Pérez/b.txt")
            << QStringLiteral("de C:\\Users\\***\\a.txt a c:/users/***/b.txt");
        QTest::newRow("quoted path") << QStringLiteral("archivo '/home/ana/r.txt' roto")
                                     << QStringLiteral("archivo '/home/***/r.txt' roto");
        // With no separator after it, the account name runs to the end of the text.
        QTest::newRow("account at the end")
            << QStringLiteral("carpeta /home/ana") << QStringLiteral("carpeta /home/***");
        QTest::newRow("home below another folder")
            << QStringLiteral("/srv/home/ana/r.txt") << QStringLiteral("/srv/home/ana/r.txt");
        QTest::newRow("no path") << QStringLiteral("línea 3, columna 7") << QStringLiteral("línea 3, columna 7");
    }

    void sanitizeInText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(sanitize_paths_in_text(text), expected);
    }

    // The scripted run turns masking on for every line it logs.
    void loggerMasksPaths_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("masked");
        QTest::newRow("windows, qt form")
            << QStringLiteral("SCRIPT selector «Guardar»: C:/users/root/Documents/Obra.dpro")
            << QStringLiteral("SCRIPT selector «Guardar»: C:/users/***/Documents/Obra.dpro");
        QTest::newRow("windows, native form") << QStringLiteral("SCRIPT no se abre: C:\\Users\\ana\\x.pdf")
                                              << QStringLiteral("SCRIPT no se abre: C:\\Users\\***\\x.pdf");
        QTest::newRow("posix") << QStringLiteral("SCRIPT paso 2 save: ERROR no se pudo crear la carpeta /home/ana/o")
                               << QStringLiteral("SCRIPT paso 2 save: ERROR no se pudo crear la carpeta /home/***/o");
    }

    // Logs one message with masking off, on and off again, so the outer lines prove that the
    // switch affects only what is logged while it is on.
    void loggerMasksPaths()
    {
        QFETCH(QString, message);
        QFETCH(QString, masked);
        // Keeps the sample lines out of the test output; the capture still receives them.
        vdlog::set_stdout_enabled(false);
        vdlog::Capture log;
        vdlog::info(message);
        vdlog::set_path_masking(true);
        vdlog::info(message);
        vdlog::set_path_masking(false);
        vdlog::info(message);
        // Both global log settings are restored before the comparison, because a failing QCOMPARE
        // returns at once and would leave them changed for later tests.
        vdlog::set_stdout_enabled(true);
        QCOMPARE(log.lines(),
                 QStringList({QStringLiteral("INFO - ") + message, QStringLiteral("INFO - ") + masked,
                              QStringLiteral("INFO - ") + message}));
    }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("expected");
        QTest::newRow("newer patch") << QStringLiteral("2.4.1") << QStringLiteral("2.4.0") << 1;
        QTest::newRow("older patch") << QStringLiteral("2.4.0") << QStringLiteral("2.4.1") << -1;
        QTest::newRow("same") << QStringLiteral("2.4.0") << QStringLiteral("2.4.0") << 0;
        // The shorter version is padded with zeros, so "2.4" compares as 2.4.0.
        QTest::newRow("missing part is zero") << QStringLiteral("2.4") << QStringLiteral("2.4.0") << 0;
        QTest::newRow("major wins") << QStringLiteral("3") << QStringLiteral("2.99.99") << 1;
        // Padding has no fixed length: "1" is read as 1.0.0.0.0 and loses on the fifth part.
        QTest::newRow("long tail") << QStringLiteral("1.0.0.0.1") << QStringLiteral("1") << 1;
        // Parts compare as numbers, 10 > 9; as text, "10" would sort before "9".
        QTest::newRow("numeric, not text") << QStringLiteral("2.10.0") << QStringLiteral("2.9.9") << 1;
        QTest::newRow("leading zeros") << QStringLiteral("02.4.0") << QStringLiteral("2.4.0") << 0;
        // Blanks around a part and a leading plus are accepted: " 2 .+4. 0" reads as 2, 4, 0 and
        // equals 2.4.
        QTest::newRow("spaces and sign") << QStringLiteral(" 2 .+4. 0") << QStringLiteral("2.4") << 0;
        // Holds only while APP_VERSION is below 2.5; raising the version that far means changing
        // this row.
        QTest::newRow("against APP_VERSION") << QStringLiteral("2.5") << QString(APP_VERSION) << 1;
    }

    void compareVersions()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, expected);
        const auto r = compare_versions(first, second);
        // Checked before value() is read, and a failure prints the parser's own error text.
        QVERIFY2(r.ok(), qPrintable(r.error()));
        QCOMPARE(r.value(), expected);
    }

    void compareVersionsErrors_data()
    {
        QTest::addColumn<QString>("bad");
        QTest::newRow("suffix") << QStringLiteral("2.4.0-beta");
        QTest::newRow("double dot") << QStringLiteral("2..4");
        QTest::newRow("empty") << QString();
        QTest::newRow("prefix v") << QStringLiteral("v2.4.0");
        QTest::newRow("trailing dot") << QStringLiteral("2.4.");
        // An underscore between digits is rejected rather than skipped, so "1_0" is not read as
        // 10.
        QTest::newRow("digit separator") << QStringLiteral("2.1_0");
    }

    void compareVersionsErrors()
    {
        QFETCH(QString, bad);
        // The bad string is tried on each side, since a valid version on the other side must not
        // hide the error.
        for (const auto &r :
             {compare_versions(bad, QStringLiteral("2.4.0")), compare_versions(QStringLiteral("2.4.0"), bad)}) {
            QVERIFY(!r.ok());
            // Ties the test to the Spanish wording of the message; rewording it in the version
            // code breaks this check.
            QVERIFY(r.error().contains(QStringLiteral("Versión no válida")));
        }
    }
};

// Creates a QCoreApplication without a GUI, which applicationDirPath() needs. The .moc include
// below is required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
