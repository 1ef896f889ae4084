#pragma once
#include "base/core/json.h"

#include <QMetaType>
#include <QObject>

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
    void pathWithoutOpeningMove();
    void recordJson();
    void imageTextUprightAndTurned();
    void imageDashesInPoints();
    void pdfPageBottomIsPageOrigin();
    void documentPages_data();
    void documentPages();
    void documentWrittenOnlyAtSave();
};

class TestDrawingProbe : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pdfPngAndRecording();
    void failedPageWritesNothing();
};
