/*
 * Declares the drawing test classes, whose private slots are run by QTest. A slot ending in
 * "_data" fills the rows for the slot named before the suffix, which then runs once per row.
 * init() and cleanup() are not tests: they run around each one and reset state shared by the whole
 * process.
 */
#pragma once
#include "base/core/json.h"

#include <QMetaType>
#include <QObject>

// Lets Json be a test data column. The macro may appear only once per type, so files including
// this header must not repeat it.
Q_DECLARE_METATYPE(Json)

class TestDrawingDocuments : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void consolidatedItems_data();
    void consolidatedItems();
    void drawingDataNotAMap_data();
    void drawingDataNotAMap();
    void emptyListGivesOneBlankPage();
    void deniedOrFailedWrite_data();
    void deniedOrFailedWrite();
    void missingFoldersMade();
    void relativePathFollowsOutputRule_data();
    void relativePathFollowsOutputRule();
    void nothingSetOnDocument();
};

class TestDrawingCache : public QObject
{
    Q_OBJECT
private slots:
    void keysFollowExactInputs_data();
    void keysFollowExactInputs();
    void hitDrawsNothing();
    void failedDrawingNotKept();
    void boundedLeastRecentFirst();
};

class TestPlanosExportRun : public QObject
{
    Q_OBJECT
private slots:
    // Clears the write fault, the data wait fault and the consolidated write hook, which would
    // otherwise reach the next test.
    void cleanup();
    void fileNames_data();
    void fileNames();
    void allFilesInOrder();
    void diskPaidOnceThenOneFolderFlush();
    void piecesCutFromTheConsolidatedDocument();
    void deniedWriteStops_data();
    void deniedWriteStops();
    void failedDrawingGoesOn();
    void secondExportFromCache();
    void fileNotOnDiskKeepsTheOldOne();
    void replacesMoreFilesThanMayBeOpen();
    void namedPipeTargetReplaced();
};

class TestPdfPageSplit : public QObject
{
    Q_OBJECT
private slots:
    void pagesShowWhatTheirOwnDocumentsShow();
    void otherDocumentsRefused_data();
    void otherDocumentsRefused();
    void onlyReferencesRenumbered();
};

class TestKilledExport : public QObject
{
    Q_OBJECT
private slots:
    void killedExportsLeaveOldOrNew();
};

// The child of TestKilledExport: exports its job of `generation` into
// `folder` once, after printing "ready". 0 when every file was written.
int run_export_once(const QString &folder, const QString &generation);
