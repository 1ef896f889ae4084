#include <QApplication>
#include <QTest>

#include "test_mainwindow.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    // Without the resource bundle first: the window must still build.
    { TestStyleSheet t; status |= QTest::qExec(&t, argc, argv); }
    { TestZQTable t; status |= QTest::qExec(&t, argc, argv); }
    { TestWindowState t; status |= QTest::qExec(&t, argc, argv); }
    { TestPickers t; status |= QTest::qExec(&t, argc, argv); }
    { TestWindowSignals t; status |= QTest::qExec(&t, argc, argv); }
    { TestSidebar t; status |= QTest::qExec(&t, argc, argv); }
    { TestPieces t; status |= QTest::qExec(&t, argc, argv); }
    { TestDensityTiers t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
