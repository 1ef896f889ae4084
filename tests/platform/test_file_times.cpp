/*
 * Checks that platform::file_modified_seconds gives the last write time of a file or folder in
 * seconds with the fraction kept, and no value for a path it cannot read. write() makes a one-byte
 * file and set_modified() then stamps it, so the expected times are fixed numbers. The stamp has
 * to follow the write, because writing sets the time anew.
 */
#include "test_platform.h"

#include "platform/file_times.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool write(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Sets the file's last write time to `seconds` + `nanoseconds`.
bool set_modified(const QString &path, time_t seconds, long nanoseconds)
{
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

void TestFileTimes::readsTheFractionOfASecond()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reporte general zq.txt"));
    QVERIFY(write(path));
    QVERIFY(set_modified(path, 1700000000, 250000000));
    QCOMPARE(platform::file_modified_seconds(path), std::optional<double>(1700000000.25));

    // A rewrite a millisecond later reads as later: the folder watch tells the two apart.
    QVERIFY(set_modified(path, 1700000000, 251000000));
    const std::optional<double> later = platform::file_modified_seconds(path);
    QVERIFY(later.has_value());
    // Doubles near 1.7e9 lie about 0.24 microseconds apart, so .251 stays distinct from .25; a
    // range is used because .251 has no exact binary form.
    QVERIFY(*later > 1700000000.25);
    QVERIFY(*later < 1700000000.26);
}

void TestFileTimes::foldersAreReadToo()
{
    QTemporaryDir dir;
    QVERIFY(set_modified(dir.path(), 1600000000, 0));
    QCOMPARE(platform::file_modified_seconds(dir.path()), std::optional<double>(1600000000.0));
}

void TestFileTimes::nothingForWhatCannotBeReached()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a-file"));
    QVERIFY(write(file));
    QVERIFY(!platform::file_modified_seconds(dir.filePath(QStringLiteral("missing"))).has_value());
    QVERIFY(!platform::file_modified_seconds(file + QStringLiteral("/below-a-file")).has_value());
    QVERIFY(!platform::file_modified_seconds(QString()).has_value());
}
