/*
 * Runs the separately built probe program as a child process and judges it by its exit code, its
 * stderr and the files it leaves behind. One test feeds it a fixture and checks three outputs of
 * the same run against each other: PDF, page images and a JSON-lines recording, which must agree
 * on eight pages. The other feeds it a list whose second piece is bad and expects no output, not
 * even for the good first piece. Each test works on paths from its own TestEnv.
 */
#include "test_drawing.h"

#include "../exports/export_test_support.h"
#include "base/core/json.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace exports_test;

namespace {

QString probe_path()
{
    return QStringLiteral(VD_BUILD_DIR "/bench/drawing_probe");
}

struct ProbeRun
{
    // Stays -1 when the run gives no result, so it matches neither the 0 nor the 1 that the tests
    // expect.
    int exit_code = -1;
    QString err;
};

ProbeRun run_probe(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets Qt start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(probe_path(), args);
    // False after 120 seconds or if the program could not start; the default result then has an
    // empty err.
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

void TestDrawingProbe::initTestCase()
{
    // A skip here, before the first test, skips every test of the class.
    if (!QFile::exists(probe_path()))
        QSKIP("drawing_probe is not built (benchmarks off)");
}

void TestDrawingProbe::pdfPngAndRecording()
{
    TestEnv env;
    const QString pdf = env.file(QStringLiteral("planos.pdf"));
    const QString png = env.file(QStringLiteral("png"));
    const QString rec = env.file(QStringLiteral("rec.jsonl"));
    const ProbeRun run = run_probe({fixture_path(QStringLiteral("drawing/probe_pieces.json")), pdf,
                                    QStringLiteral("--png"), png, QStringLiteral("--record"), rec});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));

    QCOMPARE(pdf_pages(pdf), 8);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^([\\d.]+) x ([\\d.]+) pts")).match(pdf_page_size(pdf));
    QVERIFY(size.hasMatch());
    QVERIFY(std::abs(size.captured(1).toDouble() - 595.28) <= 1);
    QVERIFY(std::abs(size.captured(2).toDouble() - 841.89) <= 1);

    const QStringList fonts = run_tool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList embedded;
    // The first two lines are the table's heading and rule.
    for (const QString &line : fonts.mid(2)) {
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        // Counted from the end because the font type may contain spaces: in "yes yes yes 12 0" the
        // fifth from last is the embedded flag, before subset, unicode and the two-part object ID.
        QVERIFY2(cols.size() > 5 && cols[cols.size() - 5] == QLatin1String("yes"), qPrintable(line));
        embedded << cols[0];
    }
    embedded.sort();
    QCOMPARE(embedded, (QStringList{QStringLiteral("LiberationSans"), QStringLiteral("LiberationSans-Bold")}));

    const QString text = pdf_text(pdf);
    for (const char *needle : {"Ø8", "Ø35", "45º", "CÓDIGO DE PIEZA / ID:", "REFERENCIA DE ENSAMBLE:",
                               "[MEC-08] - ERROR DE DATOS", "Puerta izquierda"})
        QVERIFY2(text.contains(QString::fromUtf8(needle)), needle);

    const QStringList images = QDir(png).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    QCOMPARE(images.size(), 8);
    const QImage first(QDir(png).filePath(images.first()));
    // The page at 150 pixels per inch: 595.28 / 72 * 150 is about 1240.
    QCOMPARE(first.size(), QSize(1240, 1754));

    QFile f(rec);
    QVERIFY(f.open(QIODevice::ReadOnly));
    int pages = 0, lines = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // With exceptions off, a malformed line gives a discarded value, which fails the is_object
        // check below.
        const Json j = Json::parse(line.toStdString(), nullptr, false);
        QVERIFY(j.is_object() && j.contains("op"));
        pages += j["op"] == "page";
        ++lines;
    }
    QCOMPARE(pages, 8);
    QVERIFY(lines > 100);
}

void TestDrawingProbe::failedPageWritesNothing()
{
    TestEnv env;
    const QString in = env.file(QStringLiteral("in.json"));
    QFile f(in);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"([{"datos_plano": {"lpx": 600, "lpy": 400}, "id_mecanizado": "MEC-01"},
               {"datos_plano": {"lpx": 600, "lpy": 400, "taladros": [5]}, "id_mecanizado": "MEC-02"}])");
    // Closing flushes the text to disk before the child process reads it.
    f.close();
    const QString pdf = env.file(QStringLiteral("planos.pdf"));
    const QString png = env.file(QStringLiteral("png"));
    const QString rec = env.file(QStringLiteral("rec.jsonl"));
    const ProbeRun run = run_probe({in, pdf, QStringLiteral("--png"), png, QStringLiteral("--record"), rec});
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains(QStringLiteral("MEC-02")) && run.err.contains(QStringLiteral("taladros")),
             qPrintable(run.err));
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(!QFile::exists(rec));
    QVERIFY(!QDir(png).exists() || QDir(png).isEmpty());
}
