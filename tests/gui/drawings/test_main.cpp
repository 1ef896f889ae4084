/*
 * Hands four test classes to one runner, whose result becomes the process exit code.
 */
#include <QApplication>

#include "support/test_main.h"
#include "test_drawings.h"

int main(int argc, char *argv[])
{
    // Qt widgets need a living QApplication first.
    QApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestPiezaItemWidget>(), vd_test::test_class<TestGestorPlanos>(),
                         vd_test::test_class<TestPlanosJobs>(), vd_test::test_class<TestDrawingsPhase>()});
}
