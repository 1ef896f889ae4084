#include "app/crash_handler.h"
#include "test_app_platform.h"

#include <QTest>

int main(int argc, char *argv[])
{
    platform::RecordingDesktop desktop;
    GuardedApplication app(argc, argv, desktop);
    int status = 0;
    { TestPolyboardHandler t; status |= QTest::qExec(&t, argc, argv); }
    { TestFolderWatch t; status |= QTest::qExec(&t, argc, argv); }
    { TestSingleInstance t; status |= QTest::qExec(&t, argc, argv); }
    { TestCrashHandler t(desktop); status |= QTest::qExec(&t, argc, argv); }
    { TestEntry t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
