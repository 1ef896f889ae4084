/*
 * Tests how an unpacked package is merged into the user's library, by running whole installs
 * through InstallerRig. Each test builds an archive in memory, passes it to rig.install and then
 * compares the final message, the log and the files left in the library. Two tests swap a part of
 * the installer through InstallerSeams: a file system that refuses chosen paths, and a registry
 * whose writes fail. The seams hold plain pointers, so those objects are declared before the
 * install and live until the test ends.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include "base/online/installer/library_merge.h"
#include "base/settings/logger.h"
#include "support/fake_registry.h"
#include "support/installer_rig.h"
#include "platform/registry.h"
#include "support/zip_builder.h"
#include "test_installer.h"

namespace {

// Matched in full against the message: a clean install gives exactly this text, and one with
// problems gives it followed by a note.
const QString kSuccess = QStringLiteral("¡Instalación completada con éxito! Su Polyboard está listo.");

// A one-value .reg file in UTF-8. The key names PolyBoard 7 although the tests look under
// PolyBoard 8, so a value that is found has also been retargeted. The name goes in unescaped and
// must hold no quote or backslash.
QByteArray reg_setting(const QString &name)
{
    return ("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Boole & Partners\\PolyBoard "
            "7]\r\n\""
            + name + "\"=\"1\"\r\n")
        .toUtf8();
}

// The real file system, except for the library paths a row refuses.
class ScriptedFiles : public installer::MergeFileSystem
{
public:
    // Must be set before the install, because the paths below are compared relative to it.
    QString library;
    // Matches are exact: listing "Methods" refuses that folder alone, while "Methods/deep" still
    // goes to the real file system.
    QSet<QString> failed_folders, denied, broken; // library-relative

    VoidResult make_path(const QString &folder) override
    {
        if (failed_folders.contains(relative(folder)))
            return VoidResult::failure(QStringLiteral("Acceso denegado"));
        return MergeFileSystem::make_path(folder);
    }
    // Only the target decides the outcome. A path listed as both denied and broken counts as
    // denied, since that set is asked first.
    CopyResult copy_file(const QString &source, const QString &target) override
    {
        if (denied.contains(relative(target)))
            return {Copy::PermissionDenied, QStringLiteral("archivo en uso")};
        if (broken.contains(relative(target)))
            return {Copy::Failed, QStringLiteral("disco lleno")};
        return MergeFileSystem::copy_file(source, target);
    }

private:
    QString relative(const QString &path) const { return QDir(library).relativeFilePath(path); }
};

// The marker keeps a file that cannot be opened apart from an empty one, which gives an empty
// array.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Only one .reg file at the top of the package is imported. b.reg is added first, yet A.REG wins,
// so the choice follows the names and not the archive order, and the extension may be in capitals.
void TestMerge::registryFilesAndSubfolders()
{
    InstallerRig rig;
    ZipBuilder zip;
    zip.file(QStringLiteral("b.reg"), reg_setting(QStringLiteral("DesdeB")));
    zip.file(QStringLiteral("A.REG"), reg_setting(QStringLiteral("DesdeA")));
    zip.file(QStringLiteral("sub/x.reg"), "no se importa");
    zip.file(QStringLiteral("notas.txt"), "notas");
    zip.file(QStringLiteral("Methods/m.txt"), "metodo");
    const WorkerRun run = rig.install(zip.build());

    QCOMPARE(run.message, kSuccess);
    QVERIFY(run.progress.contains(QStringLiteral("Adaptando configuración (A.REG) al entorno del cliente...")));
    QCOMPARE(rig.tools.calls(QStringLiteral("reg.exe")).size(), 1);
    const platform::Registry registry;
    const QString key = QStringLiteral("Software\\Boole & Partners\\PolyBoard 8");
    QCOMPARE(registry.text(key, QStringLiteral("DesdeA")), std::optional<QString>(QStringLiteral("1")));
    QVERIFY(!registry.text(key, QStringLiteral("DesdeB")));
    // Neither top-level .reg file reaches the library, not even the one that was not imported. The
    // one in sub is an ordinary file and is copied as it is.
    QCOMPARE(QDir(rig.library()).entryList(QDir::Files), QStringList{"notas.txt"});
    QCOMPARE(rig.library_file(QStringLiteral("sub/x.reg")), QByteArray("no se importa"));
    QCOMPARE(rig.library_file(QStringLiteral("Methods/m.txt")), QByteArray("metodo"));
}

void TestMerge::passedOver_data()
{
    QTest::addColumn<QStringList>("failed_folders");
    QTest::addColumn<QStringList>("denied");
    QTest::addColumn<QStringList>("broken");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("copied");

    // The note gives the count and then the names, one to a line. Within a folder the files come
    // in name order, ahead of those in its subfolders, so z.txt is named before Methods/m1.txt.
    const QString note = QStringLiteral("\n\nAtención: archivos no copiados (en uso o sin permiso): ");
    const QStringList all = {"a.txt", "b.txt", "Methods/m1.txt", "Methods/m2.txt", "Methods/deep/d.txt", "z.txt"};
    QTest::newRow("a file in use")
        << QStringList() << QStringList{"Methods/m1.txt"} << QStringList() << note + "1\nMethods/m1.txt"
        << QStringList{"WARNING - Acceso denegado, archivo en uso omitido: {lib}/Methods/m1.txt"}
        << QStringList{"a.txt", "b.txt", "Methods/m2.txt", "Methods/deep/d.txt", "z.txt"};
    // Only the two files directly in Methods are lost. Making Methods/deep is not refused, and it
    // creates its parent on the way, so d.txt still arrives.
    QTest::newRow("a folder that cannot be made")
        << QStringList{"Methods"} << QStringList() << QStringList() << note + "2\nMethods/m1.txt\nMethods/m2.txt"
        << QStringList{"ERROR - Fallo al construir estructura en {lib}/Methods: Acceso denegado"}
        << QStringList{"a.txt", "b.txt", "Methods/deep/d.txt", "z.txt"};
    // An error other than a refusal is logged as ERROR with the relative name and the reason, but
    // the user sees the same note as for a file in use.
    QTest::newRow("another copy error") << QStringList() << QStringList() << QStringList{"z.txt"} << note + "1\nz.txt"
                                        << QStringList{"ERROR - Error imprevisto al fusionar z.txt: disco lleno"}
                                        << QStringList{"a.txt", "b.txt", "Methods/m1.txt", "Methods/m2.txt",
                                                       "Methods/deep/d.txt"};
    // The count covers all six files while the list stops after five, so Methods/deep/d.txt is
    // counted but not named. The empty log column means that this row does not check the log.
    QTest::newRow("six passed over, five named")
        << QStringList() << all << QStringList() << note + "6\na.txt\nb.txt\nz.txt\nMethods/m1.txt\nMethods/m2.txt"
        << QStringList() << QStringList();
}

void TestMerge::passedOver()
{
    QFETCH(QStringList, failed_folders);
    QFETCH(QStringList, denied);
    QFETCH(QStringList, broken);
    QFETCH(QString, note);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, copied);

    InstallerRig rig;
    ScriptedFiles files;
    files.library = rig.library();
    files.failed_folders = QSet<QString>(failed_folders.begin(), failed_folders.end());
    files.denied = QSet<QString>(denied.begin(), denied.end());
    files.broken = QSet<QString>(broken.begin(), broken.end());
    InstallerSeams seams;
    seams.files = &files;
    ZipBuilder zip;
    // The names are added out of order, so the sorted note cannot come from the archive order.
    // Each file holds its own name as content, which lets the last loop tell the files apart.
    for (const char *name : {"z.txt", "Methods/m2.txt", "a.txt", "Methods/deep/d.txt", "b.txt", "Methods/m1.txt"})
        zip.file(QString::fromUtf8(name), QByteArray(name));
    // Created before the install so that the lines logged during it are recorded.
    vdlog::Capture capture;
    const WorkerRun run = rig.install(zip.build(), seams);

    QVERIFY(run.success);
    QCOMPARE(run.message, kSuccess + note);
    // The loop takes a copy because replace changes the string in place. The library path is known
    // only at run time, hence the {lib} mark in the table.
    for (QString line : logged)
        QVERIFY2(capture.contains(line.replace(QLatin1String("{lib}"), rig.library())),
                 qPrintable(capture.lines().join(u'\n')));
    // Looks at all six files, so a file that should have been passed over but was copied fails the
    // row too.
    for (const char *name : {"a.txt", "b.txt", "Methods/m1.txt", "Methods/m2.txt", "Methods/deep/d.txt", "z.txt"})
        QCOMPARE(rig.library_file(name), copied.contains(name) ? QByteArray(name) : QByteArray("<missing>"));
}

// Puts two obstacles where the package wants to write, a symbolic link leading out of the library
// and a read-only file. Both must be replaced by new files rather than written into.
void TestMerge::replacesLinksAndKeepsStamps()
{
    InstallerRig rig;
    const QString outside = rig.env.file(QStringLiteral("fuera.txt"));
    QFile original(outside);
    QVERIFY(original.open(QIODevice::WriteOnly));
    original.write("original");
    original.close();
    // The rig has already made Methods, which this relies on, as neither a link nor an opened file
    // creates its folder.
    QVERIFY(QFile::link(outside, rig.library() + QStringLiteral("/Methods/enlace.txt")));
    const QString read_only = rig.library() + QStringLiteral("/Methods/fijo.txt");
    QFile old(read_only);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("viejo");
    old.close();
    QVERIFY(QFile::setPermissions(read_only, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    ZipBuilder zip;
    // A date years in the past, so a merge that carried over the archive's stamp would fail the
    // comparison with the time before the install.
    zip.dated(QDateTime(QDate(2001, 2, 3), QTime(4, 5)).toSecsSinceEpoch());
    zip.file(QStringLiteral("Methods/enlace.txt"), "del paquete");
    zip.file(QStringLiteral("Methods/fijo.txt"), "nuevo");
    // Five seconds of slack, so a file system that rounds stamps down does not fail the test.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    const WorkerRun run = rig.install(zip.build());
    QCOMPARE(run.message, kSuccess);

    const QFileInfo link(rig.library() + QStringLiteral("/Methods/enlace.txt"));
    QVERIFY(!link.isSymLink());
    QCOMPARE(read(link.filePath()), QByteArray("del paquete"));
    // Writing through the link would have changed this file, which lies outside the library.
    QCOMPARE(read(outside), QByteArray("original"));
    QCOMPARE(read(read_only), QByteArray("nuevo"));
    // The unpacked file's stamp (its unpacking), not the date stored in the archive.
    QVERIFY(QFileInfo(read_only).lastModified() >= before);
    // The read-only state of the replaced file does not pass to the new one.
    QVERIFY(QFileInfo(read_only).isWritable());
    // Nothing of the copy's own is left beside the files.
    QCOMPARE(QDir(rig.library() + QStringLiteral("/Methods")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"enlace.txt", "fijo.txt"}));
}

// A failure to set the export folder does not stop the install. It is logged and added to the
// message, the run still counts as a success, and the files are merged.
void TestMerge::exportFolderFailureIsTold()
{
    InstallerRig rig;
    FakeRegistry registry;
    registry.writes_fail = true;
    InstallerSeams seams;
    seams.registry = &registry;
    ZipBuilder zip;
    zip.file(QStringLiteral("config.reg"), reg_setting(QStringLiteral("Valor")));
    zip.file(QStringLiteral("Methods/m.txt"), "metodo");
    vdlog::Capture capture;
    const WorkerRun run = rig.install(zip.build(), seams);

    QCOMPARE(run.message,
             kSuccess
                 + QStringLiteral("\n\nAtención: no se pudo fijar la carpeta de exportación de "
                                  "PolyBoard (Post-Procesador 33)."));
    QVERIFY(run.success);
    QVERIFY(
        capture.contains(QStringLiteral("ERROR - Error fijando ruta del Post-Procesador 33 (v8): Acceso denegado.")));
    QCOMPARE(rig.library_file(QStringLiteral("Methods/m.txt")), QByteArray("metodo"));
}
