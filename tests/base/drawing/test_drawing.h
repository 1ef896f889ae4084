/*
 * Declares the Qt Test classes for the drawing code, with their bodies in separate source files.
 * Qt Test runs the private slots of a class in the order they are declared. A slot ending in _data
 * is not a test: it fills the table for the slot of the same name without the suffix, which then
 * runs once per row. Renaming one of the pair alone breaks that link. The classes hold no fields,
 * so tests pass nothing to one another through the object.
 */
#pragma once
#include "base/core/json.h"

#include <QMetaType>
#include <QObject>

/* addColumn<Json> and QFETCH need this registration. It may stand only once in a translation unit,
   so a source including this header must not repeat it; a type used by one source alone, such as
   Draw, is registered there. */
Q_DECLARE_METATYPE(Json)

class TestDrawingNumbers : public QObject
{
    Q_OBJECT
private slots:
    void safeFloat_data();
    void safeFloat();
    void plainFloat_data();
    void plainFloat();
    void dimensionText_data();
    void dimensionText();
    void infiniteDimensionFails();
    void oneDecimal_data();
    void oneDecimal();
    void scaleText_data();
    void scaleText();
    void codePointCuts_data();
    void codePointCuts();
};

class TestDrawingData : public QObject
{
    Q_OBJECT
private slots:
    /* The text "12,5" gives x 12.5 but no exact reading, which the table writes as -1. A missing
       depth takes the thickness, 18, while "?" reads as 0 yet is labelled 18. */
    void drillReadings_data();
    void drillReadings();
    /* A missing depth is checked in both its forms: dp stays empty while dp_exacta is 0. A command
       without "dir" reads as counter-clockwise. */
    void cutOutAndRouteReadings();
    /* A bad entry ends its list but keeps what came before: {drill, 5, drill} leaves one entry and
       a failure naming entry 2. */
    void failuresKeptForTheirStep_data();
    /* A route with a bad command still counts as a read entry, but its commands are emptied, even
       the good ones before the fault. */
    void failuresKeptForTheirStep();
    void sizesAndNotes();
    void failureStopsThePageWhereItsStepIs_data();
    void failureStopsThePageWhereItsStepIs();
};

class TestDrawingPrimitives : public QObject
{
    Q_OBJECT
private slots:
    void dimensionForms_data();
    void dimensionForms();
    void extensionLines_data();
    void extensionLines();
    void stateRestored();
    void centreLines();
};

class TestDrawingCanvas : public QObject
{
    Q_OBJECT
private slots:
    void recordingMapsTranslateAndRotate();
    void canvasFailures();
    void endPageDropsSavedStates();
    void statesAndColoursAfterReuse();
    void pathWithoutOpeningMove();
    void recordJson();
    void imageTextUprightAndTurned();
    void imageDashesInPoints();
    void imageTextBetweenLines();
    void pdfPageBottomIsPageOrigin();
    void pdfTextWhereDrawn();
    void pdfTextDrawnAgainTheSame();
    void documentPages_data();
    void documentPages();
    void documentsOnTwoThreads();
    void documentWrittenOnlyAtSave();
};

class TestDrawingProbe : public QObject
{
    Q_OBJECT
private slots:
    /* Qt Test calls this slot by its name, once, before the first test of the class; if it fails,
       the tests do not run. */
    void initTestCase();
    void pdfPngAndRecording();
    void failedPageWritesNothing();
};

class TestDrawingPage : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void invalidPanel_data();
    void invalidPanel();
    void sideViewDecision_data();
    void sideViewDecision();
    void registriesNewPerPage();
    void leakingStates();
};

class TestDrawingPointDimensions : public QObject
{
    Q_OBJECT
private slots:
    void levelsAndDuplicates_data();
    void levelsAndDuplicates();
    void edgeMargins();
    void edgesAndValues_data();
    void edgesAndValues();
    void axis_data();
    void axis();
};

class TestDrawingRoutes : public QObject
{
    Q_OBJECT
private slots:
    void complexity_data();
    void complexity();
    void pen_data();
    void pen();
    void emptyRoutesDrawNothing();
    void severalStartsOnePath();
    void box_data();
    void box();
    void chords_data();
    void chords();
    void radiusMarks();
    void arcEdgeCases();
    void routePointsBeforeDrills();
};

class TestDrawingDrills : public QObject
{
    Q_OBJECT
private slots:
    void everyBoreDimensioned_data();
    void everyBoreDimensioned();
    void drillDrawing_data();
    void drillDrawing();
    void depthInLabel_data();
    void depthInLabel();
    void overallOffsets_data();
    void overallOffsets();
};

class TestDrawingSideView : public QObject
{
    Q_OBJECT
private slots:
    void bevel();
    void depthLabels_data();
    void depthLabels();
    void extents_data();
    void extents();
    void itemsLeftOut();
    void drillsAndThickness();
};

class TestDrawingMachining : public QObject
{
    Q_OBJECT
private slots:
    void cutOutsLocated_data();
    void cutOutsLocated();
    void cutOutCheckFails_data();
    void cutOutCheckFails();
    void depthsByTheirPockets_data();
    void depthsByTheirPockets();
    void depthCheck_data();
    void depthCheck();
    void openRoutesNotFilled_data();
    void openRoutesNotFilled();
    void edgeBevels_data();
    void edgeBevels();
    void bevelOrPocket_data();
    void bevelOrPocket();
    void bevelOffThePanel();
};

class TestDrawingTitleBlock : public QObject
{
    Q_OBJECT
private slots:
    void cells_data();
    void cells();
    void grid();
    void cuts_data();
    void cuts();
    void leftOutNote_data();
    void leftOutNote();
};

class TestDrawingMends : public QObject
{
    Q_OBJECT
private slots:
    void unreadableDepthsDraw_data();
    void unreadableDepthsDraw();
    void commaRouteReadings();
    void failuresAreValues_data();
    void failuresAreValues();
    void canvasFailureKeepsPage();
    void nonFiniteSkipped_data();
    void nonFiniteSkipped();
    void nonFiniteThickness();
};

class TestDrawingWorkshopMarks : public QObject
{
    Q_OBJECT
private slots:
    void halfMillimetres_data();
    void halfMillimetres();
    void radiusOverFill_data();
    void radiusOverFill();
    void closeBores_data();
    void closeBores();
};

class TestDrawingGolden : public QObject
{
    Q_OBJECT
private slots:
    void recordings_data();
    void recordings();
};

class TestLabelCheck : public QObject
{
    Q_OBJECT
private slots:
    void pairs_data();
    void pairs();
    /* With texts centred on their lines, the one from 100 to 300 sits at 200, inside 180-300.
       Moved by -45 it sits at 155, between 100 and 180 beside the "80" at 125, so both are astray. */
    void chainStretches_data();
    void chainStretches();
    void placeFaults_data();
    void placeFaults();
    void dimensionMarks_data();
    void dimensionMarks();
    void titleBlockCellsTogether();
    void kinds_data();
    void kinds();
    void countedForms_data();
    void countedForms();
    void missingValues_data();
    void missingValues();
    void expectedOfPiece_data();
    void expectedOfPiece();
    void renderedPage();
    void registerComparison_data();
    void registerComparison();
    void contours_data();
    void contours();
    void circles_data();
    void circles();
    void farFromItsBore_data();
    void farFromItsBore();
    void ownBore_data();
    void ownBore();
    void labelField_data();
    void labelField();
    void boreDepthWanted_data();
    void boreDepthWanted();
    void miscounted_data();
    void miscounted();
    void depthPockets_data();
    void depthPockets();
    void boresLocated_data();
    void boresLocated();
    void boresOfPiece();
    void generatorRepeats();
};

class TestLabelRegister : public QObject
{
    Q_OBJECT
private slots:
    void gaps_data();
    void gaps();
    void marks_data();
    void marks();
    void ownExtensionBesideADimension();
    void movesAndCounts_data();
    void movesAndCounts();
    void differentTextNeverCounted();
    void firstTryThatFitsIsTaken_data();
    void firstTryThatFitsIsTaken();
    void trialTakenBack();
    void gridRemoveAndUndo();
    void gridLongEntries_data();
    void gridLongEntries();
    void drawsWhatItRecords();
    void farOffTheTables_data();
    void farOffTheTables();
    void listedPlacesHaveNoStep();
};

class TestCanvasLimits : public QObject
{
    Q_OBJECT
private slots:
    /* The circle 2e5 above y 400 with radius 2e5 - 100 has its lowest point at 500. It rises only
       about 0.23 over 300 units sideways, so a straight line stands in for it. */
    void shapesBeyondTheLimit_data();
    void shapesBeyondTheLimit();
    /* The readable text is drawn last, so a bad number written earlier could hide it. */
    void widthsAndSizesPrintable();
    void extremePiecesWriteSoundPdf_data();
    /* Needs pdftotext on the path, and fails if it cannot start. The piece is drawn twice, into a
       PDF and into a recorder, because the PDF text alone does not show the coordinates. */
    void extremePiecesWriteSoundPdf();
};

class TestDrawingPlacement : public QObject
{
    Q_OBJECT
private slots:
    void pages_data();
    void pages();
    void titleBlockFit_data();
    void titleBlockFit();
};
