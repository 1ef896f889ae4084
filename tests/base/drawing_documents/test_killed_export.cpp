// Drawings exports killed at random moments: every file is the old one or
// the new one, whole, and what the kills leave goes with the next export.
#include "test_documents.h"

#include "base/core/atomic_file.h"
#include "../exports/export_test_support.h"
#include "base/drawing/canvas/pdf_pages.h"
#include "base/drawing/planos_export.h"
#include "base/exports/output_file.h"
#include "documents_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>

using namespace drawing;
using namespace documents_test;

namespace {

constexpr int kPieces = 12;
constexpr int kKills = 30;

// The job of one generation: the same pieces, labelled with it.
std::vector<DrawingPieceSnapshot> job(const QString &generation)
{
    std::vector<DrawingPieceSnapshot> out;
    for (int i = 1; i <= kPieces; ++i)
        out.push_back(pieza(QStringLiteral("MEC-%1").arg(i, 3, 10, QLatin1Char('0')),
                            generation + QStringLiteral(" %1").arg(i), 2 + i % 5));
    return out;
}

// `ended` is told when the export reports its end.
bool export_job(const QString &folder, const QString &generation, const std::function<void()> &ended = {})
{
    QThreadPool pool;
    ExportWatch watch;
    start_planos_export(pool, job(generation), folder, nullptr, watch.callbacks());
    const bool done = watch.wait();
    if (ended)
        ended();
    pool.waitForDone();
    return done && watch.report.written == watch.report.total;
}

// Whether `bytes` is a whole document as the new export writes it: its
// structure reads (every object where the table says it is), it has the
// pages it should and the size the new export gives it (two drawings of the
// same pages differ only in their time stamp and the order of their fonts).
bool whole_new(const QByteArray &bytes, const QByteArray &reference, int pages)
{
    const Result<PdfPages> read = PdfPages::read(bytes);
    return read && read->count() == pages && bytes.size() == reference.size() && bytes.endsWith("%%EOF\n");
}

std::map<QString, QByteArray> files_of(const QString &folder)
{
    std::map<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        files[name] = read_file(QDir(folder).filePath(name));
    return files;
}

// Temporary files of the export's targets in `folder`; with `with_content`
// only those holding bytes (an empty one is kept while it is young).
QStringList temp_files(const QString &folder, bool with_content)
{
    QStringList found;
    const QStringList targets = QDir(folder).entryList(QDir::Files);
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        for (const QString &target : targets) {
            if (is_temp_file_of(name, target) && (!with_content || QFileInfo(QDir(folder).filePath(name)).size() > 0))
                found << name;
        }
    }
    return found;
}

} // namespace

int run_export_once(const QString &folder, const QString &generation)
{
    // The fonts are loaded before the clock starts, and each file waits a
    // little before it is put in place, so that kills also land among the renames.
    const std::vector<DrawingPieceSnapshot> warm = job(generation);
    (void)dibujar_documento({{&warm[0].datos_plano, warm[0].id_mecanizado, warm[0].etiq}});
    exports::set_write_fault_injector([](const QString &) {
        QThread::usleep(4000);
        return 0;
    });
    std::printf("ready\n");
    std::fflush(stdout);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 2; // not needed after all
    return export_job(folder, generation,
                      [] {
                          std::printf("done\n");
                          std::fflush(stdout);
                      })
        ? 0
        : 1;
}

void TestKilledExport::killedExportsLeaveOldOrNew()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("planos"));
    const QString fresh = dir.filePath(QStringLiteral("nuevos"));
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(fresh));
    QVERIFY(export_job(folder, QStringLiteral("VIEJO")));
    QVERIFY(export_job(fresh, QStringLiteral("NUEVO")));
    const std::map<QString, QByteArray> old_files = files_of(folder);
    const std::map<QString, QByteArray> new_files = files_of(fresh);
    QCOMPARE(int(old_files.size()), kPieces + 1);
    QCOMPARE(int(new_files.size()), kPieces + 1);
    for (const auto &[name, bytes] : old_files)
        QVERIFY2(bytes != new_files.at(name), qPrintable(name));

    // Children start ahead (a start costs more than a round) and wait to be told to go.
    std::deque<std::unique_ptr<QProcess>> waiting;
    const auto start_child = [&] {
        auto child = std::make_unique<QProcess>();
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--export-once"), folder, QStringLiteral("NUEVO")});
        waiting.push_back(std::move(child));
    };
    for (int i = 0; i < 4; ++i)
        start_child();
    const auto read_line = [](QProcess &child, const QByteArray &line) {
        while (!child.canReadLine()) {
            if (!child.waitForReadyRead(30000))
                return false;
        }
        return child.readLine().trimmed() == line;
    };

    int whole_runs = 0, mixed = 0, untouched = 0;
    qint64 export_us = 0;
    for (int round = 0; round <= kKills; ++round) {
        for (const auto &[name, bytes] : old_files)
            write_file(QDir(folder).filePath(name), bytes);
        std::unique_ptr<QProcess> child = std::move(waiting.front());
        waiting.pop_front();
        start_child();
        QVERIFY(child->waitForStarted());
        QVERIFY(read_line(*child, "ready"));
        child->write("go\n");
        QVERIFY(child->waitForBytesWritten(30000));
        QElapsedTimer clock;
        clock.start();
        if (round == 0) {
            // The first run ends by itself: how long an export takes here.
            QVERIFY(read_line(*child, "done"));
            export_us = std::max<qint64>(clock.nsecsElapsed() / 1000, 2000);
            QVERIFY(child->waitForFinished(60000));
            QCOMPARE(child->exitCode(), 0);
        } else {
            // Half of the kills anywhere in the export, half in its second
            // half or just after, where the files are put in place.
            const qint64 from = round % 2 ? 0 : export_us / 2;
            const qint64 to = round % 2 ? export_us : export_us * 5 / 4;
            QThread::usleep(quint64(from + QRandomGenerator::global()->bounded(to - from)));
            child->kill();
            QVERIFY(child->waitForFinished(30000));
        }
        int now_new = 0;
        QString a_new_one;
        for (const auto &[name, old_bytes] : old_files) {
            const QByteArray bytes = read_file(QDir(folder).filePath(name));
            const bool is_old = bytes == old_bytes;
            const bool is_new = !is_old && whole_new(bytes, new_files.at(name), name.startsWith(u'0') ? kPieces : 1);
            QVERIFY2(is_old || is_new,
                     qPrintable(QStringLiteral("round %1: %2 is neither old nor new (%3 bytes)")
                                    .arg(round)
                                    .arg(name)
                                    .arg(bytes.size())));
            if (is_new) {
                ++now_new;
                a_new_one = name;
            }
        }
        // A new one reads as the new job.
        if (!a_new_one.isEmpty()) {
            const QString text = exports_test::pdf_text(QDir(folder).filePath(a_new_one));
            QVERIFY2(text.contains(QStringLiteral("NUEVO")) && !text.contains(QStringLiteral("VIEJO")),
                     qPrintable(a_new_one));
        }
        QCOMPARE(int(QDir(folder).entryList(QDir::Files).size()), kPieces + 1); // nothing else in sight
        if (now_new == kPieces + 1)
            ++whole_runs;
        else if (now_new == 0)
            ++untouched;
        else
            ++mixed;
    }
    for (const std::unique_ptr<QProcess> &spare : waiting) {
        spare->closeWriteChannel();
        spare->waitForFinished(30000);
    }
    qInfo("an export takes %lld ms; of %d kills: %d before any file was put in place, %d part-way, %d after the last",
          export_us / 1000, kKills, untouched, mixed, whole_runs - 1);
    // The next export clears what the kills left (an empty file only once it is no longer young).
    QVERIFY(export_job(folder, QStringLiteral("NUEVO")));
    QCOMPARE(temp_files(folder, true), QStringList());
    for (const auto &[name, bytes] : new_files)
        QVERIFY(whole_new(read_file(QDir(folder).filePath(name)), bytes, name.startsWith(u'0') ? kPieces : 1));
}
