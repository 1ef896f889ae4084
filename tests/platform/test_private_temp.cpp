/*
 * Checks where the private temporary folder is put: in TMPDIR if that is usable, then in the
 * system folder, then in the cache folder below HOME. private_temp_bases() lists the candidates
 * without making anything, and private_temp_folder() makes a folder in the first one that works.
 * Passing a list of bases lets a test force failures that the real system folder would not give.
 */
#include "test_platform.h"

#include "platform/private_temp.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// For effective user id 1000 this is "/vadovada-1000", so users sharing a base do not share a
// folder.
QString own_name()
{
    return QStringLiteral("/vadovada-") + QString::number(::geteuid());
}

// Cleaned so that a trailing slash in P_tmpdir cannot break the comparisons.
QString system_temp()
{
    return QDir::cleanPath(QFile::decodeName(P_tmpdir));
}

} // namespace

void TestPrivateTemp::basesInOrder_data()
{
    QTest::addColumn<QString>("tmpdir"); // relative: below the test's folder; "-": unset
    QTest::addColumn<bool>("tmpdir_first");
    QTest::newRow("TMPDIR that exists") << QStringLiteral("tmp") << true;
    QTest::newRow("TMPDIR naming a missing folder") << QStringLiteral("missing/tmp") << false;
    QTest::newRow("TMPDIR naming a file") << QStringLiteral("a-file") << false;
    // The root is an existing folder, yet it is not accepted as a base.
    QTest::newRow("TMPDIR the root") << QStringLiteral("/") << false;
    QTest::newRow("no TMPDIR") << QStringLiteral("-") << false;
}

void TestPrivateTemp::basesInOrder()
{
    QFETCH(QString, tmpdir);
    QFETCH(bool, tmpdir_first);
    TestEnv env;
    QFile file(env.file(QStringLiteral("a-file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    if (tmpdir == QLatin1String("-"))
        env.unset("TMPDIR");
    else
        env.set("TMPDIR", tmpdir.startsWith(u'/') ? tmpdir : env.file(tmpdir));
    const QString cache = QDir::cleanPath(qEnvironmentVariable("HOME") + QStringLiteral("/.cache"));

    const QStringList bases = platform::private_temp_bases();
    QStringList expected;
    if (tmpdir_first)
        expected << env.file(tmpdir);
    // With "tmp" the list has three entries; a TMPDIR that is not usable leaves these two.
    expected << system_temp() << cache;
    QCOMPARE(bases, expected);
    QVERIFY(!bases.contains(QStringLiteral("/")));
    QVERIFY(!QFileInfo::exists(cache)); // listed, made only when it is needed
}

void TestPrivateTemp::missingTmpdirUsesTheSystemFolder()
{
    TestEnv env;
    env.set("TMPDIR", env.file(QStringLiteral("missing/tmp")));
    const platform::PrivateTempFolder folder = platform::private_temp_folder();
    // Compared by prefix, so a name that goes on after the user id passes too.
    QVERIFY2(folder.path.startsWith(system_temp() + own_name()), qPrintable(folder.path + folder.error));
    QVERIFY(QFileInfo(folder.path).isDir());
    QVERIFY(!QFileInfo::exists(env.file(QStringLiteral("missing"))));
}

void TestPrivateTemp::cacheFolderWhenNoTemporaryFolderServes()
{
    TestEnv env;
    QFile blocker(env.file(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString cache = env.file(QStringLiteral("home/.cache"));
    // A TMPDIR and a system folder where nothing can be made; the cache folder not there yet.
    const platform::PrivateTempFolder folder =
        platform::private_temp_folder({blocker.fileName(), blocker.fileName() + QStringLiteral("/tmp"), cache});
    QCOMPARE(folder.path, cache + own_name());
    struct stat st;
    // lstat looks at the entry itself, so a link to a private folder would not pass for one.
    QCOMPARE(::lstat(QFile::encodeName(folder.path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
}

void TestPrivateTemp::neverTheRoot()
{
    TestEnv env;
    QFile blocker(env.file(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const platform::PrivateTempFolder none = platform::private_temp_folder({QStringLiteral("/"), blocker.fileName()});
    QVERIFY(none.path.isEmpty());
    QVERIFY2(none.error.startsWith(blocker.fileName() + own_name()), qPrintable(none.error));
    // An empty base with the folder's name added would give a path directly below the root, so it
    // has to be refused as well.
    QVERIFY(platform::private_temp_folder({QStringLiteral("/"), QString()}).path.isEmpty());
}
