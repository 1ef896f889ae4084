/*
 * Runs the five conformance test classes in one program; the application object and the test
 * environment are created first and outlive the run, whose result becomes the exit code.
 */
#include <QCoreApplication>

#include "conformance_tests.h"
#include "support/test_env.h"
#include "support/test_main.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestEnv env; // the engine's usage reporter prepares the per-user folder
    return vd_test::run(argc, argv,
                        {vd_test::test_class<ConfPieza>(), vd_test::test_class<ConfEngine>(),
                         vd_test::test_class<ConfProject>(), vd_test::test_class<ConfReport>(),
                         vd_test::test_class<ConfCix>()});
}
