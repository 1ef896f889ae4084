/*
 * Runs the five test classes in one process under one guarded application. The desktop is created
 * first, so it outlives the application and the tests that refer to it.
 */
#include "app/crash_handler.h"
#include "support/test_main.h"
#include "test_app_platform.h"

int main(int argc, char *argv[])
{
    platform::RecordingDesktop desktop;
    GuardedApplication app(argc, argv, desktop);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestPolyboardHandler>(), vd_test::test_class<TestFolderWatch>(),
                         vd_test::test_class<TestSingleInstance>(), vd_test::test_class<TestCrashHandler>(desktop),
                         vd_test::test_class<TestEntry>()});
}
