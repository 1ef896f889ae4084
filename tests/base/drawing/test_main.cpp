#include <QGuiApplication>
#include <QTest>

#include "test_drawing.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);   // the drawing fonts need a GUI application
    int status = 0;
    { TestDrawingNumbers t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingPrimitives t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingCanvas t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingPage t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingPointDimensions t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingRoutes t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingDrills t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingSideView t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingTitleBlock t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingMends t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingWorkshopMarks t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingPlacement t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingGolden t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingProbe t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
