/*
 * Runs the installer test classes in one process, under a single QCoreApplication, and returns the
 * shared runner's result as the exit code.
 */
#include <QCoreApplication>

#include "support/test_main.h"
#include "test_installer.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestDiscovery>(), vd_test::test_class<TestDownload>(),
                         vd_test::test_class<TestUnpack>(), vd_test::test_class<TestRegFile>(),
                         vd_test::test_class<TestMerge>()});
}
