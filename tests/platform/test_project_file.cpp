#include "test_platform.h"

#include "base/project/project_file.h"
#include "support/test_env.h"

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
    int method = -1;
};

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
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            m.data.append(buf, qsizetype(n));
        zip_fclose(f);
        out.append(m);
    }
    zip_discard(archive);
    return out;
}

// Writes an archive with the given members as they are (stored or deflated).
void write_zip(const QString &path, const QList<QPair<QByteArray, QByteArray>> &members)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    for (const auto &[name, data] : members) {
        zip_source_t *src = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        QVERIFY(zip_file_add(archive, name.constData(), src, 0) >= 0);
    }
    QCOMPARE(zip_close(archive), 0);
}

// A member of `size` spaces streamed into the archive (nothing that large in memory).
struct Spaces
{
    zip_uint64_t size;
    zip_uint64_t done = 0;
};

zip_int64_t spaces_source(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto *s = static_cast<Spaces *>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: s->done = 0; return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min(len, s->size - s->done);
        std::memset(data, ' ', n);
        s->done += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE;
        st->size = s->size;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

void write_bomb(const QString &path, zip_uint64_t size)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    // Refused by its size alone, while inflating, before any parsing.
    static Spaces spaces{0};
    spaces = Spaces{size};
    zip_source_t *src = zip_source_function(archive, spaces_source, &spaces);
    const zip_int64_t index = zip_file_add(archive, "project.json", src, 0);
    QVERIFY(index >= 0);
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    QCOMPARE(zip_close(archive), 0);
}

Json sample_package()
{
    return Json::parse(R"({"version": "1.0",
        "client_data": {"cliente": "José Ñandú", "fecha": "", "celular": "", "direccion": "Av. Perú 123", "correo": ""},
        "ranura_config": {"dist": "18"},
        "enchapes_config": {"PVC Roble": {"espesor_real": 0.45, "color": "#EF4444"}},
        "pieces": [{"id": 1, "mueble": "Cocina", "mat": "Melamina 18mm", "cant": 2, "l": 600, "bl": "", "datos_plano": {}},
                   {"id": 2, "mueble": "Baño", "mat": "MDF 15mm", "cant": 1, "l": 720.5, "bl": "L1", "datos_plano": {"cortes": []}}]})");
}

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

void TestProjectFile::round_trip_through_a_real_zip()
{
    TestEnv env;
    ProjectFile project;
    project.data_package = sample_package();
    project.quotation_data = Json::parse(
        R"({"clientName": "Ana Ibáñez", "areas": [{"id": 1718000000.25, "specs": []}], "includeTax": true})");
    const QString path = env.file(QStringLiteral("Cocina Ñ.dpro"));
    QVERIFY2(project.write(path).ok(), qPrintable(project.write(path).error()));

    const QList<Member> members = read_members(path);
    QCOMPARE(members.size(), 2);
    QCOMPARE(members[0].name, QStringLiteral("project.json"));
    QCOMPARE(members[1].name, QStringLiteral("quotation.json"));
    QCOMPARE(members[0].method, int(ZIP_CM_DEFLATE));
    QCOMPARE(members[1].method, int(ZIP_CM_DEFLATE));
    QCOMPARE(members[1].data, QByteArray(kExpectedQuotation));

    const QByteArray text = members[0].data;
    QVERIFY(text.startsWith("{\n    \"version\": \"1.0\",\n    \"client_data\": {\n        \"cliente\": \"José Ñandú\",\n"));
    QVERIFY(text.contains("\n    \"pieces\": [\n        {\n            \"id\": 1,\n"));
    QVERIFY(text.contains("\"datos_plano\": {}\n"));
    QVERIFY(text.contains("\"cortes\": []\n"));
    QVERIFY(text.contains("\"l\": 720.5,"));
    QVERIFY(!text.contains("\\u"));                   // non-ASCII written as is
    QVERIFY(!text.startsWith("\xEF\xBB\xBF"));        // no byte-order mark
    QVERIFY(text.endsWith("}"));                      // no line break after the last bracket
    QCOMPARE(text.indexOf("\"version\""), 6);         // record order kept, not sorted
    QVERIFY(text.indexOf("\"client_data\"") < text.indexOf("\"ranura_config\""));
    QVERIFY(text.indexOf("\"ranura_config\"") < text.indexOf("\"enchapes_config\""));

    // No temporary file is left beside the target.
    QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Cocina Ñ.dpro")});
}

void TestProjectFile::empty_quotation_is_written_as_empty_object()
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

void TestProjectFile::reopened_equals_written()
{
    TestEnv env;
    ProjectFile project;
    project.data_package = sample_package();
    project.quotation_data = Json::parse(R"({"notes": "Entrega en 15 días", "banks": []})");
    const QString path = env.file(QStringLiteral("a.dpro"));
    QVERIFY(project.write(path).ok());
    // Saving over an existing project replaces it.
    project.data_package["version"] = "1.0";
    project.data_package["pieces"][0]["cant"] = 3;
    QVERIFY(project.write(path).ok());

    const auto read = ProjectFile::read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QCOMPARE(read->data_package.dump(), project.data_package.dump());   // order and number kinds too
    QCOMPARE(read->quotation_data.dump(), project.quotation_data.dump());
    QVERIFY(read->data_package["pieces"][1]["l"].is_number_float());
    QVERIFY(read->data_package["pieces"][0]["cant"].is_number_integer());
}

void TestProjectFile::zip_without_project_json_is_refused()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("sin_proyecto.dpro"));
    write_zip(path, {{"quotation.json", "{}"}, {"otros/project.json", "{}"}});
    const auto read = ProjectFile::read(path);
    QVERIFY(!read.ok());
    QVERIFY(read.error().contains(QStringLiteral("project.json")));
}

void TestProjectFile::zip_without_quotation_json_has_no_proposal()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("solo.dpro"));
    write_zip(path, {{"project.json", R"({"version": "1.0", "pieces": []})"}});
    const auto read = ProjectFile::read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QVERIFY(read->quotation_data.is_object() && read->quotation_data.empty());
    QCOMPARE(read->data_package["version"].get<std::string>(), std::string("1.0"));
}

void TestProjectFile::member_over_the_cap_is_refused_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::newRow("project.json too large") << QByteArray("project.json");
    QTest::newRow("quotation.json too large") << QByteArray("quotation.json");
}

void TestProjectFile::member_over_the_cap_is_refused()
{
    QFETCH(QByteArray, member);
    TestEnv env;
    const QString path = env.file(QStringLiteral("grande.dpro"));
    const QByteArray big = "{\"x\": \"" + QByteArray(4096, 'a') + "\"}";
    const QByteArray small = "{}";
    write_zip(path, {{"project.json", member == "project.json" ? big : small},
                     {"quotation.json", member == "quotation.json" ? big : small}});
    const auto read = ProjectFile::read(path, 4000);
    QVERIFY(!read.ok());
    QVERIFY(read.error().contains(QString::fromLatin1(member)));
    QVERIFY(read.error().contains(QStringLiteral("tamaño máximo")));
    QVERIFY(ProjectFile::read(path, big.size()).ok());   // exactly at the cap is fine
}

void TestProjectFile::zip_bomb_at_the_real_cap_is_refused()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("bomba.dpro"));
    write_bomb(path, zip_uint64_t(ProjectFile::kMaxMemberBytes) + 1);
    QVERIFY(QFileInfo(path).size() < 2 * 1024 * 1024);
    const auto read = ProjectFile::read(path);
    QVERIFY(!read.ok());
    QVERIFY(read.error().contains(QStringLiteral("tamaño máximo")));
}

void TestProjectFile::plain_json_project_is_read()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("viejo.zqp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"version": "1.0", "client_data": {"cliente": "Muñoz"}, "pieces": []})");
    file.close();
    const auto read = ProjectFile::read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QCOMPARE(QString::fromStdString(read->data_package["client_data"]["cliente"].get<std::string>()),
             QStringLiteral("Muñoz"));
    QVERIFY(read->quotation_data.empty());
}

void TestProjectFile::plain_json_over_the_cap_is_refused()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("grande.zqp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"x\": \"" + QByteArray(5000, 'a') + "\"}");
    file.close();
    const auto read = ProjectFile::read(path, 4096);
    QVERIFY(!read.ok());
    QVERIFY(read.error().contains(QStringLiteral("tamaño máximo")));
}

void TestProjectFile::bad_input_is_refused_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("neither zip nor json") << QByteArray("text") << QStringLiteral("JSON válido");
    QTest::newRow("plain json list") << QByteArray("list") << QStringLiteral("objeto JSON");
    QTest::newRow("project.json not json") << QByteArray("zip-bad-project") << QStringLiteral("project.json");
    QTest::newRow("quotation.json not an object") << QByteArray("zip-bad-quotation")
                                                  << QStringLiteral("quotation.json");
    QTest::newRow("damaged archive") << QByteArray("damaged") << QString();
    QTest::newRow("missing file") << QByteArray("missing") << QStringLiteral("no existe");
    QTest::newRow("empty file") << QByteArray("empty") << QString();
}

void TestProjectFile::bad_input_is_refused()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, fragment);
    TestEnv env;
    const QString path = env.file(QStringLiteral("malo.dpro"));
    auto write_plain = [&](const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    if (kind == "text")
        write_plain("esto no es un proyecto");
    else if (kind == "list")
        write_plain("[1, 2, 3]");
    else if (kind == "zip-bad-project")
        write_zip(path, {{"project.json", "{roto"}, {"quotation.json", "{}"}});
    else if (kind == "zip-bad-quotation")
        write_zip(path, {{"project.json", "{}"}, {"quotation.json", "[]"}});
    else if (kind == "damaged") {
        write_zip(path, {{"project.json", QByteArray(2000, 'x')}});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes.truncate(bytes.size() - 30);   // the central directory is cut
        file.resize(0);
        file.write(bytes);
    } else if (kind == "empty")
        write_plain(QByteArray());
    const auto read = ProjectFile::read(path);
    QVERIFY(!read.ok());
    QVERIFY(!read.error().isEmpty());
    if (!fragment.isEmpty())
        QVERIFY2(read.error().contains(fragment), qPrintable(read.error()));
}

void TestProjectFile::other_members_are_never_unpacked()
{
    TestEnv env;
    QDir(env.root()).mkpath(QStringLiteral("work"));
    const QString path = env.file(QStringLiteral("work/raro.dpro"));
    write_zip(path, {{"../evil.txt", "x"}, {"/tmp/evil2.txt", "x"}, {"project.json", "{}"}});
    const auto read = ProjectFile::read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QVERIFY(!QFile::exists(env.file(QStringLiteral("evil.txt"))));
    QCOMPARE(QDir(env.file(QStringLiteral("tmp"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QCOMPARE(QDir(env.file(QStringLiteral("work"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("raro.dpro")});
}

void TestProjectFile::failed_save_keeps_the_previous_file()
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
    bad.data_package = Json::object({{"cliente", std::string("\xFF\xFE roto")}});   // not UTF-8: cannot be written
    const auto result = bad.write(path);
    QVERIFY(!result.ok());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bueno.dpro")});

    // A target folder that does not exist fails cleanly too.
    QVERIFY(!good.write(env.file(QStringLiteral("no/existe/x.dpro"))).ok());
}
