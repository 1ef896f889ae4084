#include "test_platform.h"

#include "platform/file_lock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using platform::FileLock;

namespace {

QByteArray text_of(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no se abre>");
}

} // namespace

// One holder at a time, even within one process; those who wait read who holds it.
void TestFileLock::heldOnceAndReadableWhileHeld()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zq_config.json.lock"));
    FileLock first(path);
    QCOMPARE(first.try_lock("1234 1\n"), FileLock::State::Taken);
    QVERIFY(first.is_locked());
    QCOMPARE(first.try_lock("1234 2\n"), FileLock::State::Taken); // already held: unchanged
    QCOMPARE(text_of(path), QByteArray("1234 1\n"));

    FileLock second(path);
    QCOMPARE(second.try_lock("5678 1\n"), FileLock::State::Busy);
    QVERIFY(!second.is_locked());
    QCOMPARE(text_of(path), QByteArray("1234 1\n"));

    first.unlock();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(second.try_lock("5678 1\n"), FileLock::State::Taken);
    QCOMPARE(text_of(path), QByteArray("5678 1\n"));
    {
        FileLock third(path);
        QCOMPARE(third.try_lock("9 1\n"), FileLock::State::Busy);
    } // a refused try leaves the holder's file as it was
    QCOMPARE(text_of(path), QByteArray("5678 1\n"));
}

// A file left by a writer killed before (or after) it wrote its holder keeps no one out.
void TestFileLock::leftoverFileTakenAtOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zq_config.json.turno"));
    for (const QByteArray &left : {QByteArray(), QByteArray("4242 7\n")}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(left);
        file.close();
        FileLock lock(path);
        QCOMPARE(lock.try_lock("77 1\n"), FileLock::State::Taken);
        QCOMPARE(text_of(path), QByteArray("77 1\n"));
        lock.unlock();
        QVERIFY(!QFile::exists(path));
    }
}

void TestFileLock::missingFolderIsUnavailable()
{
    QTemporaryDir dir;
    FileLock lock(dir.filePath(QStringLiteral("falta/zq_config.json.lock")));
    QString error;
    QCOMPARE(lock.try_lock("1 1\n", &error), FileLock::State::Unavailable);
    QVERIFY(error.contains(QStringLiteral("falta/zq_config.json.lock: ")));
    QVERIFY(!lock.is_locked());
}
