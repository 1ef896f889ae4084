#include <QCoreApplication>

#include "support/test_env.h"

int run_test_pieza(int argc, char **argv);
int run_test_engine(int argc, char **argv);
int run_test_project(int argc, char **argv);
int run_test_report(int argc, char **argv);

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestEnv env; // the engine's usage reporter prepares the per-user folder
    int status = 0;
    status |= run_test_pieza(argc, argv);
    status |= run_test_engine(argc, argv);
    status |= run_test_project(argc, argv);
    status |= run_test_report(argc, argv);
    return status;
}
