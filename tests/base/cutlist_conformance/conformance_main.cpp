#include <QCoreApplication>
#include <QtTest>

#include "support/test_env.h"

int run_conf_pieza(int argc, char **argv);
int run_conf_engine(int argc, char **argv);
int run_conf_project(int argc, char **argv);
int run_conf_report(int argc, char **argv);
int run_conf_cix(int argc, char **argv);

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestEnv env; // the engine's usage reporter prepares the per-user folder
    int status = 0;
    status |= run_conf_pieza(argc, argv);
    status |= run_conf_engine(argc, argv);
    status |= run_conf_project(argc, argv);
    status |= run_conf_report(argc, argv);
    status |= run_conf_cix(argc, argv);
    return status;
}
