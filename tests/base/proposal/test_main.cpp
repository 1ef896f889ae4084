#include <QGuiApplication>

#include "support/test_main.h"
#include "test_proposal.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv); // the PDF fonts need a GUI application
    return vd_test::run(argc, argv, {vd_test::test_class<TestProposalModels>(), vd_test::test_class<TestPdfQuote>()});
}
