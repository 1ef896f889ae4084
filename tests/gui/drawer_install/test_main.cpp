#include <QApplication>
#include <QTest>

#include "test_drawer_install.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    { TestSeccionAcordeon t; status |= QTest::qExec(&t, argc, argv); }
    { TestCatalogue t; status |= QTest::qExec(&t, argc, argv); }
    { TestDownloadRequest t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
