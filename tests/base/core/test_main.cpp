#include <QCoreApplication>
#include <QTest>

#include "test_core.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    { TestNumbers t; status |= QTest::qExec(&t, argc, argv); }
    { TestAtomicFile t; status |= QTest::qExec(&t, argc, argv); }
    { TestUtf8 t; status |= QTest::qExec(&t, argc, argv); }
    { TestJsonDepth t; status |= QTest::qExec(&t, argc, argv); }
    { TestJsonBigInteger t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
