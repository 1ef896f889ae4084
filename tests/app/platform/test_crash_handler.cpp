#include "test_app_platform.h"

#include "app/crash_handler.h"
#include "base/settings/logger.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <unistd.h>

void TestCrashHandler::run_process_exit_codes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("expected");   // lines in order, the final line last
    QTest::newRow("normal end") << QStringLiteral("normal") << 0 << QStringList{};
    QTest::newRow("hand-over") << QStringLiteral("exit") << 0 << QStringList{};
    QTest::newRow("error while building")
        << QStringLiteral("error") << 1
        << QStringList{QStringLiteral("CRITICAL - CRASH FATAL: falta la carpeta"),
                       QStringLiteral("CRITICAL - Traceback: std::runtime_error: falta la carpeta")};
    QTest::newRow("unknown error") << QStringLiteral("unknown") << 1
                                   << QStringList{QStringLiteral("CRITICAL - CRASH FATAL: excepción desconocida"),
                                                  QStringLiteral("CRITICAL - Traceback: int")};
}

void TestCrashHandler::run_process_exit_codes()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(QStringList, expected);
    vdlog::Capture capture;
    const int got = run_process([&]() -> int {
        if (kind == QStringLiteral("exit"))
            throw ExitRequest{0};
        if (kind == QStringLiteral("error"))
            throw std::runtime_error("falta la carpeta");
        if (kind == QStringLiteral("unknown"))
            throw 42;
        return 0;
    });
    QCOMPARE(got, code);
    QStringList lines = capture.lines();
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.takeLast(), QStringLiteral("INFO - === FIN DE LA EJECUCIÓN ==="));
    QCOMPARE(lines, expected);
}

void TestCrashHandler::error_in_an_event_handler_shows_the_box_and_the_loop_goes_on()
{
    vdlog::Capture capture;
    const qsizetype boxes = m_desktop.error_boxes().size();
    bool later = false;
    QTimer::singleShot(0, qApp, [] { throw std::runtime_error("botón roto"); });
    QTimer::singleShot(50, qApp, [&] { later = true; });
    QTRY_VERIFY(later);
    const QList<QStringList> shown = m_desktop.error_boxes();
    QCOMPARE(shown.size(), boxes + 1);
    QCOMPARE(shown.last(), (QStringList{QStringLiteral("VA Dovada - Crash Report"),
                                        QStringLiteral("VA Dovada encontró un error crítico:\nbotón roto\n\n"
                                                       "Revisa vadovada_app.log en AppData.")}));
    QVERIFY(capture.lines().contains(QStringLiteral("CRITICAL - Excepción NO CAPTURADA en el Hilo Principal (Event Loop):\n"
                                                    "Traceback: std::runtime_error: botón roto")));
}

void TestCrashHandler::fatal_error_at_start_exits_1()
{
    TestEnv env;
    QProcess helper;
    helper.start(QStringLiteral(VD_INSTANCE_HELPER), {QStringLiteral("fatal")});
    QVERIFY(helper.waitForFinished(10000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 1);
    const QString out = QString::fromUtf8(helper.readAllStandardOutput());
    QVERIFY(out.contains(QStringLiteral(" - CRITICAL - CRASH FATAL: fallo al construir\n")));
    QVERIFY(out.trimmed().endsWith(QStringLiteral(" - INFO - === FIN DE LA EJECUCIÓN ===")));
}

void TestCrashHandler::fatal_signal_writes_the_crash_file()
{
    TestEnv env;
    QProcess helper;
    helper.start(QStringLiteral(VD_INSTANCE_HELPER), {QStringLiteral("segv")});
    QVERIFY(helper.waitForStarted());
    const qint64 pid = helper.processId();
    QVERIFY(helper.waitForFinished(10000));
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    QFile crash(env.file(QStringLiteral("tmp/vadovada_crash_c++_%1.log").arg(pid)));
    QVERIFY(crash.open(QIODevice::ReadOnly));
    const QByteArray text = crash.readAll();
    QVERIFY2(text.startsWith("Fatal fault: SIGSEGV (signal 11)"), text.constData());
    QVERIFY2(text.contains("Current thread "), text.constData());
    QVERIFY2(text.contains("platform_instance_helper("), text.constData());   // the faulting stack, with symbols
    // Nothing reaches the log after the fault.
    const QString out = QString::fromUtf8(helper.readAllStandardOutput());
    QVERIFY(!out.contains(QStringLiteral("FIN DE LA EJECUCIÓN")));
}
