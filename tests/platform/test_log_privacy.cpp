/*
 * Checks that sanitize_path_log replaces the folder name after Users or home with three asterisks
 * and leaves the rest of the path readable. The rows cover Windows and Linux forms, and one test
 * compares each with its expected text.
 */
#include "test_platform.h"

#include "platform/log_privacy.h"

#include <QTest>

void TestLogPrivacy::sanitize_path_log_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("windows users") << QStringLiteral("C:\\Users\\usuario\\Documents\\reporte general zq.txt")
                                   << QStringLiteral("C:\\Users\\***\\Documents\\reporte general zq.txt");
    // The folder name is matched without regard to case, and its own spelling is kept in the
    // output.
    QTest::newRow("lower-case users") << QStringLiteral("C:\\users\\usuario") << QStringLiteral("C:\\users\\***");
    // The output uses backslashes, with none after the drive; the row pins that exact text.
    QTest::newRow("forward slashes") << QStringLiteral("C:/Users/usuario/Documents/r.txt")
                                     << QStringLiteral("C:Users\\***\\Documents\\r.txt");
    QTest::newRow("no users folder") << QStringLiteral("D:\\Proyectos\\r.txt") << QStringLiteral("D:\\Proyectos\\r.txt");
    // Nothing follows Users here, so there is no name to hide and the path stays as it is.
    QTest::newRow("two components") << QStringLiteral("C:\\Users") << QStringLiteral("C:\\Users");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("linux home") << QStringLiteral("/home/maria/Documents/TornalyStudio/reporte general zq.txt")
                                << QStringLiteral("/home/***/Documents/TornalyStudio/reporte general zq.txt");
    QTest::newRow("linux other") << QStringLiteral("/srv/datos/r.txt") << QStringLiteral("/srv/datos/r.txt");
    QTest::newRow("linux home only") << QStringLiteral("/home") << QStringLiteral("/home");
}

void TestLogPrivacy::sanitize_path_log()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(platform::sanitize_path_log(path), expected);
}
