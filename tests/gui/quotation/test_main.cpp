/*
 * Runs the seven quotation suites in one process, under a QApplication that has to exist before
 * any widget and that outlives the run, whose result becomes the exit code.
 */
#include <QApplication>

#include "support/test_main.h"
#include "test_quotation.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestInsumoForm>(), vd_test::test_class<TestCatalogDialog>(),
                         vd_test::test_class<TestCostSection>(), vd_test::test_class<TestCostTab>(),
                         vd_test::test_class<TestCostSupplies>(), vd_test::test_class<TestCostRefresh>(),
                         vd_test::test_class<TestCostRestore>()});
}
