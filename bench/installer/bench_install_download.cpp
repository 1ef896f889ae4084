// A package of about 50 MiB from a local service to "Éxito": download with its
// size and hash checks, unpacking, reg.exe, merge. The service is
// tools/fake_service.py in a process of its own, so this process holds only the
// installer. Prints wall and CPU time per run and the memory the run added.
//   bench_install_download [RUNS]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <cstdio>

#include "base/online/installer/installation_worker.h"
#include "base/settings/logger.h"
#include "bench_common.h"
#include "platform/registry.h"

// Prepares a throw-away environment and package, starts the service, then runs one fresh worker
// after another against it. The folders are not reset between runs, and the first run counts
// towards the medians like the others.
int main(int argc, char **argv)
{
    QTemporaryDir root;
    // `root` is created before TMPDIR changes, so it sits in the usual temporary folder and the
    // new one lies inside it. The variables are set before the application and the service start,
    // and the service inherits them. The build's tools come first on PATH, ahead of any other
    // program of the same name.
    qputenv("LOCALAPPDATA", root.filePath(QStringLiteral("lad")).toUtf8());
    qputenv("HOME", root.filePath(QStringLiteral("home")).toUtf8());
    qputenv("TMPDIR", root.filePath(QStringLiteral("tmp")).toUtf8());
    qputenv("PATH", QByteArray(VD_BUILD_DIR "/tools:") + qgetenv("PATH"));
    for (const char *folder : {"lad/VADovada", "home", "tmp", "PB8/Methods", "package/Methods", "export"})
        QDir().mkpath(root.filePath(QString::fromLatin1(folder)));
    QCoreApplication app(argc, argv);
    vdlog::set_stdout_enabled(false);
    // Text that is no number gives 0 runs, and the medians then print as 0.
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;

    // 4 x 13,000,000 random bytes: deflated, about 52.0 MB, under the 52,428,800 limit.
    for (int i = 0; i < 4; ++i) {
        QFile part(root.filePath(QStringLiteral("package/Methods/parte%1.bin").arg(i)));
        part.open(QIODevice::WriteOnly);
        // The bytes may start uninitialized because 13,000,000 divides by 4: the 3,250,000 words
        // filled below cover them all. Seeds 1 to 4 make the parts differ from each other but
        // repeat between runs.
        QByteArray bytes(13000000, Qt::Uninitialized);
        QRandomGenerator(i + 1).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        part.write(bytes);
    }
    QFile reg(root.filePath(QStringLiteral("package/config.reg")));
    reg.open(QIODevice::WriteOnly);
    reg.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Boole & Partners\\PolyBoard "
              "7\\Bench]"
              "\r\n\"Ruta\"=\"<RUTA_INSTALACION>\"\r\n");
    // Closed by hand because `reg` lives until the end of main, and buffered text would otherwise
    // not be on disk when the service reads the folder. The parts above close at the end of each
    // loop pass.
    reg.close();
    // The library folder is registered under the PolyBoard 8 key, matching the `target_version` of
    // the worker below.
    platform::RegValue library;
    library.text = root.filePath(QStringLiteral("PB8/Methods"));
    platform::Registry().set_value(QStringLiteral("Software\\Boole & Partners\\PolyBoard 8\\Folders"),
                                   QStringLiteral("Library"), library);

    QProcess service;
    service.setProgram(QStringLiteral("python3"));
    service.setArguments({QStringLiteral(VD_SOURCE_DIR "/tools/fake_service.py"), QStringLiteral("--port"),
                          QStringLiteral("8766"), QStringLiteral("--package-dir"),
                          root.filePath(QStringLiteral("package"))});
    service.start();
    // The first output of the service is taken as the sign that it is up. On the early returns
    // from here on, the QProcess destructor kills the process.
    if (!service.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the fake service did not start\n");
        return 1;
    }

    std::vector<double> walls, cpus;
    qint64 growth = 0;
    for (int run = 0; run < runs; ++run) {
        InstallationWorker worker(
            InstallationConfig{.api_url = QStringLiteral("http://127.0.0.1:8766/api/descargar.php"),
                               .email = QStringLiteral("bench@example.com"),
                               .hwid = QStringLiteral("bench"),
                               .categoria = QStringLiteral("profesional"),
                               .recurso_name = QStringLiteral("bench.zip"),
                               .export_folder_path = root.filePath(QStringLiteral("export")),
                               .target_version = QStringLiteral("8")});
        bool finished = false;
        QString message;
        double wall = 0;
        QElapsedTimer clock;
        // The direct connection runs the lambda in the thread that emits the signal. This thread
        // is blocked in wait() with no event loop running, so a queued call would not arrive
        // before the checks below. The clock is read here, so the wall time ends at the outcome
        // and not at the end of the thread.
        QObject::connect(
            &worker, &InstallationWorker::sig_finished, &worker,
            [&](bool, const QString &text) {
                wall = clock.nsecsElapsed() / 1e9;
                finished = true;
                message = text;
            },
            Qt::DirectConnection);
        const qint64 before = memory_bytes("VmRSS:");
        // The peak is reset after the package was built and after each earlier run, so that VmHWM
        // less the resident size before gives what this run added.
        reset_peak_memory();
        // Counts all threads of this process but not the service, nor any child process.
        const double cpu_before = cpu_seconds();
        clock.start();
        worker.start();
        worker.wait();
        const double cpu = cpu_seconds() - cpu_before;
        const qint64 added = memory_bytes("VmHWM:") - before;
        // Keeps the largest growth of all runs, not a median.
        growth = qMax(growth, added);
        std::printf("  peak added %.1f MiB\n", added / 1048576.0);
        // Success is judged by the start of the message; the signal's bool is ignored.
        if (!finished || !message.startsWith(QStringLiteral("¡Instalación completada"))) {
            std::fprintf(stderr, "run %d: %s\n", run, qPrintable(message));
            return 1;
        }
        walls.push_back(wall);
        cpus.push_back(cpu);
        std::printf("run %d: %.3f s wall to the outcome, %.3f s CPU\n", run, wall, cpu);
    }
    // The package size printed is that of the four parts before packing, 52,000,000 bytes or 49.6
    // MiB.
    std::printf("median: %.3f s wall, %.3f s CPU; peak memory added: %.1f MiB (package %.1f MiB)\n", median(walls),
                median(cpus), growth / 1048576.0, 52000000 / 1048576.0);
    // Waiting after the kill makes sure the process is gone before `root` is removed.
    service.kill();
    service.waitForFinished();
    return 0;
}
