/*
 * Declares the QtTest classes of this test program. QtTest calls each private slot as a test case,
 * and a slot ending in _data fills the table of rows for the slot with the same name without that
 * suffix. The classes keep no state between slots, apart from TestCrashHandler, which holds the
 * desktop that main also gives to the application.
 */
#pragma once
#include <QObject>

namespace platform {
// A forward declaration is enough because this header holds just a reference to it.
class RecordingDesktop;
}

class TestPolyboardHandler : public QObject
{
    Q_OBJECT
private slots:
    void filterRules_data();
    void filterRules();
    void seededReportPassesOnlyWhenRewritten();
    void acceptedReportIsLoggedWithTheAccountMasked();
};

class TestFolderWatch : public QObject
{
    Q_OBJECT
private slots:
    void folderResolution_data();
    void folderResolution();
    void creationCodes_data();
    void creationCodes();
    void reportInANewSubFolderIsReported();
    void refusedCreationStartsNoWatch();
    void aNewWatchRunsBesideTheOld();
};

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void namesCarryTheUser();
    void secondStartWakesTheFirst();
    void onlyTheExactMessageWakes_data();
    void onlyTheExactMessageWakes();
    void aSilentClientNeverBlocksTheGuiThread();
    void staleLockIsAPreviousCrash();
    void liveInstanceThatDoesNotAnswerIsLeftAlone();
    void twoProcesses();
};

class TestCrashHandler : public QObject
{
    Q_OBJECT
public:
    explicit TestCrashHandler(platform::RecordingDesktop &desktop) : m_desktop(desktop) {}
private slots:
    void runProcessExitCodes_data();
    void runProcessExitCodes();
    void errorInAnEventHandlerShowsTheBoxAndTheLoopGoesOn();
    void fatalErrorAtStartExits1();
    void fatalSignalWritesTheCrashFile();
    void resourceBundleRegistration_data();
    void resourceBundleRegistration();
    void logIsOpenedInTheLocalDataFolderAndAppended();
private:
    // Borrowed, so it must outlive the test object. It has to be the same desktop the application
    // was built with, or the error boxes counted by the tests would not be recorded here.
    platform::RecordingDesktop &m_desktop;
};

// The real program as a later start (needs a first instance to hand over to).
class TestEntry : public QObject
{
    Q_OBJECT
private slots:
    void secondStartHandsOverAndExits0();
    void twoRunsAppendToOneLog();
    void errorWhileStartingExits1();
    void theProgramWakesItself();
};
