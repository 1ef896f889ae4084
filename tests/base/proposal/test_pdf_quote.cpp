// The proposal PDF, read back with poppler's tools.
#include "base/exports/output_file.h"
#include "base/proposal/pdf_quote.h"
#include "base/settings/logger.h"
#include "export_test_support.h"
#include "support/test_env.h"
#include "test_proposal.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QResource>
#include <QTest>

#include <algorithm>
#include <cerrno>

using namespace exports_test;
using proposal::format_currency;
using proposal::generate_pdf_quote;

namespace {

// PDF user space has 72 points to the inch and an inch is 25.4 mm, so one millimetre is about
// 2.835 pt. Word boxes are compared in points while the layout is stated in millimetres: 43 mm
// becomes about 121.9 pt.
constexpr double kPtPerMm = 72.0 / 25.4;
const QString kRealRcc = QStringLiteral(VD_REAL_RCC);

// The record comes back by value, so a test may change its copy without touching another test's. A
// fixture that cannot be opened gives an empty object instead of a failure here; the miss then
// shows in the caller's own checks.
Json small_record()
{
    QFile f(fixture_path(QStringLiteral("proposal/small.json")));
    if (!f.open(QIODevice::ReadOnly))
        return Json::object();
    return Json::parse(f.readAll().toStdString());
}

// Matches whole words exactly, case included, and nth counts from zero. The counter drops only on
// a match because && stops earlier for other words: with nth = 1 the first match lowers it to 0
// and the second is returned. The result points into the caller's vector, which must outlive it,
// and is null when there are too few matches.
const PdfWord *find_word(const std::vector<PdfWord> &words, const QString &text, int nth = 0)
{
    for (const PdfWord &w : words) {
        if (w.text == text && nth-- == 0)
            return &w;
    }
    return nullptr;
}

// Looks at the top level of the system's temporary folder. Tests compare the result with an empty
// list, so they need a folder without .ttf files of any other origin.
QStringList ttf_files()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("*.ttf")}, QDir::Files);
}

// Reduces the tool's table to sorted bare font names, so the order of fonts inside the PDF does
// not matter. An expected list must therefore be written in sorted order too.
QStringList font_names(const QString &pdf)
{
    const QStringList lines = run_tool(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts);
    QStringList names;
    // The first two lines are the column titles and a row of dashes. The name is the first column;
    // an embedded subset carries a tag before a plus sign, as in ABCDEF+Inter-Bold, and taking the
    // last part after "+" leaves Inter-Bold. A name without a tag passes unchanged.
    for (qsizetype i = 2; i < lines.size(); ++i)
        names << lines[i].section(u' ', 0, 0).section(u'+', -1);
    names.sort();
    return names;
}

// pdfimages -list: width, height, x-ppi, y-ppi of each image.
QList<QList<double>> images_of(const QString &pdf)
{
    QList<QList<double>> out;
    const QStringList lines = run_tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u' ', Qt::SkipEmptyParts);
        // The type is column 2, width and height are 3 and 4, and the two resolutions are 12 and
        // 13, so a row needs at least 14 fields before it is indexed. Asking for the type "image"
        // leaves out mask rows, which would otherwise raise the count.
        if (f.size() >= 14 && f[2] == QLatin1String("image"))
            out.push_back({f[3].toDouble(), f[4].toDouble(), f[12].toDouble(), f[13].toDouble()});
    }
    return out;
}

// Makes a one-colour PNG in memory. RGB32 has no alpha channel, so the picture brings no
// transparency mask with it.
QByteArray png_bytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(QStringLiteral("#40684D")));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Base64 without its "=" signs, broken over lines of 60.
QString broken_base64(const QByteArray &bytes)
{
    QString b64 = QString::fromLatin1(bytes.toBase64());
    b64.remove(u'=');
    // The step is 61 because each inserted line feed takes a place itself: the first goes in at
    // 60, the next line runs from 61 to 120, and the second break goes in at 121. A text whose
    // length is an exact multiple of 60 gets no break at its end.
    for (qsizetype i = 60; i < b64.size(); i += 61)
        b64.insert(i, u'\n');
    return b64;
}

// The tolerance is inclusive and in the unit of its arguments: points for word positions, pixels
// per inch for logos. The default of 1 pt is about 0.35 mm.
bool near(double a, double b, double tolerance = 1.0)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace

void TestPdfQuote::initTestCase()
{
    // Registering the bundle makes its files readable under ":/" for the calls made in this
    // process. When a check fails in initTestCase, Qt Test runs none of the test functions.
    QVERIFY(QResource::registerResource(kRealRcc));
}

void TestPdfQuote::cleanup()
{
    // Qt Test calls this after each test function and data row, also when a check has ended it
    // early, so the fault set by deniedWrite cannot reach the next test.
    exports::set_write_fault_injector({});
}

void TestPdfQuote::money_data()
{
    // The value travels as JSON text so that a row can choose its type: 1234.5 is a number,
    // "1234.5" in quotes is a string, and null and [1] are neither.
    QTest::addColumn<QString>("value"); // JSON text
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << "0"
                          << "S/"
                          << "S/ 0.00";
    QTest::newRow("thousands") << "1234567.891"
                               << "S/"
                               << "S/ 1,234,567.89";
    QTest::newRow("negative") << "-1234.5"
                              << "S/"
                              << "S/ -1,234.50";
    QTest::newRow("dollar") << "1234.5"
                            << "$"
                            << "$ 1,234.50";
    QTest::newRow("a text with a point") << "\"1234.5\""
                                         << "$"
                                         << "$ 1,234.50";
    // Thousands commas in a text are not stripped: the text does not count as a number and the
    // amount falls back to zero, as it does for a decimal comma.
    QTest::newRow("a text with thousands commas") << "\"1,234.50\""
                                                  << "$"
                                                  << "$ 0.00";
    QTest::newRow("a decimal comma") << "\"12,5\""
                                     << "$"
                                     << "$ 0.00";
    QTest::newRow("empty text") << "\"\""
                                << "$"
                                << "$ 0.00";
    QTest::newRow("no value") << "null"
                              << "$"
                              << "$ 0.00";
    QTest::newRow("a list") << "[1]"
                            << "$"
                            << "$ 0.00";
    // The blank between symbol and amount stays even when the symbol is empty, hence the leading
    // blank in the expected text.
    QTest::newRow("empty symbol") << "1000"
                                  << ""
                                  << " 1,000.00";
    // The double nearest to 2.675 lies slightly below it, at about 2.67499999999999982, so
    // rounding the stored value gives 2.67 and not 2.68.
    QTest::newRow("half-even on the binary value") << "2.675"
                                                   << "$"
                                                   << "$ 2.67";
    // The amount rounds to zero but keeps its minus sign.
    QTest::newRow("tiny negative") << "-0.001"
                                   << "$"
                                   << "$ -0.00";
    QTest::newRow("nan text") << "\"nan\""
                              << "$"
                              << "$ 0.00";
    QTest::newRow("inf text") << "\"inf\""
                              << "$"
                              << "$ 0.00";
    // 1e999 exceeds the largest double, about 1.8e308, and ends as zero like the "inf" text.
    QTest::newRow("exponent text beyond a double") << "\"1e999\""
                                                   << "$"
                                                   << "$ 0.00";
    // Blanks around the number are ignored and exponent notation is accepted in a text: " 1e3 " is
    // 1000.
    QTest::newRow("exponent text") << "\" 1e3 \""
                                   << "€"
                                   << "€ 1,000.00";
    QTest::newRow("one million exactly") << "1000000"
                                         << "$"
                                         << "$ 1,000,000.00";
}

void TestPdfQuote::money()
{
    QFETCH(QString, value);
    QFETCH(QString, symbol);
    QFETCH(QString, expected);
    QCOMPARE(format_currency(Json::parse(value.toStdString()), symbol), expected);
}

// One small record: texts as typed, where the Part puts them.
void TestPdfQuote::smallRecord()
{
    TestEnv env;
    const QString pdf = env.file(QStringLiteral("p.pdf"));
    Json record = small_record();
    // The sharp s has no single capital in Qt's upper-casing and becomes SS, so the name grows by
    // one letter and must be found as STRASSE. The accented í checks the same step for a letter
    // that keeps its length.
    record["company"]["name"] = "Carpintería Straße";
    QVERIFY(generate_pdf_quote(record, pdf).written);
    QCOMPARE(pdf_pages(pdf), 1);
    QVERIFY(pdf_page_size(pdf).endsWith(QStringLiteral("(A4)")));
    const auto words = pdf_words(pdf, 1);

    // Company header: name after the 28 mm logo column, number ending at the frame.
    const PdfWord *name = find_word(words, QStringLiteral("CARPINTERÍA"));
    QVERIFY(name);
    // 43 mm is the 15 mm page margin plus the 28 mm logo column.
    QVERIFY2(near(name->x_min, 43 * kPtPerMm), qPrintable(QString::number(name->x_min)));
    QVERIFY(find_word(words, QStringLiteral("STRASSE")));
    const PdfWord *number = find_word(words, QStringLiteral("PRJ-2026-084"));
    QVERIFY(number);
    // The right edge of the frame is the 210 mm page width less the 15 mm margin, so 195 mm. The
    // number is set flush right, which is why its x_max is measured and not its x_min.
    QVERIFY2(near(number->x_max, 195 * kPtPerMm), qPrintable(QString::number(number->x_max)));
    QVERIFY(number->y_min > name->y_min); // 4 mm down in its cell
    const PdfWord *prepared = find_word(words, QStringLiteral("PREPARADO"));
    QVERIFY(prepared && near(prepared->x_min, 15 * kPtPerMm));
    QVERIFY(find_word(words, QStringLiteral("VALIDEZ")));
    QVERIFY(!find_word(words, QStringLiteral("VÁLIDEZ")));
    const PdfWord *until = find_word(words, QStringLiteral("2026-07-18"));
    QVERIFY(until && until->x_max < 195 * kPtPerMm - 5 * kPtPerMm); // 5 mm free at the right of the dates

    // Project: title inside the 6 pt padding; description lines 14 pt apart.
    const PdfWord *title = find_word(words, QStringLiteral("Cocina"));
    QVERIFY(title && near(title->x_min, 15 * kPtPerMm + 6));
    const PdfWord *first = find_word(words, QStringLiteral("Primera"));
    const PdfWord *second = find_word(words, QStringLiteral("Segunda"));
    // The two words start consecutive description lines, so the difference of their tops is the
    // line pitch. The tolerance is 0.5 pt because 1 pt would hide a pitch of 13 or 15.
    QVERIFY(first && second && near(second->y_min - first->y_min, 14, 0.5));

    // Areas: upper-cased, printed as typed; a description's line feed is a blank.
    QVERIFY(find_word(words, QStringLiteral("■")));
    // The word list splits at blanks, so an image tag typed into the record shows up as the two
    // words "<img" and "src=x>". Finding both proves that the markup is printed as text and not
    // interpreted.
    for (const char *w : {"COCINA", "&", "BAÑO", "<img", "src=x>", "DORMITORIO", "S/", "1,000.00", "500.00"})
        QVERIFY2(find_word(words, QString::fromUtf8(w)), w);
    const PdfWord *altos = find_word(words, QStringLiteral("altos"));
    const PdfWord *bajos = find_word(words, QStringLiteral("bajos"));
    // Equal tops mean that the words stand on one line, although a line feed separates them in the
    // record.
    QVERIFY(altos && bajos && near(altos->y_min, bajos->y_min, 0.1));
    QVERIFY(find_word(words, QStringLiteral("Material:")));

    // Summary, conditions, cards.
    const QString text = pdf_text(pdf, 1);
    // These texts contain blanks and could not be found in the word list, so they are looked up in
    // the page's whole text. The total fits the rate: 1,500.00 plus 18 % (270.00) is 1,770.00.
    for (const char *t : {"Subtotal", "Impuestos (IGV 18.0%)", "INVERSIÓN TOTAL", "S/ 1,770.00",
                          "CONDICIONES COMERCIALES", "INFORMACIÓN DE PAGO", "BANCO ANDINO", "Tipo: Ahorros Soles",
                          "Cta: 191-1234567-0-12", "CCI: 00219100123456701254", "CAJA SUR"})
        QVERIFY2(text.contains(QString::fromUtf8(t)), t);
    QCOMPARE(text.count(QStringLiteral("CCI:")), 1); // an empty CCI gives a three-line card

    // Footer: one centred line, baseline 5 mm above the edge, on the dark band.
    const PdfWord *doc = find_word(words, QStringLiteral("DOCUMENTO"));
    const PdfWord *last = find_word(words, QStringLiteral("ELECTRÓNICAMENTE"));
    // The second occurrence is taken because the first is the company name in the header.
    const PdfWord *left = find_word(words, QStringLiteral("CARPINTERÍA"), 1);
    QVERIFY(doc && last && left);
    // The middle between the first word's left edge and the last word's right edge must be half of
    // the 210 mm page width.
    QVERIFY(near((left->x_min + last->x_max) / 2, 105 * kPtPerMm));
    // An A4 page is 297 mm high, so the baseline is expected at 292 mm. A word's box reaches below
    // its baseline, hence the wider tolerance of 3 pt.
    QVERIFY(near(doc->y_max, 292 * kPtPerMm, 3));
    QCOMPARE(pdf_pixel(pdf, 1, 5, 293), QStringLiteral("#111827"));
    // A second probe higher up the page must be white, which shows that the dark colour belongs to
    // a band and not to the whole page.
    QCOMPARE(pdf_pixel(pdf, 1, 5, 280), QStringLiteral("#FFFFFF"));
}

void TestPdfQuote::taxRow_data()
{
    QTest::addColumn<QString>("financial");
    QTest::addColumn<QString>("row"); // "" = no tax row
    // The number type of the JSON decides the printed form: 18.0 is read as a floating-point value
    // and keeps ".0", while the integer 16 in the next row prints without a decimal.
    QTest::newRow("18.0 keeps its decimal") << R"({"includeTax": true, "taxRate": 18.0, "taxLabel": "IGV"})"
                                            << "Impuestos (IGV 18.0%)";
    QTest::newRow("a whole 16") << R"({"includeTax": true, "taxRate": 16, "taxLabel": "IVA"})"
                                << "Impuestos (IVA 16%)";
    QTest::newRow("11.5") << R"({"includeTax": true, "taxRate": 11.5, "taxLabel": "IVU"})"
                          << "Impuestos (IVU 11.5%)";
    // The flag alone decides whether the row is printed. Without a label and a rate the row still
    // appears, with IGV and 0 filled in.
    QTest::newRow("label and rate missing") << R"({"includeTax": true})"
                                            << "Impuestos (IGV 0%)";
    QTest::newRow("without tax") << R"({"includeTax": false, "taxRate": 18.0})"
                                 << "";
    QTest::newRow("no financial map at all") << ""
                                             << "";
}

void TestPdfQuote::taxRow()
{
    QFETCH(QString, financial);
    QFETCH(QString, row);
    TestEnv env;
    Json record = small_record();
    // An empty column removes the key altogether instead of storing an empty map, so the defaults
    // for a record without financial data are what gets tested.
    if (financial.isEmpty())
        record.erase("financial");
    else
        record["financial"] = Json::parse(financial.toStdString());
    const QString pdf = env.file(QStringLiteral("t.pdf"));
    QVERIFY(generate_pdf_quote(record, pdf).written);
    const QString text = pdf_text(pdf, 1);
    // Compares presence both ways: the row must be there when a text is expected and must be
    // absent when none is.
    QCOMPARE(text.contains(QStringLiteral("Impuestos")), !row.isEmpty());
    if (!row.isEmpty())
        QVERIFY2(text.contains(row), qPrintable(text));
    if (financial.isEmpty())
        QVERIFY(text.contains(QStringLiteral("$ 0.00"))); // "$" when the record names no currency
}

void TestPdfQuote::footerOnEveryPage()
{
    TestEnv env;
    Json record = small_record();
    Json areas = Json::array();
    // Forty areas with one spec each are enough to fill at least three pages, so the page loop
    // below meets a first, a middle and a last page.
    for (int i = 0; i < 40; ++i)
        areas.push_back(
            Json{{"id", double(i)},
                 {"name", "Área " + std::to_string(i)},
                 {"investment", 10.0},
                 {"specs", Json::array({Json{{"id", 0.5}, {"category", "Tablero"}, {"details", "Melamina"}}})}});
    record["areas"] = areas;
    const QString pdf = env.file(QStringLiteral("f.pdf"));
    QVERIFY(generate_pdf_quote(record, pdf).written);
    const int pages = pdf_pages(pdf);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    for (int page = 1; page <= pages; ++page) {
        QVERIFY(pdf_text(pdf, page).contains(
            QStringLiteral("TALLERES VELFOR • RUC: 20123456789 • DOCUMENTO GENERADO ELECTRÓNICAMENTE")));
        // The probe at 200 lies to the right of the text area, which ends at 195 mm, so the band
        // has to run into the page margin.
        QCOMPARE(pdf_pixel(pdf, page, 200, 290), QStringLiteral("#111827"));
    }
    // Every area once, its bar never split from itself.
    QCOMPARE(pdf_text(pdf).count(QStringLiteral("ÁREA ")), 40);
}

// A name that wraps keeps its lines apart and clear of the id line; in the
// footer only the name gives way, on every page.
void TestPdfQuote::longCompanyNameStaysReadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lines"); // lines of the name in the header
    QTest::newRow("two lines") << "Carpintería y Ebanistería Artesanal Hermanos Velázquez del Sur" << 2;
    QTest::newRow("three lines")
        << "Carpintería y Ebanistería Artesanal Hermanos Velázquez de la Sierra Sociedad Anónima Cerrada" << 3;
}

void TestPdfQuote::longCompanyNameStaysReadable()
{
    QFETCH(QString, name);
    QFETCH(int, lines);
    TestEnv env;
    Json record = small_record();
    record["company"]["name"] = name.toStdString();
    Json areas = Json::array();
    // Thirty areas push the quote onto a second page, so that the footer is also checked beyond
    // the page that carries the header.
    for (int i = 0; i < 30; ++i)
        areas.push_back(Json{{"id", double(i)}, {"name", "Área " + std::to_string(i)}, {"investment", 10.0}});
    record["areas"] = areas;
    const QString pdf = env.file(QStringLiteral("largo.pdf"));
    QVERIFY(generate_pdf_quote(record, pdf).written);

    // Header: one line per distinct top among the name's words, above the rule.
    const auto words = pdf_words(pdf, 1);
    // The header prints the name upper-cased, so the words to look for are made the same way.
    const QStringList name_words = name.toUpper().split(u' ');
    const PdfWord *ruc = nullptr; // the header's id line, not the footer's
    for (const PdfWord &w : words) {
        // The label occurs in the header and in the footer; keeping the smallest top picks the
        // header's. The words of the name are then searched above it, which also shuts out the
        // footer's copy of the name.
        if (w.text == QLatin1String("RUC:") && (!ruc || w.y_min < ruc->y_min))
            ruc = &w;
    }
    QVERIFY(ruc);
    QList<double> tops, bottoms;
    for (const PdfWord &w : words) {
        // Words on one line share the same top, so each new value stands for a new line, and its
        // bottom is stored along with it.
        if (w.y_min < ruc->y_min && name_words.contains(w.text) && !tops.contains(w.y_min)) {
            tops << w.y_min;
            bottoms << w.y_max;
        }
    }
    // Both lists are sorted, so equal indexes belong to the same line whatever order the words
    // were read in.
    std::sort(tops.begin(), tops.end());
    std::sort(bottoms.begin(), bottoms.end());
    // A wrong count ends the test here, so last() below is not called on an empty list.
    QCOMPARE(tops.size(), lines);
    for (qsizetype i = 1; i < tops.size(); ++i) {
        // The line pitch of the name is 22 pt. The next check compares a line's top with the
        // bottom of the line above, since the right pitch alone would not rule out an overlap.
        QVERIFY2(near(tops[i] - tops[i - 1], 22, 0.5), qPrintable(QString::number(tops[i] - tops[i - 1])));
        QVERIFY2(tops[i] >= bottoms[i - 1], "a line of the name overprints the one above");
    }
    QVERIFY2(ruc->y_min >= bottoms.last(), "the id line overprints the name");

    // Footer: the shortened name, then the id and the closing words whole, inside the text area.
    const int pages = pdf_pages(pdf);
    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    const QString tail = QStringLiteral("• RUC: 20123456789 • DOCUMENTO GENERADO ELECTRÓNICAMENTE");
    for (int page = 1; page <= pages; ++page) {
        QStringList footer;
        for (const PdfWord &w : pdf_words(pdf, page)) {
            // Words whose top lies below 285 mm belong to the footer. Each must stay between the
            // 15 mm and 195 mm edges, with half a point of slack.
            if (w.y_min > 285 * kPtPerMm) {
                QVERIFY2(w.x_min >= 15 * kPtPerMm - 0.5 && w.x_max <= 195 * kPtPerMm + 0.5,
                         qPrintable(w.text + QStringLiteral(" ") + QString::number(w.x_min) + QStringLiteral("–")
                                    + QString::number(w.x_max)));
                footer << w.text;
            }
        }
        // The words are joined in the order in which they were read, so the checks on start and
        // end cover their sequence as well as their presence.
        const QString line = footer.join(u' ');
        QVERIFY2(line.startsWith(QStringLiteral("CARPINTERÍA Y EBANISTERÍA")), qPrintable(line));
        QVERIFY2(line.endsWith(tail), qPrintable(line));
        // The part before the first separator is the name, and it must end in an ellipsis because
        // both names are too long for the footer.
        QVERIFY2(line.section(QStringLiteral(" • "), 0, 0).endsWith(QStringLiteral("…")), qPrintable(line));
        // With the ellipsis and a blank before it removed, the rest must be a true beginning of
        // the full name: "CARPINTERÍA Y EBANISTERÍA …" passes, a name shortened in its middle does
        // not.
        QVERIFY2(name.toUpper().startsWith(line.section(QStringLiteral(" • "), 0, 0).chopped(1).trimmed()),
                 qPrintable(line));
    }
}

void TestPdfQuote::logos_data()
{
    QTest::addColumn<QString>("logo"); // "<dir>" stands for the test folder
    QTest::addColumn<QList<double>>("image"); // width, height, x-ppi, y-ppi; empty = no image
    QTest::addColumn<QString>("warning");
    const QByteArray wide = png_bytes(400, 200);
    // The expected resolution encodes the printed size: 400 px across 25 mm, which is 0.984 inch,
    // give 406.4 ppi. A logo drawn smaller would show a higher figure.
    const double ppi400 = 400 / (25 / 25.4);
    QTest::newRow("data URL without = over lines") << QStringLiteral("data:image/png;base64,") + broken_base64(wide)
                                                   << QList<double>{400, 200, ppi400, ppi400} << QString();
    QTest::newRow("bare base64") << broken_base64(wide) << QList<double>{400, 200, ppi400, ppi400} << QString();
    // The height is the limit here: 40 px fill 25 mm and the width shrinks to 12.5 mm, so both
    // directions give about 40.6 ppi. A stretched logo would show two different values.
    QTest::newRow("tall logo") << QStringLiteral("data:image/png;base64,")
            + QString::fromLatin1(png_bytes(20, 40).toBase64())
                               << QList<double>{20, 40, 20 / (12.5 / 25.4), 20 / (12.5 / 25.4)} << QString();
    // The picture is reduced from 2000 by 1000 to 600 by 300 pixels before it is embedded, yet
    // still printed 25 mm wide, which gives 609.6 ppi.
    QTest::newRow("large logo embedded at 600 px")
        << QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png_bytes(2000, 1000).toBase64())
        << QList<double>{600, 300, 600 / (25 / 25.4), 600 / (25 / 25.4)} << QString();
    // The file on disk is called "logo a.png", so the %20 of the URL has to be decoded before the
    // file is opened.
    QTest::newRow("file URL") << QStringLiteral("file://<dir>/logo%20a.png") << QList<double>{400, 200, ppi400, ppi400}
                              << QString();
    QTest::newRow("file URL, file gone") << QStringLiteral("file://<dir>/nada.png") << QList<double>{}
                                         << QStringLiteral("El logo no existe en la ruta: <dir>/nada.png");
    QTest::newRow("file that is no image") << QStringLiteral("file://<dir>/texto.png") << QList<double>{}
                                           << QStringLiteral("Error cargando logo en PDF: ");
    // The payload is valid base64 but decodes to plain text, so the failure comes from reading the
    // image and not from decoding.
    QTest::newRow("text payload") << QStringLiteral("data:image/png;base64,")
            + QString::fromLatin1(QByteArray("hola").toBase64())
                                  << QList<double>{} << QStringLiteral("Error cargando logo en PDF: ");
    QTest::newRow("empty") << QString() << QList<double>{} << QString();
}

void TestPdfQuote::logos()
{
    QFETCH(QString, logo);
    QFETCH(QList<double>, image);
    QFETCH(QString, warning);
    TestEnv env;
    {
        // The inner block ends the life of both files, which flushes and closes them before the
        // quote reads them.
        QFile png(env.file(QStringLiteral("logo a.png")));
        QVERIFY(png.open(QIODevice::WriteOnly));
        png.write(png_bytes(400, 200));
        QFile text(env.file(QStringLiteral("texto.png")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("no soy una imagen");
    }
    Json record = small_record();
    // The placeholder is replaced here because the test folder exists only once the environment
    // has been made, after the data rows were built.
    record["company"]["logo"] = logo.replace(QStringLiteral("<dir>"), env.root()).toStdString();
    const QString pdf = env.file(QStringLiteral("l.pdf"));
    vdlog::Capture log;
    // A logo that cannot be loaded costs a warning, not the quote: the call has to succeed in
    // every row.
    QVERIFY(generate_pdf_quote(record, pdf).written);
    const auto images = images_of(pdf);
    QCOMPARE(images.size(), image.isEmpty() ? 0 : 1);
    if (!image.isEmpty()) {
        QCOMPARE(images[0][0], image[0]);
        QCOMPARE(images[0][1], image[1]);
        QVERIFY2(near(images[0][2], image[2], 2) && near(images[0][3], image[3], 2),
                 qPrintable(QStringLiteral("%1 %2").arg(images[0][2]).arg(images[0][3])));
    }
    // The captured lines may include warnings on other subjects, such as fonts, so the checks
    // below count just those that mention the logo.
    const QStringList warnings = log.lines().filter(QStringLiteral("WARNING - "));
    if (warning.isEmpty()) {
        QVERIFY2(warnings.filter(QStringLiteral("logo")).isEmpty(), qPrintable(warnings.join(u'\n')));
    } else {
        QCOMPARE(warnings.filter(QStringLiteral("logo")).size(), 1);
        QVERIFY2(warnings.filter(QStringLiteral("logo"))
                     .first()
                     .contains(warning.replace(QStringLiteral("<dir>"), env.root())),
                 qPrintable(warnings.join(u'\n')));
    }
    // The name stays 28 mm in, logo or not.
    const auto words = pdf_words(pdf, 1);
    const PdfWord *name = find_word(words, QStringLiteral("TALLERES"));
    QVERIFY(name && near(name->x_min, 43 * kPtPerMm));
}

void TestPdfQuote::fonts_data()
{
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<QStringList>("fonts");
    QTest::addColumn<QStringList>("logged");
    // The names are listed in the sorted order that font_names returns.
    QTest::newRow("with the bundle") << kRealRcc
                                     << QStringList{"Inter-Bold", "Inter-Regular", "LiberationMono", "LiberationSans",
                                                    "LiberationSans-Italic"}
                                     << QStringList{};
    // Without the bundle both Inter faces are replaced by Liberation Sans, regular and bold. One
    // warning is expected per missing file, in this order.
    QTest::newRow("without a bundle")
        << QString() << QStringList{"LiberationMono", "LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic"}
        << QStringList{"WARNING - No se pudo extraer la fuente del .rcc: :/assets/fonts/Inter-Regular.ttf",
                       "WARNING - No se pudo extraer la fuente del .rcc: :/assets/fonts/Inter-Bold.ttf",
                       "WARNING - No se pudo extraer la fuente del .rcc: :/assets/fonts/Montserrat-Bold.ttf"};
    // One face that cannot be registered does not affect the other: Inter-Regular is still used
    // and just the bold text falls back. The expected message stops after its fixed part, since
    // the test cuts off what follows.
    QTest::newRow("a broken bold face") << QStringLiteral(VD_BROKEN_RCC)
                                        << QStringList{"Inter-Regular", "LiberationMono", "LiberationSans",
                                                       "LiberationSans-Bold", "LiberationSans-Italic"}
                                        << QStringList{"ERROR - Error registrando fuente Inter-Bold extraída: "};
}

// Each bundle in a process of its own (the proposal_pdf tool): the faces a
// call registers stay for the process.
void TestPdfQuote::fonts()
{
    QFETCH(QString, bundle);
    QFETCH(QStringList, fonts);
    QFETCH(QStringList, logged);
    TestEnv env;
    const QString pdf = env.file(QStringLiteral("fonts.pdf"));
    // Starts at a value that is not success, so an exit code that was never filled in fails the
    // comparison.
    int code = -1;
    const QString out = run_tool(QStringLiteral(VD_PROPOSAL_PDF),
                                 {fixture_path(QStringLiteral("proposal/small.json")), pdf, QStringLiteral("--bundle"),
                                  bundle.isEmpty() ? QStringLiteral("none") : bundle},
                                 &code);
    QCOMPARE(code, 0);
    QCOMPARE(font_names(pdf), fonts);
    // Strips the text before the level name. The lookahead keeps the level itself, so "<time> -
    // ERROR - x" becomes "ERROR - x".
    static const QRegularExpression stamp(QStringLiteral("^.*? - (?=(WARNING|ERROR|INFO) - )"));
    QStringList lines = out.split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral("fuente"));
    for (QString &line : lines) {
        line.remove(stamp);
        // Cuts a line after "extraída: ", which is 10 characters long, and keeps a line without
        // that marker whole. When no message is expected the lines are emptied but stay in the
        // list, so an unexpected one still fails the comparison by its count.
        line = line.left(logged.isEmpty() ? 0
                             : line.indexOf(QStringLiteral("extraída: ")) >= 0
                             ? line.indexOf(QStringLiteral("extraída: ")) + 10
                             : line.size());
    }
    QCOMPARE(lines, logged);
    QCOMPARE(ttf_files(), QStringList()); // no temporary face left behind
}

// The faces are registered by the first call and kept: a later call changes
// nothing in the font database, which the GUI thread keeps drawing from
// while the call runs on a worker thread.
void TestPdfQuote::facesStayRegistered()
{
    TestEnv env;
    // This call registers the faces if no earlier test has done so; counting starts after it, so
    // the result does not depend on the order of the tests.
    QVERIFY(generate_pdf_quote(small_record(), env.file(QStringLiteral("a.pdf"))).written);
    int changes = 0;
    // A direct connection runs the counter at once in the emitting thread, so the count is
    // complete when the call returns and no event loop is needed.
    const QMetaObject::Connection counting = connect(
        qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [&changes] { ++changes; }, Qt::DirectConnection);
    QVERIFY(generate_pdf_quote(small_record(), env.file(QStringLiteral("b.pdf"))).written);
    // The lambda holds a reference to a local variable, so the connection must end before this
    // function does.
    disconnect(counting);
    QCOMPARE(changes, 0);
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Inter")));
    QCOMPARE(font_names(env.file(QStringLiteral("b.pdf"))), font_names(env.file(QStringLiteral("a.pdf"))));
    QCOMPARE(ttf_files(), QStringList());
}

void TestPdfQuote::missingFolder()
{
    TestEnv env;
    const QString pdf = env.file(QStringLiteral("no/existe/p.pdf"));
    vdlog::Capture log;
    const auto outcome = generate_pdf_quote(small_record(), pdf);
    QVERIFY(!outcome.written);
    // An unwritable path is an ordinary failure: it is logged as one error and leaves denied
    // empty, unlike the refused access in deniedWrite.
    QVERIFY(!outcome.denied);
    QCOMPARE(log.lines().filter(QStringLiteral("ERROR - Error generando PDF de cotización (QPdfWriter): ")).size(), 1);
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(ttf_files(), QStringList());
}

void TestPdfQuote::deniedWrite()
{
    TestEnv env;
    const QString pdf = env.file(QStringLiteral("abierto.pdf"));
    {
        // The block closes the earlier PDF before the export starts, so its content is on disk and
        // can be compared afterwards.
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("el PDF de antes");
    }
    // Makes the write fail with "permission denied" for whatever path is asked, without needing a
    // second program that holds the file open.
    exports::set_write_fault_injector([](const QString &) { return EACCES; });
    vdlog::Capture log;
    const auto outcome = generate_pdf_quote(small_record(), pdf);
    QVERIFY(!outcome.written);
    QVERIFY(outcome.denied);
    QCOMPARE(outcome.denied->message, QStringLiteral("Cierre el archivo PDF antes de intentar exportarlo nuevamente."));
    // A refused write is reported through the outcome and its message to the user, so no error
    // line may be logged for it.
    QVERIFY(log.lines().filter(QStringLiteral("Error generando")).isEmpty());
    QFile old(pdf);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("el PDF de antes"));
    QCOMPARE(ttf_files(), QStringList());
    // The old PDF must be the one file in the folder: a failed export leaves no partly written
    // file beside it.
    QCOMPARE(QDir(env.root()).entryList(QDir::Files), QStringList{QStringLiteral("abierto.pdf")});
}

// Notes and accounts taller than a page: a new page, then split between lines and cards.
void TestPdfQuote::tallGroupSplits()
{
    TestEnv env;
    Json record = small_record();
    QStringList notes;
    // The numbered lines can be told apart, so a line lost or printed twice at a page break is
    // caught by the counts below.
    for (int i = 1; i <= 150; ++i)
        notes << QStringLiteral("Línea %1 de las condiciones").arg(i);
    record["notes"] = notes.join(u'\n').toStdString();
    Json banks = Json::array();
    for (int i = 1; i <= 30; ++i)
        banks.push_back(Json{{"id", double(i)},
                             {"bankName", "Banco " + std::to_string(i)},
                             {"accountType", "Ahorros"},
                             {"accountNumber", std::to_string(1000 + i)},
                             {"cci", "CCI" + std::to_string(i)}});
    record["banks"] = banks;
    const QString pdf = env.file(QStringLiteral("alto.pdf"));
    QVERIFY(generate_pdf_quote(record, pdf).written);
    const int pages = pdf_pages(pdf);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    QVERIFY(!pdf_text(pdf, 1).contains(QStringLiteral("CONDICIONES COMERCIALES"))); // starts on a new page
    const QString all = pdf_text(pdf);
    for (int i = 1; i <= 150; ++i)
        QCOMPARE(all.count(QStringLiteral("Línea %1 de").arg(i)), 1);
    for (int i = 1; i <= 30; ++i)
        QCOMPARE(all.count(QRegularExpression(QStringLiteral("BANCO %1\\b").arg(i))), 1);
}

// A text without blanks wider than its card or column is cut between
// characters instead of running over the edge.
void TestPdfQuote::longWordsStayInTheirCell()
{
    TestEnv env;
    Json record = small_record();
    const std::string digits(90, '7');
    record["banks"] = Json::array(
        {Json{{"id", 1.0}, {"bankName", "B"}, {"accountType", "T"}, {"accountNumber", "1"}, {"cci", digits}}});
    // Indexes the first spec of the first area, so the fixture must keep at least one area with a
    // spec.
    record["areas"][0]["specs"][0]["details"] = std::string(200, 'x');
    const QString pdf = env.file(QStringLiteral("largo.pdf"));
    QVERIFY(generate_pdf_quote(record, pdf).written);
    QString cci, details;
    for (const PdfWord &w : pdf_words(pdf, 1)) {
        // The cut number comes back as several words, which are recognised by their first
        // character. No other text on the page may start with 7, or with x for the details,
        // because it would be added to the collected pieces.
        if (w.text.startsWith(u'7')) {
            // The limit is the card's right edge at 190 mm less 6 pt of padding, with half a point
            // of slack; the details column below ends at 192.5 mm with the same padding.
            QVERIFY2(w.x_max <= 190 * kPtPerMm - 6 + 0.5, qPrintable(QString::number(w.x_max)));
            cci += w.text;
        }
        if (w.text.startsWith(u'x')) {
            QVERIFY2(w.x_max <= 192.5 * kPtPerMm - 6 + 0.5, qPrintable(QString::number(w.x_max)));
            details += w.text;
        }
    }
    QCOMPARE(cci, QString::fromStdString(digits)); // every digit, in order
    // The joined pieces must give all 200 characters, so cutting the word neither drops nor
    // repeats one.
    QCOMPARE(details, QString(200, u'x'));
}

// A long area name wraps inside its bar: every line left of the amount's
// column, and the bar grows so the description stays below it.
void TestPdfQuote::longAreaNameWrapsInItsBar_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("60 characters of words") << "Mueble alto de cocina con puertas de vidrio y luz led interior";
    QTest::newRow("96 characters of words")
        << "Mueble alto de cocina con puertas de vidrio templado, luz led interior y repisas de melamina blanca";
    // There is no blank to break at, so this name has to be cut between characters.
    QTest::newRow("70 characters, one word") << QString(70, u'W');
}

void TestPdfQuote::longAreaNameWrapsInItsBar()
{
    QFETCH(QString, name);
    // Guards the data rows: a shorter name might fit on one line and would no longer test the
    // wrapping.
    QVERIFY(name.size() >= 60);
    TestEnv env;
    Json record = small_record();
    // A single area without specs leaves "Debajo" as the text that follows the bar, which makes it
    // the marker for the bar's lower end.
    record["areas"] = Json::array({Json{{"id", 1.0},
                                        {"name", name.toStdString()},
                                        {"investment", 10.0},
                                        {"description", "Debajo"},
                                        {"specs", Json::array()}}});
    const QString pdf = env.file(QStringLiteral("area.pdf"));
    QVERIFY(generate_pdf_quote(record, pdf).written);
    const auto words = pdf_words(pdf, 1);
    const PdfWord *below = find_word(words, QStringLiteral("Debajo"));
    const PdfWord *amount = find_word(words, QStringLiteral("10.00"));
    QVERIFY(below && amount);
    const QStringList name_words = name.toUpper().split(u' ');
    QString printed;
    QList<double> tops;
    for (const PdfWord &w : words) {
        // Keeps words above the description that belong to the name. The test for a leading W
        // catches the pieces of the one-word name, which do not equal the whole word.
        if (w.y_min >= below->y_min || !(name_words.contains(w.text) || w.text.startsWith(u'W')))
            continue;
        // Common words such as "de" can also occur further up the page; anything more than 30 pt
        // above the amount is taken as outside the bar.
        if (w.y_min < amount->y_min - 30)
            continue; // the header and the project block above the bar
        printed += w.text;
        if (!tops.contains(w.y_min))
            tops << w.y_min;
        // The amount's column starts at 145 mm, so the name must end there, and the last check of
        // this test holds the amount to the other side of the same line.
        QVERIFY2(w.x_max <= 145 * kPtPerMm + 0.5, qPrintable(w.text + QStringLiteral(" ") + QString::number(w.x_max)));
        // Requires at least 2 mm between each line of the name and the description, which holds
        // only if the bar grows with the number of lines.
        QVERIFY2(w.y_max <= below->y_min - 2 * kPtPerMm,
                 qPrintable(w.text + QStringLiteral(" reaches the description")));
    }
    // The pieces, joined in reading order, must equal the name without its blanks, so no part is
    // lost in wrapping.
    QCOMPARE(printed, name.toUpper().remove(u' '));
    QVERIFY2(tops.size() >= 2, qPrintable(QString::number(tops.size())));
    QVERIFY(amount->x_min >= 145 * kPtPerMm);
}

void TestPdfQuote::tool()
{
    TestEnv env;
    const QString in = fixture_path(QStringLiteral("proposal/small.json"));
    int code = -1;
    run_tool(QStringLiteral(VD_PROPOSAL_PDF),
             {in, env.file(QStringLiteral("t.pdf")), QStringLiteral("--bundle"), QStringLiteral("none")}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(pdf_pages(env.file(QStringLiteral("t.pdf"))), 1);
    // The second run writes into a folder that does not exist and overwrites the exit code of the
    // first. It must end with 1 and show the logged error in its output, so a caller can tell
    // failure from success by the code alone.
    const QString out = run_tool(QStringLiteral(VD_PROPOSAL_PDF), {in, env.file(QStringLiteral("no/t.pdf"))}, &code);
    QCOMPARE(code, 1);
    QVERIFY2(out.contains(QStringLiteral("Error generando PDF de cotización (QPdfWriter): ")), qPrintable(out));
}
