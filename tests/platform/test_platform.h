/*
 * Declares the test classes of this program, each of which is implemented in its own source file
 * and run from main. Qt Test finds the private slots by name through the meta-object, so a test is
 * added by declaring a slot, and the slots run in the order declared. A slot ending in _data is
 * not a test: it fills the table for the slot of the same name, which then runs once for each row.
 */
#pragma once
#include <QObject>

/* The tests each build their own TestEnv and project file, so none relies on what an earlier one
   left. */
class TestProjectFile : public QObject
{
    Q_OBJECT
private slots:
    void roundTripThroughARealZip();
    void emptyQuotationIsWrittenAsEmptyObject();
    void reopenedEqualsWritten();
    void zipWithoutProjectJsonIsRefused();
    void zipWithoutQuotationJsonHasNoProposal();
    void projectJsonOverTheCapIsRefused();
    void quotationJsonOverTheCapIsLeftOut();
    void zipBombAtTheRealCapIsRefused();
    void plainJsonProjectIsRead();
    void plainJsonOverTheCapIsRefused();
    void badInputIsRefused_data();
    void badInputIsRefused();
    void plainJsonReadIsSizedByTheFile();
    void saveOverTheCapIsRefused_data();
    void saveOverTheCapIsRefused();
    void otherMembersAreNeverUnpacked();
    void failedSaveKeepsThePreviousFile();
};

class TestFolderCreation : public QObject
{
    Q_OBJECT
private slots:
    void resultCodes();
    void acceptedCodes_data();
    void acceptedCodes();
};

/* These work with real folders and real time; a missing event shows up as a wait that runs out,
   after 5 seconds by default. */
class TestFolderObserver : public QObject
{
    Q_OBJECT
private slots:
    void reportsCreatedAndModifiedFiles();
    void coversSubFoldersCreatedAfterStart();
    void filesOfAFreshDeepFolderAreNotMissed();
    void ignoresTheUnwatchedAndStopsQuickly();
};

class TestInstanceLock : public QObject
{
    Q_OBJECT
private slots:
    void firstLockIsCreatedAndReleased();
    void lockOfALiveProcessIsNotTaken();
    void lockOfADeadProcessIsTakenOver();
    void recycledPidOfAnotherProgramCountsAsDead();
    void userNameIsSafeForFileNames();
};

class TestRegistry : public QObject
{
    Q_OBJECT
private slots:
    void valuesRoundTripInThePerUserFile();
    void deeplyNestedFileIsRefused();
    void refusedStoreIsKept_data();
    void refusedStoreIsKept();
    void regFileIsImported();
    void badRegFileChangesNothing_data();
    void badRegFileChangesNothing();
    void runningProcessesAreListed();
};

/* The test of a missing TMPDIR uses the real system temporary folder, outside the test's own one. */
class TestPrivateTemp : public QObject
{
    Q_OBJECT
private slots:
    void basesInOrder_data();
    void basesInOrder();
    void missingTmpdirUsesTheSystemFolder();
    void cacheFolderWhenNoTemporaryFolderServes();
    void neverTheRoot();
};

class TestFileTimes : public QObject
{
    Q_OBJECT
private slots:
    void readsTheFractionOfASecond();
    void foldersAreReadToo();
    void nothingForWhatCannotBeReached();
};

class TestFileLock : public QObject
{
    Q_OBJECT
private slots:
    void heldOnceAndReadableWhileHeld();
    void leftoverFileTakenAtOnce();
    void missingFolderIsUnavailable();
};

class TestFileOps : public QObject
{
    Q_OBJECT
private slots:
    void heldFileIsNewAndHeldUntilClosed();
    void stateTellsSizeAndLastWrite();
    void replaceKeepsTheDescriptorOnTheOldFile();
    void onlyAPlainFileIsHeldForItsReplacement();
    void flushWayOfTheFileSystem();
};

class TestProcessStart : public QObject
{
    Q_OBJECT
private slots:
    void decimalTextOfANumber_data();
    void decimalTextOfANumber();
    void crashFileIsEmptiedAndOnlyItsOwnerReadsIt();
    void standardOutputThatIsClosedIsNone();
};

/* Starts real programs from /bin, so these have to be present on the machine. */
class TestProgramRun : public QObject
{
    Q_OBJECT
private slots:
    void outcomeOfARun_data();
    void outcomeOfARun();
    void aHungProgramIsEndedAtItsTimeOut();
};

class TestNativePath : public QObject
{
    Q_OBJECT
private slots:
    void listedNamesComeBackAsTheyWere();
};
