/*
 * Declares the Qt Test slots for installing; each slot ending in `_data` supplies rows to the test
 * it names.
 */
#pragma once
#include <QObject>

class TestInstall : public QObject
{
    Q_OBJECT
private slots:
    void requestRecord_data();
    void requestRecord();
    void busyDialog();
    void outcomeAfterDialog_data();
    void outcomeAfterDialog();
    void oneInstallationAtATime();
    void requestBeforeTheOutcomeIsShown();
    void quittingMidDownload();
    void noBoxAfterShutdown_data();
    void noBoxAfterShutdown();
};
