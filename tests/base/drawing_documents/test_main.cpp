/*
 * Runs the drawing test classes, unless called with --export-once, a folder and a generation
 * label: then the process makes one export as the killed-export test's child and exits with its
 * result.
 */
#include <QGuiApplication>

#include "support/test_main.h"
#include "test_documents.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv); // the drawing fonts need a GUI application
    if (argc == 4 && qstrcmp(argv[1], "--export-once") == 0)
        return run_export_once(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestDrawingDocuments>(), vd_test::test_class<TestDrawingCache>(),
                         vd_test::test_class<TestPlanosExportRun>(), vd_test::test_class<TestPdfPageSplit>(),
                         vd_test::test_class<TestKilledExport>()});
}
