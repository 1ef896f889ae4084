// 20,000 small files unpacked from a package in memory and merged over a
// library that already holds them (the second and later runs). Prints wall and
// CPU time for the unpacking and the merge (each run after a sync).
//   bench_unpack_merge [RUNS]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

#include "base/online/installer/library_merge.h"
#include "base/online/installer/package_unpacker.h"
#include "base/settings/logger.h"
#include "bench_common.h"
#include "support/zip_builder.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vdlog::set_stdout_enabled(false);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    ZipBuilder zip;
    for (int i = 0; i < 20000; ++i)
        zip.file(QStringLiteral("Methods/grupo%1/pieza_%2.mth").arg(i / 200).arg(i),
                 QByteArray("metodo de fabricacion ") + QByteArray::number(i) + QByteArray(80, 'x'));
    const QByteArray package = zip.build();

    QTemporaryDir root;
    const QString library = root.filePath(QStringLiteral("library"));
    QDir().mkpath(library);
    installer::MergeFileSystem files;
    std::vector<double> unpack_walls, merge_walls, cpus;
    for (int run = 0; run <= runs; ++run) {
        const QString extract = root.filePath(QStringLiteral("extract%1").arg(run));
        QDir().mkpath(extract);
        ::sync(); // the earlier runs' writes are on disk, as a library's files would be
        const double cpu_before = cpu_seconds();
        QElapsedTimer clock;
        clock.start();
        const installer::UnpackResult unpacked = installer::unpack_package(package, extract);
        const double unpack = clock.nsecsElapsed() / 1e9;
        clock.restart();
        const installer::MergeReport merged = installer::merge_into_library(extract, library, files);
        const double merge = clock.nsecsElapsed() / 1e9;
        const double cpu = cpu_seconds() - cpu_before;
        QDir(extract).removeRecursively();
        if (unpacked.outcome != installer::UnpackResult::Outcome::Done || merged.copied != 20000) {
            std::fprintf(stderr, "run %d failed: %s, %d copied\n", run, qPrintable(unpacked.error), merged.copied);
            return 1;
        }
        if (run == 0)
            continue; // the first run fills the empty library
        unpack_walls.push_back(unpack);
        merge_walls.push_back(merge);
        cpus.push_back(cpu);
        std::printf("run %d: unpack %.3f s, merge %.3f s, total %.3f s wall, %.3f s CPU\n", run, unpack, merge,
                    unpack + merge, cpu);
    }
    std::printf("median: unpack %.3f s, merge %.3f s, CPU %.3f s (package %.1f MiB)\n", median(unpack_walls),
                median(merge_walls), median(cpus), package.size() / 1048576.0);
    return 0;
}
