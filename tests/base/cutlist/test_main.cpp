/*
 * Runs the four cut list test classes in one program, with the application object and the test
 * environment created first and kept alive until the run ends.
 */
#include <QCoreApplication>

#include "support/test_env.h"
#include "support/test_main.h"

vd_test::TestClass test_pieza_class();
vd_test::TestClass test_engine_class();
vd_test::TestClass test_project_class();
vd_test::TestClass test_report_class();

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestEnv env; // the engine's usage reporter prepares the per-user folder
    return vd_test::run(argc, argv,
                        {test_pieza_class(), test_engine_class(), test_project_class(), test_report_class()});
}
