/*
 * Checks how errors end the program or are survived: run_process turns exceptions into exit codes
 * and log lines, the event loop goes on after a handler throws, and a fatal signal leaves a crash
 * file. What can be survived runs in this process against a log capture and the shared desktop;
 * what ends a process runs in the helper program and is judged by its exit status, output and
 * files. The remaining tests cover where the resource bundle is looked for and how the log file is
 * opened.
 */
#include "test_app_platform.h"

#include "app/crash_handler.h"
#include "base/paths/paths.h"
#include "base/settings/logger.h"
#include "support/test_env.h"

#include <QDir>
#include <QResource>
#include <QStandardPaths>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <unistd.h>

void TestCrashHandler::runProcessExitCodes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("expected"); // lines in order, the final line last
    // A plain return and an ExitRequest both leave the list empty: apart from the closing line,
    // neither may log anything.
    QTest::newRow("normal end") << QStringLiteral("normal") << 0 << QStringList{};
    QTest::newRow("hand-over") << QStringLiteral("exit") << 0 << QStringList{};
    QTest::newRow("error while building")
        << QStringLiteral("error") << 1
        << QStringList{QStringLiteral("CRITICAL - CRASH FATAL: falta la carpeta"),
                       QStringLiteral("CRITICAL - Traceback: std::runtime_error: falta la carpeta")};
    // An int carries no message, so the log shows a fixed text and the name of the thrown type.
    QTest::newRow("unknown error") << QStringLiteral("unknown") << 1
                                   << QStringList{QStringLiteral("CRITICAL - CRASH FATAL: excepción desconocida"),
                                                  QStringLiteral("CRITICAL - Traceback: int")};
}

void TestCrashHandler::runProcessExitCodes()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(QStringList, expected);
    // Has to exist before run_process is called, or the lines it logs would be missed.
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
    // takeLast needs a list with at least one line. Once the closing line is off, the rest must
    // match exactly: the "error" row captures three lines and compares the first two.
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.takeLast(), QStringLiteral("INFO - === FIN DE LA EJECUCIÓN ==="));
    QCOMPARE(lines, expected);
}

void TestCrashHandler::errorInAnEventHandlerShowsTheBoxAndTheLoopGoesOn()
{
    vdlog::Capture capture;
    // The desktop is shared by the whole test run, so boxes are counted from here and not from
    // zero.
    const qsizetype boxes = m_desktop.error_boxes().size();
    bool later = false;
    QTimer::singleShot(0, qApp, [] { throw std::runtime_error("botón roto"); });
    // Fires after the throwing timer, so it can set the flag only if the event loop outlived the
    // exception.
    QTimer::singleShot(50, qApp, [&] { later = true; });
    QTRY_VERIFY(later);
    const QList<QStringList> shown = m_desktop.error_boxes();
    QCOMPARE(shown.size(), boxes + 1);
    QCOMPARE(shown.last(),
             (QStringList{QStringLiteral("VA Dovada - Crash Report"),
                          QStringLiteral("VA Dovada encontró un error crítico:\nbotón roto\n\n"
                                         "Revisa vadovada_app.log en AppData.")}));
    QVERIFY(
        capture.lines().contains(QStringLiteral("CRITICAL - Excepción NO CAPTURADA en el Hilo Principal (Event Loop):\n"
                                                "Traceback: std::runtime_error: botón roto")));

    // A button's handler, and the window keeps working afterwards.
    QPushButton button(QStringLiteral("Exportar"));
    // The first click throws and the second merely counts. In the end clicks is 2 while the box
    // count has not moved again, which shows that the handler still runs and that the second click
    // raised no error.
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        if (++clicks == 1)
            throw std::logic_error("fallo del botón");
    });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    // One box from the timer above and one from this click. The click is delivered within the
    // call, so no wait is needed.
    QCOMPARE(m_desktop.error_boxes().size(), boxes + 2);
    QVERIFY(m_desktop.error_boxes().last().at(1).contains(QStringLiteral("fallo del botón")));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(m_desktop.error_boxes().size(), boxes + 2);
}

void TestCrashHandler::fatalErrorAtStartExits1()
{
    // Created before the helper starts, because a child process inherits the environment in force
    // at its start.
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

void TestCrashHandler::fatalSignalWritesTheCrashFile()
{
    TestEnv env;
    QProcess helper;
    // In the sanitizer run AddressSanitizer's own fault handler would take the
    // fault before the program's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Added behind options already set, so those are kept. With none set the value becomes
    // ":handle_segv=0".
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":handle_segv=0"));
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(VD_INSTANCE_HELPER), {QStringLiteral("segv")});
    QVERIFY(helper.waitForStarted());
    // Read while the helper is known to have started: the id is no longer available after it ends,
    // and the crash file's name is built from it.
    const qint64 pid = helper.processId();
    QVERIFY(helper.waitForFinished(10000));
    // The process must die of the signal itself; a handler that wrote the file and then exited
    // normally would fail here.
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    QFile crash(env.file(QStringLiteral("tmp/vadovada_crash_c++_%1.log").arg(pid)));
    QVERIFY(crash.open(QIODevice::ReadOnly));
    const QByteArray text = crash.readAll();
    QVERIFY2(text.startsWith("Fatal fault: SIGSEGV (signal 11)"), text.constData());
    QVERIFY2(text.contains("Current thread "), text.constData());
    QVERIFY2(text.contains("platform_instance_helper("), text.constData()); // the faulting stack, with symbols
    // Nothing reaches the log after the fault.
    const QString out = QString::fromUtf8(helper.readAllStandardOutput());
    QVERIFY(!out.contains(QStringLiteral("FIN DE LA EJECUCIÓN")));
}

void TestCrashHandler::resourceBundleRegistration_data()
{
    QTest::addColumn<QString>("beside"); // bundle copied beside the program ("" = none)
    QTest::addColumn<QString>("in_src"); // bundle copied to src/resources.rcc ("" = none)
    QTest::addColumn<QString>("registered"); // relative path offered, "" when registration fails
    // True when a bundle registers but does not contain the main QML view, which is logged as an
    // extra line.
    QTest::addColumn<bool>("alert");
    // The bundle without the view goes first: registered bundles stay in the process.
    QTest::newRow("bundle without the QML view")
        << QStringLiteral(VD_TINY_RCC) << QString() << QStringLiteral("resources.rcc") << true;
    QTest::newRow("no bundle at all") << QString() << QString() << QString() << false;
    QTest::newRow("only src/resources.rcc")
        << QString() << QStringLiteral(VD_REAL_RCC) << QStringLiteral("src/resources.rcc") << false;
    // Both places hold a bundle. Were the src copy taken, the returned path would differ and the
    // bundle without the view would raise the alert.
    QTest::newRow("beside the program wins")
        << QStringLiteral(VD_REAL_RCC) << QStringLiteral(VD_TINY_RCC) << QStringLiteral("resources.rcc") << false;
}

void TestCrashHandler::resourceBundleRegistration()
{
    QFETCH(QString, beside);
    QFETCH(QString, in_src);
    QFETCH(QString, registered);
    QFETCH(bool, alert);
    TestEnv env;
    const QString base = env.file(QStringLiteral("programa"));
    QVERIFY(QDir().mkpath(base + QStringLiteral("/src")));
    if (!beside.isEmpty())
        QVERIFY(QFile::copy(beside, base + QStringLiteral("/resources.rcc")));
    if (!in_src.isEmpty())
        QVERIFY(QFile::copy(in_src, base + QStringLiteral("/src/resources.rcc")));
    paths_testing::set_base_path_override(base);
    vdlog::Capture capture;
    const QString offered = register_resource_bundle();
    // Reset before the checks below, since a failed check returns from the test at once and would
    // leave the override in place for later tests.
    paths_testing::set_base_path_override(QString());
    QResource::unregisterResource(offered);

    const QStringList lines = capture.lines();
    // With no bundle in either place the function still returns a path, the one under src, and the
    // error line names that same path.
    if (registered.isEmpty()) {
        QCOMPARE(offered, base + QStringLiteral("/src/resources.rcc"));
        QCOMPARE(lines,
                 QStringList{
                     QStringLiteral("ERROR - ¡Error crítico! No se pudo registrar el archivo binario de recursos en: ")
                     + base + QStringLiteral("/src/resources.rcc")});
        return;
    }
    QCOMPARE(offered, base + u'/' + registered);
    // value(0) gives an empty string for an empty list, so a missing line fails the comparison
    // instead of reading past the end.
    QCOMPARE(lines.value(0), QStringLiteral("INFO - Recursos QML registrados exitosamente en memoria."));
    const QString alert_line =
        QStringLiteral("ERROR - ¡Alerta! El archivo :/src/qml/MainView.qml no se encuentra en el "
                       "sistema virtual de Qt. Revisa tu archivo .qrc");
    QCOMPARE(lines.contains(alert_line), alert);
    // The exact count rules out further lines: the success line alone, or that line and the alert.
    QCOMPARE(lines.size(), alert ? 2 : 1);
}

void TestCrashHandler::logIsOpenedInTheLocalDataFolderAndAppended()
{
    TestEnv env;
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/vadovada_app.log");
    QVERIFY(expected.startsWith(env.file(QStringLiteral("home"))));
    // The file must be absent at first, so that the lines counted below all come from the two
    // rounds.
    QVERIFY(!QFile::exists(expected));
    // Each open and close stands for one run of the program. Truncating on open would leave one
    // line instead of two.
    for (int run = 0; run < 2; ++run) {
        QVERIFY(open_application_log());
        QCOMPARE(vdlog::file_path(), expected);
        vdlog::info(QStringLiteral("=== INICIANDO VA DOVADA ==="));
        vdlog::close_file();
    }
    QFile log(expected);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Splitting "a\nb\n" gives "a", "b" and an empty piece, hence 3 for two complete lines.
    QCOMPARE(lines.size(), 3); // two runs appended, each line ended
    QVERIFY(lines[0].endsWith(" - INFO - === INICIANDO VA DOVADA ==="));
    QVERIFY(lines[1].endsWith(" - INFO - === INICIANDO VA DOVADA ==="));
    vdlog::set_stdout_enabled(true);
}
