#include <QApplication>
#include <QTest>

#include "test_install.h"
#include "tests.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    { TestImport t; status |= QTest::qExec(&t, argc, argv); }
    { TestBusy t; status |= QTest::qExec(&t, argc, argv); }
    { TestWatch t; status |= QTest::qExec(&t, argc, argv); }
    { TestProject t; status |= QTest::qExec(&t, argc, argv); }
    { TestExports t; status |= QTest::qExec(&t, argc, argv); }
    { TestPhases t; status |= QTest::qExec(&t, argc, argv); }
    { TestQuotation t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingsWiring t; status |= QTest::qExec(&t, argc, argv); }
    { TestInstall t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
