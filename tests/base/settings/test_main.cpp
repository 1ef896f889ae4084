#include <QCoreApplication>
#include <QTest>

#include "test_settings.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && (args.first() == u"--cycles" || args.first() == u"--hog" || args.first() == u"--hang-in-cycle"))
        return run_settings_child(args);
    int status = 0;
    { TestPythonJson t; status |= QTest::qExec(&t, argc, argv); }
    { TestSettingsStore t; status |= QTest::qExec(&t, argc, argv); }
    { TestSavedModules t; status |= QTest::qExec(&t, argc, argv); }
    { TestSettingsProcesses t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
