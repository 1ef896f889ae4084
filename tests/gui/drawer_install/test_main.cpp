/*
 * Creates the QApplication that widgets need before they are built, then passes the three test
 * classes to vd_test::run(), whose result becomes the exit code.
 */
#include <QApplication>

#include "support/test_main.h"
#include "test_drawer_install.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestSeccionAcordeon>(), vd_test::test_class<TestCatalogue>(),
                         vd_test::test_class<TestDownloadRequest>()});
}
