/*
 * Declares the seven Qt Test classes that main in test_main.cpp hands to the runner, so that one
 * program holds them while their bodies stand in separate source files. Q_OBJECT makes the private
 * slots known to Qt's meta-object system, through which Qt Test finds them and calls them by name.
 * A new class must therefore be declared here, given a body for each slot and added to main's
 * list.
 */
#pragma once
#include <QObject>

class TestNumbers : public QObject
{
    Q_OBJECT
private slots:
    /* A slot ending in _data is no test itself: it fills the table for the slot named without the
       ending, which then runs once per row. Rename both together. */
    void pythonRepr_data();
    void pythonRepr();
    void parseFloat_data();
    void parseFloat();
    void parseFloatComma();
    void parseAmount_data();
    void parseAmount();
    void roundHalfEven_data();
    void roundHalfEven();
    void fixedDecimals_data();
    void fixedDecimals();
};

class TestAtomicFile : public QObject
{
    Q_OBJECT
private slots:
    void writesAndReplaces();
    void failureKeepsOldFile();
    void tempPathCommit();
    void tempFileNames_data();
    void tempFileNames();
    void tempPathFollowsThePattern();
    void staleTempFilesGoAtTheNextWrite();
    void replacedFileKeepsItsPermissions();
    void flushWaitsForFilesOnlyOnAJournal_data();
    void flushWaitsForFilesOnlyOnAJournal();
};

class TestUtf8 : public QObject
{
    Q_OBJECT
private slots:
    void validity_data();
    void validity();
};

class TestJsonDepth : public QObject
{
    Q_OBJECT
private slots:
    void textDepth_data();
    void textDepth();
    void valueDepth();
    void parseRefusesDeepTextWithoutCrashing();
    void parseErrorsQuoteAFewBytesOfTheText_data();
    void parseErrorsQuoteAFewBytesOfTheText();
};

class TestJsonBigInteger : public QObject
{
    Q_OBJECT
private slots:
    void keepsDigits_data();
    void keepsDigits();
    void integersWithin64BitsStayNumbers();
    void restWrittenAsDumpWrites();
    void errorsAsParseGivesThem();
    void integersBeyondADoubleKeepDigits_data();
    void integersBeyondADoubleKeepDigits();
    void errorAfterAHugeIntegerKeepsItsPlace();
    void floatBeyondADoubleNamesItsPlace_data();
    void floatBeyondADoubleNamesItsPlace();
};

class TestCheck : public QObject
{
    Q_OBJECT
private slots:
    void failedCheckIsAnErrorLineOfTheLog();
};

class TestResult : public QObject
{
    Q_OBJECT
private slots:
    void wrongUnwrapNamesTheError_data();
    void wrongUnwrapNamesTheError();
    void readingAnOkResultLogsNothing();
};
