/*
 * Declares seven Qt Test suites whose private slots are the tests. Qt Test finds the slots through
 * the meta-object and runs them in the order they are declared. A slot whose name ends in _data is
 * not a test: it fills the rows for the slot named without that ending, which then runs once per
 * row.
 */
#pragma once
#include <QObject>

class TestInsumoForm : public QObject
{
    Q_OBJECT
private slots:
    /* Qt Test reserves this name and calls the slot before every test function, and again for each
       data row, so no row starts from what an earlier one left set up. */
    void init();
    /* Called after every test function or row, also when the test returned early at a failed
       check, which makes it the place for clean-up that must not be skipped. */
    void cleanup();
    /* Runs just before allowedCategories. The two are tied by name alone, so renaming one without
       the other leaves the test with no rows to fetch. */
    void allowedCategories_data();
    void allowedCategories();
    void completerNamesInStoreOrder();
    void noMapNoCompleter();
    void autofill_data();
    void autofill();
    void lastMatchWinsCategory();
    void resultKeysPerCategory_data();
    void resultKeysPerCategory();
    void editKeepsPreciseValues();
    void emptyEditInput();
    void typedCommaOrPointWhateverLocale();
    void opensWithKeyboardInName();
};

class TestCatalogDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadThenSaveGolden();
    void emptyAndGlobalOnlyStores();
    void filters_data();
    void filters();
    void renames_data();
    void renames();
    void addedRowHiddenWhenFilteredOut();
    void duplicatesRefused();
    void reservedNamesRefused_data();
    void reservedNamesRefused();
    void equalFinalKeysRefuseSave_data();
    void equalFinalKeysRefuseSave();
    void hiddenRowIsNoCurrentRow();
    void unreadableStoredValues();
    void failedSaveShowsBoxAndCloses();
    void escapeWritesNothing();
    void enterInSearchKeepsDialogAndFilter();
    void regionCurrency();
    void openerKeepsRenameMap();
};

class TestCostSection : public QObject
{
    Q_OBJECT
private slots:
    /* Each suite has its own pair of init and cleanup; nothing here is inherited from another
       suite. */
    void init();
    void cleanup();
    void cleanZeros_data();
    void cleanZeros();
    void typedPointOrComma_data();
    void typedPointOrComma();
    void typedAmountRule_data();
    void typedAmountRule();
    void wheelChangesNothing();
    void frameColumnsAndFooter_data();
    void frameColumnsAndFooter();
    void catalogueRows_data();
    void catalogueRows();
    void pickerListBuiltWhenOpened();
    void rowWithoutEngine();
    void labourDays_data();
    void labourDays();
    void firstSubtotalFromBoxes_data();
    void firstSubtotalFromBoxes();
    void bigStoredPriceSurvivesATab();
    void workedExample();
    void pickReprices_data();
    void pickReprices();
    void priceWriteBack_data();
    void priceWriteBack();
    void removeFirstOfThree();
    void removeInLabourKeepsColumns();
    void removeAcrossSections();
    void removeRowAt();
    void stripesAfterAdds();
    void clearAllRows();
};

class TestCostTab : public QObject
{
    Q_OBJECT
private slots:
    /* A new test goes among these private slots, since Qt Test does not run public or protected
       methods. */
    void init();
    void cleanup();
    void newTabShowsRegionCurrency();
    void regionChange();
    void smallFill();
    void reEntryKeepsLines();
    void emptyJobRegistersFixedLines();
    void reEntryAfterPieceChange_data();
    void reEntryAfterPieceChange();
    void manualBoardCompletesFillItem();
    void pageHostsTheTab();
    void tabGoesAlongTheLines_data();
    void tabGoesAlongTheLines();
};

class TestCostSupplies : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void failedStoreSaveShowsOneBox();
    void failedSupplySaveShowsBox_data();
    void failedSupplySaveShowsBox();
    void reservedNamesNeverWritten_data();
    void reservedNamesNeverWritten();
    void reservedSupplyNameRefused_data();
    void reservedSupplyNameRefused();
    void manualSupplies_data();
    void manualSupplies();
    void manualSupplyRefusals();
    void saveModule();
};

class TestCostRefresh : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refreshWithoutEngine();
    void refreshCurrency_data();
    void refreshCurrency();
    void refreshFollowsRenames();
    void refreshKeepsDeletedItem();
    void refreshSheetsOnlyWhenMovedOrReformatted();
    void refreshPricesLines_data();
    void refreshPricesLines();
};

class TestCostRestore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    /* Without a _data partner, a test runs once. */
    void estimateRestoredExactly();
    void restoredAmountHeld_data();
    void restoredAmountHeld();
    void heldAmountEndsWithItsArea();
};
