/*
 * Declares the pricing test classes and the macro that compares Json values. Qt Test finds the
 * tests through the private slots, runs init() before and cleanup() after each test function and
 * each data row, and feeds a test from the slot of the same name with "_data" added. The macro
 * expands to QCOMPARE and calls dump(), so a source file that uses it must include QTest and the
 * Json type itself.
 */
#pragma once
#include <QObject>

class TestPriceManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fileLivesInUserFolder();
    void fileUnderHomeWithoutLocalAppData();
    void firstSaveOfEmptyStoreWritesBraces();
    void goldenFile();
    void reloadKeepsOrderAndMergeReplacesInPlace();
    // The name must match getPrice exactly apart from the suffix; otherwise the test would run
    // without its rows.
    void getPrice_data();
    void getPrice();
    void bigIntegerKeepsTheCatalogue();
    void rejectedFiles_data();
    void rejectedFiles();
    void missingFileIsSilent();
    void failedWriteKeepsMapAndOldFile();
    void mergeOfNonObjectChangesNothing();
    void indexFollowsEveryChange();
    void globalParams();
};

// Covers the sheet, band and hardware counts worked out from a list of pieces.
class TestQuotationEngine : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptyListGivesEmptyMaps();
    void boardsWorkedExample();
    void sheetRule_data();
    void sheetRule();
    void sheetFormats_data();
    void sheetFormats();
    void boardsSkipBlankAndAbsurdAreas();
    void bandsWorkedExample();
    void bandCodesTrimmedAndZeroTotalsKept();
    void hardwareWorkedExample();
    void slideLengths_data();
    void slideLengths();
    void slidePairsRoundUp();
    void hingeCounts_data();
    void hingeCounts();
    void quantityRule_data();
    void quantityRule();
    void negativeQuantityCountsZero();
    void piecesLeftUnchanged();
};

// Like the other two classes, it has its own init() and cleanup().
class TestCostEstimate : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void amountText_data();
    void amountText();
    void workedExample();
    void sheetQuantity_data();
    void sheetQuantity();
    void storedValueTexts_data();
    void storedValueTexts();
    void listing_data();
    void listing();
    void listingGoesStaleWithTheStore();
    void bandAndHardwareNames_data();
    void bandAndHardwareNames();
    void fillPlan();
    void reservedNamesPricedZero();
    void normalisedNumbers_data();
    void normalisedNumbers();
    void finalNames_data();
    void finalNames();
    void costRecordRoundTrip();
    void costRecordReading_data();
    void costRecordReading();
};

// Json values compared through their text, which also shows them on failure.
#define QCOMPARE_JSON(actual, expected)                                                                                \
    QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))
