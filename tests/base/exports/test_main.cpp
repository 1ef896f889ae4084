/*
 * Builds the one program for the export tests: it creates the Qt application, hands the six test
 * classes to the shared runner and returns its result.
 */
#include <QGuiApplication>

#include "support/test_main.h"
#include "test_exports.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv); // the PDF fonts need a GUI application
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestExportCommon>(), vd_test::test_class<TestTablePdf>(),
                         vd_test::test_class<TestPdfCutList>(), vd_test::test_class<TestXlsxCutList>(),
                         vd_test::test_class<TestXlsxLayout>(), vd_test::test_class<TestParallelExports>()});
}
