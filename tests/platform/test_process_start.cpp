/*
 * Covers the parts a crash report is built from, namely number-to-text conversion and the report
 * file, and also the check for an open standard output. open_crash_report() chooses the file that
 * later write_crash_report() calls go to, so it has to succeed first.
 */
#include "test_platform.h"

#include "platform/crash_text.h"
#include "platform/process_start.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

void TestProcessStart::decimalTextOfANumber_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero") << qint64(0) << QByteArray("0");
    QTest::newRow("a signal") << qint64(11) << QByteArray("11");
    QTest::newRow("a thread id") << qint64(123456) << QByteArray("123456");
    QTest::newRow("an access violation as a signed code") << qint64(-1073741819) << QByteArray("-1073741819");
    QTest::newRow("a fault address") << qint64(140737488347136) << QByteArray("140737488347136");
    QTest::newRow("the largest") << qint64(LONG_MAX) << QByteArray("9223372036854775807");
    QTest::newRow("the smallest") << qint64(LONG_MIN) << QByteArray("-9223372036854775808");
}

void TestProcessStart::decimalTextOfANumber()
{
    QFETCH(qint64, value);
    QFETCH(QByteArray, text);
    // The longest text, that of the smallest value, has 20 characters, or 21 with its terminator,
    // so 24 are enough.
    char digits[24];
    QCOMPARE(QByteArray(platform::decimal_text(long(value), digits)), text);
}

void TestProcessStart::crashFileIsEmptiedAndOnlyItsOwnerReadsIt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vadovada_crash_c++_4321.log"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Far longer than the new report, so if the file were not emptied, the rest of these bytes
    // would follow the text.
    old.write(QByteArray(5000, 'x'));
    old.close();
    QVERIFY(platform::open_crash_report(path));
    platform::write_crash_report("std::terminate");
    // Written in three pieces that must join in order with nothing added between them.
    platform::write_crash_report(": ");
    platform::write_crash_report("Traceback: std::bad_alloc: std::bad_alloc\n");
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("std::terminate: Traceback: std::bad_alloc: std::bad_alloc\n"));

    // A fresh file is its owner's alone.
    const QString fresh = dir.filePath(QStringLiteral("vadovada_crash_c++_4322.log"));
    QVERIFY(platform::open_crash_report(fresh));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    // The mask drops the file type bits; 0600 means read and write for the owner alone.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QVERIFY(!platform::open_crash_report(dir.filePath(QStringLiteral("falta/vadovada_crash_c++_1.log"))));
}

void TestProcessStart::standardOutputThatIsClosedIsNone()
{
    QVERIFY(platform::has_standard_output());
    const int saved = ::dup(STDOUT_FILENO);
    QVERIFY(saved >= 0);
    ::close(STDOUT_FILENO);
    // Kept in a variable and checked only once standard output is back, because a failing check
    // returns at once and the test's own report may go there.
    const bool without = platform::has_standard_output();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    QVERIFY(!without);
    QVERIFY(platform::has_standard_output());
}
