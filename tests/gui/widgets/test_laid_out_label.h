/*
 * Declares the LaidOutLabel pixel tests, with data rows for the first.
 */
#pragma once
#include <QObject>

class TestLaidOutLabel : public QObject
{
    Q_OBJECT
private slots:
    void paintsWhereALabelPaints_data();
    void paintsWhereALabelPaints();
    void disabledGreysTheTextNotTheEmoji();
    void newTextIsLaidOutAgain();
};
