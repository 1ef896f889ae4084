/*
 * Declares the Qt Test classes for the exports, so that one main can run tests whose bodies are
 * spread over several source files. The private slots are the tests: Qt finds them through
 * Q_OBJECT and runs them in the order declared here. A slot ending in _data is not a test itself
 * but fills the rows for the slot with the same name before the suffix.
 */
#pragma once
#include <QObject>

class TestExportCommon : public QObject
{
    Q_OBJECT
private slots:
    /* The pairing is by name alone: rename one of the two without the other and the test runs
       without its rows, so its QFETCH calls fail. */
    void safeFileNamePart_data();
    void safeFileNamePart();
    void uniqueFileNames();
    void specialCutText_data();
    void specialCutText();
    void sizeKeys_data();
    void sizeKeys();
    void valueText_data();
    void valueText();
    void splitOutputPath_data();
    void splitOutputPath();
    void groupsKeepFirstPieceOrder();
    void outputFileKeepsOldFileOnFailure();
    void failureLogHidesAccountName_data();
    void failureLogHidesAccountName();
};

class TestTablePdf : public QObject
{
    Q_OBJECT
private slots:
    void hexColours();
    void rowQuantity_data();
    void rowQuantity();
    void singlePageDocument();
    void modeLine_data();
    void modeLine();
    void headerRepeatsTitleOnce();
    void bandingByAbsoluteRow();
    void longLabelWraps();
    void plainCellsKeepWholeNames_data();
    void plainCellsKeepWholeNames();
    void wrappedRowsBreakBetweenPages();
    void longWordBreaksInsideColumn_data();
    void longWordBreaksInsideColumn();
    void tooTallRowIsClipped();
    void textsPrintAsTyped();
    void deniedWriteKeepsOldFile();
};

class TestXlsxCutList : public QObject
{
    Q_OBJECT
private slots:
    void writesOneWorkbookPerMaterial();
    void modeSelectsSizes_data();
    void modeSelectsSizes();
    void emptyClientValuesLeaveNoCell();
    void legendBeyondFourBandsMovesTable();
    void widthsAreClamped();
    void equalSafeNamesGetNumbers();
    void usageEventAfterSuccess();
    void usageEventReachesTheQueue();
    void deniedWriteReachesCaller();
    void otherFailuresAreLogged();
};

class TestXlsxLayout : public QObject
{
    Q_OBJECT
private slots:
    void allColumnGroups();
    void optionalGroupsOnlyWhenUsed_data();
    void optionalGroupsOnlyWhenUsed();
    void groupsAndFileNames();
    void totalsModeAndWidthLimit();
    void textCellsKeepTheirCharacters_data();
    void textCellsKeepTheirCharacters();
    void deniedAndFailedWrites();
};

class TestPdfCutList : public QObject
{
    Q_OBJECT
private slots:
    void oneDocumentPerMaterial();
    void emptyListAndEqualNames();
    void deniedThirdOfFive();
    void missingFolderIsLoggedTwice();
};

/* These tests change settings of the whole process: the thread count, the write fault injector and
   the open file limit. Put each one back after use; threadCountDefaultsToCores, for one, expects
   no count to be set when it starts. */
class TestParallelExports : public QObject
{
    Q_OBJECT
private slots:
    void threadCountDefaultsToCores();
    void pdfThreadsBounded();
    void kindBoundsFilesBuiltAtOnce_data();
    void kindBoundsFilesBuiltAtOnce();
    void parallelMatchesOneThread_data();
    void parallelMatchesOneThread();
    void stopsAtFirstFailedFile_data();
    void stopsAtFirstFailedFile();
    void diskPaidOnceThenOneFolderFlush_data();
    void diskPaidOnceThenOneFolderFlush();
    /* Runs on Linux only and is skipped elsewhere, as it counts open files through /proc. */
    void filesBuiltAheadStayBounded();
};
