/*
 * These five Qt Test classes declare the editor's GUI checks, and the test main creates them and
 * picks the order of the classes. Within a class Qt Test calls the private slots in the order they
 * are declared here. A slot ending in _data is not a test: it runs before the slot of the same
 * name and fills its rows, so the two names must change together.
 */
#pragma once
#include <QObject>

class TestDrawerLoadSave : public QObject
{
    Q_OBJECT
private slots:
    void loading_data();
    void loading();
    void loadingKeepsStoredHingeCount();
    void loadingRefreshesPreviewWithoutToggle();
    void saving_data();
    void saving();
    void savedMapShape();
    void savedBeforeClosed();
    void reopenShowsNormalisedSides();
    void slideOpenAndClose();
    void openWhileOpenOnlyReloads();
    void reopenWhileClosingKeepsWidth();
};

class TestDrawerTools : public QObject
{
    Q_OBJECT
private slots:
    void bandTool_data();
    void bandTool();
    void grooveMoveAndClear();
    void grooveValuesTypedBeforeSide();
    void hingeRule_data();
    void hingeRule();
    void hingeWidthSideAndKeystrokes();
    void hingeCountTyped_data();
    void hingeCountTyped();
    void hingeSideClearedByClick();
    void recalcDoesNotRefresh();
    void printSwitch_data();
    void printSwitch();
    void colourSquare_data();
    void colourSquare();
    void previewSizes_data();
    void previewSizes();
    void toolButtons();
    void pickerArrow_data();
    void pickerArrow();
};

/* The slots share no view: each one that draws builds its own, so a scene left by one check cannot
   reach the next. */
class TestPieceView : public QObject
{
    Q_OBJECT
private slots:
    void materialColour_data();
    void materialColour();
    void emptyScene_data();
    void emptyScene();
    void bandColours_data();
    void bandColours();
    void brokenCatalogueEntrySkipsBand();
    void groove_data();
    void groove();
    void hinges_data();
    void hinges();
    void labelsAndPad_data();
    void labelsAndPad();
    void stripOrderAndStacking();
    void clicks_data();
    void clicks();
    void clickThatRedrawsTheScene();
    void hover();
    void grid_data();
    void grid();
};

/* A class registered after this one would run with the sizes it leaves behind. Inside it
   sizesPerTier comes last, so the other slots run before it. */
class TestEdgeManager : public QObject
{
    Q_OBJECT
private slots:
    void displayForms();
    void failedValidationChangesNothing_data();
    void failedValidationChangesNothing();
    void thicknessesThatPass_data();
    void thicknessesThatPass();
    void renames_data();
    void renames();
    void duplicateCodes();
    void sameMapRebuilt();
    void callbackOnce();
    void cancelAndPurge();
    void purgeKeepsUsedCodes();
    void isLight_data();
    void isLight();
    void newRowAndDeferredEdit();
    void deferredEditRowDeleted();
    void deleteFindsItsRow();
    void enterAfterAnEditAddsNoRow();
    void chooseColour();
    void sizesPerTier_data();
    void sizesPerTier();
};

class TestCatalogueFlow : public QObject
{
    Q_OBJECT
private slots:
    void buttonOpensDialogOnWindowMap();
    void onSaveEmitsRenames_data();
    void onSaveEmitsRenames();
    void failedSettingsWriteStillEmits();
    void openEditorFollowsCatalogueSave();
};
