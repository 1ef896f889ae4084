#include <QGuiApplication>
#include <QTest>

#include "test_exports.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);   // the PDF fonts need a GUI application
    int status = 0;
    { TestExportCommon t; status |= QTest::qExec(&t, argc, argv); }
    { TestTablePdf t; status |= QTest::qExec(&t, argc, argv); }
    { TestPdfCutList t; status |= QTest::qExec(&t, argc, argv); }
    { TestXlsxCutList t; status |= QTest::qExec(&t, argc, argv); }
    { TestXlsxLayout t; status |= QTest::qExec(&t, argc, argv); }
    { TestParallelExports t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
