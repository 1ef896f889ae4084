/*
 * Runs export_table_pdf from a list of pieces to the finished files and checks the result in three
 * places: the returned ExportResult, the folder listing and the text read back from each PDF.
 * make_pieces turns JSON maps into the list the exporter takes, and files_in gives the folder
 * content in a fixed order. The cases cover grouping by material, file naming, a write denied
 * halfway through and a folder that does not exist. The write fault injector outlives the call
 * that sets it, so a test that installs one has to clear it again.
 */
#include "test_exports.h"

#include "base/exports/cutlist_exports.h"
#include "base/exports/output_file.h"
#include "base/settings/logger.h"
#include "export_test_support.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>

using namespace exports;
using namespace exports_test;

namespace {

PiezaList make_pieces(const std::vector<Json> &maps)
{
    PiezaList list;
    for (const Json &m : maps)
        list.push_back(std::make_shared<Pieza>(m));
    return list;
}

const Json kClient = {{"cliente", "Obra Lima"}, {"fecha", "2024-06-30"}};

QStringList files_in(const QString &dir)
{
    // Hidden files are listed too, so a leftover dot file would break the comparisons. The sort is
    // case-sensitive and puts "AB" before "ab"; expected lists must follow that order.
    QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    return files;
}

} // namespace

void TestPdfCutList::oneDocumentPerMaterial()
{
    TestEnv env;
    // Ids and materials are deliberately out of order. " Tablero 18mm" and "Tablero 18mm" differ
    // by a leading blank and must end in one group, while the blank material becomes "Sin
    // Material".
    const PiezaList job = make_pieces({
        {{"id", 7},
         {"mat", " Tablero 18mm"},
         {"cant", "3"},
         {"l", "720"},
         {"a", "560"},
         {"l_corte", 716.0},
         {"a_corte", 556.0},
         {"id_mecanizado", "MEC-03"},
         {"etiq", "Lateral"}},
        {{"id", 2}, {"mat", "Blanco/Negro 18mm"}, {"cant", "1"}, {"l", "300"}, {"a", "200"}, {"corte", "Corte 45"}},
        {{"id", 9},
         {"mat", "Tablero 18mm"},
         {"cant", "2"},
         {"l", "500"},
         {"a", "100"},
         {"corte", "Corte 45"},
         {"id_mecanizado", "MEC-04"}},
        {{"id", 1}, {"mat", " "}, {"cant", "1"}, {"l", "10"}, {"a", "10"}},
    });
    const ExportResult result = export_table_pdf(job, env.root(), kClient, QStringLiteral("netas"));
    QVERIFY(result.success);
    // Groups keep the order of first appearance and the material as displayed, slash included.
    // Only the file name loses the slash.
    QCOMPARE(result.groups, texts({"Tablero 18mm", "Blanco/Negro 18mm", "Sin Material"}));
    QCOMPARE(files_in(env.root()),
             texts({"Despiece - BlancoNegro 18mm.pdf", "Despiece - Sin Material.pdf", "Despiece - Tablero 18mm.pdf"}));
    const QString tablero = pdf_text(env.file(QStringLiteral("Despiece - Tablero 18mm.pdf")));
    QVERIFY(tablero.contains(QStringLiteral("Material: Tablero 18mm")));
    // A machining id without a "corte" text prints "Ver Plano"; with one, the id stands before
    // that text.
    QVERIFY(tablero.contains(QStringLiteral("[MEC-03] Ver Plano")));
    QVERIFY(tablero.contains(QStringLiteral("[MEC-04] Corte 45")));
    QVERIFY(tablero.contains(QStringLiteral("Total de piezas para Tablero 18mm: 5")));
    // In "netas" mode the first piece prints its l_corte and a_corte, 716 x 556. The second has
    // neither and falls back to l and a, 500 x 100. The total above is 3 + 2 = 5.
    QVERIFY(tablero.contains(QRegularExpression(QStringLiteral("\\n\\s*1\\s+3\\s+716\\s+556\\s"))));
    QVERIFY(tablero.contains(QRegularExpression(QStringLiteral("\\n\\s*2\\s+2\\s+500\\s+100\\s"))));
    const QString blanco = pdf_text(env.file(QStringLiteral("Despiece - BlancoNegro 18mm.pdf")));
    QVERIFY(blanco.contains(QStringLiteral("Material: Blanco/Negro 18mm")));
    QVERIFY(blanco.contains(QRegularExpression(QStringLiteral("\\s300\\s+200\\s.*Corte 45\\s+-"))));

    // Exporting again into the same folder replaces the files under the same names, and the first
    // piece now shows its full 720 x 560.
    const ExportResult totals = export_table_pdf(job, env.root(), kClient, QStringLiteral("totales"));
    QVERIFY(totals.success);
    const QString again = pdf_text(env.file(QStringLiteral("Despiece - Tablero 18mm.pdf")));
    QVERIFY(again.contains(QRegularExpression(QStringLiteral("\\n\\s*1\\s+3\\s+720\\s+560\\s"))));
    QVERIFY(again.contains(QStringLiteral("CORTES TOTALES")));
}

void TestPdfCutList::emptyListAndEqualNames()
{
    TestEnv env;
    QVERIFY(export_table_pdf(PiezaList{}, env.root(), kClient, QStringLiteral("netas")).success);
    QVERIFY(files_in(env.root()).isEmpty());

    const PiezaList job = make_pieces({{{"mat", "A/B"}}, {{"mat", "ab"}}, {{"mat", "///"}}});
    const ExportResult result = export_table_pdf(job, env.root(), kClient, QStringLiteral("netas"));
    QCOMPARE(result.groups, texts({"A/B", "ab", "///"}));
    // "A/B" becomes "AB", and "ab" collides with it when case is ignored, so it gets " (2)". "///"
    // loses every character and leaves an empty name, which is still written.
    QCOMPARE(files_in(env.root()), texts({"Despiece - .pdf", "Despiece - AB.pdf", "Despiece - ab (2).pdf"}));
    QVERIFY(pdf_text(env.file(QStringLiteral("Despiece - ab (2).pdf"))).contains(QStringLiteral("Material: ab")));
}

void TestPdfCutList::deniedThirdOfFive()
{
    TestEnv env;
    PiezaList job;
    for (int i = 1; i <= 5; ++i)
        job.push_back(std::make_shared<Pieza>(Json{{"mat", "M" + std::to_string(i)}, {"l", "100"}}));
    const QString third = env.file(QStringLiteral("Despiece - M3.pdf"));
    {
        QFile old(third);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("abierto en el visor");
    }
    vdlog::Capture log;
    // The injector gets the target path and returns an errno value, with 0 letting the write go
    // ahead. Only M3 is denied.
    set_write_fault_injector([](const QString &t) { return t.endsWith(QStringLiteral("M3.pdf")) ? EACCES : 0; });
    const ExportResult result = export_table_pdf(job, env.root(), kClient, QStringLiteral("netas"));
    // Cleared before the first check, because a failing QVERIFY returns from the function at once
    // and would leave the injector active for later tests.
    set_write_fault_injector({});
    QVERIFY(result.denied());
    QCOMPARE(result.permission_error->message,
             QStringLiteral("Cierre el archivo PDF antes de intentar exportarlo nuevamente."));
    QVERIFY(log.lines().isEmpty());
    // The export stops at the denied file: M1 and M2 stay on disk, M4 and M5 are not written, and
    // M3 is still the old file.
    QCOMPARE(files_in(env.root()), texts({"Despiece - M1.pdf", "Despiece - M2.pdf", "Despiece - M3.pdf"}));
    QFile f(third);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("abierto en el visor"));
}

void TestPdfCutList::missingFolderIsLoggedTwice()
{
    TestEnv env;
    vdlog::Capture log;
    const PiezaList job = make_pieces({{{"mat", "M"}}});
    const ExportResult result =
        export_table_pdf(job, env.file(QStringLiteral("falta")), kClient, QStringLiteral("netas"));
    // A missing folder is an ordinary failure, not a denial, and reports no groups. One log line
    // comes from building the PDF and the other from the export around it.
    QVERIFY(!result.success && !result.denied() && result.groups.isEmpty());
    QVERIFY(log.contains(QStringLiteral("ERROR - Error construyendo PDF de la tabla de despiece: ")));
    QVERIFY(log.contains(QStringLiteral("ERROR - Error exportando a PDF: ")));
}
