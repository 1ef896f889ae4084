/*
 * Checks that the device identifier is a valid UUID kept as text in the user folder: repeated
 * calls agree, another folder gives another value, damaged content is replaced, and simultaneous
 * first calls settle on one value. Each test sets up its own TestEnv before asking for the
 * identifier, then compares the answer with the file as it stands on disk.
 */
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QUuid>

#include <thread>
#include <vector>

#include "platform/device_id.h"
#include "support/test_env.h"
#include "test_online.h"

namespace {

// A missing file and an empty one both give an empty array, which can't equal a valid identifier,
// so either makes the comparison fail.
QByteArray stored(const QString &folder)
{
    QFile file(folder + QStringLiteral("/device_id.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

} // namespace

void TestDeviceId::stableAndStored()
{
    TestEnv env;
    const QString id = platform::device_id();
    QVERIFY(!QUuid(id).isNull());
    QCOMPARE(platform::device_id(), id);
    QCOMPARE(QString::fromLatin1(stored(env.user_folder())), id);
}

void TestDeviceId::followsTheUserFolder()
{
    QString first;
    {
        TestEnv env;
        first = platform::device_id();
    }
    TestEnv env;
    const QString second = platform::device_id();
    QVERIFY(second != first); // another installation
    // Takes effect in the running process: the next call must use the fallback folder under home,
    // and store its identifier there.
    env.unset("LOCALAPPDATA");
    const QString home_id = platform::device_id();
    QCOMPARE(QString::fromLatin1(stored(env.file(QStringLiteral("home/VADovada")))), home_id);
}

void TestDeviceId::damagedFileIsReplaced()
{
    TestEnv env;
    QDir().mkpath(env.user_folder());
    QFile file(env.user_folder() + QStringLiteral("/device_id.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x01\x02 no es un identificador");
    file.close();
    const QString id = platform::device_id();
    QVERIFY(!QUuid(id).isNull());
    QCOMPARE(QString::fromLatin1(stored(env.user_folder())), id);
    QCOMPARE(platform::device_id(), id);
}

void TestDeviceId::concurrentFirstUseAgrees()
{
    TestEnv env;
    // Sized before the threads start: each thread writes only its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<QString> ids(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ids.size(); ++i)
        threads.emplace_back([&ids, i] { ids[i] = platform::device_id(); });
    for (auto &thread : threads)
        thread.join();
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 1);
    QCOMPARE(QString::fromLatin1(stored(env.user_folder())), ids.front());
}
