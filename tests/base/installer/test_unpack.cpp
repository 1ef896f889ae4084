/*
 * Tests the unpacking of a package: which entry names are accepted, where they land, and when the
 * size or number of entries is too much. entry_target is checked name by name, unpack_package on
 * archives built in memory, and runMessages shows what a whole install tells the user. An entry
 * that climbs out of the folder is skipped with a warning, while one naming a drive ends the whole
 * install. Tests that call unpack_package directly make the extraction folder first.
 */
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "base/online/installer/package_unpacker.h"
#include "base/settings/logger.h"
#include "support/installer_rig.h"
#include "support/zip_builder.h"
#include "test_installer.h"

using installer::UnpackLimits;
using installer::UnpackResult;

namespace {

// Relative paths below `root`, folders with a trailing "/", sorted.
QStringList tree(const QString &root)
{
    QStringList out;
    // Hidden entries are included so that a stray dot file would show up in the comparison.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(root).relativeFilePath(it.filePath());
        out.append(it.fileInfo().isDir() ? relative + u'/' : relative);
    }
    // QDirIterator promises no order, so the list is sorted to match the tables.
    out.sort();
    return out;
}

// A name ending in "/" becomes a directory entry, and the others become files holding their own
// name. Backslashes are passed on untouched, so a\b is one file entry until the unpacker splits
// it.
QByteArray zip_of(const QStringList &names)
{
    ZipBuilder zip;
    for (const QString &name : names) {
        if (name.endsWith(u'/'))
            zip.dir(name);
        else
            zip.file(name, name.toUtf8());
    }
    return zip.build();
}

} // namespace

// There are three outcomes: no value for a name that leaves the folder, an empty target for a name
// that comes to nothing, and otherwise a clean relative path with forward slashes.
void TestUnpack::entryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("escapes");
    QTest::addColumn<QString>("target");

    QTest::newRow("plain") << "Methods/a.txt" << false << "Methods/a.txt";
    QTest::newRow("climbs with ..") << "../x" << true << QString();
    QTest::newRow("climbs with ..\\") << "..\\x" << true << QString();
    // The depth goes to one with a, back to zero with the first dot-dot, and below the folder with
    // the second. In a/../b it never drops below zero, so that name stays inside as b.
    QTest::newRow("climbs after a folder") << "a/../../x" << true << QString();
    QTest::newRow("dot-dot inside stays") << "a/../b" << false << "b";
    QTest::newRow("leading slash dropped") << "/abs" << false << "abs";
    QTest::newRow("leading backslashes dropped") << "\\\\abs\\x" << false << "abs/x";
    // There is no separator after the colon, but a drive letter alone is enough to refuse the
    // name.
    QTest::newRow("drive-relative name") << "C:x" << true << QString();
    QTest::newRow("drive path") << "c:/Windows/x" << true << QString();
    QTest::newRow("backslash separates") << "a\\b" << false << "a/b";
    // Nothing is left to create, yet this is no escape: the target is empty and no warning
    // follows.
    QTest::newRow("separators only") << "/\\/" << false << QString();
    QTest::newRow("dots only") << "./a/.." << false << QString();
    QTest::newRow("dot parts dropped") << "./a/./b" << false << "a/b";
}

void TestUnpack::entryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, escapes);
    QFETCH(QString, target);
    const std::optional<QString> got = installer::entry_target(name);
    QCOMPARE(!got.has_value(), escapes);
    if (got)
        QCOMPARE(*got, target);
}

void TestUnpack::wholePackage_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("blocked");

    QTest::newRow("climbing entry passed over")
        << QStringList{"../x", "ok.txt"} << QStringList{"ok.txt"} << QStringList{"../x"};
    QTest::newRow("backslash climb passed over")
        << QStringList{"..\\x", "ok.txt"} << QStringList{"ok.txt"} << QStringList{"..\\x"};
    // Names that start with a separator are not refused. They lose it and land inside the
    // extraction folder.
    QTest::newRow("absolute names kept inside")
        << QStringList{"/abs", "\\back"} << QStringList{"abs", "back"} << QStringList();
    QTest::newRow("backslash makes a folder") << QStringList{"a\\b"} << QStringList{"a/", "a/b"} << QStringList();
    // The name comes to nothing, so the entry is skipped without a log line, unlike the climbing
    // ones above.
    QTest::newRow("separators only, silently") << QStringList{"\\", "ok.txt"} << QStringList{"ok.txt"} << QStringList();
    QTest::newRow("one directory entry") << QStringList{"carpeta/"} << QStringList{"carpeta/"} << QStringList();
    QTest::newRow("folder made for a nested file")
        << QStringList{"x/y/z.txt"} << QStringList{"x/", "x/y/", "x/y/z.txt"} << QStringList();
}

void TestUnpack::wholePackage()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, files);
    QFETCH(QStringList, blocked);

    TestEnv env;
    const QString out = env.file(QStringLiteral("extracted"));
    QDir().mkpath(out);
    vdlog::Capture capture;
    const UnpackResult result = installer::unpack_package(zip_of(entries), out);
    QCOMPARE(int(result.outcome), int(UnpackResult::Outcome::Done));
    QCOMPARE(tree(out), files);
    // Picks out only the warnings about climbing names. They must come in archive order and quote
    // each name as the archive spells it, backslashes included.
    const QStringList warned = capture.lines().filter(QStringLiteral("Zip Slip"));
    QCOMPARE(warned.size(), blocked.size());
    for (qsizetype i = 0; i < blocked.size(); ++i)
        QCOMPARE(warned[i], "WARNING - Seguridad: Intento de Zip Slip bloqueado para archivo: " + blocked[i]);
    // Nothing was written next to the extraction folder.
    QCOMPARE(QDir(env.root()).entryList({QStringLiteral("x"), QStringLiteral("abs")}), QStringList());
}

void TestUnpack::limits_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<qint64>("max_bytes");
    QTest::addColumn<int>("outcome");

    const int too_large = int(UnpackResult::Outcome::TooLarge);
    // The default limit, so these rows test the value that applies when unpack_package is given no
    // limits.
    const qint64 real = UnpackLimits().max_bytes;
    // Together with the next row this fixes the border: 20,000 entries are allowed and one more is
    // not.
    QTest::newRow("20,001 entries") << "20001 entries" << real << too_large;
    QTest::newRow("20,000 entries") << "20000 entries" << real << int(UnpackResult::Outcome::Done);
    QTest::newRow("a bomb over 512 MiB") << "bomb" << real << too_large;
    // The entry really holds 600 KiB but declares 10 bytes. The declared size passes the limit of
    // 512 KiB, so only counting the bytes while they are read can stop it.
    QTest::newRow("sizes that lie are counted as read") << "liar" << qint64(512 * 1024) << too_large;
    // Thirty entries of 4 KiB make 120 KiB, over the limit of 100 KiB although each one is far
    // below it. The limit is for the sum.
    QTest::newRow("many entries over the bytes in all") << "many" << qint64(100 * 1024) << too_large;
}

void TestUnpack::limits()
{
    QFETCH(QString, package);
    QFETCH(qint64, max_bytes);
    QFETCH(int, outcome);

    ZipBuilder zip;
    if (package.endsWith(QLatin1String("entries"))) {
        const int count = package.section(u' ', 0, 0).toInt();
        for (int i = 0; i < count; ++i)
            zip.file(QStringLiteral("f/%1.txt").arg(i), QByteArray::number(i), true);
    } else if (package == QLatin1String("bomb")) {
        // 513 MiB of zeros, just over the limit in the row's name, pack into a small archive.
        zip.zeros(QStringLiteral("bomba.bin"), qint64(513) * 1024 * 1024);
    } else if (package == QLatin1String("liar")) {
        zip.zeros(QStringLiteral("miente.bin"), 600 * 1024);
    } else {
        for (int i = 0; i < 30; ++i)
            zip.zeros(QStringLiteral("parte%1.bin").arg(i), 4 * 1024);
    }
    QByteArray bytes = zip.build();
    // The size is changed after building, so the packed data itself stays whole.
    if (package == QLatin1String("liar"))
        bytes = with_declared_size(bytes, 10);

    TestEnv env;
    const QString out = env.file(QStringLiteral("extracted"));
    QDir().mkpath(out);
    UnpackLimits limits;
    limits.max_bytes = max_bytes;
    const UnpackResult result = installer::unpack_package(bytes, out, limits);
    QCOMPARE(int(result.outcome), outcome);
    // The other refused rows are not held to this, since a false size comes to light only while
    // the entry is being read.
    if (package == QLatin1String("bomb") || package.startsWith(QLatin1String("20001")))
        QCOMPARE(tree(out), QStringList()); // refused before anything is written
    // QDir::count also counts the "." and ".." entries, so 20,000 files give 20,002.
    if (package == QLatin1String("20000 entries"))
        QCOMPARE(QDir(out + QStringLiteral("/f")).count(), 20002u);
}

// A link in the archive must not become a link on disk, or later writes could follow it out of the
// folder. It becomes a plain file whose content is the path that the link pointed to.
void TestUnpack::linksBecomeFiles()
{
    TestEnv env;
    const QString out = env.file(QStringLiteral("extracted"));
    QDir().mkpath(out);
    ZipBuilder zip;
    zip.link(QStringLiteral("enlace"), env.file(QStringLiteral("fuera.txt")).toUtf8());
    QCOMPARE(int(installer::unpack_package(zip.build(), out).outcome), int(UnpackResult::Outcome::Done));
    const QFileInfo entry(out + QStringLiteral("/enlace"));
    QVERIFY(!entry.isSymLink());
    QVERIFY(entry.isFile());
    QFile file(entry.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), env.file(QStringLiteral("fuera.txt")).toUtf8());
    QVERIFY(!QFileInfo::exists(env.file(QStringLiteral("fuera.txt"))));
}

void TestUnpack::runMessages_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("message");

    const QString empty = QStringLiteral("Error de Integridad: El archivo .zip está vacío o fue bloqueado en su "
                                         "totalidad por el sistema de seguridad.");
    // When each entry is skipped nothing is unpacked, and the user gets the same message as for an
    // archive without entries.
    QTest::newRow("only ../x") << "escape" << empty;
    QTest::newRow("archive without entries") << "empty" << empty;
    // A single folder counts as content, so the install succeeds and the folder is made in the
    // library.
    QTest::newRow("one directory entry is not empty") << "dir"
                                                      << "¡Instalación completada con éxito! Su Polyboard está listo.";
    const QString drive = QStringLiteral("Error durante la instalación: la entrada \"%1\" nombra otra unidad y no "
                                         "se puede comparar con la carpeta de extracción");
    // Unlike a climbing name, this is not skipped: the install stops with an error that quotes the
    // entry. In the next row the quoted name has already lost its leading backslash.
    QTest::newRow("entry naming another drive") << "drive" << drive.arg(QStringLiteral("C:evil.txt"));
    QTest::newRow("drive after a leading backslash") << "drive path" << drive.arg(QStringLiteral("c:/Windows/x"));
    QTest::newRow("20,001 entries")
        << "many"
        << "Error de Seguridad: El paquete descomprimido excede el tamaño o el número de archivos permitidos.";
}

void TestUnpack::runMessages()
{
    QFETCH(QString, package);
    QFETCH(QString, message);

    QByteArray bytes;
    if (package == QLatin1String("escape")) {
        bytes = zip_of({QStringLiteral("../x")});
    } else if (package == QLatin1String("empty")) {
        // The signature and 18 zero bytes make the 22-byte end record, with an entry count of
        // zero.
        bytes = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'); // the end record alone
    } else if (package == QLatin1String("dir")) {
        bytes = zip_of({QStringLiteral("Materials/")});
    } else if (package == QLatin1String("drive")) {
        bytes = zip_of({QStringLiteral("ok.txt"), QStringLiteral("C:evil.txt")});
    } else if (package == QLatin1String("drive path")) {
        bytes = zip_of({QStringLiteral("ok.txt"), QStringLiteral("\\c:/Windows/x")});
    } else {
        ZipBuilder zip;
        // Counts from 0 to 20,000 inclusive, which makes 20,001 entries, one over the limit.
        for (int i = 0; i <= 20000; ++i)
            zip.file(QString::number(i), QByteArray(), true);
        bytes = zip.build();
    }
    InstallerRig rig;
    const WorkerRun run = rig.install(bytes);
    QCOMPARE(run.message, message);
    // The temporary folder must be gone after a refused package just as after a good one.
    QCOMPARE(rig.leftover_temp_folders(), QStringList());
    if (package == QLatin1String("dir"))
        QVERIFY(QFileInfo(rig.library() + QStringLiteral("/Materials")).isDir());
    if (package == QLatin1String("escape"))
        QVERIFY(!QFileInfo::exists(rig.env.file(QStringLiteral("tmp/x"))));
    // The valid ok.txt stands before the bad entry in the archive. Its absence shows that merging
    // does not start until the whole package has been unpacked.
    if (package.startsWith(QLatin1String("drive"))) // nothing of the package reaches the library
        QVERIFY(!QFileInfo::exists(rig.library() + QStringLiteral("/ok.txt")));
}
