/*
 * Declares QObject classes whose private slots Qt Test runs one by one in order of declaration. A
 * slot ending in _data fills a table for the slot of the same name without the suffix, which then
 * runs once per row. init runs before each test function and each row, initTestCase once before
 * the first test of its class. The classes have no data members, so every test has to build the
 * state it needs.
 */
#pragma once
#include <QObject>

class TestWindowState : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void titleRule_data();
    void titleRule();
    void modifiedFalseOnFreshWindowKeepsTitle();
    void uncheckedChangesWithoutModification();
    void unsavedChangesAnswers_data();
    void unsavedChangesAnswers();
    void unsavedChangesRealBoxKeys_data();
    void unsavedChangesRealBoxKeys();
    void closeWhileSavingIsRefused();
    void closeWithoutChangesCloses();
    void closeSaveThenCancelledSaveAs();
    void savingStateButton();
    void switchToPhaseBounds();
    void watchdogAlert();
    void summaryLine_data();
    void summaryLine();
    void construction();
    void freshWindowHeadersFit();
    void exportToggle();
};

// Drives the window's file and folder pickers. Most slots use scripted answers; those starting
// with qt open Qt's real dialogs and close them from a timer.
class TestPickers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void preActionFlags_data();
    void preActionFlags();
    void saveAsExtension_data();
    void saveAsExtension();
    void saveAsCancelClearsFlags();
    void saveAsWhileSavingDoesNothing();
    void importPickerPaths();
    void excelPickerExtension_data();
    void excelPickerExtension();
    void folderPickers();
    void pickerStartFolder_data();
    void pickerStartFolder();
    void qtPickerSpanishAndUnstyled();
    void qtBoxButtonsSpanish();
    void fileKindsSpanish_data();
    void fileKindsSpanish();
    void qtPickerFolderKindSpanish();
};

class TestWindowSignals : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void commandEmitsSignal_data();
    void commandEmitsSignal();
    void shortcutsEmitSaveRequest();
    void phaseNavigation();
    void doubleClickOpensEditor();
};

class TestSidebar : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void collapsedFromSettings();
    void expandedByDefault();
    void stateSurvivesRestart();
    void toggleKeepsOtherWritersKeys();
    void drawerSlideInAndOut();
    void drawerWhileCollapsed();
    void everyDrawerPageHasItsButton();
};

class TestZQTable : public QObject
{
    Q_OBJECT
private slots:
    void headersAndDefaults();
    void displayRules_data();
    void displayRules();
    void alignments();
    void emptyUpdateWidths();
    void widthRule_data();
    void widthRule();
    void widthsNeverShrink();
    void userNarrowedColumnWidensAgain();
    void tickFollowsSelection();
    void handTickedRowSelectedThenLeft();
    void clearingSelectionEmitsMinusOne();
    void checkedRowsAscendingAndResetByUpdate();
    void headerColours();
};

// Deletes, adds and edits pieces through the window. The slots judge the emitted signals, because
// nothing here carries out the deletion or the update they ask for.
class TestPieces : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void deleteOrderHighestFirst();
    void deleteNothingTicked();
    void deleteAnswerNo();
    // Needs Qt's own message box: a scripted answer would never use the default button.
    void deleteDefaultIsNoInRealBox();
    void edgeCodesIgnored_data();
    void edgeCodesIgnored();
    void newCodeRegisteredOnce();
    void codeWithBlanksKeptUntrimmed();
    void knownCodesWriteNothing();
    void edgeListIsSortedUnion();
    void addAndUpdateSignals();
    void editStartsFromPieceValues();
    void editOfMachinedPieceKeepsEmptyCut();
    void saveAfterPieceRemovedWarns();
    void saveFollowsPieceAfterRebuild();
    void editWithoutLiveListReadsGrid();
    void negativeRowClosesEditor();
};

class TestStyleSheet : public QObject
{
    Q_OBJECT
private slots:
    void missingTemplateLogsWarning();
    void placeholderOrder();
    void fill_data();
    void fill();
    void shippedTemplateUsesOnlyKnownPlaceholders();
};

// Calibrates the process-wide metrics: runs last.
class TestDensityTiers : public QObject
{
    Q_OBJECT
private slots:
    void tierNumbers_data();
    void tierNumbers();
};
