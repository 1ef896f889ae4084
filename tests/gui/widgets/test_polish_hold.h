/*
 * Declares the tests of holding back and releasing a widget's polish.
 */
#pragma once
#include <QObject>

class TestPolishHold : public QObject
{
    Q_OBJECT
private slots:
    void heldUntilShownOnScreen();
    void releasedWhenAsked();
    void polishedWidgetUnchanged();
};
