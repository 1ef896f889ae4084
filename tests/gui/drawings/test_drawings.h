/*
 * Declares four Qt Test classes: for the row of one piece, for the list of the panel, for its
 * preview and export jobs, and for the phase around it. A slot ending in _data fills the table
 * that the slot of the same name without the ending runs through, once per row.
 */
#pragma once
#include "base/core/json.h"

#include <QMetaType>
#include <QObject>

/* Lets a Json value be held in a QVariant, the form in which Qt Test keeps its data columns. The
   macro has to stand outside any namespace. */
Q_DECLARE_METATYPE(Json)

class TestPiezaItemWidget : public QObject
{
    Q_OBJECT
private slots:
    void subtitles_data();
    void subtitles();
    void buildingEmitsNothing();
    void untickDisablesParts();
    void partsMadeWhenFirstNeeded();
    void paintFollowsTickTextAndWidth();
    void presses_data();
    void presses();
};

class TestGestorPlanos : public QObject
{
    Q_OBJECT
private slots:
    void tenPiecesThreeDrawable();
    void noneDrawable();
    void twoLoadsInARow();
    void sameListKeepsRows();
    void selectionKeepsObjectsAndOrder();
    void emptyIdShowsPlaceholder();
    void eachTickChangeEmitsOnce();
    void rowsFollowTheView_data();
    void rowsFollowTheView();
    void rowsPlacedWhenFirstShown();
    void rowsOutOfViewWaitForTheirParts();
    void focusedRowStays();
};

/* The one class here with a cleanup(): its tests can set a write fault that lives outside their
   fixture and would otherwise still deny files in the next test. */
class TestPlanosJobs : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void exportThreeTicked();
    void exportProgressAtMost30ASecond();
    void exportPaintsBeforeItsThreadsStart();
    void panelGoneWhileCopying();
    void exportCancelled();
    void nothingTickedAsksNothing();
    void exportDenied_data();
    void exportDenied();
    void exportFailedDrawingCounted();
    void exportFileNamesSafeAndUnique();
    void longIdPreviewedAndExported();
    void pickerStartFolder_data();
    void pickerStartFolder();
    void secondRequestIgnored();
    void previewOne();
    void previewOneFailures_data();
    void previewOneFailures();
    void previewOneAgainFromCache();
    void previewRowRebuiltMeanwhile();
    void previewTicked();
    void exportAfterPreviewFromCache();
    void previewFolderPrivate();
};

class TestDrawingsPhase : public QObject
{
    Q_OBJECT
private slots:
    void buttonsFollowTicks();
    void navigationOnlyEmits();
    void errorsBeforeWriting_data();
    void errorsBeforeWriting();
};
