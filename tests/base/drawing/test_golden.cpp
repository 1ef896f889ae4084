/*
 * Draws stored plans into a RecordingCanvas and compares each recording, line by line, with the
 * one kept beside its input. recordings_data() makes one row per folder; recordings() parses the
 * item, draws it and then either rewrites or checks the expected lines. A change in what is drawn
 * therefore shows up as the first line that differs.
 */
#include "test_drawing.h"

#include "base/drawing/plano_taller.h"
#include "base/drawing/canvas/recording_canvas.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace drawing;

// Each folder under drawing/golden holds input.json (one item: "datos_plano",
// "id_mecanizado", "etiq") and expected.jsonl, the recording of its page.
// VD_UPDATE_GOLDEN=1 rewrites the expected files from the current renderer.
void TestDrawingGolden::recordings_data()
{
    QTest::addColumn<QString>("folder");
    const QDir root(fixture_path(QStringLiteral("drawing/golden")));
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        QTest::newRow(qPrintable(name)) << root.filePath(name);
}

void TestDrawingGolden::recordings()
{
    QFETCH(QString, folder);
    QFile in(folder + QStringLiteral("/input.json"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    // Parsing runs without exceptions: malformed JSON gives a discarded value, which the object
    // check below turns into a test failure.
    const Json item = Json::parse(in.readAll().toStdString(), nullptr, false);
    QVERIFY(item.is_object());
    RecordingCanvas c;
    c.begin_page();
    const VoidResult r =
        dibujar_plano_en_canvas(c, item["datos_plano"], QString::fromStdString(item.value("id_mecanizado", "S/D")),
                                QString::fromStdString(item.value("etiq", "")));
    QVERIFY2(r.ok(), qPrintable(r.error()));
    const QByteArray actual = c.jsonl();
    QFile expected_file(folder + QStringLiteral("/expected.jsonl"));
    // Update mode returns before comparing, so such a run passes once the page is drawn.
    if (qEnvironmentVariableIntValue("VD_UPDATE_GOLDEN") == 1) {
        QVERIFY(expected_file.open(QIODevice::WriteOnly));
        expected_file.write(actual);
        return;
    }
    QVERIFY(expected_file.open(QIODevice::ReadOnly));
    const QList<QByteArray> want = expected_file.readAll().split('\n');
    const QList<QByteArray> got = actual.split('\n');
    // The common lines go first, to name the earliest difference; the size check afterwards
    // catches a missing or extra tail.
    for (qsizetype i = 0; i < std::min(want.size(), got.size()); ++i)
        QVERIFY2(want[i] == got[i],
                 qPrintable(QStringLiteral("line %1:\n  got  %2\n  want %3")
                                .arg(i + 1)
                                .arg(QString::fromUtf8(got[i].left(300)), QString::fromUtf8(want[i].left(300)))));
    QCOMPARE(got.size(), want.size());
}
