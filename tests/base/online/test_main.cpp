/*
 * Runs the online test classes in one process; the QCoreApplication comes first because the tests
 * need its event loop, and the runner's result becomes the exit code.
 */
#include <QCoreApplication>

#include "support/test_main.h"
#include "test_online.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestServiceSettings>(), vd_test::test_class<TestHttpExchange>(),
                         vd_test::test_class<TestNoRedirect>(), vd_test::test_class<TestDeviceId>(),
                         vd_test::test_class<TestUsageReporter>()});
}
