/*
 * Checks the cut list PDF by writing it with generar_pdf_despiece and measuring the result: its
 * text, the boxes of its words and the colours along a column of pixels. fila and filas build the
 * rows, write_pdf produces the file, and the geometry helpers turn millimetres and pixels into
 * points so that words can be assigned to a cell. The column edges used here restate the layout of
 * the document, so a change of column widths there has to be repeated in these constants. Smaller
 * tests cover colour parsing, row quantities and the outcome of failed writes.
 */
#include "test_exports.h"

#include "base/exports/table_pdf.h"
#include "base/settings/logger.h"
#include "export_test_support.h"
#include "support/test_env.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <cmath>
#include <algorithm>
#include <set>

using namespace exports;
using namespace exports_test;

namespace {

Json fila(Json cant, const std::string &etiq = "", const std::string &corte = "")
{
    // Several tests recognise a data row by these fixed values: singlePageDocument looks for LARGO
    // with PVC1, headerRepeatsTitleOnce for 600 as the third word. Changing them here makes those
    // searches find nothing.
    return Json{{"mat", "Melamina 18mm"},
                {"cant", std::move(cant)},
                {"largo", 600},
                {"ancho", 400},
                {"veta", "LARGO"},
                {"l1", "PVC1"},
                {"l2", ""},
                {"a1", "PVC2"},
                {"a2", ""},
                {"bl", ""},
                {"bc", ""},
                {"rl", ""},
                {"rd", ""},
                {"rp", ""},
                {"re", ""},
                {"corte", corte},
                {"etiq", etiq}};
}

std::vector<Json> filas(int n)
{
    std::vector<Json> rows;
    // Each row has quantity 1, so the printed total equals n, and the labels count from 1 like the
    // row numbers.
    for (int i = 0; i < n; ++i)
        rows.push_back(fila(1, "Pieza " + std::to_string(i + 1)));
    return rows;
}

const Json kClient = {{"cliente", "Juan Pérez"}, {"fecha", "2024-05-01"}};

QString write_pdf(const TestEnv &env, const std::vector<Json> &rows,
                  const QString &material = QStringLiteral("Melamina 18mm"),
                  const QString &mode = QStringLiteral("netas"), const Json &client = kClient)
{
    // The file name is fixed, so a second call with the same env replaces the first document. On
    // failure the result is an empty path, which callers test with isEmpty().
    const QString path = env.file(QStringLiteral("Despiece - prueba.pdf"));
    const WriteOutcome out = generar_pdf_despiece(path, client, material, rows, mode);
    if (!out.ok())
        qWarning("%s", qPrintable(out.error));
    return out.ok() ? path : QString();
}

// Runs of equal colours down a pixel column, keeping only the named ones.
QStringList bands(const QStringList &column, const std::map<QString, QString> &names)
{
    QStringList runs;
    for (const QString &c : column) {
        const auto it = names.find(c);
        // Colours without a name, such as grid lines or smoothed edges, are skipped without ending
        // a run: white, grey, white gives a single "white".
        if (it == names.end())
            continue;
        if (runs.isEmpty() || runs.back() != it->second)
            runs << it->second;
    }
    return runs;
}

} // namespace

namespace {

// The plain columns that a name test fills: key, left and right edge in mm
// from the page's left edge (the table starts at the 14 mm margin).
struct PlainColumn
{
    const char *key;
    double left_mm, right_mm;
};
// The four band columns are 10 mm wide each, VETA is 14 mm and rd 9 mm, so the same name may wrap
// differently from one to another.
const PlainColumn kNameColumns[] = {{"veta", 55, 69}, {"l1", 69, 79},  {"l2", 79, 89},
                                    {"a1", 89, 99},   {"a2", 99, 109}, {"rd", 136, 145}};
// 203 is the page width less the right margin and the column width: 297 - 14 - 80.
constexpr double kEtiquetaLeftMm = 203;

double mm_pt(double mm)
{
    return mm * 72 / 25.4;
}

// Where rows begin, in points from the page top: the end of the header
// (green) and the start of the second data row (beige), read down a pixel
// column of ETIQUETA right of any label.
std::pair<double, double> first_row_bounds(const QString &path)
{
    // At 288 dpi a point is four pixels, so edges are known to a quarter of a point.
    const int dpi = 288;
    const QStringList column = pdf_pixel_column(path, 1, 280, dpi);
    // A colour that is not found leaves its index at -1 and yields a negative bound. The document
    // needs at least two data rows, since the first is white and only the second shows beige.
    qsizetype header_end = -1, beige = -1;
    for (qsizetype i = 0; i < column.size(); ++i) {
        // Keeps moving down with every green pixel, so lines inside the header do not end it
        // early. Beige counts only once green has been seen, and the first beige pixel ends the
        // search.
        if (column[i] == QStringLiteral("#40684D"))
            header_end = i + 1;
        else if (header_end > 0 && column[i] == QStringLiteral("#F4F5F0")) {
            beige = i;
            break;
        }
    }
    return {double(header_end) * 72 / dpi, double(beige) * 72 / dpi};
}

// The words of a column between two heights, in reading order.
std::vector<PdfWord> words_in(const std::vector<PdfWord> &words, double left, double right, double top, double bottom)
{
    std::vector<PdfWord> in;
    for (const PdfWord &w : words) {
        // A word belongs to the area that holds its centre. One that sticks out over an edge is
        // therefore still returned, and the caller can check its box.
        const double cx = (w.x_min + w.x_max) / 2, cy = (w.y_min + w.y_max) / 2;
        if (cx > left && cx < right && cy > top && cy < bottom)
            in.push_back(w);
    }
    std::sort(in.begin(), in.end(), [](const PdfWord &a, const PdfWord &b) {
        // Tops within half a point count as the same line, where words are ordered from left to
        // right.
        return std::abs(a.y_min - b.y_min) > 0.5 ? a.y_min < b.y_min : a.x_min < b.x_min;
    });
    return in;
}

QString joined(const std::vector<PdfWord> &words, const QString &separator)
{
    QStringList texts;
    for (const PdfWord &w : words)
        texts << w.text;
    return texts.join(separator);
}

size_t line_count(const std::vector<PdfWord> &words)
{
    std::set<long> lines;
    for (const PdfWord &w : words)
        lines.insert(std::lround(w.y_min * 2));
    return lines.size();
}

} // namespace

void TestTablePdf::hexColours()
{
    QCOMPARE(_hex(QStringLiteral("#40684D")), QColor(0x40, 0x68, 0x4D));
    // Black is the fallback for whatever is not a "#" colour string: an empty text, one without
    // the "#", or a JSON number.
    QCOMPARE(_hex(QString()), QColor(Qt::black));
    QCOMPARE(_hex(QStringLiteral("40684D")), QColor(Qt::black));
    QCOMPARE(_hex(Json(404040)), QColor(Qt::black));
    QCOMPARE(_hex(Json("#F4F5F0")), QColor(0xF4, 0xF5, 0xF0));
}

void TestTablePdf::rowQuantity_data()
{
    // The column holds JSON source, which rowQuantity parses, so a number, a quoted text and null
    // all fit in one QString column.
    QTest::addColumn<QString>("cant");
    QTest::addColumn<long long>("expected");
    QTest::newRow("number") << QStringLiteral("3") << 3LL;
    QTest::newRow("text") << QStringLiteral("\"3\"") << 3LL;
    QTest::newRow("text with blanks") << QStringLiteral("\" 3 \"") << 3LL;
    QTest::newRow("signed text") << QStringLiteral("\"-2\"") << -2LL;
    // A fraction in a text is not cut to 2; like the other unusable values it counts as 1. A
    // negative whole number passes unchanged.
    QTest::newRow("decimal text") << QStringLiteral("\"2.5\"") << 1LL;
    QTest::newRow("empty text") << QStringLiteral("\"\"") << 1LL;
    QTest::newRow("word") << QStringLiteral("\"dos\"") << 1LL;
    QTest::newRow("null") << QStringLiteral("null") << 1LL;
}

void TestTablePdf::rowQuantity()
{
    QFETCH(QString, cant);
    QFETCH(long long, expected);
    QCOMPARE(pdf_row_quantity(Json::parse(cant.toStdString())), expected);
}

void TestTablePdf::singlePageDocument()
{
    TestEnv env;
    // The quantity "2.5" counts as 1, so the total checked below is 3 + 1 + 2 = 6.
    const QString path = write_pdf(env, {fila(3, "Lateral izq"), fila("2.5", "", "Corte 45"), fila(2, "Techo")});
    QVERIFY(!path.isEmpty());
    QCOMPARE(pdf_pages(path), 1);
    // A4 landscape: 297 x 210 mm is 841.9 x 595.3 pt.
    const QStringList size = pdf_page_size(path).split(QLatin1Char(' '));
    // The size text splits into width, "x" and height, hence indexes 0 and 2.
    QVERIFY2(size.size() >= 3 && std::abs(size[0].toDouble() - 841.9) < 0.6
                 && std::abs(size[2].toDouble() - 595.3) < 0.6,
             qPrintable(pdf_page_size(path)));

    const QString text = pdf_text(path);
    QVERIFY(text.contains(QStringLiteral("Reporte de Despiece - VA Dovada")));
    QVERIFY(text.contains(QStringLiteral("Material: Melamina 18mm")));
    QVERIFY(text.contains(QStringLiteral("Cliente/Proyecto: Juan Pérez")));
    QVERIFY(text.contains(QStringLiteral("Fecha: 2024-05-01")));
    QVERIFY(text.contains(QStringLiteral("Total de piezas para Melamina 18mm: 6")));
    QVERIFY(text.contains(QStringLiteral("Corte 45")));

    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList rows;
    for (const QString &line : lines) {
        // The header also contains LARGO, as a column title, so PVC1 is needed to tell data rows
        // from it.
        if (line.contains(QStringLiteral("LARGO")) && line.contains(QStringLiteral("PVC1")))
            rows << line.simplified();
    }
    QCOMPARE(rows.size(), 3);
    // N°, CANT, sizes, grain, bands, then the label ("-" for an empty one).
    QVERIFY2(rows[0].startsWith(QStringLiteral("1 3 600 400 LARGO PVC1 PVC2")), qPrintable(rows[0]));
    QVERIFY2(rows[1].startsWith(QStringLiteral("2 1 600 400")), qPrintable(rows[1]));
    QVERIFY2(rows[1].endsWith(QStringLiteral("Corte 45 -")), qPrintable(rows[1]));
    QVERIFY2(rows[2].startsWith(QStringLiteral("3 2 600 400")), qPrintable(rows[2]));
    QVERIFY(rows[2].endsWith(QStringLiteral("Techo")));
}

void TestTablePdf::modeLine_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected");
    const QString netas = QStringLiteral("Modo de Exportación: CORTES NETOS (Sin considerar espesor de tapacantos)");
    const QString totales = QStringLiteral("Modo de Exportación: CORTES TOTALES (Incluyendo espesor de tapacantos)");
    QTest::newRow("netas") << QStringLiteral("netas") << netas;
    QTest::newRow("totales") << QStringLiteral("totales") << totales;
    // Only the exact text "netas" selects net cuts. An empty mode and the upper-case spelling both
    // print the totals line.
    QTest::newRow("empty") << QString() << totales;
    QTest::newRow("other") << QStringLiteral("NETAS") << totales;
}

void TestTablePdf::modeLine()
{
    QFETCH(QString, mode);
    QFETCH(QString, expected);
    TestEnv env;
    const QString path = write_pdf(env, filas(1), QStringLiteral("M"), mode, Json{{"cliente", ""}, {"fecha", ""}});
    const QString text = pdf_text(path);
    QVERIFY2(text.contains(expected), qPrintable(text));
    // Empty client and date leave nothing after their labels.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("Cliente/Proyecto:\\s+\\|\\s+Fecha:\\s*\\n"))));
}

void TestTablePdf::headerRepeatsTitleOnce()
{
    TestEnv env;
    const QString path = write_pdf(env, filas(75));
    QVERIFY(!path.isEmpty());
    const int pages = pdf_pages(path);
    QCOMPARE(pages, 3);
    std::set<int> numbers;
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdf_text(path, page);
        QVERIFY2(text.contains(QStringLiteral("DIMENSIONES")) && text.contains(QStringLiteral("ENCHAPE"))
                     && text.contains(QStringLiteral("CORTE ESPECIAL")) && text.contains(QStringLiteral("ETIQUETA"))
                     && text.contains(QStringLiteral("LARGO")) && text.contains(QStringLiteral("PROF")),
                 qPrintable(QStringLiteral("page %1").arg(page)));
        // Comparing with page == 1 checks both sides at once: the title is there on the first page
        // and absent from the others. The total line is tested the same way against the last page.
        QCOMPARE(text.contains(QStringLiteral("Reporte de Despiece")), page == 1);
        QCOMPARE(text.contains(QStringLiteral("Modo de Exportación")), page == 1);
        QCOMPARE(text.contains(QStringLiteral("Total de piezas para Melamina 18mm: 75")), page == pages);
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // A data row starts with number, quantity and length, as in "12 1 600 400", so 600 in
            // third place identifies it and the first word is its number.
            const QStringList words = line.simplified().split(QLatin1Char(' '));
            if (words.size() > 3 && words[2] == QStringLiteral("600"))
                numbers.insert(words[0].toInt());
        }
    }
    // Every row once, none split or lost at a page break.
    QCOMPARE(numbers.size(), size_t(75));
    QCOMPARE(*numbers.begin(), 1);
    QCOMPARE(*numbers.rbegin(), 75);
    const QString last = pdf_text(path, pages);
    QVERIFY(last.indexOf(QStringLiteral("Pieza 75")) < last.indexOf(QStringLiteral("Total de piezas")));
}

void TestTablePdf::bandingByAbsoluteRow()
{
    TestEnv env;
    const QString path = write_pdf(env, filas(40));
    QCOMPARE(pdf_pages(path), 2);
    const std::map<QString, QString> names = {
        {QStringLiteral("#40684D"), QStringLiteral("header")},
        {QStringLiteral("#FFFFFF"), QStringLiteral("white")},
        {QStringLiteral("#F4F5F0"), QStringLiteral("beige")},
    };
    // A column inside ETIQUETA, right of any label text.
    QStringList page1 = bands(pdf_pixel_column(path, 1, 270, 100), names);
    // 100 dpi is enough here, because only the order of the colours matters and not where they
    // change.
    QStringList page2 = bands(pdf_pixel_column(path, 2, 270, 100), names);
    // Drop the white page area before the header and after the table.
    auto table_part = [](QStringList runs) {
        while (!runs.isEmpty() && runs.front() != QStringLiteral("header"))
            runs.removeFirst();
        // The header run leads at this point. Without it index 0 is the first data row, so even
        // indexes must be white and odd ones beige.
        runs.removeFirst();
        if (!runs.isEmpty() && runs.back() == QStringLiteral("white"))
            runs.removeLast(); // the page below the table (or a last white row, counted below)
        return runs;
    };
    const QStringList rows1 = table_part(page1);
    QVERIFY(rows1.size() > 10);
    for (int i = 0; i < rows1.size(); ++i)
        QCOMPARE(rows1[i], i % 2 == 0 ? QStringLiteral("white") : QStringLiteral("beige"));
    // Page 1 ends with a beige row only when it holds an even number of rows;
    // the first row of page 2 continues the count over the page break.
    const int on_page1 = pdf_text(path, 1).count(QStringLiteral("Pieza "));
    // With an odd count page 1 ends on white and page 2 must open with beige. After an even count
    // page 2 would open with white whether or not the count restarted, and the test would prove
    // nothing.
    QVERIFY2(on_page1 % 2 == 1, "the fixture needs an odd number of rows on page 1");
    QStringList rows2 = page2;
    while (!rows2.isEmpty() && rows2.front() != QStringLiteral("header"))
        rows2.removeFirst();
    // Index 0 is the header. value() returns an empty string past the end, so a missing row fails
    // the comparison instead of stopping the program.
    QCOMPARE(rows2.value(1), QStringLiteral("beige"));
    QCOMPARE(rows2.value(2), QStringLiteral("white"));
}

void TestTablePdf::longLabelWraps()
{
    TestEnv env;
    std::string label;
    for (int i = 0; i < 60; ++i)
        label += "palabra" + std::to_string(i) + " ";
    std::vector<Json> rows = {fila(1, "corta"), fila(1, label), fila(1, "siguiente")};
    // The code goes into the first row, the one first_row_bounds measures, while the long label is
    // in the second.
    rows[0]["l1"] = "CANTO-MUY-LARGO-SIN-ESPACIOS";
    const QString path = write_pdf(env, rows);
    const auto words = pdf_words(path, 1);
    std::set<double> label_lines;
    double label_bottom = 0, next_top = 0;
    const double right_margin = (297 - 14) * 72 / 25.4;
    for (const PdfWord &w : words) {
        if (w.text.startsWith(QStringLiteral("palabra"))) {
            // Tops are rounded to whole points so that words on one line count once.
            label_lines.insert(std::round(w.y_min));
            label_bottom = std::max(label_bottom, w.y_max);
            QVERIFY2(w.x_max <= right_margin, qPrintable(w.text));
            // The left edge of the column is 203 mm, about 575.4 pt; the right margin above is 283
            // mm, about 802.2 pt.
            QVERIFY(w.x_min >= (297 - 14 - 80) * 72 / 25.4); // inside the ETIQUETA column
        }
        if (w.text == QStringLiteral("siguiente"))
            next_top = w.y_min;
    }
    QVERIFY2(label_lines.size() >= 3, "the long label wraps onto several lines");
    QVERIFY(next_top > label_bottom); // the row grew: the next row starts below it
    // The long band code of the first row: whole, over several lines of its column.
    const auto [row_top, row_bottom] = first_row_bounds(path);
    const auto band = words_in(words, mm_pt(69), mm_pt(79), row_top, row_bottom);
    // Joined without a separator, the pieces match only if wrapping neither dropped a character
    // nor added one.
    QCOMPARE(joined(band, QString()), QStringLiteral("CANTO-MUY-LARGO-SIN-ESPACIOS"));
    QVERIFY(line_count(band) > 1);
}

void TestTablePdf::plainCellsKeepWholeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("size"); // the face in a band column; -1: between 5 and 7 pt
    QTest::addColumn<int>("lines"); // lines in a band column; 0: more than one
    QTest::newRow("short") << QStringLiteral("P1") << 7.0 << 1;
    QTest::newRow("fits the column, not the padding") << QStringLiteral("PVC2") << 7.0 << 1;
    QTest::newRow("one word, drawn smaller") << QStringLiteral("TC-ALU-1") << -1.0 << 1;
    QTest::newRow("two words") << QStringLiteral("PVC Blanco") << 7.0 << 2;
    QTest::newRow("two short words") << QStringLiteral("ABS 2mm") << 7.0 << 2;
    QTest::newRow("three words") << QStringLiteral("PVC Blanco 2mm") << 7.0 << 3;
    QTest::newRow("three words, a number") << QStringLiteral("PVC Blanco 0.45") << 7.0 << 3;
    QTest::newRow("a word a little too wide") << QStringLiteral("PVC Roble Santana") << 6.8 << 3;
    QTest::newRow("a long word, broken at 5 pt") << QStringLiteral("Termolaminado") << 5.0 << 2;
    QTest::newRow("40 characters without a blank")
        << QStringLiteral("CANTOABSROBLESANTANAVETEADO2MMX045LAMINA") << 5.0 << 0;
    QTest::newRow("accents") << QStringLiteral("Haya Ñandú Álamo") << 7.0 << 3;
}

// A name in the plain columns (VETA, the four bands, DIST) stands whole in
// each: every character inside its cell and its row, the words joined again
// across lines; a name that fits on one line keeps the row's height.
void TestTablePdf::plainCellsKeepWholeNames()
{
    QFETCH(QString, name);
    QFETCH(double, size);
    QFETCH(int, lines);
    TestEnv env;
    // The second row is needed for its beige background, which marks where the first row ends.
    std::vector<Json> rows = {fila(1, name.toStdString()), fila(1, "segunda")};
    // The name goes into all six columns of the first row, so one document tests them together.
    for (const PlainColumn &column : kNameColumns)
        rows[0][column.key] = name.toStdString();
    const QString path = write_pdf(env, rows);
    QVERIFY(!path.isEmpty());
    const auto [row_top, row_bottom] = first_row_bounds(path);
    QVERIFY2(row_top > 0 && row_bottom > row_top, qPrintable(QStringLiteral("%1 %2").arg(row_top).arg(row_bottom)));

    const std::vector<PdfWord> words = pdf_words(path, 1);
    // The row's label is the name at 7 pt: the measure of a whole word.
    const std::vector<PdfWord> label = words_in(words, mm_pt(kEtiquetaLeftMm), mm_pt(283), row_top, row_bottom);
    QCOMPARE(joined(label, QStringLiteral(" ")), name);
    // A size of exactly 5.0 in the data table also means that a word is cut between characters,
    // which changes how the cell is compared and measured below.
    const bool broken = size == 5.0;
    const QString without_blanks = QString(name).remove(QLatin1Char(' '));
    for (const PlainColumn &column : kNameColumns) {
        const double left = mm_pt(column.left_mm), right = mm_pt(column.right_mm);
        // The search area is 3 pt larger than the cell on each side. A word that strayed slightly
        // outside is then still collected and fails the edge check, instead of just going missing.
        const std::vector<PdfWord> cell = words_in(words, left - 3, right + 3, row_top - 3, row_bottom + 3);
        const QString where =
            QStringLiteral("%1: %2").arg(QLatin1String(column.key), joined(cell, QStringLiteral("|")));
        for (const PdfWord &w : cell) {
            QVERIFY2(w.x_min >= left + 0.25 && w.x_max <= right - 0.25 && w.y_min >= row_top && w.y_max <= row_bottom,
                     qPrintable(where
                                + QStringLiteral(" / %1 at %2-%3, %4-%5")
                                      .arg(w.text)
                                      .arg(w.x_min)
                                      .arg(w.x_max)
                                      .arg(w.y_min)
                                      .arg(w.y_max)));
        }
        QVERIFY2(!joined(cell, QString()).contains(QStringLiteral("…")), qPrintable(where));
        // Blanks are left out on both sides, so this holds wherever the lines break and shows that
        // no character was lost.
        QCOMPARE(joined(cell, QString()), without_blanks);
        // A word cut in two would gain a blank at the join, so the comparison with blanks applies
        // only to unbroken names.
        if (!broken)
            QCOMPARE(joined(cell, QStringLiteral(" ")), name); // wrapped at blanks only
        // Line count and font size are expected for a 10 mm band column, so they are measured in
        // l1 alone; the checks above run for all six columns.
        if (QByteArray(column.key) != "l1")
            continue;
        if (lines > 0)
            QVERIFY2(line_count(cell) == size_t(lines), qPrintable(where));
        else
            QVERIFY2(line_count(cell) > 1, qPrintable(where));
        double face = 0;
        if (broken) {
            // Pieces of a word: the text box is 1.117 times the size (Liberation Sans).
            face = (cell.front().y_max - cell.front().y_min) / 1.117;
        } else {
            const PdfWord &longest =
                *std::max_element(cell.begin(), cell.end(), [](const PdfWord &a, const PdfWord &b) {
                    return a.x_max - a.x_min < b.x_max - b.x_min;
                });
            for (const PdfWord &w : label) {
                // Width grows in proportion to the font size, so the same word in the label gives
                // the scale: 28 pt wide there and 27.2 pt here means 7 * 27.2 / 28 = 6.8. If no
                // label word matches, face stays 0 and the checks below fail.
                if (w.text == longest.text)
                    face = 7 * (longest.x_max - longest.x_min) / (w.x_max - w.x_min);
            }
        }
        if (size > 0)
            QVERIFY2(std::abs(face - size) < (broken ? 0.15 : 0.04),
                     qPrintable(where + QStringLiteral(" at %1 pt").arg(face)));
        else
            QVERIFY2(face > 5.05 && face < 6.95, qPrintable(where + QStringLiteral(" at %1 pt").arg(face)));
    }

    if (lines != 1)
        return;
    // On one line the row keeps the height of a table with short codes.
    std::vector<Json> plain = {fila(1, "P1"), fila(1, "segunda")};
    // A separate env, because write_pdf would otherwise overwrite the document measured above.
    TestEnv plain_env;
    QCOMPARE(first_row_bounds(write_pdf(plain_env, plain)).second, row_bottom);
}

// Rows made tall by wrapped band names break between pages whole: every page
// holds each of its rows' names entirely, and every row stands once.
void TestTablePdf::wrappedRowsBreakBetweenPages()
{
    const QString code = QStringLiteral("CANTOABSROBLESANTANAVETEADO2MMX045LAMINA");
    std::vector<Json> rows;
    for (int i = 0; i < 45; ++i) {
        rows.push_back(fila(1, "Pieza " + std::to_string(i + 1)));
        rows.back()["l1"] = "PVC Roble Santana";
        rows.back()["a1"] = code.toStdString();
    }
    TestEnv env;
    const QString path = write_pdf(env, rows);
    QVERIFY(!path.isEmpty());
    const int pages = pdf_pages(path);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    std::set<int> numbers;
    for (int page = 1; page <= pages; ++page) {
        const std::vector<PdfWord> words = pdf_words(path, page);
        int labels = 0;
        double header_top = 0; // below the "ENCHAPE" group title
        for (const PdfWord &w : words) {
            // Each label holds the word "Pieza" once, so this counts the rows on the page.
            if (w.text == QStringLiteral("Pieza"))
                ++labels;
            // The N° column lies left of 22 mm. toInt() gives 0 for a text that is not a number,
            // which keeps titles and the column heading out.
            if (w.x_max < mm_pt(22) && w.text.toInt() > 0)
                numbers.insert(w.text.toInt());
            if (w.text == QStringLiteral("ENCHAPE"))
                header_top = w.y_max;
        }
        QVERIFY(header_top > 0);
        // The bottom limit of 1e6 leaves the area open downwards, as the table may end at a
        // different height on each page.
        const auto l1 = words_in(words, mm_pt(69), mm_pt(79), header_top, 1e6);
        const auto a1 = words_in(words, mm_pt(89), mm_pt(99), header_top, 1e6);
        QString names, codes;
        for (int i = 0; i < labels; ++i) {
            // One full copy of each name is expected per label on the page. A row split over two
            // pages would leave part of its name on the wrong one and break the comparison.
            names += QStringLiteral("PVCRobleSantana");
            codes += code;
        }
        const QString where = QStringLiteral("page %1, %2 rows").arg(page).arg(labels);
        QVERIFY2(labels > 0, qPrintable(where));
        // The header's "L1" and "A1" stand in these columns too.
        QCOMPARE(joined(l1, QString()), QStringLiteral("L1") + names);
        QCOMPARE(joined(a1, QString()), QStringLiteral("A1") + codes);
    }
    QCOMPARE(numbers.size(), size_t(45));
    QCOMPARE(*numbers.rbegin(), 45);
}

void TestTablePdf::longWordBreaksInsideColumn_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("clipped");
    QTest::newRow("1,000 characters on one page") << 1000 << false;
    // The clipped flag decides how the label is compared at the end: as a whole, or as a beginning
    // followed by an ellipsis.
    QTest::newRow("10,000 characters, taller than a page") << 10000 << true;
}

// A label without blanks is cut between characters into lines that fill the
// ETIQUETA column; read in order they give the label back.
void TestTablePdf::longWordBreaksInsideColumn()
{
    QFETCH(int, length);
    QFETCH(bool, clipped);
    const QString alphabet = QStringLiteral("abcdefghijklmnñopqrstuvwxyzÁÉMW0123456789");
    QString label;
    // The 41 characters repeat in a cycle, so a lost or swapped piece shows up in the comparison.
    // They mix narrow, wide and accented letters.
    for (int i = 0; i < length; ++i)
        label += alphabet.at(i % alphabet.size());
    TestEnv env;
    const QString path = write_pdf(env, {fila(1, label.toStdString()), fila(1, "siguiente")});
    QVERIFY(!path.isEmpty());

    // 6 pt of padding on each side leaves the text between about 581.4 and 796.2 pt.
    const double column_left = (297 - 14 - 80) * 72 / 25.4 + 6, column_right = (297 - 14) * 72 / 25.4 - 6;
    // The column's words below its header, page by page, up to the next row.
    std::vector<PdfWord> pieces;
    bool next_row = false;
    for (int page = 1; page <= pdf_pages(path) && !next_row; ++page) {
        std::vector<PdfWord> words = pdf_words(path, page);
        // From top to bottom, the heading comes before the pieces and "siguiente" after them,
        // which the flags in the loop below depend on.
        std::sort(words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) { return a.y_min < b.y_min; });
        // Reset for each page because the header is repeated there; anything above it, such as the
        // title, is skipped.
        double header_bottom = -1;
        for (const PdfWord &w : words) {
            if (w.text == QStringLiteral("ETIQUETA"))
                header_bottom = w.y_max;
            else if (w.text == QStringLiteral("siguiente"))
                next_row = true;
            else if (header_bottom > 0 && !next_row && w.y_min > header_bottom && w.x_min >= column_left - 1)
                pieces.push_back(w);
        }
    }
    QVERIFY(next_row);
    QVERIFY(pieces.size() > 5);
    QString joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const PdfWord &w = pieces[i];
        QVERIFY2(w.x_max <= column_right + 0.5, qPrintable(w.text));
        // Greedy: every line but the last leaves less room than one character.
        if (i + 1 < pieces.size())
            QVERIFY2(w.x_max >= column_right - 7, qPrintable(QStringLiteral("%1 ends at %2").arg(w.text).arg(w.x_max)));
        joined += w.text;
    }
    if (clipped) {
        QVERIFY(joined.endsWith(QStringLiteral("…")));
        // Without the ellipsis the rest must be an unchanged beginning of the label, and longer
        // than 1000 characters, so the cut comes late.
        joined.chop(1);
        QVERIFY(joined.size() > 1000 && label.startsWith(joined));
    } else {
        QCOMPARE(joined, label);
    }
}

void TestTablePdf::tooTallRowIsClipped()
{
    TestEnv env;
    std::string label;
    for (int i = 0; i < 3000; ++i)
        label += "texto" + std::to_string(i) + " ";
    vdlog::Capture log;
    const QString path = write_pdf(env, {fila(1, "antes"), fila(2, label), fila(1, "despues")});
    QVERIFY(!path.isEmpty());
    const QString text = pdf_text(path);
    QVERIFY(text.contains(QStringLiteral("…")));
    QVERIFY(text.contains(QStringLiteral("texto0 ")));
    // The last word of the label is gone, so the text is cut at its end while the beginning stays.
    QVERIFY(!text.contains(QStringLiteral("texto2999")));
    QVERIFY(text.contains(QStringLiteral("despues")));
    // The clipped row keeps its quantity of 2 in the total: 1 + 2 + 1 = 4. The row after it is
    // printed as well.
    QVERIFY(text.contains(QStringLiteral("Total de piezas para Melamina 18mm: 4")));
    QCOMPARE(pdf_pages(path), 3);
    // Clipping does not fail the export; the log is where it is reported.
    QVERIFY(log.contains(QStringLiteral("se recortaron")));
}

void TestTablePdf::textsPrintAsTyped()
{
    TestEnv env;
    // These texts would change if they were read as markup: "<b>" would vanish and "&" could start
    // an entity. Material, client, cut and label each have to come out character by character.
    const QString path =
        write_pdf(env, {fila(1, "Puerta <izq>", "Rebaje & <b>canto</b>")}, QStringLiteral("Cocina & Baño"),
                  QStringLiteral("netas"), Json{{"cliente", "Pérez & Hijos <SA>"}, {"fecha", "1/2/24"}});
    QVERIFY(!path.isEmpty());
    const QString text = pdf_text(path);
    QVERIFY(text.contains(QStringLiteral("Material: Cocina & Baño")));
    QVERIFY(text.contains(QStringLiteral("Puerta <izq>")));
    QVERIFY(text.contains(QStringLiteral("Rebaje & <b>canto</b>")));
    QVERIFY(text.contains(QStringLiteral("Pérez & Hijos <SA>")));
    QVERIFY(text.contains(QStringLiteral("Total de piezas para Cocina & Baño: 1")));
}

void TestTablePdf::deniedWriteKeepsOldFile()
{
    TestEnv env;
    const QString path = env.file(QStringLiteral("Despiece - M.pdf"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("documento anterior");
    }
    vdlog::Capture log;
    // Denies every write, whatever the path.
    set_write_fault_injector([](const QString &) { return EACCES; });
    const WriteOutcome out =
        generar_pdf_despiece(path, kClient, QStringLiteral("M"), filas(2), QStringLiteral("netas"));
    // Has to be cleared before the second half, where the failure must come from the missing
    // folder. Clearing it before the checks also keeps a failing one from leaving it set.
    set_write_fault_injector({});
    QVERIFY(out.denied());
    QCOMPARE(out.error, QStringLiteral("Cierre el archivo PDF antes de intentar exportarlo nuevamente."));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("documento anterior"));
    // A denied write is only returned to the caller, with the message to show, and leaves no log
    // line.
    QVERIFY(log.lines().isEmpty());

    // Any other failure is logged and leaves no file behind.
    const QString missing = env.file(QStringLiteral("no/existe.pdf"));
    const WriteOutcome failed = generar_pdf_despiece(missing, kClient, QStringLiteral("M"), filas(1), QString());
    // Failed is a separate kind from a denial, so a caller can tell a file that is in use from
    // other errors.
    QCOMPARE(failed.kind, WriteOutcome::Kind::Failed);
    QVERIFY(log.contains(QStringLiteral("Error construyendo PDF de la tabla de despiece: ")));
    QVERIFY(!QFile::exists(missing));
}
