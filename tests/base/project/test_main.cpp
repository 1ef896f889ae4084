#include <QCoreApplication>
#include <QTest>

#include "test_project_file.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--save-loop") == 0)
        return run_save_loop(QString::fromLocal8Bit(argv[2]));
    int status = 0;
    { TestProjectLimits t; status |= QTest::qExec(&t, argc, argv); }
    { TestKilledSaves t; status |= QTest::qExec(&t, argc, argv); }
    { TestProjectMembers t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
