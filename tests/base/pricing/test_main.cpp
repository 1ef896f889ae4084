/*
 * Runs the three pricing test classes in one process, with a QCoreApplication alive for the whole
 * run.
 */
#include <QCoreApplication>

#include "support/test_main.h"
#include "test_pricing.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestPriceManager>(), vd_test::test_class<TestQuotationEngine>(),
                         vd_test::test_class<TestCostEstimate>()});
}
