#include <QGuiApplication>
#include <QTest>

#include "test_proposal.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);   // the PDF fonts need a GUI application
    int status = 0;
    { TestProposalModels t; status |= QTest::qExec(&t, argc, argv); }
    { TestPdfQuote t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
