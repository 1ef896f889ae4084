/*
 * Declares QObject classes whose private slots Qt Test finds through the meta-object and calls one
 * after another in declaration order. A slot ending in _data is not a test itself: it runs just
 * before the slot of the same name without the suffix and fills the table that this slot then goes
 * through, one call per row. The two names must therefore change together. Q_OBJECT and a pass of
 * this header through moc are what make the slots visible to the test runner.
 */
#pragma once
// The conformance test classes (bodies in conformance_*.cpp).
#include <QObject>

class ConfPieza : public QObject
{
    Q_OBJECT
private slots:
    void defaultPiece();
    void toDict_data();
    void toDict();
    void numbers_data();
    void numbers();
    void formatDim_data();
    void formatDim();
    void refusedValues_data();
    void refusedValues();
    void roundTrip();
    void refillFromEditorMap();
};

class ConfEngine : public QObject
{
    Q_OBJECT
private slots:
    void sortOrder();
    void machiningIds();
    void machiningIdsPast99();
    void updateUnknownIdResortsStoredList();
    void summary();
    void uniqueMaterials();
    void uniqueEdgebands();
    void renameDoesNotChain();
    void thicknesses_data();
    void thicknesses();
    void renameThenThicknessMerges();
};

class ConfProject : public QObject
{
    Q_OBJECT
private slots:
    void emptyEnginePackage();
    void roundTripKeepsKindsAndOrder();
    void loadEmptyPackage();
    void nullAndEmptyEntriesAreDefaultPieces();
    void storedMachiningIdKeptWithoutDrawing();
    void nullQuantityIsKept();
    void refusedPackages_data();
    void refusedPackages();
    void acceptedCatalogueForms();
};

class ConfReport : public QObject
{
    Q_OBJECT
private slots:
    void wholeJob();
    void parseCanto_data();
    void parseCanto();
    void rows_data();
    void rows();
    void blankAndShortLinesOnly();
    void missingReportChangesNothing();
    void badCatalogueEntryChangesNothing_data();
    void badCatalogueEntryChangesNothing();
    void appendResortsEverything();
    void secondReportUsesCodesOfTheFirst();
    void windows1252Report();
    void byteOrderMarkBeforeWindows1252Text();
    void cixLookup_data();
    void cixLookup();
    void sharedCixFileReadPerPiece();
    void brokenCixLeavesPiecePlain();
};

class ConfCix : public QObject
{
    Q_OBJECT
private slots:
    // Its rows are the separate cases of read(); a failing row is reported under its own tag and
    // the remaining rows still run.
    void read_data();
    void read();
};
