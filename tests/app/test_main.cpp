/*
 * Runs every listed test class in one process through a shared runner. The QApplication is built
 * before the runner starts, because the tests make widgets and Qt aborts when a widget exists
 * without one.
 */
#include <QApplication>

#include "support/test_main.h"
#include "test_install.h"
#include "tests.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestImport>(), vd_test::test_class<TestBusy>(),
                         vd_test::test_class<TestWatch>(), vd_test::test_class<TestProject>(),
                         vd_test::test_class<TestExports>(), vd_test::test_class<TestPhases>(),
                         vd_test::test_class<TestQuotation>(), vd_test::test_class<TestDrawingsWiring>(),
                         vd_test::test_class<TestInstall>(), vd_test::test_class<TestWorkerResults>()});
}
