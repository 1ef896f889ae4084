#include <QCoreApplication>
#include <QTest>

#include "test_platform.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    { TestProjectFile t; status |= QTest::qExec(&t, argc, argv); }
    { TestFolderCreation t; status |= QTest::qExec(&t, argc, argv); }
    { TestFolderObserver t; status |= QTest::qExec(&t, argc, argv); }
    { TestInstanceLock t; status |= QTest::qExec(&t, argc, argv); }
    { TestRegistry t; status |= QTest::qExec(&t, argc, argv); }
    { TestPrivateTemp t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
