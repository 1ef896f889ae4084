/*
 * Checks that a file name with accents and a long dash survives the way from QString to
 * std::filesystem::path and back, both for a path built by hand and for one read from a folder
 * listing.
 */
#include "test_platform.h"

#include "platform/native_path.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

void TestNativePath::listedNamesComeBackAsTheyWere()
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("Cajón bajo ñ 01 – MEC.cix");
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(std::filesystem::is_regular_file(platform::to_fs_path(dir.filePath(name))));
    QStringList listed;
    for (const auto &entry : std::filesystem::directory_iterator(platform::to_fs_path(dir.path())))
        listed.append(platform::from_fs_path(entry.path().filename()));
    QCOMPARE(listed, QStringList{name});
    QCOMPARE(platform::from_fs_path(platform::to_fs_path(dir.filePath(name))), dir.filePath(name));
}
