#include <QCoreApplication>
#include <QTest>

#include "test_project_file.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    { TestProjectLimits t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
