/*
 * Runs the seven test classes of test_core.h in one console program and returns the runner's
 * result as exit code; a class missing from the list is not run.
 */
#include <QCoreApplication>

#include "support/test_main.h"
#include "test_core.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestNumbers>(), vd_test::test_class<TestAtomicFile>(),
                         vd_test::test_class<TestUtf8>(), vd_test::test_class<TestJsonDepth>(),
                         vd_test::test_class<TestJsonBigInteger>(), vd_test::test_class<TestCheck>(),
                         vd_test::test_class<TestResult>()});
}
