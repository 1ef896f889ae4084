/*
 * Runs the test classes listed here one after another through vd_test::run and returns its result
 * as the exit code. A class declared in test_platform.h also has to be listed here, or it compiles
 * but never runs.
 */
#include <QCoreApplication>

#include "support/test_main.h"
#include "test_platform.h"

int main(int argc, char *argv[])
{
    // Has to exist first: event loop waits such as QTest::qWait rely on it.
    QCoreApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestProjectFile>(), vd_test::test_class<TestFolderCreation>(),
                         vd_test::test_class<TestFolderObserver>(), vd_test::test_class<TestInstanceLock>(),
                         vd_test::test_class<TestRegistry>(), vd_test::test_class<TestPrivateTemp>(),
                         vd_test::test_class<TestFileTimes>(), vd_test::test_class<TestFileLock>(),
                         vd_test::test_class<TestFileOps>(), vd_test::test_class<TestProcessStart>(),
                         vd_test::test_class<TestProgramRun>(), vd_test::test_class<TestNativePath>()});
}
