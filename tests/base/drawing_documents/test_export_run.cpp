// The export run: file names, order, a denied write that stops it, a
// drawing that fails and is skipped, the cache between runs.
#include "test_documents.h"

#include "../exports/export_test_support.h"
#include "base/core/atomic_file.h"
#include "base/drawing/plano_cache.h"
#include "base/drawing/planos_export.h"
#include "base/exports/output_file.h"
#include "base/settings/logger.h"
#include "documents_test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace drawing;
using namespace documents_test;
using exports_test::texts;

namespace {

std::vector<DrawingPieceSnapshot> pieces(int n)
{
    std::vector<DrawingPieceSnapshot> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(pieza(QStringLiteral("MEC-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("P%1").arg(i), i));
    return out;
}

// Runs an export on a pool of `threads` and waits for its end.
PlanosExportReport run(ExportWatch &watch, std::vector<DrawingPieceSnapshot> items, const QString &folder,
                       std::shared_ptr<PlanoCache> cache = {}, int threads = 4)
{
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    start_planos_export(pool, std::move(items), folder, std::move(cache), watch.callbacks());
    if (!watch.wait())
        qFatal("the export did not end");
    pool.waitForDone();
    return watch.report;
}

} // namespace

void TestPlanosExportRun::cleanup()
{
    exports::set_write_fault_injector({});
    set_data_wait_fault({});
    set_consolidated_write_hook({});
}

void TestPlanosExportRun::fileNames_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("machining ids") << texts({"MEC-01", "MEC-02"})
                                   << texts({"00_PLANOS_UNIFICADOS.pdf", "MEC-01.pdf", "MEC-02.pdf"});
    QTest::newRow("separators and parent steps dropped")
        << texts({"../../etc/passwd", "a/b\\c", "C:\\x"})
        << texts({"00_PLANOS_UNIFICADOS.pdf", "....etcpasswd.pdf", "abc.pdf", "Cx.pdf"});
    QTest::newRow("nothing left gives M-XX")
        << texts({"", "  ", "///"}) << texts({"00_PLANOS_UNIFICADOS.pdf", "M-XX.pdf", "M-XX (2).pdf", "M-XX (3).pdf"});
    QTest::newRow("equal ignoring case") << texts({"mec-01", "MEC-01", "Mec-01"})
                                         << texts({"00_PLANOS_UNIFICADOS.pdf", "mec-01.pdf", "MEC-01 (2).pdf",
                                                   "Mec-01 (3).pdf"});
    const QString long_id = QStringLiteral("MEC-") + QString(296, QLatin1Char('x'));
    QTest::newRow("an id of 300 characters is cut to 120, then made unique")
        << QStringList{long_id, long_id + QStringLiteral("-2")}
        << QStringList{QStringLiteral("00_PLANOS_UNIFICADOS.pdf"), long_id.left(120) + QStringLiteral(".pdf"),
                       long_id.left(120) + QStringLiteral(" (2).pdf")};
    QTest::newRow("a cut never ends in a blank")
        << QStringList{QString(119, QLatin1Char('a')) + QStringLiteral(" b")}
        << QStringList{QStringLiteral("00_PLANOS_UNIFICADOS.pdf"),
                       QString(119, QLatin1Char('a')) + QStringLiteral(".pdf")};
    QTest::newRow("120 characters stay whole") << QStringList{QString(120, QLatin1Char('a'))}
                                               << QStringList{QStringLiteral("00_PLANOS_UNIFICADOS.pdf"),
                                                              QString(120, QLatin1Char('a')) + QStringLiteral(".pdf")};
    // Three UTF-8 bytes each: 66 of them stay within the 200 bytes a name part may take.
    QTest::newRow("wide characters cut to fit a file name")
        << QStringList{QString(300, QChar(0x6728))}
        << QStringList{QStringLiteral("00_PLANOS_UNIFICADOS.pdf"), QString(66, QChar(0x6728)) + QStringLiteral(".pdf")};
    QTest::newRow("the consolidated name is claimed first")
        << texts({"00_planos_unificados"}) << texts({"00_PLANOS_UNIFICADOS.pdf", "00planosunificados.pdf"});
}

void TestPlanosExportRun::fileNames()
{
    QFETCH(QStringList, ids);
    QFETCH(QStringList, names);
    std::vector<DrawingPieceSnapshot> items;
    for (const QString &id : ids)
        items.push_back(pieza(id));
    QCOMPARE(planos_export_names(items), names);
}

void TestPlanosExportRun::allFilesInOrder()
{
    QTemporaryDir dir;
    // Puts in place are watched: they must come in list order whatever the drawing order.
    QStringList placed;
    std::mutex placed_mutex;
    exports::set_write_fault_injector([&](const QString &target) {
        std::lock_guard lock(placed_mutex);
        placed << QFileInfo(target).fileName();
        return 0;
    });
    ExportWatch watch;
    const PlanosExportReport report = run(watch, pieces(6), dir.path());
    QCOMPARE(report.total, 7);
    QCOMPARE(report.written, 7);
    QVERIFY(report.failed.isEmpty());
    QVERIFY(!report.denied);
    QCOMPARE(watch.progress, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    const QStringList expected = texts({"00_PLANOS_UNIFICADOS.pdf", "MEC-01.pdf", "MEC-02.pdf", "MEC-03.pdf",
                                        "MEC-04.pdf", "MEC-05.pdf", "MEC-06.pdf"});
    QCOMPARE(placed, expected);
    QCOMPARE(files_in(dir.path()), expected);
    QCOMPARE(exports_test::pdf_pages(dir.filePath(QStringLiteral("00_PLANOS_UNIFICADOS.pdf"))), 6);
    QCOMPARE(exports_test::pdf_pages(dir.filePath(QStringLiteral("MEC-04.pdf"))), 1);
    QVERIFY(exports_test::pdf_text(dir.filePath(QStringLiteral("MEC-04.pdf"))).contains(QStringLiteral("P4")));
}

// The drawings are flushed to disk together, once, before the first rename;
// the renames come in list order and the folder is flushed once at the end.
void TestPlanosExportRun::diskPaidOnceThenOneFolderFlush()
{
    QTemporaryDir dir;
    const std::vector<DrawingPieceSnapshot> items = pieces(8);
    QStringList targets;
    for (const QString &name : planos_export_names(items))
        targets << dir.filePath(name);
    exports_test::FileStepLog steps;
    ExportWatch watch;
    const PlanosExportReport report = run(watch, items, dir.path());
    QCOMPARE(report.written, 9);
    const QString wrong = steps.disk_paid_once(targets);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong + QStringLiteral("\n") + steps.steps().join(QLatin1Char('\n'))));
}

namespace {

// The embedded font programs of a PDF (the streams of its FontFile2 objects), sorted.
QList<QByteArray> font_programs(const QByteArray &pdf)
{
    QList<QByteArray> programs;
    for (qsizetype at = pdf.indexOf("/Length1"); at >= 0; at = pdf.indexOf("/Length1", at + 1)) {
        const qsizetype begin = pdf.indexOf("stream\n", at) + 7;
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (begin < 7 || end < 0)
            break;
        programs << pdf.mid(begin, end - begin);
    }
    std::sort(programs.begin(), programs.end());
    return programs;
}

} // namespace

// Each piece's document is cut from the consolidated one, not drawn again:
// it carries the very fonts embedded there (a piece drawn alone embeds only
// the letters of its own page), and still shows its own page.
void TestPlanosExportRun::piecesCutFromTheConsolidatedDocument()
{
    QTemporaryDir dir;
    std::vector<DrawingPieceSnapshot> items = pieces(3);
    items[2].etiq = QStringLiteral("Zócalo XYZ 789 ¿qué?"); // letters no other page has
    ExportWatch watch;
    QCOMPARE(run(watch, items, dir.path()).written, 4);
    const QByteArray unificado = read_file(dir.filePath(QStringLiteral("00_PLANOS_UNIFICADOS.pdf")));
    const QList<QByteArray> shared = font_programs(unificado);
    QVERIFY(!shared.isEmpty());
    for (const QString &name : texts({"MEC-01.pdf", "MEC-02.pdf", "MEC-03.pdf"})) {
        const QString path = dir.filePath(name);
        QCOMPARE(font_programs(read_file(path)), shared);
        QCOMPARE(exports_test::pdf_pages(path), 1);
        QVERIFY(exports_test::pdf_text(path).contains(name.left(6)));
    }
}

void TestPlanosExportRun::deniedWriteStops_data()
{
    QTest::addColumn<QString>("locked");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<std::vector<int>>("progress");
    // Every drawing is made before the first rename, so the progress runs to
    // the end; the locked file and those after it are not put in place.
    const std::vector<int> all_drawn{1, 2, 3, 4, 5};
    QTest::newRow("consolidated file locked")
        << QStringLiteral("00_PLANOS_UNIFICADOS.pdf") << QStringList() << all_drawn;
    QTest::newRow("second piece locked") << QStringLiteral("MEC-02.pdf")
                                         << texts({"00_PLANOS_UNIFICADOS.pdf", "MEC-01.pdf"}) << all_drawn;
}

void TestPlanosExportRun::deniedWriteStops()
{
    QFETCH(QString, locked);
    QFETCH(QStringList, left);
    QFETCH(std::vector<int>, progress);
    QTemporaryDir dir;
    exports::set_write_fault_injector(
        [locked](const QString &target) { return QFileInfo(target).fileName() == locked ? EACCES : 0; });
    vdlog::Capture log;
    ExportWatch watch;
    const PlanosExportReport report = run(watch, pieces(5), dir.path());
    QVERIFY(report.denied);
    QCOMPARE(report.error, QStringLiteral("Cierre el archivo PDF antes de intentar exportarlo nuevamente."));
    QCOMPARE(report.written, int(left.size()));
    QCOMPARE(watch.progress, progress);
    QCOMPARE(files_in(dir.path()), left); // nothing after the locked file, no temporary file
    QVERIFY(log.lines().isEmpty());
}

void TestPlanosExportRun::failedDrawingGoesOn()
{
    QTemporaryDir dir;
    std::vector<DrawingPieceSnapshot> items = pieces(3);
    items[1].datos_plano = Json("no es un mapa");
    vdlog::Capture log;
    ExportWatch watch;
    const PlanosExportReport report = run(watch, std::move(items), dir.path());
    QVERIFY(!report.denied);
    QCOMPARE(report.total, 4);
    QCOMPARE(report.written, 2);
    // The consolidated document holds the bad page too, so it fails as a whole.
    QCOMPARE(report.failed, texts({"00_PLANOS_UNIFICADOS.pdf", "MEC-02.pdf"}));
    QCOMPARE(watch.progress, (std::vector<int>{1, 2, 3}));
    QCOMPARE(files_in(dir.path()), texts({"MEC-01.pdf", "MEC-03.pdf"}));
    QCOMPARE(log.lines().size(), 2);
    QVERIFY(log.lines()[0].startsWith(QStringLiteral("ERROR - Error crítico al generar planos consolidados: ")));
    QVERIFY(log.lines()[1].startsWith(QStringLiteral("ERROR - Error crítico al generar plano individual: ")));
    QVERIFY(log.lines()[1].contains(QStringLiteral("MEC-02")));
}

void TestPlanosExportRun::secondExportFromCache()
{
    QTemporaryDir dir;
    auto cache = std::make_shared<PlanoCache>();
    ExportWatch first;
    QCOMPARE(run(first, pieces(4), dir.path(), cache).written, 5);
    QCOMPARE(cache->stats().misses, 5);
    for (const QString &name : files_in(dir.path()))
        QVERIFY(QFile::remove(dir.filePath(name)));

    ExportWatch second;
    QCOMPARE(run(second, pieces(4), dir.path(), cache).written, 5);
    QCOMPARE(cache->stats().hits, 5);
    QCOMPARE(cache->stats().misses, 5); // nothing drawn again
    QCOMPARE(files_in(dir.path()).size(), 5); // but every file written again
}

// A file whose data the disk did not take keeps the file it would have
// replaced, and is reported, though a flush after the failed wait finds
// nothing left to write; the others are put in place.
void TestPlanosExportRun::fileNotOnDiskKeepsTheOldOne()
{
    QTemporaryDir dir;
    const QStringList names = texts({"00_PLANOS_UNIFICADOS.pdf", "MEC-01.pdf", "MEC-02.pdf", "MEC-03.pdf"});
    for (const QString &name : names)
        write_file(dir.filePath(name), "viejo");
    set_data_wait_fault([](const QString &target) { return target.endsWith(QStringLiteral("MEC-02.pdf")) ? EIO : 0; });
    vdlog::Capture log;
    ExportWatch watch;
    const PlanosExportReport report = run(watch, pieces(3), dir.path());
    QCOMPARE(report.written, 3);
    QCOMPARE(report.failed, texts({"MEC-02.pdf"}));
    QCOMPARE(read_file(dir.filePath(QStringLiteral("MEC-02.pdf"))), QByteArray("viejo"));
    for (const QString &name : texts({"00_PLANOS_UNIFICADOS.pdf", "MEC-01.pdf", "MEC-03.pdf"}))
        QVERIFY2(read_file(dir.filePath(name)).startsWith("%PDF-"), qPrintable(name));
    QCOMPARE(files_in(dir.path()), names); // no temporary file left
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(log.lines()[0].contains(QStringLiteral("MEC-02")));
}

// An export that replaces more files than the process may hold open at once
// writes them all: the files it replaces are not all held until its end.
void TestPlanosExportRun::replacesMoreFilesThanMayBeOpen()
{
#ifdef _WIN32
    QSKIP("the limit on open files is the C runtime's own");
#else
    constexpr int kPieces = 180;
    QTemporaryDir dir;
    std::vector<DrawingPieceSnapshot> items;
    for (int i = 1; i <= kPieces; ++i)
        items.push_back(
            pieza(QStringLiteral("MEC-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("P%1").arg(i), 1));
    const QStringList names = planos_export_names(items);
    for (const QString &name : names)
        write_file(dir.filePath(name), "viejo");
    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 256;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    ExportWatch watch;
    const PlanosExportReport report = run(watch, std::move(items), dir.path());
    ::setrlimit(RLIMIT_NOFILE, &saved);
    QVERIFY2(report.failed.isEmpty(), qPrintable(report.failed.join(QLatin1Char(' '))));
    QCOMPARE(report.written, kPieces + 1);
    for (const QString &name : names)
        QVERIFY2(read_file(dir.filePath(name)).startsWith("%PDF-"), qPrintable(name));
#endif
}

// While the consolidated file is held, the lanes write the pieces' files
// ahead of it, each holding its temporary file open until it is put in place:
// no more of them than an export keeps waiting, so an export of more pieces
// than the process may hold files open writes them all.
void TestPlanosExportRun::filesWrittenAheadStayBounded()
{
#ifndef __linux__
    QSKIP("the open files are counted in /proc");
#else
    constexpr int kPieces = 300;
    QTemporaryDir dir;
    std::vector<DrawingPieceSnapshot> items;
    for (int i = 1; i <= kPieces; ++i)
        items.push_back(
            pieza(QStringLiteral("MEC-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("P%1").arg(i), 1));
    QStringList names = planos_export_names(items);
    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 256;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const int allowed = int(exports::max_waiting_files());
    std::atomic<int> most{-1};
    set_consolidated_write_hook([&] { most = exports_test::most_open_files_in(dir.path(), kPieces); });
    ExportWatch watch;
    const PlanosExportReport report = run(watch, std::move(items), dir.path());
    set_consolidated_write_hook({});
    ::setrlimit(RLIMIT_NOFILE, &saved);
    QVERIFY2(most > 0 && most <= allowed,
             qPrintable(QStringLiteral("%1 files open at once, %2 allowed").arg(int(most)).arg(allowed)));
    QVERIFY2(report.failed.isEmpty(), qPrintable(report.failed.join(QLatin1Char(' '))));
    QCOMPARE(report.written, kPieces + 1);
    for (const QString &name : names)
        QVERIFY2(read_file(dir.filePath(name)).startsWith("%PDF-"), qPrintable(name));
    names.sort();
    QCOMPARE(files_in(dir.path()), names); // no temporary file left
#endif
}

// A target that is a named pipe is replaced like any file, not waited on.
void TestPlanosExportRun::namedPipeTargetReplaced()
{
#ifdef _WIN32
    QSKIP("no named pipes in a folder");
#else
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("MEC-01.pdf"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    QThreadPool pool;
    ExportWatch watch;
    start_planos_export(pool, pieces(2), dir.path(), nullptr, watch.callbacks());
    const bool ended = watch.wait(20000);
    if (!ended) {
        // Lets the export go on, so that the test can fail instead of hanging.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    pool.waitForDone();
    QVERIFY(ended);
    QCOMPARE(watch.report.written, 3);
    QVERIFY(QFileInfo(pipe).isFile());
    QVERIFY(read_file(pipe).startsWith("%PDF-"));
#endif
}
