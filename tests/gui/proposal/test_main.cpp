/*
 * Runs the four proposal test classes in one process: a function declared here for each class
 * hands it to vd_test::run, whose result becomes the exit code.
 */
#include "support/test_main.h"

#include <QApplication>

vd_test::TestClass proposal_view_class();
vd_test::TestClass proposal_editing_class();
vd_test::TestClass quotation_page_class();
vd_test::TestClass import_module_dialog_class();

int main(int argc, char *argv[])
{
    // Before any Qt object, as the application itself does.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    return vd_test::run(
        argc, argv,
        {proposal_view_class(), proposal_editing_class(), quotation_page_class(), import_module_dialog_class()});
}
