#include <QApplication>
#include <QTest>

#include "test_quotation.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    { TestInsumoForm t; status |= QTest::qExec(&t, argc, argv); }
    { TestCatalogDialog t; status |= QTest::qExec(&t, argc, argv); }
    { TestCostSection t; status |= QTest::qExec(&t, argc, argv); }
    { TestCostTab t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
