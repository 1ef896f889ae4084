#include "test_core.h"

#include "base/core/atomic_file.h"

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
