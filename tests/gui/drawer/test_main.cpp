/*
 * Creates the QApplication, which must exist before a widget is made, and hands the four test
 * classes to the shared runner.
 */
#include <QApplication>

#include "support/test_main.h"
#include "test_drawer.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestDrawerFrame>(), vd_test::test_class<TestAboutPage>(),
                         vd_test::test_class<TestProfilePage>(), vd_test::test_class<TestAnnouncementDialog>()});
}
