// The two drawing entry points: what becomes a page, what a failure leaves
// on disk and in the log, where a path lands.
#include "test_documents.h"

#include "../exports/export_test_support.h"
#include "base/drawing/planos_documentos.h"
#include "base/exports/output_file.h"
#include "base/paths/paths.h"
#include "base/settings/logger.h"
#include "documents_test_support.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace drawing;
using namespace documents_test;
using exports_test::pdf_page_size;
using exports_test::pdf_pages;
using exports_test::pdf_text;

namespace {

constexpr const char *kA4 = "595 x 842 pts (A4)";

// A list item from its JSON form: {"snapshot": id} is a piece snapshot with
// a drawable panel; anything else is handed on as the JSON value itself.
std::vector<PlanoItem> items_from(const Json &list)
{
    // The order of the list is kept, since the tests compare pages by position.
    std::vector<PlanoItem> items;
    for (const Json &value : list) {
        if (value.is_object() && value.contains("snapshot"))
            items.emplace_back(pieza(QString::fromStdString(value["snapshot"].get<std::string>())));
        else
            items.emplace_back(value);
    }
    return items;
}

// Sends the same data through either entry point, so that one test body covers both. In the
// consolidated case a drawable piece comes first and `datos` is the second page, so a failure
// there comes after a good page and must still fail the whole document.
PlanoResult write_with(const QString &entry, const Json &datos, const QString &path)
{
    if (entry == QLatin1String("individual"))
        return generar_plano_mecanizado(datos, QStringLiteral("MEC-01"), path, QStringLiteral("LATERAL"));
    return generar_planos_consolidados(
        {pieza(QStringLiteral("MEC-01")), DrawingPieceSnapshot{datos, QStringLiteral("MEC-02"), {}}}, path);
}

// The two entry points log under different texts; the choice here must match the one in
// write_with.
QString log_prefix(const QString &entry)
{
    return entry == QLatin1String("individual") ? QStringLiteral("Error crítico al generar plano individual: ")
                                                : QStringLiteral("Error crítico al generar planos consolidados: ");
}

} // namespace

// The fault injector is global to the process, so each test starts without one, whatever ran
// before.
void TestDrawingDocuments::init()
{
    exports::set_write_fault_injector({});
}

// QTest calls this after each test row, also when a check failed and returned early, so the tests
// need not undo their own injector or base path.
void TestDrawingDocuments::cleanup()
{
    exports::set_write_fault_injector({});
    paths_testing::set_base_path_override(QString());
}

void TestDrawingDocuments::consolidatedItems_data()
{
    QTest::addColumn<Json>("items");
    QTest::addColumn<QStringList>("pages"); // a text each page shows, in order

    const Json drawable = panel_data(3);
    QTest::newRow("piece snapshot") << Json::array({{{"snapshot", "MEC-01"}}}) << exports_test::texts({"MEC-01"});
    // An empty map is not skipped: it gets an error page, with "S/D" standing where the id would
    // be.
    QTest::newRow("map without data or id")
        << Json::array({Json::object()}) << exports_test::texts({"[S/D] - ERROR DE DATOS"});
    QTest::newRow("map with an id, no data")
        << Json::array({{{"id_mecanizado", "MEC-09"}}}) << exports_test::texts({"[MEC-09] - ERROR DE DATOS"});
    QTest::newRow("map with data, id and label")
        << Json::array({{{"datos_plano", drawable}, {"id_mecanizado", "MEC-03"}, {"etiq", "PUERTA"}}})
        << exports_test::texts({"PUERTA"});
    // Of the six values only the snapshot gives a page, so the document must have exactly one.
    QTest::newRow("numbers, texts, null and booleans give no page")
        << Json::array({5, "texto", {{"snapshot", "MEC-04"}}, nullptr, true, 2.5}) << exports_test::texts({"MEC-04"});
    // The error page keeps its place between the two pieces, and the ids are out of alphabetical
    // order so that sorting would show.
    QTest::newRow("list order kept") << Json::array(
        {{{"snapshot", "MEC-02"}}, Json::object(), {{"snapshot", "MEC-01"}}})
                                     << exports_test::texts({"MEC-02", "[S/D] - ERROR DE DATOS", "MEC-01"});
}

void TestDrawingDocuments::consolidatedItems()
{
    QFETCH(Json, items);
    QFETCH(QStringList, pages);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("00_PLANOS_UNIFICADOS.pdf"));

    // Has to exist before the call to catch its lines. An error page is an ordinary result here
    // and logs nothing.
    vdlog::Capture log;
    QVERIFY(generar_planos_consolidados(items_from(items), path).ok());
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(pdf_pages(path), int(pages.size())); // one page per drawn item, none trailing
    QCOMPARE(pdf_page_size(path), QString::fromLatin1(kA4));
    for (int i = 0; i < pages.size(); ++i)
        QVERIFY2(pdf_text(path, i + 1).contains(pages[i]), qPrintable(pages[i]));
}

void TestDrawingDocuments::drawingDataNotAMap_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<Json>("datos");
    // Two entry points with three kinds of wrong value give six rows.
    for (const char *entry : {"individual", "consolidated"}) {
        QTest::addRow("%s, a number", entry) << QString::fromLatin1(entry) << Json(5);
        QTest::addRow("%s, a text", entry) << QString::fromLatin1(entry) << Json("lpx=600");
        QTest::addRow("%s, a list", entry) << QString::fromLatin1(entry) << Json::array({600, 400});
    }
}

void TestDrawingDocuments::drawingDataNotAMap()
{
    QFETCH(QString, entry);
    QFETCH(Json, datos);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MEC-01.pdf"));
    // The content need not be a valid PDF, because it is only compared byte by byte after the
    // failure.
    const QByteArray older("%PDF-1.4 older drawing, kept byte for byte");
    write_file(path, older);

    vdlog::Capture log;
    const PlanoResult result = write_with(entry, datos, path);
    QVERIFY(result.failed());
    QVERIFY(!result.error.isEmpty());
    // Exactly one line: a failure logged again at a second level would be caught here.
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(log.lines().first().startsWith(QStringLiteral("ERROR - ") + log_prefix(entry)));
    QCOMPARE(read_file(path), older);
    QCOMPARE(files_in(dir.path()), exports_test::texts({"MEC-01.pdf"})); // no temporary file left either
}

void TestDrawingDocuments::emptyListGivesOneBlankPage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vacio.pdf"));
    // No items is a success and not an error, and the file still has a page of the usual size.
    QVERIFY(generar_planos_consolidados({}, path).ok());
    QCOMPARE(pdf_pages(path), 1);
    QCOMPARE(pdf_page_size(path), QString::fromLatin1(kA4));
    QVERIFY(pdf_text(path).trimmed().isEmpty());

    // A list with nothing drawable is the same.
    QVERIFY(generar_planos_consolidados({PlanoItem(Json(1)), PlanoItem(Json("x"))}, path).ok());
    // The same path is written again, so this reads the second document and not the first.
    QCOMPARE(pdf_pages(path), 1);
}

void TestDrawingDocuments::deniedOrFailedWrite_data()
{
    // `err` is the system error given to the write, and `denied` tells which of the two outcomes
    // must follow.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("err");
    QTest::addColumn<bool>("denied");
    for (const char *entry : {"individual", "consolidated"}) {
        // EACCES and EPERM are both reported as a denied write, which the user can solve by
        // closing the file. ENOSPC stands for the other errors, which count as failures.
        QTest::addRow("%s, EACCES", entry) << QString::fromLatin1(entry) << EACCES << true;
        QTest::addRow("%s, EPERM", entry) << QString::fromLatin1(entry) << EPERM << true;
        QTest::addRow("%s, ENOSPC", entry) << QString::fromLatin1(entry) << ENOSPC << false;
    }
}

void TestDrawingDocuments::deniedOrFailedWrite()
{
    QFETCH(QString, entry);
    QFETCH(int, err);
    QFETCH(bool, denied);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MEC-01.pdf"));
    const QByteArray older("older file held open by a viewer");
    write_file(path, older);
    // Only this exact target fails; 0 lets a write go on. Both values are captured by copy because
    // the injector stays set until cleanup(), after this function's locals are gone.
    exports::set_write_fault_injector([path, err](const QString &target) { return target == path ? err : 0; });

    vdlog::Capture log;
    const PlanoResult result = write_with(entry, panel_data(), path);
    // Checked before the outcomes part: denied or failed, the older file stays whole and no
    // temporary file remains beside it.
    QCOMPARE(read_file(path), older);
    QCOMPARE(files_in(dir.path()), exports_test::texts({"MEC-01.pdf"}));
    // The system's text can vary with platform and locale, so it is asked for here instead of
    // being written out.
    const QString reason = QString::fromLocal8Bit(std::strerror(err));
    // A denied write gives the user a fixed message, keeps the system's reason in `cause` and logs
    // nothing. Another failure logs one line that holds the reason.
    if (denied) {
        QVERIFY(result.denied());
        QCOMPARE(result.error, QStringLiteral("Cierre el archivo PDF antes de intentar exportarlo nuevamente."));
        QVERIFY2(result.cause.contains(reason), qPrintable(result.cause));
        QVERIFY(log.lines().isEmpty());
    } else {
        QVERIFY(result.failed());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().contains(log_prefix(entry)));
        QVERIFY(log.lines().first().contains(reason));
    }
}

void TestDrawingDocuments::missingFoldersMade()
{
    QTemporaryDir dir;
    // None of the three folders exists yet; the call has to make them all.
    const QString path = dir.filePath(QStringLiteral("obra/planos/cocina/MEC-01.pdf"));
    QVERIFY(generar_plano_mecanizado(panel_data(), QStringLiteral("MEC-01"), path).ok());
    QCOMPARE(pdf_pages(path), 1);

    // A file where a folder should be is a failure, told and logged.
    write_file(dir.filePath(QStringLiteral("bloqueo")), "x");
    vdlog::Capture log;
    const PlanoResult blocked = generar_plano_mecanizado(panel_data(), QStringLiteral("MEC-01"),
                                                         dir.filePath(QStringLiteral("bloqueo/a/MEC-01.pdf")));
    QVERIFY(blocked.failed());
    QVERIFY(log.contains(QStringLiteral("Error crítico al generar plano individual: ")));
}

void TestDrawingDocuments::relativePathFollowsOutputRule_data()
{
    QTest::addColumn<bool>("base_writable");
    QTest::newRow("writable application folder") << true;
    QTest::newRow("application folder missing: Documents") << false;
}

void TestDrawingDocuments::relativePathFollowsOutputRule()
{
    QFETCH(bool, base_writable);
    TestEnv env;
    // The second folder is never made, which is what sends the output to Documents.
    const QString base = base_writable ? env.file(QStringLiteral("app")) : env.file(QStringLiteral("no/such/app"));
    if (base_writable)
        QDir().mkpath(base);
    // Must be set before the drawing call, which is where the relative path is resolved.
    paths_testing::set_base_path_override(base);

    const QString relative = QStringLiteral("planos/MEC-05.pdf");
    const PlanoResult result = generar_plano_mecanizado(panel_data(), QStringLiteral("MEC-05"), relative);
    QVERIFY(result.ok());
    // The "planos" subfolder is kept under either base, for example
    // home/Documents/planos/MEC-05.pdf.
    const QString expected =
        (base_writable ? base : env.file(QStringLiteral("home/Documents"))) + QLatin1Char('/') + relative;
    QVERIFY2(QFileInfo::exists(expected), qPrintable(expected));
    QVERIFY(pdf_text(expected).contains(QStringLiteral("MEC-05")));
}

void TestDrawingDocuments::nothingSetOnDocument()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MEC-01.pdf"));
    QVERIFY(generar_plano_mecanizado(panel_data(), QStringLiteral("MEC-01"), path, QStringLiteral("Lateral")).ok());
    const QString info = exports_test::run_tool(QStringLiteral("pdfinfo"), {path});
    for (const char *field : {"Title", "Author", "Subject", "Keywords", "Creator"}) {
        // Only blanks and tabs are skipped after the colon: "\s" would also cross the line end and
        // capture the next field's text. "Title:   Plano" would capture "Plano" and fail, while an
        // empty or absent field captures nothing and passes.
        const QRegularExpression re(QLatin1String(field) + QStringLiteral(":[ \\t]*(\\S.*)?$"),
                                    QRegularExpression::MultilineOption);
        QVERIFY2(re.match(info).captured(1).isEmpty(), field);
    }
}
