/*
 * Pins the result codes of create_directory_with_parents on a real folder tree, and which numeric
 * codes folder_creation_succeeded takes as success. The two are tested apart: the first against
 * the file system, the second as a plain table of numbers.
 */
#include "test_platform.h"

#include "platform/desktop.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace platform;

void TestFolderCreation::resultCodes()
{
    TestEnv env;
    const QString deep = env.file(QStringLiteral("a/b/c"));
    QCOMPARE(create_directory_with_parents(deep), folder_code::kCreated);
    QVERIFY(QFileInfo(deep).isDir());
    // The same call on the same path now finds the folder, so a repeat has its own code, with or
    // without a trailing slash.
    QCOMPARE(create_directory_with_parents(deep), folder_code::kAlreadyExists);
    QCOMPARE(create_directory_with_parents(deep + QStringLiteral("/")), folder_code::kAlreadyExists);

    QFile file(env.file(QStringLiteral("archivo")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(create_directory_with_parents(file.fileName()), folder_code::kFileExists);
    // Below a plain file no folder can exist, which is told apart from the file itself being in
    // the way.
    QCOMPARE(create_directory_with_parents(file.fileName() + QStringLiteral("/sub")), folder_code::kPathNotFound);
    QCOMPARE(create_directory_with_parents(QStringLiteral("relativa/x")), folder_code::kBadPathname);
    QCOMPARE(create_directory_with_parents(QString()), folder_code::kBadPathname);
}

void TestFolderCreation::acceptedCodes_data()
{
    // Success is not just zero: 183 and 137 pass as well, while 5, 80 and 3 fail.
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("ok");
    QTest::newRow("created") << 0 << true;
    QTest::newRow("already exists") << 183 << true;
    QTest::newRow("137") << 137 << true;
    QTest::newRow("access denied") << 5 << false;
    QTest::newRow("file exists") << 80 << false;
    QTest::newRow("path not found") << 3 << false;
}

void TestFolderCreation::acceptedCodes()
{
    QFETCH(int, code);
    QFETCH(bool, ok);
    QCOMPARE(folder_creation_succeeded(code), ok);
}
