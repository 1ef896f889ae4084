#include <QApplication>
#include <QTest>

#include "test_drawer.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    { TestDrawerFrame t; status |= QTest::qExec(&t, argc, argv); }
    { TestAboutPage t; status |= QTest::qExec(&t, argc, argv); }
    { TestProfilePage t; status |= QTest::qExec(&t, argc, argv); }
    { TestAnnouncementDialog t; status |= QTest::qExec(&t, argc, argv); }
    return status;
}
