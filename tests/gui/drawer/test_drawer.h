/*
 * Declares the test classes for the drawer and the announcement dialog, for the sources that
 * define them and the main function that runs them. Qt Test finds tests as private slots through
 * moc, so a new test runs only once it is declared here. A slot ending in _data is not a test: it
 * supplies the rows for the slot without that ending.
 */
#pragma once
#include <QObject>

class TestDrawerFrame : public QObject
{
    Q_OBJECT
private slots:
    void newDrawerIsClosed();
    void openSection_data();
    void openSection();
    void closeEmitsOnlyWhenOpen();
    void configMapIsTheWindowsOwn();
    void watchdogAlertSurvivesClosing();
    void pageShellsShareTheirLook();
    void buttons_data();
    void buttons();
};

class TestAboutPage : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void redirectNotFollowed();
    void downloadQuestion_data();
    void downloadQuestion();
    void noServiceAddressWarns();
    void secondClickWhileChecking();
    void finishedThreadClearsOnlyItself();
    void destroyedWhileCheckHangs();
};

class TestProfilePage : public QObject
{
    Q_OBJECT
private slots:
    /* Qt Test knows this name: it runs before each test function, and again for each data row. */
    void init();
    void emptyStore();
    void storedCountryPreselected();
    void countryChoiceHoldsForTheRun();
    void unsavedTextReplacedOnReopening();
    void saves_data();
    void saves();
    void saveKeepsOtherWritersKeys();
    void failedSaveSaysSo();
};

class TestAnnouncementDialog : public QObject
{
    Q_OBJECT
private slots:
    void buttons_data();
    void buttons();
    void textsAndDefaults_data();
    void textsAndDefaults();
    void labelsOpenNoLinks();
    void drag_data();
    void drag();
    void widthsPerTier_data();
    void widthsPerTier();
};
