#include "test_exports.h"

#include "base/exports/cutlist_exports.h"
#include "base/exports/ordered_files.h"
#include "base/exports/output_file.h"
#include "base/settings/logger.h"
#include "export_test_support.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <zip.h>

#include <atomic>
#include <cerrno>
#include <map>

#ifdef __linux__
#include <sys/resource.h>
#endif

using namespace exports;
using namespace exports_test;

namespace {

const Json kClient = {{"cliente", "Obra Lima"}, {"fecha", "2024-06-30"}};

// What one export run left behind and reported.
struct Run
{
    ExportResult result;
    QStringList log; // the run's folder written as "<dir>"
    QStringList files; // names in the folder, hidden ones included
    int usage_events = 0;
    QString folder;
};

// Runs `kind` ("excel", "layout", "pdf") on `threads` threads into a new
// folder `name` of `env`.
Run run_export(const TestEnv &env, const QString &name, int threads, const QString &kind, const PiezaList &pieces)
{
    Run run;
    run.folder = env.file(name);
    QDir().mkpath(run.folder);
    set_export_threads(threads);
    vdlog::Capture log;
    if (kind == QStringLiteral("excel"))
        run.result = export_to_excel(pieces, run.folder + QStringLiteral("/Obra.xlsx"), kClient,
                                     QStringLiteral("netas"), [&run](int, int) {
                                         ++run.usage_events;
                                         return success();
                                     });
    else if (kind == QStringLiteral("layout"))
        run.result = export_layout_excel(pieces, run.folder, QStringLiteral("netas"));
    else
        run.result = export_table_pdf(pieces, run.folder, kClient, QStringLiteral("netas"));
    set_export_threads(0);
    for (QString line : log.lines())
        run.log << line.replace(run.folder, QStringLiteral("<dir>"));
    run.files = QDir(run.folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return run;
}

// Every part of an xlsx archive; the workbook's own creation time is blanked.
std::map<QString, QByteArray> xlsx_parts(const QString &path)
{
    std::map<QString, QByteArray> parts;
    int err = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!archive)
        return parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), '\0');
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, data.data(), st.size);
        zip_fclose(file);
        const QString name = QString::fromUtf8(st.name);
        if (name == QStringLiteral("docProps/core.xml"))
            data = QString::fromUtf8(data)
                       .replace(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ")),
                                QStringLiteral("<hora>"))
                       .toUtf8();
        parts[name] = data;
    }
    zip_close(archive);
    return parts;
}

void compare_contents(const Run &one, const Run &many, const QString &name)
{
    const QString a = one.folder + QLatin1Char('/') + name, b = many.folder + QLatin1Char('/') + name;
    if (name.endsWith(QStringLiteral(".pdf"))) {
        QCOMPARE(pdf_pages(b), pdf_pages(a));
        QCOMPARE(pdf_text(b), pdf_text(a));
        return;
    }
    const auto expected = xlsx_parts(a), actual = xlsx_parts(b);
    QVERIFY2(expected.size() > 5, qPrintable(name));
    QCOMPARE(actual.size(), expected.size());
    for (const auto &[part, data] : expected) {
        QVERIFY2(actual.count(part), qPrintable(name + QStringLiteral(": ") + part));
        QVERIFY2(actual.at(part) == data, qPrintable(name + QStringLiteral(": ") + part + QStringLiteral(" differs")));
    }
}

// Twelve materials and nine modules; the first material holds most pieces,
// so on the pool the later files are done first.
PiezaList varied_job()
{
    PiezaList list;
    for (int i = 0; i < 260; ++i) {
        const int material = i < 150 ? 0 : 1 + i % 11;
        Json m = {{"mueble", i % 9 ? "Modulo " + std::to_string(i % 9) : " "},
                  {"mat", material == 11 ? "" : "Melamina " + std::to_string(material) + " 18mm"},
                  {"cant", std::to_string(i % 4 + 1)},
                  {"l", std::to_string(300 + i)},
                  {"a", std::to_string(100 + i)},
                  {"l1", i % 3 ? "PVC Blanco" : ""},
                  {"l1_esp", 0.45},
                  {"a2", i % 5 ? "" : "TC-ALU-1"},
                  {"a2_esp", 2.0},
                  {"etiq", i % 17 ? "Lateral " + std::to_string(i) : std::string(300, char('a' + i % 26))},
                  {"corte", i % 13 ? "" : "Rebaje 10x10"}};
        if (i % 7 == 0)
            m.update(Json{{"rl", "L2"}, {"rd", "18"}, {"rp", "8"}, {"re", "4"}});
        if (i % 11 == 0)
            m.update(Json{{"bl", "L1"}, {"bc", "2"}, {"id_mecanizado", "MEC-" + std::to_string(i)}});
        list.push_back(std::make_shared<Pieza>(m));
    }
    // A label taller than a page: its document logs a clipped row.
    Json tall = list[160]->to_dict(false);
    std::string words;
    for (int w = 0; w < 3000; ++w)
        words += "texto ";
    tall["etiq"] = words;
    list[160] = std::make_shared<Pieza>(tall);
    return list;
}

} // namespace

void TestParallelExports::threadCountDefaultsToCores()
{
    QCOMPARE(export_threads(), std::max(1, QThread::idealThreadCount()));
    set_export_threads(3);
    QCOMPARE(export_threads(), 3);
    set_export_threads(0);
    QCOMPARE(export_threads(), std::max(1, QThread::idealThreadCount()));
}

// Qt's PDF writer gets slower past a few threads; the xlsx books do not.
void TestParallelExports::pdfThreadsBounded()
{
    const int cores = std::max(1, QThread::idealThreadCount());
    QCOMPARE(export_threads(ExportKind::Pdf), std::min(cores, kPdfExportThreads));
    QCOMPARE(export_threads(ExportKind::Xlsx), cores);
    set_export_threads(8); // a count set (the bench's) holds for every kind
    QCOMPARE(export_threads(ExportKind::Pdf), 8);
    QCOMPARE(export_threads(ExportKind::Xlsx), 8);
    set_export_threads(0);
    QCOMPARE(export_threads(ExportKind::Pdf), std::min(cores, kPdfExportThreads));
}

void TestParallelExports::kindBoundsFilesBuiltAtOnce_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("pdf") << int(ExportKind::Pdf);
    QTest::newRow("xlsx") << int(ExportKind::Xlsx);
}

// Each file's build waits a while, so every thread the export starts is
// building at once: no more than the kind's count, and, for a machine with
// more cores than the PDF bound, the xlsx kind beyond it.
void TestParallelExports::kindBoundsFilesBuiltAtOnce()
{
    QFETCH(int, kind);
    TestEnv env;
    std::vector<PieceGroup> groups(32);
    QStringList paths;
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i].name = QStringLiteral("Material %1").arg(i);
        paths << env.file(QStringLiteral("f%1.pdf").arg(i));
    }
    std::atomic<int> building{0}, most{0};
    const ExportResult result = write_group_files(
        ExportKind(kind), groups, paths, QStringLiteral("Error: "), [&](const PieceGroup &, const QString &path) {
            const int now = ++building;
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            QThread::msleep(40);
            --building;
            BuiltFile built;
            built.file = std::make_unique<OutputFile>(path, OutputFile::StaleFiles::AlreadyRemoved);
            built.outcome = built.file->write_all("%PDF-1.4\n");
            return built;
        });
    QVERIFY(result.success);
    QCOMPARE(result.groups.size(), qsizetype(groups.size()));
    const int bound = export_threads(ExportKind(kind));
    QVERIFY2(most <= bound, qPrintable(QStringLiteral("%1 at once, bound %2").arg(int(most)).arg(bound)));
    if (ExportKind(kind) == ExportKind::Xlsx && bound > kPdfExportThreads)
        QVERIFY2(most > kPdfExportThreads, qPrintable(QStringLiteral("%1 at once").arg(int(most))));
}

void TestParallelExports::parallelMatchesOneThread_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("xlsx cut lists") << QStringLiteral("excel");
    QTest::newRow("layout sheets") << QStringLiteral("layout");
    QTest::newRow("PDF tables") << QStringLiteral("pdf");
}

void TestParallelExports::parallelMatchesOneThread()
{
    QFETCH(QString, kind);
    TestEnv env;
    const PiezaList job = varied_job();
    const Run one = run_export(env, QStringLiteral("uno"), 1, kind, job);
    const Run many = run_export(env, QStringLiteral("varios"), 6, kind, job);

    QVERIFY(one.result.success && many.result.success);
    QVERIFY(one.result.groups.size() >= 9);
    QCOMPARE(many.result.groups, one.result.groups);
    QCOMPARE(many.log, one.log);
    QCOMPARE(many.usage_events, one.usage_events);
    QCOMPARE(one.usage_events, kind == QStringLiteral("excel") ? 1 : 0);
    QCOMPARE(many.files, one.files); // no temporary file left either
    QCOMPARE(one.files.size(), one.result.groups.size());
    for (const QString &name : one.files)
        compare_contents(one, many, name);
    if (kind == QStringLiteral("pdf"))
        QVERIFY(one.log.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("se recortaron: <dir>/Despiece - Melamina 7 18mm.pdf")));
}

void TestParallelExports::stopsAtFirstFailedFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("denied"); // files whose write is refused
    QTest::addColumn<QStringList>("failing"); // files whose write fails otherwise (no space)
    QTest::addColumn<int>("stopped_at"); // 1-based
    QTest::addColumn<bool>("refused_value"); // the fifth workbook holds a text too long for a cell
    const QStringList none;
    QTest::newRow("xlsx: third of five denied")
        << QStringLiteral("excel") << QStringList{QStringLiteral("3")} << none << 3 << false;
    QTest::newRow("layout: third of five denied")
        << QStringLiteral("layout") << QStringList{QStringLiteral("3")} << none << 3 << false;
    QTest::newRow("PDF: third of five denied")
        << QStringLiteral("pdf") << QStringList{QStringLiteral("3")} << none << 3 << false;
    QTest::newRow("PDF: second and fourth denied")
        << QStringLiteral("pdf") << QStringList{QStringLiteral("4"), QStringLiteral("2")} << none << 2 << false;
    QTest::newRow("PDF: third fails, fourth denied")
        << QStringLiteral("pdf") << QStringList{QStringLiteral("4")} << QStringList{QStringLiteral("3")} << 3 << false;
    QTest::newRow("xlsx: second denied, fifth refused by the writer")
        << QStringLiteral("excel") << QStringList{QStringLiteral("2")} << none << 2 << true;
    QTest::newRow("layout: fifth refused by the writer") << QStringLiteral("layout") << none << none << 5 << true;
}

// The first file (in group order) that cannot be written stops the export as
// in a one-thread run: the files before it are written, it and the later ones
// keep their old content, only its failure is reported and logged.
void TestParallelExports::stopsAtFirstFailedFile()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, denied);
    QFETCH(QStringList, failing);
    QFETCH(int, stopped_at);
    QFETCH(bool, refused_value);
    const QString stem = kind == QStringLiteral("excel") ? QStringLiteral("Obra - M")
        : kind == QStringLiteral("layout")               ? QStringLiteral("M")
                                                         : QStringLiteral("Despiece - M");
    const QString ext = kind == QStringLiteral("pdf") ? QStringLiteral(".pdf") : QStringLiteral(".xlsx");
    PiezaList job;
    for (int i = 0; i < 205; ++i) {
        // Group 1 is the largest, so its file is the last one done on the pool.
        const int group = i < 200 ? 1 : i - 198;
        Json m = {{"mat", "M" + std::to_string(group)},
                  {"mueble", "M" + std::to_string(group)},
                  {"l", "100"},
                  {"etiq", "Pieza " + std::to_string(i)}};
        if (refused_value && group == 5)
            m["etiq"] = std::string(40000, 'x');
        job.push_back(std::make_shared<Pieza>(m));
    }
    set_write_fault_injector([&](const QString &target) {
        for (const QString &n : denied)
            if (target.endsWith(stem + n + ext))
                return EACCES;
        for (const QString &n : failing)
            if (target.endsWith(stem + n + ext))
                return ENOSPC;
        return 0;
    });

    TestEnv env;
    std::vector<Run> runs;
    for (const auto &[name, threads] : {std::pair{QStringLiteral("uno"), 1}, std::pair{QStringLiteral("varios"), 5}}) {
        QDir().mkpath(env.file(name));
        for (int n = 1; n <= 5; ++n) {
            QFile old(env.file(name + QLatin1Char('/') + stem + QString::number(n) + ext));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("anterior");
        }
        runs.push_back(run_export(env, name, threads, kind, job));
    }
    set_write_fault_injector({});

    const Run &one = runs[0], &many = runs[1];
    const QString stopped = stem + QString::number(stopped_at) + ext;
    const bool is_denial = denied.contains(QString::number(stopped_at));
    for (const Run &run : runs) {
        QVERIFY(!run.result.success && run.result.groups.isEmpty());
        QCOMPARE(run.result.denied(), is_denial);
        if (is_denial)
            QCOMPARE(run.result.permission_error->path, run.folder + QLatin1Char('/') + stopped);
        QCOMPARE(run.usage_events, 0);
        QCOMPARE(run.files.size(), 5); // no temporary file left
        for (int n = 1; n <= 5; ++n) {
            QFile f(run.folder + QLatin1Char('/') + stem + QString::number(n) + ext);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll() == "anterior", n >= stopped_at);
        }
    }
    QCOMPARE(many.log, one.log);
    QCOMPARE(one.log.isEmpty(), is_denial);
    if (!is_denial)
        QVERIFY2(one.log.size() <= 2 && one.log.join(QLatin1Char('\n')).contains(stopped) == !refused_value,
                 qPrintable(one.log.join(QLatin1Char('\n'))));
    if (is_denial)
        QCOMPARE(QString(many.result.permission_error->message).replace(many.folder, QStringLiteral("<dir>")),
                 QString(one.result.permission_error->message).replace(one.folder, QStringLiteral("<dir>")));
}

void TestParallelExports::diskPaidOnceThenOneFolderFlush_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("threads");
    for (const char *kind : {"excel", "layout", "pdf"}) {
        for (int threads : {1, 4})
            QTest::addRow("%s, %d thread(s)", kind, threads) << QString::fromLatin1(kind) << threads;
    }
}

// Crash safety paid once: the files, built on the pool, are flushed to disk
// together before the first of them is renamed into place, the renames come
// in group order, and the folder is flushed once, after the last rename.
void TestParallelExports::diskPaidOnceThenOneFolderFlush()
{
    QFETCH(QString, kind);
    QFETCH(int, threads);
    PiezaList job;
    for (int i = 0; i < 24; ++i)
        job.push_back(std::make_shared<Pieza>(Json{{"mueble", "Modulo " + std::to_string(i % 5 + 1)},
                                                   {"mat", "Melamina " + std::to_string(i % 6 + 1) + " 18mm"},
                                                   {"cant", "1"},
                                                   {"l", "600"},
                                                   {"a", "400"}}));
    TestEnv env;
    FileStepLog steps;
    const Run run = run_export(env, QStringLiteral("salida"), threads, kind, job);
    QVERIFY(run.result.success);
    QStringList targets;
    for (const QString &group : run.result.groups) {
        QString name = group + QStringLiteral(".xlsx");
        if (kind == QStringLiteral("excel"))
            name = QStringLiteral("Obra - ") + name;
        else if (kind == QStringLiteral("pdf"))
            name = QStringLiteral("Despiece - ") + group + QStringLiteral(".pdf");
        targets << run.folder + QLatin1Char('/') + name;
    }
    QCOMPARE(targets.size(), kind == QStringLiteral("layout") ? 5 : 6);
    const QString wrong = steps.disk_paid_once(targets);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong + QStringLiteral("\n") + steps.steps().join(QLatin1Char('\n'))));
}

// While the first file is still being built, the pool builds the later ones
// ahead of it, each holding its temporary file open until it is put in place:
// no more of them than an export keeps waiting, so an export of more files
// than the process may hold open writes them all.
void TestParallelExports::filesBuiltAheadStayBounded()
{
#ifndef __linux__
    QSKIP("the open files are counted in /proc");
#else
    constexpr int kFiles = 300;
    TestEnv env;
    const QString folder = env.file(QStringLiteral("salida"));
    QVERIFY(QDir().mkpath(folder));
    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 256;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const int allowed = int(max_waiting_files());
    std::atomic<int> most{-1};
    set_export_threads(4);
    const OrderedResult result = write_files_in_order(size_t(kFiles), [&](size_t i) {
        if (i == 0)
            most = most_open_files_in(folder, kFiles);
        BuiltFile built;
        built.file = std::make_unique<OutputFile>(folder + QStringLiteral("/%1.txt").arg(i));
        built.outcome = built.file->write_all(QByteArray::number(qulonglong(i)));
        return built;
    });
    set_export_threads(0);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    QVERIFY2(most > 0 && most <= allowed,
             qPrintable(QStringLiteral("%1 files open at once, %2 allowed").arg(int(most)).arg(allowed)));
    QVERIFY2(result.all_written(size_t(kFiles)), qPrintable(result.outcome.error));
    for (int i = 0; i < kFiles; ++i) {
        QFile file(folder + QStringLiteral("/%1.txt").arg(i));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QCOMPARE(file.readAll(), QByteArray::number(i));
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), kFiles); // no temporary file left
#endif
}
