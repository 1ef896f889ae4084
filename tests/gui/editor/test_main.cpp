#include <QApplication>

#include "support/test_main.h"
#include "test_editor.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestPieceView>(), vd_test::test_class<TestDrawerLoadSave>(),
                         vd_test::test_class<TestDrawerTools>(), vd_test::test_class<TestCatalogueFlow>(),
                         // Last: it moves the density metrics to the denser tiers.
                         vd_test::test_class<TestEdgeManager>()});
}
