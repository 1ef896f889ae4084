#include "test_core.h"

#include "base/core/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

static QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestAtomicFile::writesAndReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.json"));
    QVERIFY(write_file_atomic(path, "one").ok());
    QVERIFY(write_file_atomic(path, "two").ok());
    QCOMPARE(readAll(path), QByteArray("two"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestAtomicFile::failureKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.json"));
    QVERIFY(write_file_atomic(path, "old").ok());
    // A target inside a folder that does not exist cannot be written.
    const auto bad = write_file_atomic(dir.filePath(QStringLiteral("missing/a.json")), "new");
    QVERIFY(!bad.ok());
    QVERIFY(bad.error().contains(QStringLiteral("missing")));
    QCOMPARE(readAll(path), QByteArray("old"));
}

void TestAtomicFile::tempPathCommit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    QVERIFY(write_file_atomic(path, "old").ok());
    {
        TempPathCommit temp(path);
        QVERIFY(temp.temp_path() != path);
        QFile f(temp.temp_path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("half");
        f.close();
        // No commit: the old file stays and the temporary one goes.
    }
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    {
        TempPathCommit temp(path);
        QFile f(temp.temp_path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("new");
        f.close();
        QVERIFY(temp.commit().ok());
    }
    QCOMPARE(readAll(path), QByteArray("new"));
}

namespace {

// A temporary file as a writer that was killed leaves it: present, unlocked.
void plant(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("half a file");
}

QStringList files_in(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

} // namespace

void TestAtomicFile::tempFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ours");
    QTest::newRow("ours") << ".Cocina.dpro.0123456789ab.tmp" << true;
    QTest::newRow("left by libzip") << ".Cocina.dpro.0123456789ab.tmp.Ab3xYz" << true;
    QTest::newRow("the target itself") << "Cocina.dpro" << false;
    QTest::newRow("another target") << ".Cocina 2.dpro.0123456789ab.tmp" << false;
    QTest::newRow("a longer target name") << ".Cocina.dpro.bak.0123456789ab.tmp" << false;
    QTest::newRow("upper-case digits") << ".Cocina.dpro.0123456789AB.tmp" << false;
    QTest::newRow("eleven digits") << ".Cocina.dpro.0123456789a.tmp" << false;
    QTest::newRow("something after") << ".Cocina.dpro.0123456789ab.tmp.old" << false;
}

void TestAtomicFile::tempFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, ours);
    QCOMPARE(is_temp_file_of(name, QStringLiteral("Cocina.dpro")), ours);
}

void TestAtomicFile::tempPathFollowsThePattern()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Despiece - [MDF] 18mm?.pdf"));
    TempPathCommit temp(target);
    QCOMPARE(QFileInfo(temp.temp_path()).absolutePath(), QFileInfo(target).absolutePath());
    QVERIFY2(is_temp_file_of(QFileInfo(temp.temp_path()).fileName(), QFileInfo(target).fileName()),
             qPrintable(temp.temp_path()));
    QVERIFY(QFile::exists(temp.temp_path())); // made at once, so a library only fills it
}

void TestAtomicFile::staleTempFilesGoAtTheNextWrite()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Cocina [1].dpro"));
    const QString other = dir.filePath(QStringLiteral("Otro.dpro"));
    plant(dir.filePath(QStringLiteral(".Cocina [1].dpro.00000000000a.tmp")));
    plant(dir.filePath(QStringLiteral(".Cocina [1].dpro.00000000000b.tmp.Xy12Za")));
    plant(dir.filePath(QStringLiteral(".Otro.dpro.00000000000c.tmp")));
    plant(dir.filePath(QStringLiteral("notas.txt")));
    // Empty and unlocked: one a writer may have made a moment ago, one left long ago.
    const QString fresh = QStringLiteral(".Cocina [1].dpro.00000000000d.tmp");
    const QString old_empty = dir.filePath(QStringLiteral(".Cocina [1].dpro.00000000000e.tmp"));
    {
        QFile f(dir.filePath(fresh));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QFile g(old_empty);
        QVERIFY(g.open(QIODevice::WriteOnly));
        QVERIFY(g.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    // A save of the same target still running (in this or another process) keeps its file.
    TempPathCommit live(target);
    QVERIFY(write_file_atomic(target, "nuevo").ok());
    QCOMPARE(readAll(target), QByteArray("nuevo"));
    QCOMPARE(files_in(dir.path()),
             (QStringList{fresh, QFileInfo(live.temp_path()).fileName(), QStringLiteral(".Otro.dpro.00000000000c.tmp"),
                          QStringLiteral("Cocina [1].dpro"), QStringLiteral("notas.txt")}));
    QFile::remove(dir.filePath(fresh));
    // The other target's leftover goes with that target's next write, through either helper.
    {
        TempPathCommit next(other);
        QFile f(next.temp_path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("otro");
        f.close();
        QVERIFY(next.commit().ok());
    }
    QCOMPARE(files_in(dir.path()), (QStringList{QFileInfo(live.temp_path()).fileName(),
                                                QStringLiteral("Cocina [1].dpro"), QStringLiteral("Otro.dpro"),
                                                QStringLiteral("notas.txt")}));
}

void TestAtomicFile::replacedFileKeepsItsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zq_config.json"));
    QVERIFY(write_file_atomic(path, "uno").ok());
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(write_file_atomic(path, "dos").ok());
    QCOMPARE(QFile::permissions(path) & QFileDevice::Permissions(0x7077), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readAll(path), QByteArray("dos"));
}
