/*
 * Builds one QApplication and hands eight Qt Test classes, in a fixed order, to a shared runner
 * whose result becomes the exit code of the process.
 */
#include <QApplication>

#include "support/test_main.h"
#include "test_mainwindow.h"

int main(int argc, char *argv[])
{
    // Widgets can only be created while a QApplication exists, so it comes before the run.
    QApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {// Without the resource bundle first: the window must still build.
                         vd_test::test_class<TestStyleSheet>(), vd_test::test_class<TestZQTable>(),
                         vd_test::test_class<TestWindowState>(), vd_test::test_class<TestPickers>(),
                         vd_test::test_class<TestWindowSignals>(), vd_test::test_class<TestSidebar>(),
                         vd_test::test_class<TestPieces>(), vd_test::test_class<TestDensityTiers>()});
}
