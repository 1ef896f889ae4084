#include <QApplication>
#include <QTest>

#include "test_drawings.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    { TestPiezaItemWidget t; status |= QTest::qExec(&t, argc, argv); }
    { TestGestorPlanos t; status |= QTest::qExec(&t, argc, argv); }
    { TestPlanosJobs t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingsPhase t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
