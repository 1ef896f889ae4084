/*
 * Declares the QtTest classes of the settings tests and the entry point of their child processes.
 * QtTest runs the private slots as tests, calling init before and cleanup after each one, while a
 * slot ending in _data supplies the rows for the slot of the same name without that ending. A slot
 * therefore has to keep the exact pairing of names, or its rows are not found.
 */
#pragma once
#include <QObject>
#include <QStringList>

#include <memory>

#include "support/test_env.h"

class TestPythonJson : public QObject
{
    Q_OBJECT
private slots:
    void canonical_data();
    void canonical();
    void numberKinds();
    void duplicateKeysKeepLastValueFirstPlace();
    void bigIntegersAsPythonWritesThem_data();
    void bigIntegersAsPythonWritesThem();
    void parseErrors_data();
    void parseErrors();
    void nestingLimitSharedByReaderAndWriters_data();
    void nestingLimitSharedByReaderAndWriters();
    void indentedAscii();
    void indentedUtf8();
    void refusesInvalidUtf8AndBinary();
};

class TestSettingsStore : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test row, not once per class, so rows cannot see each other's files.
    void init();
    void cleanup();
    void pathUnderLocalAppData();
    void pathUnderHomeWithoutLocalAppData();
    void pathInTempWhenFolderCannotBeMade();
    void missingFileIsEmptyAndSilent();
    void roundTripKeepsOrderAndKinds();
    void bigIntegerSignedAndKept();
    void fileFormAndSignature();
    void signatureIgnoresMemberOrder();
    void anyChangeBreaksSignature_data();
    void anyChangeBreaksSignature();
    void copiedFromAnotherComputer();
    void rejectedFileIsKeptAcrossSave();
    void unsignedFileAccepted_data();
    void unsignedFileAccepted();
    void unreadableFiles_data();
    void unreadableFiles();
    void saveReplacesOldSignature();
    void saveOfUnwritableValueLeavesFile();
    void tooDeepMapNeverWritten_data();
    void tooDeepMapNeverWritten();
    void failedWriteKeepsOldFile();
    // Covers threads inside one process; TestSettingsProcesses covers the same promise between
    // processes.
    void modifyCycleIsAtomicAcrossThreads();
    void modifyIfSkipsSave();
    void projectConfigWritesOnlyItsKeys();
    void sessionTokenNeverLogged();
};

class TestSavedModules : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void missingFileIsEmptyAndSilent();
    void otherShapesAreEmptyAndSilent_data();
    void otherShapesAreEmptyAndSilent();
    void brokenFileLoggedAndKept_data();
    void brokenFileLoggedAndKept();
    void elementsReturnedUninspected();
    void bigIntegerRoundTrip();
    void fileForm();
    void unavailableFolderUsesTemp();
    void failedSaveKeepsOldFileAndNeverThrows();
};

// Starts the test program again as separate processes, since a killed or hung lock holder cannot
// be imitated by a thread.
class TestSettingsProcesses : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void twoProcessesLoseNoKey();
    void lockOfAKilledProcessIsTakenOver();
    void busyHolderDoesNotStarveAWaiter();
    void changeKeptWhileTheLockCannotBeHad();
    void leftoversOfAKilledWriterTakenOver_data();
    void leftoversOfAKilledWriterTakenOver();
    void killsInASaveLoopNeverBlockTheNextSave();

private:
    // Lives from init to cleanup; the children inherit its variables and so open the same store.
    std::unique_ptr<TestEnv> m_env;
};

// The children of TestSettingsProcesses (the test program started again with
// "--cycles <tag> <n>", "--hog", "--hang-in-cycle" or "--save-loop <tag>").
int run_settings_child(const QStringList &args);
