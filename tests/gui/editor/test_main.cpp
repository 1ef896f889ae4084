#include <QApplication>
#include <QTest>

#include "test_editor.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    { TestPieceView t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawerLoadSave t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawerTools t; status |= QTest::qExec(&t, argc, argv); }
    { TestCatalogueFlow t; status |= QTest::qExec(&t, argc, argv); }
    // Last: it moves the density metrics to the denser tiers.
    { TestEdgeManager t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
