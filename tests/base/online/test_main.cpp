#include <QCoreApplication>
#include <QTest>

#include "test_online.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    { TestServiceSettings t; status |= QTest::qExec(&t, argc, argv); }
    { TestHttpExchange t; status |= QTest::qExec(&t, argc, argv); }
    { TestNoRedirect t; status |= QTest::qExec(&t, argc, argv); }
    { TestDeviceId t; status |= QTest::qExec(&t, argc, argv); }
    { TestUsageReporter t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
