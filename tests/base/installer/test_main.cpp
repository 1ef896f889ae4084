#include <QCoreApplication>
#include <QTest>

#include "test_installer.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    { TestDiscovery t; status |= QTest::qExec(&t, argc, argv); }
    { TestDownload t; status |= QTest::qExec(&t, argc, argv); }
    { TestUnpack t; status |= QTest::qExec(&t, argc, argv); }
    { TestRegFile t; status |= QTest::qExec(&t, argc, argv); }
    { TestMerge t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
