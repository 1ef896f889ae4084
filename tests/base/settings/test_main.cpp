#include <QCoreApplication>
#include <QTest>

#include "test_settings.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    { TestPythonJson t; status |= QTest::qExec(&t, argc, argv); }
    { TestSettingsStore t; status |= QTest::qExec(&t, argc, argv); }
    { TestSavedModules t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
