#include <QGuiApplication>
#include <QTest>

#include "test_documents.h"

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);   // the drawing fonts need a GUI application
    int status = 0;
    { TestDrawingDocuments t; status |= QTest::qExec(&t, argc, argv); }
    { TestDrawingCache t; status |= QTest::qExec(&t, argc, argv); }
    { TestPlanosExportRun t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
