// The members of a project file: the saved estimate ("costos.json") beside the
// pieces and the proposal, and members the reader does not know, which it
// leaves alone (so an older build opens a file with the estimate, and this
// build opens one with members of a newer build).
#include "test_project_file.h"

#include "base/core/json_metatype.h"
#include "base/project/project_file.h"
#include "support/test_env.h"
#include "support/zip_fixture.h"

#include <QTest>

#include <zip.h>

namespace {

// Both texts are compared only after parsing and dumping, so the blanks in them do not matter.
const QByteArray kPackage = R"({"version": "1.0", "client_data": {"cliente": "Ana"}, "pieces": []})";
const QByteArray kQuotation = R"({"areas": [{"investment": 1796.69}]})";

// Lists the names in archive order, so the comparison in estimateMember checks the order of the
// members as well as their presence. An archive that cannot be opened gives one marker name, which
// fails the comparison with a readable text.
QStringList member_names(const QString &path)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {QStringLiteral("<no archive>")};
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
    // The archive was only read, so it is closed without writing. The names are already copied
    // into QStrings; the pointers from zip_get_name belong to the archive and end here.
    zip_discard(archive);
    return names;
}

} // namespace

void TestProjectMembers::estimateMember_data()
{
    QTest::addColumn<Json>("estimate");
    QTest::addColumn<QStringList>("members");
    const Json saved = {{"formato", 1}, {"secciones", Json::array()}, {"utilidad", 30.0}};
    QTest::newRow("saved estimate") << saved
                                    << QStringList{QStringLiteral("project.json"), QStringLiteral("quotation.json"),
                                                   QStringLiteral("costos.json")};
    // An empty object stands for no estimate: the writer leaves costos.json out, and the read
    // gives an empty object back.
    QTest::newRow("no estimate, no member")
        << Json::object() << QStringList{QStringLiteral("project.json"), QStringLiteral("quotation.json")};
}

void TestProjectMembers::estimateMember()
{
    QFETCH(Json, estimate);
    QFETCH(QStringList, members);
    TestEnv env;
    const QString path = env.file(QStringLiteral("obra.dpro"));
    ProjectFile file;
    file.data_package = Json::parse(kPackage);
    file.quotation_data = Json::parse(kQuotation);
    file.estimate_data = estimate;
    QVERIFY(file.write(path).ok());
    QCOMPARE(member_names(path), members);
    const Result<ProjectFile> back = ProjectFile::read(path);
    QVERIFY(back.ok());
    // Comparing the dumped texts also checks the kind of each number: 30.0 that came back as the
    // integer 30 would be equal by value but not as text.
    QCOMPARE(back->estimate_data.dump(), estimate.dump());
    QCOMPARE(back->quotation_data.dump(), file.quotation_data.dump());
    QCOMPARE(back->data_package.dump(), file.data_package.dump());
}

void TestProjectMembers::otherMembersLeftAlone_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("estimate"); // what the read holds as the estimate
    QTest::newRow("a member of a newer build")
        << QByteArray("plantillas.json") << QByteArray("{\"x\": [1, 2]}") << QByteArray("{}");
    // The length is given because the bytes are no plain text: 0x89, P, N, G, CR and LF make 6.
    QTest::newRow("a folder and an image")
        << QByteArray("imagenes/logo.png") << QByteArray("\x89PNG\r\n", 6) << QByteArray("{}");
    // The text breaks off inside the list. The read as a whole must still succeed, with an empty
    // estimate.
    QTest::newRow("estimate that is no JSON")
        << QByteArray("costos.json") << QByteArray("{\"secciones\": [") << QByteArray("{}");
    QTest::newRow("estimate that is no object")
        << QByteArray("costos.json") << QByteArray("[1, 2, 3]") << QByteArray("{}");
    QTest::newRow("estimate") << QByteArray("costos.json") << QByteArray("{\"utilidad\": 30.0}")
                              << QByteArray("{\"utilidad\":30.0}");
}

void TestProjectMembers::otherMembersLeftAlone()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, estimate);
    TestEnv env;
    const QString path = env.file(QStringLiteral("obra.dpro"));
    // The extra member lies between the two known ones, so the quotation must be found behind it.
    write_zip(path, {{"project.json", kPackage}, {name, data}, {"quotation.json", kQuotation}});
    const Result<ProjectFile> read = ProjectFile::read(path);
    // error() is asked for only after a failed read, whenever the macro evaluates its message.
    QVERIFY2(read.ok(), qPrintable(read.ok() ? QString() : read.error()));
    QCOMPARE(read->data_package.dump(), Json::parse(kPackage).dump());
    QCOMPARE(read->quotation_data.dump(), Json::parse(kQuotation).dump());
    QCOMPARE(QByteArray::fromStdString(read->estimate_data.dump()), estimate);
}
