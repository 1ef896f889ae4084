/*
 * Checks the helpers the exports share, plus how failed writes and their log lines behave. The
 * table-driven tests come in pairs: Qt Test calls the slot ending in _data to fill the rows, then
 * runs its partner once for each row, and QFETCH reads the columns by name. Name, text, path and
 * grouping checks work on values in memory. The last two tests reach the disk: one replaces a file
 * inside a TestEnv folder while faults are injected, the other runs whole exports into a folder
 * that must not exist. An injected fault stays set until it is cleared, so it has to be removed
 * before other writes.
 */
#include "test_exports.h"

#include "base/exports/cutlist_exports.h"
#include "base/exports/export_common.h"
#include "base/exports/output_file.h"
#include "base/settings/logger.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>

using namespace exports;

void TestExportCommon::safeFileNamePart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("slash dropped") << QStringLiteral("Roble/Nogal 18mm") << QStringLiteral("RobleNogal 18mm");
    QTest::newRow("accents and ñ kept") << QStringLiteral("Diseño Émile 15mm") << QStringLiteral("Diseño Émile 15mm");
    QTest::newRow("kept punctuation") << QStringLiteral("MDF-1.5+x") << QStringLiteral("MDF-1.5+x");
    // Trimming has to follow the dropping: here the slashes are the outer characters, so trimming
    // first would leave " Tablero " with its blanks.
    QTest::newRow("blanks trimmed after dropping") << QStringLiteral("/ Tablero /") << QStringLiteral("Tablero");
    // The result may be empty; no replacement name is made up at this level.
    QTest::newRow("only dropped characters") << QStringLiteral("///") << QString();
    // Letters and digits are judged by Unicode, not ASCII: the last character is an Arabic-Indic
    // digit.
    QTest::newRow("other scripts kept") << QStringLiteral("板材 ٣") << QStringLiteral("板材 ٣");
    QTest::newRow("tab and colon dropped") << QStringLiteral("A:\tB") << QStringLiteral("AB");
}

void TestExportCommon::safeFileNamePart()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(safe_file_name_part(name), expected);
}

// One object serves all the claims, because each answer depends on the names handed out before it.
void TestExportCommon::uniqueFileNames()
{
    UniqueFileNames names;
    QCOMPARE(names.claim(QStringLiteral("Obra - RobleNogal"), QStringLiteral(".xlsx")),
             QStringLiteral("Obra - RobleNogal.xlsx"));
    // Names that differ only in letter case count as equal, since a file system that ignores case
    // would put both in one file. The claimed spelling is kept in the answer.
    QCOMPARE(names.claim(QStringLiteral("Obra - robleNOGAL"), QStringLiteral(".xlsx")),
             QStringLiteral("Obra - robleNOGAL (2).xlsx"));
    // The count runs across spellings: the first claim took the plain name and the second took
    // (2), so this one gets (3).
    QCOMPARE(names.claim(QStringLiteral("Obra - RobleNogal"), QStringLiteral(".xlsx")),
             QStringLiteral("Obra - RobleNogal (3).xlsx"));
    // With an empty extension the number goes at the very end. Splitting at the last dot instead
    // would turn "MDF 1.5mm" into "MDF 1 (2).5mm".
    QCOMPARE(names.claim(QStringLiteral("Obra - MDF 1.5mm"), QString()), QStringLiteral("Obra - MDF 1.5mm"));
    QCOMPARE(names.claim(QStringLiteral("Obra - MDF 1.5mm"), QString()), QStringLiteral("Obra - MDF 1.5mm (2)"));
    QCOMPARE(names.claim(QString(), QStringLiteral(".xlsx")), QStringLiteral(".xlsx"));
    // An empty base is numbered like any other, which leaves the blank before the bracket at the
    // start.
    QCOMPARE(names.claim(QString(), QStringLiteral(".xlsx")), QStringLiteral(" (2).xlsx"));
}

void TestExportCommon::specialCutText_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("corte");
    QTest::addColumn<QString>("expected");
    QTest::newRow("id without cut") << QStringLiteral("MEC-03") << QString() << QStringLiteral("[MEC-03] Ver Plano");
    // A cut of blanks counts as no cut, so the text falls back to "Ver Plano".
    QTest::newRow("id with blank cut") << QStringLiteral("MEC-03") << QStringLiteral("   ")
                                       << QStringLiteral("[MEC-03] Ver Plano");
    QTest::newRow("id with cut and trailing blank")
        << QStringLiteral("MEC-03") << QStringLiteral("Rebaje 10x10 ") << QStringLiteral("[MEC-03] Rebaje 10x10");
    // Only the form with an id trims the cut; without an id the text passes through unchanged.
    QTest::newRow("no id keeps blanks") << QString() << QStringLiteral(" Corte 45 ") << QStringLiteral(" Corte 45 ");
    QTest::newRow("no id, no cut") << QString() << QString() << QString();
}

void TestExportCommon::specialCutText()
{
    QFETCH(QString, id);
    QFETCH(QString, corte);
    QFETCH(QString, expected);
    // Both keys are present in each row: an empty column becomes an empty JSON string, not null or
    // a missing key.
    const Json piece = {{"corte", corte.toStdString()}, {"id_mecanizado", id.toStdString()}};
    QCOMPARE(special_cut_text(piece), expected);
}

void TestExportCommon::sizeKeys_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("net");
    QTest::addColumn<QString>("sizes");
    // The length key and the width key share one column, joined by a blank, so swapping them fails
    // too.
    QTest::newRow("netas: the sizes to cut") << QStringLiteral("netas") << true << QStringLiteral("l_corte a_corte");
    QTest::newRow("totales: nominal") << QStringLiteral("totales") << false << QStringLiteral("l a");
    QTest::newRow("empty: nominal") << QString() << false << QStringLiteral("l a");
    // The mode is matched exactly. Other case or a stray blank selects the nominal sizes and
    // raises no error.
    QTest::newRow("capitals: nominal") << QStringLiteral("NETAS") << false << QStringLiteral("l a");
    QTest::newRow("blank around: nominal") << QStringLiteral(" netas") << false << QStringLiteral("l a");
}

// The one place the mode is read: every export shows what it answers.
void TestExportCommon::sizeKeys()
{
    QFETCH(QString, mode);
    QFETCH(bool, net);
    QFETCH(QString, sizes);
    const SizeKeys keys = size_keys(mode);
    QCOMPARE(keys.net, net);
    QCOMPARE(QString::fromUtf8(keys.length) + QLatin1Char(' ') + QString::fromUtf8(keys.width), sizes);
}

// The input column is JSON text, so the parser picks the type: 600 becomes an integer and 2.0 a
// float, which must keep its ".0".
void TestExportCommon::valueText_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << QStringLiteral("\"Puerta <izq>\"") << QStringLiteral("Puerta <izq>");
    QTest::newRow("whole number") << QStringLiteral("600") << QStringLiteral("600");
    QTest::newRow("float whole") << QStringLiteral("2.0") << QStringLiteral("2.0");
    QTest::newRow("float short") << QStringLiteral("0.45") << QStringLiteral("0.45");
    QTest::newRow("null") << QStringLiteral("null") << QString();
    QTest::newRow("bool") << QStringLiteral("true") << QStringLiteral("True");
}

void TestExportCommon::valueText()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(value_text(Json::parse(json.toStdString())), expected);
}

void TestExportCommon::splitOutputPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("ext");
    // The backslash separates folders whatever system the test runs on.
    QTest::newRow("windows path") << QStringLiteral("C:\\Cortes\\Obra.xlsx") << QStringLiteral("C:\\Cortes")
                                  << QStringLiteral("Obra") << QStringLiteral(".xlsx");
    // Only the last dot of the file name starts the extension; the dot in the folder "a.b" and the
    // one before "final" do not.
    QTest::newRow("unix path") << QStringLiteral("/tmp/a.b/Obra.final.xlsx") << QStringLiteral("/tmp/a.b")
                               << QStringLiteral("Obra.final") << QStringLiteral(".xlsx");
    QTest::newRow("no extension") << QStringLiteral("/tmp/Obra") << QStringLiteral("/tmp") << QStringLiteral("Obra")
                                  << QString();
    // Dots at the start belong to the name, so "..Obra" has no extension.
    QTest::newRow("leading dots only") << QStringLiteral("/tmp/..Obra") << QStringLiteral("/tmp")
                                       << QStringLiteral("..Obra") << QString();
    QTest::newRow("bare name") << QStringLiteral("Obra.xlsx") << QString() << QStringLiteral("Obra")
                               << QStringLiteral(".xlsx");
}

void TestExportCommon::splitOutputPath()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, base);
    QFETCH(QString, ext);
    const PathParts parts = split_output_path(path);
    QCOMPARE(parts.folder, folder);
    QCOMPARE(parts.base_name, base);
    QCOMPARE(parts.ext, ext);
}

void TestExportCommon::groupsKeepFirstPieceOrder()
{
    // Pieces 0 and 2 match once trimmed, in material and in module. Pieces 3 and 4 have no
    // material. Piece 1 has no module and so joins piece 4, which spells out the fallback name.
    const PieceDicts pieces = {
        {{"mat", " Tablero 18mm"}, {"mueble", "Alto"}},   {{"mat", "MDF 15mm"}, {"mueble", ""}},
        {{"mat", "Tablero 18mm "}, {"mueble", " Alto "}}, {{"mat", "  "}, {"mueble", "alto"}},
        {{"mat", ""}, {"mueble", "Piezas Sueltas"}},
    };
    const auto by_mat = group_by_material(pieces);
    QCOMPARE(by_mat.size(), size_t(3));
    QCOMPARE(by_mat[0].name, QStringLiteral("Tablero 18mm"));
    QCOMPARE(by_mat[0].pieces.size(), size_t(2));
    // A group points at the caller's pieces instead of copying them, so the list must outlive its
    // groups.
    QCOMPARE(by_mat[0].pieces[1], &pieces[2]);
    QCOMPARE(by_mat[1].name, QStringLiteral("MDF 15mm"));
    QCOMPARE(by_mat[2].name, QStringLiteral("Sin Material"));
    QCOMPARE(by_mat[2].pieces.size(), size_t(2));

    const auto by_module = group_by_module(pieces);
    QCOMPARE(by_module.size(), size_t(3));
    QCOMPARE(by_module[0].name, QStringLiteral("Alto"));
    QCOMPARE(by_module[0].pieces.size(), size_t(2));
    // The fallback group takes its place by first appearance, from piece 1, and is not moved to
    // the end.
    QCOMPARE(by_module[1].name, QStringLiteral("Piezas Sueltas"));
    QCOMPARE(by_module[1].pieces.size(), size_t(2)); // the empty module and the literal name
    QCOMPARE(by_module[2].name, QStringLiteral("alto")); // letter case makes its own group
}

void TestExportCommon::outputFileKeepsOldFileOnFailure()
{
    TestEnv env;
    const QString target = env.file(QStringLiteral("salida.pdf"));
    QVERIFY(write_output_bytes(target, "viejo").ok());

    // The injector returns the errno the write is to fail with; EACCES must come out as a denial.
    set_write_fault_injector([](const QString &) { return EACCES; });
    const WriteOutcome denied = write_output_bytes(target, "nuevo");
    // Cleared before the check, because a failing QVERIFY leaves the test at once and the fault
    // would carry over to later tests.
    set_write_fault_injector({});
    QVERIFY(denied.denied());

    // A full disk is the other kind of failure: Failed, not denied.
    set_write_fault_injector([](const QString &) { return ENOSPC; });
    const WriteOutcome failed = write_output_bytes(target, "nuevo");
    set_write_fault_injector({});
    QCOMPARE(failed.kind, WriteOutcome::Kind::Failed);

    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("viejo"));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show up.
    QCOMPARE(QDir(env.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("salida.pdf")});

    // A missing parent folder counts as Failed, not as a denial.
    const WriteOutcome missing = write_output_bytes(env.file(QStringLiteral("no/existe.pdf")), "x");
    QCOMPARE(missing.kind, WriteOutcome::Kind::Failed);
    QVERIFY(write_output_bytes(target, "nuevo").ok());
    // The file is opened again by name, since a handle opened before a replacing rename still
    // reads the old content.
    f.close();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("nuevo"));
}

void TestExportCommon::failureLogHidesAccountName_data()
{
    QTest::addColumn<QString>("export_kind");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("prefix");
    const QString shortLabel = QStringLiteral("Lateral");
    // 12 characters repeated 4000 times give 48,000, enough to make the row taller than a page.
    const QString tallLabel = QString(QStringLiteral("texto largo ")).repeated(4000);
    QTest::newRow("xlsx cut list") << QStringLiteral("excel") << shortLabel
                                   << QStringLiteral("Error exportando a Excel múltiple: ");
    QTest::newRow("layout sheets") << QStringLiteral("layout") << shortLabel
                                   << QStringLiteral("Error exportando a SketchUp Layout: ");
    QTest::newRow("PDF tables") << QStringLiteral("pdf") << shortLabel
                                << QStringLiteral("Error construyendo PDF de la tabla de despiece: ");
    // This row expects the clipping message instead of the build error, because that message
    // carries the path as well.
    QTest::newRow("PDF with a row taller than a page")
        << QStringLiteral("pdf") << tallLabel << QStringLiteral("se recortaron: ");
}

// An export into a missing folder of another account: the log names the
// file with the account name hidden.
void TestExportCommon::failureLogHidesAccountName()
{
    QFETCH(QString, export_kind);
    QFETCH(QString, label);
    QFETCH(QString, prefix);
    TestEnv env;
    const QString account = QStringLiteral("vd-cuenta-de-prueba");
    const QString folder = QStringLiteral("/home/") + account + QStringLiteral("/Obra");
    // The folder has to be missing, or the export could succeed and log no failure.
    QVERIFY(!QDir(folder).exists());
    const PiezaList pieces{
        std::make_shared<Pieza>(Json{{"mat", "MDF 18mm"}, {"mueble", "Alto"}, {"etiq", label.toStdString()}})};
    // Must exist before the export runs, to catch the lines it logs.
    vdlog::Capture log;
    ExportResult result;
    // The workbook export takes a file path and the other two take a folder, so the expected text
    // ends at the folder.
    if (export_kind == QStringLiteral("excel"))
        result =
            export_to_excel(pieces, folder + QStringLiteral("/Obra.xlsx"), Json::object(), QStringLiteral("netas"));
    else if (export_kind == QStringLiteral("layout"))
        result = export_layout_excel(pieces, folder, QStringLiteral("netas"));
    else
        result = export_table_pdf(pieces, folder, Json::object(), QStringLiteral("netas"));
    // A denial is handed to the caller without a log line, so the checks below need the other kind
    // of failure.
    QVERIFY(!result.success && !result.denied());
    const QString text = log.lines().join(QLatin1Char('\n'));
    QVERIFY2(text.contains(prefix + QStringLiteral("/home/***/Obra/")), qPrintable(text));
    // The masked path may stand in one line and the plain name in another, so the whole log is
    // searched.
    QVERIFY2(!text.contains(account), qPrintable(text));
}
