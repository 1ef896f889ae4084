/*
 * Pins what a project may hold on its way in and out: at most 64 levels of nesting for read and
 * write alike, integers beyond 64 bits kept digit by digit, and syntax errors both told to the
 * user and logged. Each test takes its rows from its _data slot, makes a file under a TestEnv and
 * goes through ProjectFile. Refusals are matched on their Spanish text, so rewording a message
 * means editing the checks here.
 */
#include "test_project_file.h"

#include "base/project/project_file.h"
#include "base/settings/logger.h"
#include "support/deep_json.h"
#include "support/test_env.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <zip.h>

namespace {

void write_plain(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

// A file that can't be opened gives a marker instead of empty bytes, so it can't pass for one that
// exists but is empty.
QByteArray read_bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A project.json text whose client field nests `levels` deep (the package adds two).
QByteArray package_with_deep_client(int levels)
{
    return R"({"version":"1.0","client_data":{"cliente":)" + nested_arrays_text(levels) + R"(},"pieces":[]})";
}

} // namespace

void TestProjectLimits::readRefusesDeepJson_data()
{
    QTest::addColumn<QString>("kind"); // "zip" or "plain"
    QTest::addColumn<QByteArray>("project");
    QTest::addColumn<QByteArray>("quotation");
    QTest::addColumn<QString>("refused"); // how the error begins; empty: it opens
    // 62 arrays inside client_data inside the package make 64, the deepest that opens. The
    // quotation's 64 objects count from its own root, so each member has the whole limit to
    // itself.
    QTest::newRow("64 levels open") << "zip" << package_with_deep_client(62) << nested_objects_text(64) << QString();
    QTest::newRow("project.json 65 levels")
        << "zip" << package_with_deep_client(63) << QByteArray("{}") << "project.json no es";
    QTest::newRow("project.json 10,000 arrays")
        << "zip" << nested_arrays_text(10000) << QByteArray("{}") << "project.json no es";
    QTest::newRow("quotation.json 70,000 levels")
        << "zip" << QByteArray("{}") << nested_objects_text(70000) << "quotation.json no es";
    // With no zip around it there is no member to name, so the error speaks of the file, and the
    // quotation column goes unused.
    QTest::newRow("plain file 10,000 arrays")
        << "plain" << nested_arrays_text(10000) << QByteArray() << "El archivo no es un proyecto";
}

void TestProjectLimits::readRefusesDeepJson()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, project);
    QFETCH(QByteArray, quotation);
    QFETCH(QString, refused);
    TestEnv env;
    const QString path = env.file(QStringLiteral("p.dpro"));
    if (kind == u"zip")
        write_zip(path, {{"project.json", project}, {"quotation.json", quotation}});
    else
        write_plain(path, project);

    const auto read = ProjectFile::read(path);
    if (refused.isEmpty()) {
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QVERIFY(read.value().data_package["client_data"]["cliente"].is_array());
        QVERIFY(read.value().quotation_data.is_object());
        return;
    }
    QVERIFY(!read.ok());
    QVERIFY2(read.error().startsWith(refused), qPrintable(read.error()));
    QVERIFY2(read.error().contains(QStringLiteral("anidamiento de más de 64 niveles")), qPrintable(read.error()));
}

void TestProjectLimits::writeRefusesWhatReadWouldRefuse_data()
{
    QTest::addColumn<QString>("member"); // where the deep value goes
    QTest::addColumn<int>("levels"); // of the deep value itself
    QTest::addColumn<bool>("written");
    // `levels` leaves out the two objects around the field: 62 + 2 = 64 is written, 63 + 2 = 65 is
    // refused.
    QTest::newRow("client field, 64 in all") << "project.json" << 62 << true;
    QTest::newRow("client field, 65 in all") << "project.json" << 63 << false;
    QTest::newRow("client field 70,000 deep") << "project.json" << 70000 << false;
    QTest::newRow("proposal 70,000 deep") << "quotation.json" << 70000 << false;
}

void TestProjectLimits::writeRefusesWhatReadWouldRefuse()
{
    QFETCH(QString, member);
    QFETCH(int, levels);
    QFETCH(bool, written);
    TestEnv env;
    const QString path = env.file(QStringLiteral("Cocina.dpro"));
    ProjectFile old;
    old.data_package = Json::object();
    old.data_package["pieces"] = Json::array();
    // A good save goes first, so that a refused one has something it could spoil.
    QVERIFY(old.write(path).ok());
    const QByteArray before = read_bytes(path);

    ProjectFile project;
    project.data_package = Json::object();
    project.data_package["client_data"] = Json::object();
    // Only one member is made deep. The proposal's value hangs from the quotation's root object,
    // itself a level, hence levels - 1: 69,999 + 1 = 70,000.
    if (member == u"project.json")
        project.data_package["client_data"]["cliente"] = nested_value(levels);
    else
        project.quotation_data["areas"] = nested_value(levels - 1);
    const auto result = project.write(path);
    QCOMPARE(result.ok(), written);
    if (written) {
        const auto back = ProjectFile::read(path);
        QVERIFY2(back.ok(), qPrintable(back.error()));
    } else {
        QCOMPARE(result.error(), member + QStringLiteral(": anidamiento de más de 64 niveles"));
        // The refusal has to come before the target is touched: the former project stays byte for
        // byte.
        QCOMPARE(read_bytes(path), before);
    }
    // Nothing but the project itself is left in the folder.
    QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Cocina.dpro")});
}

// Both members keep an integer of any size: read, then written back with the same digits.
void TestProjectLimits::bigIntegersKept_data()
{
    QTest::addColumn<QByteArray>("digits");
    // One past the largest unsigned 64-bit value; the next row is one below the smallest signed
    // one. Neither fits a native 64-bit integer, and a double would lose digits.
    QTest::newRow("2^64") << QByteArray("18446744073709551616");
    QTest::newRow("-2^63-1") << QByteArray("-9223372036854775809");
    QTest::newRow("30 digits") << QByteArray("123456789012345678901234567890");
}

void TestProjectLimits::bigIntegersKept()
{
    QFETCH(QByteArray, digits);
    TestEnv env;
    const QString path = env.file(QStringLiteral("p.dpro"));
    // Laid out just as json_text writes it, four spaces and keys in this order, because whole
    // texts are compared: another indent here fails the test with no digit lost.
    const QByteArray project = "{\n    \"version\": \"1.0\",\n    \"folio\": " + digits + ",\n    \"pieces\": []\n}";
    const QByteArray quotation = "{\n    \"areas\": [\n        " + digits + "\n    ]\n}";
    write_zip(path, {{"project.json", project}, {"quotation.json", quotation}});
    const auto read = ProjectFile::read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QCOMPARE(ProjectFile::json_text(read.value().data_package).value(), project);
    QCOMPARE(ProjectFile::json_text(read.value().quotation_data).value(), quotation);

    const QString again = env.file(QStringLiteral("q.dpro"));
    QVERIFY(read.value().write(again).ok());
    const auto back = ProjectFile::read(again);
    QVERIFY2(back.ok(), qPrintable(back.error()));
    QCOMPARE(ProjectFile::json_text(back.value().data_package).value(), project);
    // An older build's reader takes the text too (as a rounded number).
    QVERIFY(Json::parse(project.constData())["folio"].is_number());
}

// A syntax error after a long number: the user reads where it is; the log
// quotes the file's own text before it, a few dozen characters, never the
// reader's stand-in for a huge integer nor a run of a hundred digits.
void TestProjectLimits::syntaxErrorLoggedWithTheFilesText_data()
{
    QTest::addColumn<QByteArray>("project");
    QTest::addColumn<QString>("where"); // in the user's message
    QTest::addColumn<QString>("quote"); // what the log quotes
    const QByteArray nines(400, '9');
    const QByteArray sevens(300, '7');
    // `{"a": ` takes 6 columns, the nines 400 and the space 1, so x stands at 408. The quote holds
    // the last 32 bytes up to x: 30 nines, the space and x.
    QTest::newRow("400 nines, then a letter")
        << QByteArray("{\"a\": " + nines + " x}") << "(línea 1, columna 408)"
        << QStringLiteral("last read: '...") + QString(30, u'9') + QStringLiteral(" x'; expected '}'");
    QTest::newRow("300 digits, then a letter")
        << QByteArray("{\"a\": " + sevens + " x}") << "(línea 1, columna 308)"
        << QStringLiteral("last read: '...") + QString(30, u'7') + QStringLiteral(" x'");
    // Columns start again on each line: 6 for `"a": -`, 300 digits, then x at 307. With no space
    // before x, 31 digits fit in the 32 bytes.
    QTest::newRow("300 digits on the next line, a letter right after")
        << QByteArray("{\"b\": 1,\n\"a\": -" + sevens + "x}") << "(línea 2, columna 307)"
        << QStringLiteral("last read: '...") + QString(31, u'7') + QStringLiteral("x'");
    // Columns and the quote's length count bytes, and ñ takes two: 3 + 40 + 7 = 50. The last 32
    // bytes would begin on the second half of a ñ, so that one is dropped and 12 whole ones stay,
    // 31 bytes in all.
    QTest::newRow("cut at a character, not inside one")
        << QByteArray("{\"a") + QString(20, u'ñ').toUtf8() + QByteArray("\": 12 x}") << "(línea 1, columna 50)"
        << QStringLiteral("last read: '...") + QString(12, u'ñ') + QStringLiteral("\": 12 x'");
    QTest::newRow("short, from its start")
        << QByteArray("{\"a\": 12 x}") << "(línea 1, columna 10)" << QStringLiteral("last read: '{\"a\": 12 x'");
}

void TestProjectLimits::syntaxErrorLoggedWithTheFilesText()
{
    QFETCH(QByteArray, project);
    QFETCH(QString, where);
    QFETCH(QString, quote);
    TestEnv env;
    const QString path = env.file(QStringLiteral("p.dpro"));
    write_zip(path, {{"project.json", project}, {"quotation.json", QByteArray("{}")}});
    // Has to exist before the read, whose one log line it gathers.
    vdlog::Capture log;
    const auto read = ProjectFile::read(path);
    QVERIFY(!read.ok());
    QCOMPARE(read.error(), QStringLiteral("project.json no es un JSON válido ") + where + u'.');
    QCOMPARE(log.lines().size(), 1);
    const QString line = log.lines().first();
    QVERIFY2(line.contains(quote), qPrintable(line));
    QVERIFY2(!line.contains(QStringLiteral("1000000000000000000000000")), qPrintable(line));
    QVERIFY2(!line.contains(QRegularExpression(QStringLiteral("\\d{100}"))), qPrintable(line));
    QVERIFY2(line.size() < 300, qPrintable(line));
}
