#pragma once
#include <QObject>

class TestInsumoForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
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
    void regionCurrency();
    void openerKeepsRenameMap();
};
