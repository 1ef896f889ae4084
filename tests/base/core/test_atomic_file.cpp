#include "test_core.h"

#include "base/core/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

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
    QCOMPARE(files_in(dir.path()),
             (QStringList{QFileInfo(live.temp_path()).fileName(), QStringLiteral("Cocina [1].dpro"),
                          QStringLiteral("Otro.dpro"), QStringLiteral("notas.txt")}));
}

void TestAtomicFile::replacedFileKeepsItsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zq_config.json"));
    QVERIFY(write_file_atomic(path, "uno").ok());
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(write_file_atomic(path, "dos").ok());
    QCOMPARE(QFile::permissions(path) & QFileDevice::Permissions(0x7077),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readAll(path), QByteArray("dos"));
}

namespace {

// Whether the system's own tables say that the file system holding `path`
// commits the files' size and place with its folder's flush: an XFS, or an
// ext2/3/4 for whose device jbd2 keeps a journal.
bool mount_tables_say_journaled(const QString &path)
{
#ifdef _WIN32
    Q_UNUSED(path);
    return false;
#else
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    const QString device = QStringLiteral("%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev));
    QString type;
    for (const QByteArray &line : readAll(QStringLiteral("/proc/self/mountinfo")).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() > 2 && fields[2] == device.toLatin1() && dash > 0 && dash + 1 < fields.size())
            type = QString::fromLatin1(fields[dash + 1]);
    }
    if (type == QStringLiteral("xfs"))
        return true;
    if (!type.startsWith(QStringLiteral("ext")))
        return false;
    QString name;
    for (const QByteArray &line : readAll(QStringLiteral("/proc/partitions")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 4 && fields[0].toUInt() == major(st.st_dev) && fields[1].toUInt() == minor(st.st_dev))
            name = QString::fromLatin1(fields[3]);
    }
    return !name.isEmpty()
        && !QDir(QStringLiteral("/proc/fs/jbd2")).entryList({name + QStringLiteral("-*")}, QDir::Dirs).isEmpty();
#endif
}

} // namespace

void TestAtomicFile::flushWaitsForFilesOnlyOnAJournal_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("journaled");
    const QString temp = QDir::tempPath();
    QTest::newRow("the temporary folder's file system") << temp << mount_tables_say_journaled(temp);
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir())
        QTest::newRow("a file system in memory") << QStringLiteral("/dev/shm") << false;
}

// Waiting for the files' own data alone is only safe where the journal
// commits their size and place with the renames; an ext4 without a journal
// writes them only when each file is flushed, and gets a sync of the whole
// file system instead.
void TestAtomicFile::flushWaitsForFilesOnlyOnAJournal()
{
    QFETCH(QString, folder);
    QFETCH(bool, journaled);
    QCOMPARE(flush_waits_for_files_only(folder), journaled);
}
