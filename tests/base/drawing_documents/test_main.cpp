#include <QGuiApplication>

#include "support/test_main.h"
#include "test_documents.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);   // the drawing fonts need a GUI application
    return vd_test::run(argc, argv, {
        vd_test::test_class<TestDrawingDocuments>(),
        vd_test::test_class<TestDrawingCache>(),
        vd_test::test_class<TestPlanosExportRun>(),
        vd_test::test_class<TestPdfPageSplit>()
    });
}
