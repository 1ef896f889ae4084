/*
 * Declares test classes whose private slots Qt Test finds through the meta-object and runs in the
 * order they are declared. A slot with the suffix _data is no test of its own: it runs first and
 * fills the table from which its namesake then runs once per row. The classes hold no members, so
 * nothing passes from one slot to the next through the object itself. A new test needs its slot in
 * this header as well as its body, since a function outside the private slots is not run.
 */
#pragma once
#include <QObject>

class TestImport : public QObject
{
    Q_OBJECT
private slots:
    void emptyListStartsNothing();
    void severalFilesMerged();
    void cancelAfterFirstFile();
    void allFailingChangesNothing();
    /* The pairing with the next slot goes by name alone: if one of the two is renamed without the
       other, the test runs without its table and its QFETCH finds no data. */
    void notAReportKeepsTheList_data();
    void notAReportKeepsTheList();
    void secondImportRefused();
    void watchdogConflict_data();
    void watchdogConflict();
    void pieceEditsRebuildTable();
    void cixValuesOutOfReachNamedInBox();
    void brokenCixFilesWarnOnce_data();
    void brokenCixFilesWarnOnce();
    void cixFilesReadInPartNamedInBox();
};

class TestWatch : public QObject
{
    Q_OBJECT
private slots:
    void burstGivesOneImportAfterQuiet();
    void manualImportDropsPendingAutoImport();
    void reportWrittenBelowWatchedFolderIsImported();
    void failedFolderChoiceKeepsWatchAndSetting();
    void folderChoiceStartsNewWatch();
    void openFolderOnlyForDirectory_data();
    void openFolderOnlyForDirectory();
};

class TestProject : public QObject
{
    Q_OBJECT
private slots:
    void roundTripThroughZip();
    void zipWithoutProjectJsonRefused();
    void pendingActionAfterSave_data();
    void pendingActionAfterSave();
    void failedSaveClearsPendingFlags();
    void cancelledSaveAsDropsNewProject();
    void newProjectEmptiesTheJobOnAnyPage();
    void titleFromFileName_data();
    void titleFromFileName();
    void saveOverTheLimitRefused();
    void oversizedQuotationOpensPieces();
    void openFailureGivesPlainReason_data();
    void openFailureGivesPlainReason();
    void logLinesHideAccountName();
    void clientNumbersReadAsDigits_data();
    void clientNumbersReadAsDigits();
    void hugeNumberInAPieceRefusedByItsPlace_data();
    void hugeNumberInAPieceRefusedByItsPlace();
    void handMadeMachiningDroppedOnOpen();
};

class TestExports : public QObject
{
    Q_OBJECT
private slots:
    void emptyListWarns_data();
    void emptyListWarns();
    void exportsWriteFilesAndEnableSending();
    void failedExportShowsError_data();
    void failedExportShowsError();
    void shutdownWaitsForRunningExport();
    void proposalPdfPathGetsExtension_data();
    void proposalPdfPathGetsExtension();
    void proposalPdfDefaultName_data();
    void proposalPdfDefaultName();
    void proposalPdfOutcomes_data();
    void proposalPdfOutcomes();
    void exportModeReachesExports_data();
    void exportModeReachesExports();
};

class TestBusy : public QObject
{
    Q_OBJECT
private slots:
    void cancelKeepsDialogUntilFileApplied();
    void requestsRefusedWhileHeldBack_data();
    void requestsRefusedWhileHeldBack();
    void eachJobClosesOnlyItsDialog();
};

class TestQuotation : public QObject
{
    Q_OBJECT
private slots:
    void pageGetsTheOneEngine();
    void openedAmountSurvivesTheEstimate();
    void openedAmountGivesWayToChangedPieces_data();
    void openedAmountGivesWayToChangedPieces();
    void estimateSurvivesSaveAndReopen();
    void fileWithoutEstimateFillsAfresh();
    void newJobStartsTheEstimateAfresh_data();
    void newJobStartsTheEstimateAfresh();
    void eachJobTakesTheNextNumber();
};

class TestPhases : public QObject
{
    Q_OBJECT
private slots:
    void drawingsHandOff_data();
    void drawingsHandOff();
    void quotationHandOff();
    void sendToSupplier_data();
    void sendToSupplier();
    void installerNotPackaged();
    void folderAlertAtStart();
};

class TestDrawingsWiring : public QObject
{
    Q_OBJECT
private slots:
    void replacedPiecesReloadList_data();
    void replacedPiecesReloadList();
    void previewOpensThroughControllerDesktop();
};

/* Covers both ways a result can arrive: with a type that does not match, once per row, and with
   the right type, in a single run without a table. */
class TestWorkerResults : public QObject
{
    Q_OBJECT
private slots:
    /* Its columns "expected", "payload" and "got" must keep the names and types that the test
       fetches, because QFETCH looks them up by text while running. */
    void wrongPayloadIsLoggedAndFails_data();
    void wrongPayloadIsLoggedAndFails();
    void rightPayloadPassesQuietly();
};
