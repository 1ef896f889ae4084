/*
 * Runs the drawing test classes from one executable. main creates the GUI application first, then
 * passes the arguments and one entry for each class to vd_test::run, whose return value becomes
 * the exit status.
 */
#include <QGuiApplication>

#include "support/test_main.h"
#include "test_drawing.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv); // the drawing fonts need a GUI application
    // A test class takes part through its entry in this list, so a new one has to be added here
    // too. app is a local of main and therefore outlives the whole run.
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestDrawingNumbers>(), vd_test::test_class<TestDrawingData>(),
                         vd_test::test_class<TestDrawingPrimitives>(), vd_test::test_class<TestDrawingCanvas>(),
                         vd_test::test_class<TestDrawingPage>(), vd_test::test_class<TestDrawingPointDimensions>(),
                         vd_test::test_class<TestDrawingRoutes>(), vd_test::test_class<TestDrawingDrills>(),
                         vd_test::test_class<TestDrawingSideView>(), vd_test::test_class<TestDrawingTitleBlock>(),
                         vd_test::test_class<TestDrawingMends>(), vd_test::test_class<TestDrawingWorkshopMarks>(),
                         vd_test::test_class<TestDrawingPlacement>(), vd_test::test_class<TestLabelRegister>(),
                         vd_test::test_class<TestDrawingGolden>(), vd_test::test_class<TestDrawingProbe>(),
                         vd_test::test_class<TestLabelCheck>(), vd_test::test_class<TestCanvasLimits>(),
                         vd_test::test_class<TestDrawingMachining>()});
}
