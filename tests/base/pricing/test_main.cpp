#include <QCoreApplication>
#include <QTest>

#include "test_pricing.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    { TestPriceManager t; status |= QTest::qExec(&t, argc, argv); }
    { TestQuotationEngine t; status |= QTest::qExec(&t, argc, argv); }
    { TestCostEstimate t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
