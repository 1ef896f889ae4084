/*
 * Runs the test program, or, given --save-loop and a path, the endless saver that TestKilledSaves
 * starts as its child; that check precedes the test runner's own arguments.
 */
#include <QCoreApplication>

#include "support/test_main.h"
#include "test_project_file.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--save-loop") == 0)
        return run_save_loop(QString::fromLocal8Bit(argv[2]));
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestProjectLimits>(), vd_test::test_class<TestKilledSaves>(),
                         vd_test::test_class<TestProjectMembers>(), vd_test::test_class<TestProjectMachining>()});
}
