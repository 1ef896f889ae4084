/*
 * Tests saving and opening project files: a ZIP with project.json and quotation.json, or an older
 * plain JSON file. Written archives are read back with libzip directly, not with ProjectFile, so
 * that a mistake shared by its read and write would not go unnoticed. Input for the opening tests
 * is built by hand, including damaged, oversized and misnamed archives. Errors are checked twice,
 * as the text given to the user and as the line in the log. The saving tests also check that a
 * refused save leaves the earlier file as it was and no temporary file beside it.
 */
#include "test_platform.h"

#include "base/project/project_file.h"
#include "base/settings/logger.h"
#include "support/test_env.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <zip.h>

#include <cstring>

namespace {

struct Member
{
    QString name;
    QByteArray data;
    // Starts at -1, which does not match ZIP_CM_DEFLATE, so an entry never filled in cannot pass
    // for a compressed one.
    int method = -1;
};

// Unpacks the whole archive into memory, in archive order. An archive that cannot be opened gives
// an empty list, so callers check the size before they index it.
QList<Member> read_members(const QString &path)
{
    QList<Member> out;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return out;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        Member m;
        m.name = QString::fromUtf8(st.name);
        m.method = st.comp_method;
        zip_file_t *f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        char buf[4096];
        zip_int64_t n;
        // zip_fread gives 0 at the end of the member and a negative number on failure; both end
        // the loop.
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            m.data.append(buf, qsizetype(n));
        zip_fclose(f);
        out.append(m);
    }
    // Closes the archive without writing anything back, as it was only read.
    zip_discard(archive);
    return out;
}

// A member of `size` spaces streamed into the archive (nothing that large in memory).
struct Spaces
{
    zip_uint64_t size;
    // Bytes handed out so far; `size` minus this is what is left to read.
    zip_uint64_t done = 0;
};

// The callback libzip uses to pull the member's content, one command per call, with `state`
// pointing to the Spaces given at creation. What it returns depends on the command: a byte count,
// 0 for success or -1 for a command it does not know.
zip_int64_t spaces_source(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto *s = static_cast<Spaces *>(state);
    switch (cmd) {
    // Starting over on each open lets the same source be read again from its beginning.
    case ZIP_SOURCE_OPEN: s->done = 0; return 0;
    case ZIP_SOURCE_READ: {
        // Never more than what is left: with size 10 and len 4 the reads give 4, 4, 2 and then 0,
        // which tells libzip that the data has ended.
        const zip_uint64_t n = std::min(len, s->size - s->done);
        std::memset(data, ' ', n);
        s->done += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        // Marks the size as the only field filled in, so libzip does not rely on the others.
        st->valid = ZIP_STAT_SIZE;
        st->size = s->size;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Tells libzip which commands the callback answers; the list ends with -1. Seeking is not
        // among them, so the data can only be read forwards.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

// Writes an archive whose single member, project.json, unpacks to `size` spaces. Since the spaces
// are made in pieces as they are needed, neither memory nor disk has to hold them all.
void write_bomb(const QString &path, zip_uint64_t size)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    // Refused by its size alone, while inflating, before any parsing.
    static Spaces spaces{0};
    // The object is static because libzip keeps a pointer to it and reads through it as late as
    // zip_close; each call sets it up afresh.
    spaces = Spaces{size};
    zip_source_t *src = zip_source_function(archive, spaces_source, &spaces);
    const zip_int64_t index = zip_file_add(archive, "project.json", src, 0);
    QVERIFY(index >= 0);
    // Level 1 is the quickest, and a long run of one character still shrinks to a tiny part of its
    // length.
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    // The compressing and writing happen here, so an error in the source would show up only now.
    QCOMPARE(zip_close(archive), 0);
}

// Holds what the checks on the written text look for: accented letters, an empty object, an empty
// list, whole numbers beside 720.5, and keys that are not in alphabetical order.
Json sample_package()
{
    return Json::parse(R"({"version": "1.0",
        "client_data": {"cliente": "José Ñandú", "fecha": "", "celular": "", "direccion": "Av. Perú 123", "correo": ""},
        "ranura_config": {"dist": "18"},
        "enchapes_config": {"PVC Roble": {"espesor_real": 0.45, "color": "#EF4444"}},
        "pieces": [{"id": 1, "mueble": "Cocina", "mat": "Melamina 18mm", "cant": 2, "l": 600, "bl": "", "datos_plano": {}},
                   {"id": 2, "mueble": "Baño", "mat": "MDF 15mm", "cant": 1, "l": 720.5, "bl": "L1", "datos_plano": {"cortes": []}}]})");
}

// The exact bytes expected for the quotation: four spaces per level, an empty list kept on one
// line, the fraction of the id kept, accented letters unescaped and no line break at the end.
const char *kExpectedQuotation = "{\n"
                                 "    \"clientName\": \"Ana Ibáñez\",\n"
                                 "    \"areas\": [\n"
                                 "        {\n"
                                 "            \"id\": 1718000000.25,\n"
                                 "            \"specs\": []\n"
                                 "        }\n"
                                 "    ],\n"
                                 "    \"includeTax\": true\n"
                                 "}";

} // namespace

void TestProjectFile::roundTripThroughARealZip()
{
    TestEnv env;
    ProjectFile project;
    project.data_package = sample_package();
    project.quotation_data = Json::parse(
        R"({"clientName": "Ana Ibáñez", "areas": [{"id": 1718000000.25, "specs": []}], "includeTax": true})");
    const QString path = env.file(QStringLiteral("Cocina Ñ.dpro"));
    QVERIFY2(project.write(path).ok(), qPrintable(project.write(path).error()));

    const QList<Member> members = read_members(path);
    // Checked before the members are indexed; an archive that could not be opened gives an empty
    // list and fails here.
    QCOMPARE(members.size(), 2);
    QCOMPARE(members[0].name, QStringLiteral("project.json"));
    QCOMPARE(members[1].name, QStringLiteral("quotation.json"));
    QCOMPARE(members[0].method, int(ZIP_CM_DEFLATE));
    QCOMPARE(members[1].method, int(ZIP_CM_DEFLATE));
    QCOMPARE(members[1].data, QByteArray(kExpectedQuotation));

    const QByteArray text = members[0].data;
    QVERIFY(text.startsWith(
        "{\n    \"version\": \"1.0\",\n    \"client_data\": {\n        \"cliente\": \"José Ñandú\",\n"));
    QVERIFY(text.contains("\n    \"pieces\": [\n        {\n            \"id\": 1,\n"));
    QVERIFY(text.contains("\"datos_plano\": {}\n"));
    QVERIFY(text.contains("\"cortes\": []\n"));
    QVERIFY(text.contains("\"l\": 720.5,"));
    QVERIFY(!text.contains("\\u")); // non-ASCII written as is
    QVERIFY(!text.startsWith("\xEF\xBB\xBF")); // no byte-order mark
    QVERIFY(text.endsWith("}")); // no line break after the last bracket
    // The opening bracket, the line break and four spaces take up 6 bytes, so the first key starts
    // at index 6.
    QCOMPARE(text.indexOf("\"version\""), 6); // record order kept, not sorted
    QVERIFY(text.indexOf("\"client_data\"") < text.indexOf("\"ranura_config\""));
    QVERIFY(text.indexOf("\"ranura_config\"") < text.indexOf("\"enchapes_config\""));

    // No temporary file is left beside the target.
    QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Cocina Ñ.dpro")});
}

// A project whose quotation was never set still gets both members, so an opened archive of this
// kind has a quotation.json to read.
void TestProjectFile::emptyQuotationIsWrittenAsEmptyObject()
{
    TestEnv env;
    ProjectFile project;
    project.data_package = Json::parse(R"({"version": "1.0", "pieces": []})");
    const QString path = env.file(QStringLiteral("p.zqp"));
    QVERIFY(project.write(path).ok());
    const QList<Member> members = read_members(path);
    QCOMPARE(members.size(), 2);
    QCOMPARE(members[1].data, QByteArray("{}"));
    QCOMPARE(members[0].data, QByteArray("{\n    \"version\": \"1.0\",\n    \"pieces\": []\n}"));
}

void TestProjectFile::reopenedEqualsWritten()
{
    TestEnv env;
    ProjectFile project;
    project.data_package = sample_package();
    project.quotation_data = Json::parse(R"({"notes": "Entrega en 15 días", "banks": []})");
    const QString path = env.file(QStringLiteral("a.dpro"));
    QVERIFY(project.write(path).ok());
    // Saving over an existing project replaces it.
    project.data_package["version"] = "1.0";
    // Changed between the two saves, so reading back 3 and not 2 shows that the second save
    // replaced the first.
    project.data_package["pieces"][0]["cant"] = 3;
    QVERIFY(project.write(path).ok());

    const auto read = ProjectFile::read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    // Comparing the dumped text is stricter than comparing values: another key order, or 600
    // turned into 600.0, would show.
    QCOMPARE(read->data_package.dump(), project.data_package.dump()); // order and number kinds too
    QCOMPARE(read->quotation_data.dump(), project.quotation_data.dump());
    QVERIFY(read->data_package["pieces"][1]["l"].is_number_float());
    QVERIFY(read->data_package["pieces"][0]["cant"].is_number_integer());
}

void TestProjectFile::zipWithoutProjectJsonIsRefused()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("sin_proyecto.dpro"));
    // A project.json inside a folder of the archive does not count; only the one at the top level
    // does.
    write_zip(path, {{"quotation.json", "{}"}, {"otros/project.json", "{}"}});
    const auto read = ProjectFile::read(path);
    QVERIFY(!read.ok());
    QVERIFY(read.error().contains(QStringLiteral("project.json")));
}

void TestProjectFile::zipWithoutQuotationJsonHasNoProposal()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("solo.dpro"));
    write_zip(path, {{"project.json", R"({"version": "1.0", "pieces": []})"}});
    const auto read = ProjectFile::read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    // A missing quotation reads as an empty object, the same as one that was saved empty, so
    // callers need not tell the two apart.
    QVERIFY(read->quotation_data.is_object() && read->quotation_data.empty());
    QCOMPARE(read->data_package["version"].get<std::string>(), std::string("1.0"));
}

void TestProjectFile::projectJsonOverTheCapIsRefused()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("grande.dpro"));
    // 7 bytes before the letters and 2 after them make 4105 bytes, 9 over the limit of 4096.
    const QByteArray big = "{\"x\": \"" + QByteArray(4096, 'a') + "\"}";
    write_zip(path, {{"project.json", big}, {"quotation.json", "{}"}});
    const auto read = ProjectFile::read(path, 4096);
    QVERIFY(!read.ok());
    QCOMPARE(read.error(), QStringLiteral("project.json supera el tamaño máximo permitido (4 KiB)."));
    QVERIFY(ProjectFile::read(path, big.size()).ok()); // exactly at the cap is fine
}

// The proposal is left out, the pieces open; the log says why.
void TestProjectFile::quotationJsonOverTheCapIsLeftOut()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("grande.dpro"));
    const QByteArray big = "{\"x\": \"" + QByteArray(8192, 'a') + "\"}";
    write_zip(path, {{"project.json", R"({"version": "1.0", "pieces": [{"id": 1}]})"}, {"quotation.json", big}});
    // Has to exist before the read, as it is there to catch the lines logged during it.
    vdlog::Capture log;
    const auto read = ProjectFile::read(path, 4096);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QCOMPARE(read->data_package["pieces"].size(), std::size_t(1));
    QVERIFY(read->quotation_data.is_object() && read->quotation_data.empty());
    QVERIFY(log.contains(QStringLiteral("WARNING - quotation.json supera el tamaño máximo permitido (4 KiB).")));
}

void TestProjectFile::zipBombAtTheRealCapIsRefused()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("bomba.dpro"));
    // One byte over the default limit, which is the one used when read() is given no other.
    write_bomb(path, zip_uint64_t(ProjectFile::kMaxMemberBytes) + 1);
    // The file on disk stays small, so the refusal has to come from the unpacked size.
    QVERIFY(QFileInfo(path).size() < 2 * 1024 * 1024);
    const auto read = ProjectFile::read(path);
    QVERIFY(!read.ok());
    QVERIFY(read.error().contains(QStringLiteral("tamaño máximo")));
}

void TestProjectFile::plainJsonProjectIsRead()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("viejo.zqp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The whole file is the project record, with no archive around it and so no quotation.
    file.write(R"({"version": "1.0", "client_data": {"cliente": "Muñoz"}, "pieces": []})");
    file.close();
    const auto read = ProjectFile::read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QCOMPARE(QString::fromStdString(read->data_package["client_data"]["cliente"].get<std::string>()),
             QStringLiteral("Muñoz"));
    QVERIFY(read->quotation_data.empty());
}

void TestProjectFile::plainJsonOverTheCapIsRefused()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("grande.zqp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 5009 bytes in all; the limit applies to the plain form as well as to archive members.
    file.write("{\"x\": \"" + QByteArray(5000, 'a') + "\"}");
    file.close();
    const auto read = ProjectFile::read(path, 4096);
    QVERIFY(!read.ok());
    QVERIFY(read.error().contains(QStringLiteral("tamaño máximo")));
}

// `kind` picks how badInputIsRefused() builds the file, `reason` is the full message for the user,
// and `logged` is a part the log line must contain; an empty one is not checked.
void TestProjectFile::badInputIsRefused_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("reason"); // %1 stands for the path
    QTest::addColumn<QString>("logged"); // the library's words, in the log only
    const QString damaged = QStringLiteral("El archivo de proyecto está dañado o incompleto.");
    QTest::newRow("neither zip nor json")
        << QByteArray("text")
        << QStringLiteral("El archivo no es un proyecto: ni un archivo ZIP ni un JSON válido (línea 1, columna 1).")
        << QStringLiteral("[json.exception.parse_error.101]");
    QTest::newRow("plain json list") << QByteArray(
        "list") << QStringLiteral("El archivo no es un proyecto: ni un archivo ZIP ni un objeto JSON.")
                                     << QString();
    // The content is {roto, so the parser stops at the first letter after the bracket, which is
    // column 2.
    QTest::newRow("project.json not json")
        << QByteArray("zip-bad-project") << QStringLiteral("project.json no es un JSON válido (línea 1, columna 2).")
        << QStringLiteral("parse_error");
    // Two spaces come before the bad word on the third line, hence column 3.
    QTest::newRow("project.json broken on its third line")
        << QByteArray("zip-bad-project-lines")
        << QStringLiteral("project.json no es un JSON válido (línea 3, columna 3).") << QStringLiteral("parse_error");
    QTest::newRow("quotation.json not an object")
        << QByteArray("zip-bad-quotation") << QStringLiteral("quotation.json no es un objeto JSON.") << QString();
    QTest::newRow("central directory cut off")
        << QByteArray("damaged") << damaged << QStringLiteral("Not a zip archive");
    QTest::newRow("archive cut in half") << QByteArray("half") << damaged << QString();
    QTest::newRow("member data corrupted")
        << QByteArray("corrupt-member") << damaged << QStringLiteral("project.json: ");
    QTest::newRow("zip without project.json")
        << QByteArray("no-project") << QStringLiteral("El archivo no contiene \"project.json\".") << QString();
    QTest::newRow("missing file") << QByteArray("missing") << QStringLiteral("El archivo no existe: %1") << QString();
    QTest::newRow("empty file") << QByteArray("empty") << QStringLiteral("El archivo está vacío.") << QString();
}

// Builds one bad file for each row and opens it. The kind "missing" matches no branch below, so
// nothing is written and the read meets a path that does not exist.
void TestProjectFile::badInputIsRefused()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, reason);
    QFETCH(QString, logged);
    TestEnv env;
    const QString path = env.file(QStringLiteral("malo.dpro"));
    // The file object closes when the lambda returns, so the bytes are on disk before the read.
    auto write_plain = [&](const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Opened for reading and writing because opening for writing alone would empty the file before
    // it is cut.
    auto cut = [&](qsizetype keep) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(keep));
    };
    // A member with enough text that its compressed data is well away from the headers.
    QByteArray long_member = "{\"pieces\": [";
    for (int i = 0; i < 400; ++i)
        long_member +=
            "{\"id\": " + QByteArray::number(i) + ", \"mat\": \"Melamina " + QByteArray::number(i * 7) + "\"},";
    // The loop leaves a comma after its last piece, so an empty object follows to keep the JSON
    // valid; the rows that use it then fail for the damage alone.
    long_member += "{}]}";
    if (kind == "text")
        write_plain("esto no es un proyecto");
    else if (kind == "list")
        write_plain("[1, 2, 3]");
    else if (kind == "zip-bad-project")
        write_zip(path, {{"project.json", "{roto"}, {"quotation.json", "{}"}});
    else if (kind == "zip-bad-project-lines")
        write_zip(path, {{"project.json", "{\n  \"a\": 1,\n  oops\n}"}});
    else if (kind == "zip-bad-quotation")
        write_zip(path, {{"project.json", "{}"}, {"quotation.json", "[]"}});
    else if (kind == "damaged") {
        write_zip(path, {{"project.json", long_member}});
        // The closing record of an archive without a comment is 22 bytes long, so cutting 30 also
        // takes the last 8 bytes of the directory before it.
        cut(QFileInfo(path).size() - 30); // the end of the central directory is gone
    } else if (kind == "half") {
        write_zip(path, {{"project.json", long_member}});
        cut(QFileInfo(path).size() / 2);
    } else if (kind == "corrupt-member") {
        write_zip(path, {{"project.json", long_member}});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Changes 60 bytes inside the compressed data. The local header and the name take only the
        // first 42 bytes or so, and the length stays the same, so the archive still opens and the
        // fault shows only when the member is unpacked.
        for (qsizetype i = 200; i < 260; ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
        // Reading left the position at the end; without going back, the changed bytes would be
        // added after the old ones.
        file.seek(0);
        file.write(bytes);
    } else if (kind == "no-project")
        write_zip(path, {{"quotation.json", "{}"}, {"otros/project.json", "{}"}});
    else if (kind == "empty")
        write_plain(QByteArray());
    // Created after the input has been built, so that the only lines it holds come from the read.
    vdlog::Capture log;
    const auto read = ProjectFile::read(path);
    QVERIFY(!read.ok());
    // The path matters only in the row for the missing file, whose text holds the %1.
    QCOMPARE(read.error(), reason.arg(path));
    QVERIFY(!read.error().contains(QStringLiteral("json.exception")));
    // A refusal is logged exactly once, and that line names the path; the parser's own words may
    // appear there but not in the message for the user.
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().startsWith(QStringLiteral("ERROR - Error cargando proyecto: ") + path + u':'),
             qPrintable(log.lines().first()));
    if (!logged.isEmpty())
        QVERIFY2(log.contains(logged), qPrintable(log.lines().join(u'\n')));
}

// The plain-JSON open sizes its buffer by the file, not by the limit: a
// limit far beyond any memory still opens a small file.
void TestProjectFile::plainJsonReadIsSizedByTheFile()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("viejo.zqp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"version": "1.0", "pieces": []})");
    file.close();
    // 2 to the power of 42 bytes is 4 TiB, far more than could be set aside for a file of a few
    // dozen bytes.
    const auto read = ProjectFile::read(path, qint64(1) << 42);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QCOMPARE(QString::fromStdString(read->data_package["version"].get<std::string>()), QStringLiteral("1.0"));
}

void TestProjectFile::saveOverTheCapIsRefused_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::newRow("project.json") << QByteArray("project.json");
    QTest::newRow("quotation.json") << QByteArray("quotation.json");
}

// What the open would refuse is never written, and the previous file stays.
void TestProjectFile::saveOverTheCapIsRefused()
{
    QFETCH(QByteArray, member);
    TestEnv env;
    const QString path = env.file(QStringLiteral("obra.dpro"));
    ProjectFile good;
    good.data_package = sample_package();
    // The small sample fits under the same limit that refuses the larger project below, and gives
    // the earlier file to protect.
    QVERIFY(good.write(path, 4096).ok());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // A copy with only one of its two parts made too large, so the message has to name that part.
    ProjectFile big = good;
    // {"notas": 6,000 letters} is 6,017 bytes as written: 6 KiB rounded up.
    (member == "project.json" ? big.data_package : big.quotation_data) = Json{{"notas", std::string(6000, 'n')}};
    const auto result = big.write(path, 4096);
    QVERIFY(!result.ok());
    QCOMPARE(result.error(),
             QStringLiteral("El proyecto no se guardó: ") + QString::fromLatin1(member)
                 + QStringLiteral(" ocuparía 6 KiB y el tamaño máximo permitido es 4 KiB."));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("obra.dpro")});
    // The same project saves under 1 MiB, which shows that the limit alone stopped it before.
    QVERIFY(big.write(path, 1 << 20).ok()); // under a larger limit it saves
}

void TestProjectFile::otherMembersAreNeverUnpacked()
{
    TestEnv env;
    // The archive lies one folder down, so a member named ../evil.txt would land in the test's
    // root, where it can be looked for.
    QDir(env.root()).mkpath(QStringLiteral("work"));
    const QString path = env.file(QStringLiteral("work/raro.dpro"));
    write_zip(path, {{"../evil.txt", "x"}, {"/tmp/evil2.txt", "x"}, {"project.json", "{}"}});
    const auto read = ProjectFile::read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QVERIFY(!QFile::exists(env.file(QStringLiteral("evil.txt"))));
    // Unpacking by way of the temporary folder would leave something here, so it has to be empty
    // as well.
    QCOMPARE(QDir(env.file(QStringLiteral("tmp"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QCOMPARE(QDir(env.file(QStringLiteral("work"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("raro.dpro")});
}

void TestProjectFile::failedSaveKeepsThePreviousFile()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("bueno.dpro"));
    ProjectFile good;
    good.data_package = sample_package();
    QVERIFY(good.write(path).ok());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    ProjectFile bad;
    bad.data_package = Json::object({{"cliente", std::string("\xFF\xFE roto")}}); // not UTF-8: cannot be written
    // The text that cannot be written comes back as a failed result and not as an exception.
    const auto result = bad.write(path);
    QVERIFY(!result.ok());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // Only the earlier file remains, so a half-done save left nothing beside it.
    QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bueno.dpro")});

    // A target folder that does not exist fails cleanly too.
    QVERIFY(!good.write(env.file(QStringLiteral("no/existe/x.dpro"))).ok());
}
