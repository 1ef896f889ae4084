/*
 * Runs the settings test classes, unless the first argument is one of the child flags: then the
 * process acts as a helper for run_settings_child and returns its result without running tests.
 */
#include <QCoreApplication>

#include "support/test_main.h"
#include "test_settings.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty()
        && (args.first() == u"--cycles" || args.first() == u"--hog" || args.first() == u"--hang-in-cycle"
            || args.first() == u"--save-loop"))
        return run_settings_child(args);
    return vd_test::run(argc, argv,
                        {vd_test::test_class<TestPythonJson>(), vd_test::test_class<TestSettingsStore>(),
                         vd_test::test_class<TestSavedModules>(), vd_test::test_class<TestSettingsProcesses>()});
}
