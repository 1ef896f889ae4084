// One-page documents cut from a consolidated one: each shows exactly what
// the piece's own document shows; other documents are refused.
#include "test_documents.h"

#include "../exports/export_test_support.h"
#include "base/drawing/canvas/pdf_pages.h"
#include "base/drawing/planos_documentos.h"
#include "documents_test_support.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace drawing;
using namespace documents_test;

namespace {

// The page rendered by pdftoppm as grey pixels.
QByteArray rendered(const QString &pdf, int page = 1)
{
    // Given no output name, pdftoppm writes the image to standard output. The bytes returned keep
    // the image header, so comparing two results compares page dimensions as well as pixels. A
    // tool that is missing, fails or takes over a minute gives an empty array, which callers must
    // rule out before comparing.
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-gray"), QStringLiteral("-f"),
             QString::number(page), QStringLiteral("-l"), QString::number(page), pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

std::vector<DrawingPieceSnapshot> three_pieces()
{
    return {pieza(QStringLiteral("MEC-01"), QStringLiteral("Lateral izquierdo"), 2),
            pieza(QStringLiteral("MEC-02"), QStringLiteral("Estante móvil"), 5),
            pieza(QStringLiteral("MEC-03"), QStringLiteral("Puerta"), 0)};
}

// Each page is built with the address of a piece's datos_plano, so piezas must stay alive while
// the pages are used; a temporary lasts only to the end of the full expression it appears in.
std::vector<DrawingPageInput> pages_of(const std::vector<DrawingPieceSnapshot> &piezas)
{
    std::vector<DrawingPageInput> pages;
    for (const DrawingPieceSnapshot &p : piezas)
        pages.push_back({&p.datos_plano, p.id_mecanizado, p.etiq});
    return pages;
}

// A PDF made of the given objects (numbered from 1) with a true table.
QByteArray pdf_of(const QList<QByteArray> &objects, const QByteArray &trailer = "/Root 1 0 R")
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // An offset is noted just before its object is written, which is what makes the table true:
    // the header line is 9 bytes, so object 1 is listed at 0000000009.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Entry 0 is the head of the free list, so the table and Size count one more than the objects.
    // A table entry must be exactly 20 bytes, hence the ten-digit padding and the space before
    // each newline.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " " + trailer + " >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A PDF whose table lists the given entries ("offset generation n|f")
// after a first object that never ends.
QByteArray unterminated_with_table(const QList<QByteArray> &entries)
{
    // Object 1 opens an array that is never closed and has no endobj, so its end cannot be found
    // in its own text. The given entries are numbered from 2: with one entry the table covers
    // objects 0 to 2 and Size is 3.
    QByteArray out = "%PDF-1.4\n";
    const qsizetype first = out.size();
    out += "1 0 obj\n<< /Type /Catalog /Pages 1 0 R /Kids [";
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(entries.size() + 2) + "\n0000000000 65535 f \n"
        + QByteArray::number(first).rightJustified(10, '0') + " 00000 n \n";
    for (const QByteArray &entry : entries)
        out += entry + " \n";
    out += "trailer\n<< /Size " + QByteArray::number(entries.size() + 2) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace

void TestPdfPageSplit::pagesShowWhatTheirOwnDocumentsShow()
{
    const std::vector<DrawingPieceSnapshot> piezas = three_pieces();
    const Result<QByteArray> unificado = dibujar_documento(pages_of(piezas));
    QVERIFY(unificado);
    const Result<PdfPages> split = PdfPages::read(unificado.value());
    QVERIFY2(split, qPrintable(split.error()));
    QCOMPARE(split->count(), 3);
    QTemporaryDir dir;
    const QString unificado_path = dir.filePath(QStringLiteral("unificado.pdf"));
    write_file(unificado_path, unificado.value());
    // Each cut page has two references: the document drawn from that piece alone, for page size,
    // text and pixels, and the same page inside the consolidated document, for pixels. Page
    // indexes count from 0 here, while pdftoppm counts from 1, hence i + 1.
    for (int i = 0; i < 3; ++i) {
        const std::vector<DrawingPieceSnapshot> one{piezas[size_t(i)]};
        const Result<QByteArray> own = dibujar_documento(pages_of(one));
        QVERIFY(own);
        const QString own_path = dir.filePath(QStringLiteral("propio-%1.pdf").arg(i));
        const QString cut_path = dir.filePath(QStringLiteral("cortado-%1.pdf").arg(i));
        write_file(own_path, own.value());
        const QByteArray cut = split->page_document(i);
        write_file(cut_path, cut);
        QVERIFY(cut.endsWith("%%EOF\n"));
        QCOMPARE(exports_test::pdf_pages(cut_path), 1);
        QCOMPARE(exports_test::pdf_page_size(cut_path), exports_test::pdf_page_size(own_path));
        QCOMPARE(exports_test::pdf_text(cut_path), exports_test::pdf_text(own_path));
        const QByteArray pixels = rendered(cut_path);
        // Two failed renderings are both empty and would compare equal, so the size is checked
        // first.
        QVERIFY(pixels.size() > 1000);
        QVERIFY2(pixels == rendered(own_path), qPrintable(QStringLiteral("page %1 differs").arg(i + 1)));
        QVERIFY(pixels == rendered(unificado_path, i + 1));
    }
    // Another page's text is not carried over.
    const QString second = exports_test::pdf_text(dir.filePath(QStringLiteral("cortado-1.pdf")));
    // The file numbered 1 is the cut of the second piece, so only MEC-02 may appear in it.
    QVERIFY(second.contains(QStringLiteral("MEC-02")));
    QVERIFY(!second.contains(QStringLiteral("MEC-01")) && !second.contains(QStringLiteral("MEC-03")));
}

// The hand-made rows built by pdf_of have correct offsets, so what is refused there is the
// structure named by the row and not a broken table.
void TestPdfPageSplit::otherDocumentsRefused_data()
{
    QTest::addColumn<QByteArray>("pdf");
    const QByteArray drawn = dibujar_documento(pages_of(three_pieces())).value();
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>";
    QTest::newRow("not a PDF") << QByteArray("PK\x03\x04 un libro");
    QTest::newRow("cut short") << drawn.left(drawn.size() / 2);
    // The extra digit goes in front of the real offset, so 5000 would become 15000 and no longer
    // point at the table.
    QTest::newRow("table moved") << QByteArray(drawn).replace("startxref\n", "startxref\n1");
    // The table ends at object 3, so object 9 has no entry.
    QTest::newRow("reference to a missing object")
        << pdf_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>"});
    // The only kid of the root is another Pages node, with the real page one level further down.
    QTest::newRow("a page tree of two levels")
        << pdf_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 >>", page});
    // The page has its own MediaBox as well; what sets this row apart is the one on the tree node,
    // which pages could inherit.
    QTest::newRow("a size passed on from the tree")
        << pdf_of({"<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 595 842] >>", page});
    // The trailer names only Info, so there is no Root to start from.
    QTest::newRow("no catalog") << pdf_of({"<< /Type /Pages /Kids [] /Count 0 >>"}, "/Info 1 0 R");
    QTest::newRow("encrypted") << pdf_of({"<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
                                          "<< /Filter /Standard /V 1 /R 2 >>"},
                                         "/Root 1 0 R /Encrypt 4 0 R");
    QTest::newRow("a catalog with more than its pages")
        << pdf_of({"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   page, "<< /Type /Metadata /Subtype /XML /Length 0 >>\nstream\n\nendstream"});
    // The first object would be read up to the second one, far past the end.
    QTest::newRow("an object placed past its table") << unterminated_with_table({"999999999999 00000 n"});
    // 2147483653 is 6 above the largest 32-bit int, so the number must be refused and not wrapped
    // into some other object number.
    QTest::newRow("a reference to an object number no int holds")
        << pdf_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /Contents 2147483653 0 R >>"});
}

// Refusal means both a failed result and a reason in words, since an empty error would tell the
// caller nothing.
void TestPdfPageSplit::otherDocumentsRefused()
{
    QFETCH(QByteArray, pdf);
    const Result<PdfPages> split = PdfPages::read(pdf);
    QVERIFY(!split);
    QVERIFY(!split.error().isEmpty());
}

// A hand-made document whose strings and names hold what looks like syntax:
// only true references are renumbered, streams are copied as they are.
void TestPdfPageSplit::onlyReferencesRenumbered()
{
    // The stream holds a reference look-alike and the words endobj and stream, so it survives only
    // if its end is taken from Length and not from a search for keywords.
    const QByteArray stream = "BT (9 0 R) Tj ET endobj stream";
    const QByteArray pdf =
        pdf_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R 3 0 R] /Count 2 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Note (7 0 R \\) 8 0 R) >>",
                "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"});
    // Kids lists object 5 before object 3, so pages follow the order of the tree and not of the
    // object numbers: index 1 is object 3, with object 4 as its contents. The escaped parenthesis
    // keeps the Note string open past 7 0 R, so 8 0 R is string text too; neither object exists.
    const Result<PdfPages> split = PdfPages::read(pdf);
    QVERIFY2(split, qPrintable(split.error()));
    QCOMPARE(split->count(), 2);
    const QByteArray second = split->page_document(1);
    // Catalog 1, tree 2, the page 3, its contents 4.
    QVERIFY2(second.contains("3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                             "/Note (7 0 R \\) 8 0 R) >>"),
             second.constData());
    // Length and the bytes between stream and endstream must both come through unchanged.
    const QByteArray contents =
        "4 0 obj\n<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream\nendobj";
    QVERIFY(second.contains(contents));
    // The tree is rewritten for the single page, with the other kid gone and Count down from 2 to
    // 1.
    QVERIFY(second.contains("/Kids [3 0 R]\n/Count 1"));
    // Object 5 is the other page, which nothing in the cut document refers to.
    QVERIFY(!second.contains("5 0 obj"));
    QVERIFY(PdfPages::read(second)); // what it writes reads back
    QCOMPARE(PdfPages::read(second)->count(), 1);
}
