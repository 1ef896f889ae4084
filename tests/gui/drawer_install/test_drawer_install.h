/*
 * Declares three QObject classes whose private slots Qt Test runs as test functions. A slot ending
 * in _data supplies the rows for the slot named without it, and cleanup() runs after each test
 * function, also after a failed one.
 */
#pragma once
#include <QObject>

class TestSeccionAcordeon : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void builtCollapsed_data();
    void builtCollapsed();
    void toggles();
    void clickOnTitleTextToggles();
    void rowsInOrder();
    void deferredRowsMadeOnFirstOpening();
};

class TestCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void shapes_data();
    void shapes();
    void redirectNotFollowed();
    void sectionColours();
    void requestHeaders();
    void noServiceAddress_data();
    void noServiceAddress();
    void secondOpeningDuringFetch();
    void pageGoesDuringFetch();
    void drawerBuildsPageZeroAndRelays();
};

class TestDownloadRequest : public QObject
{
    Q_OBJECT
private slots:
    void versions_data();
    void versions();
    void refusedRegistryStore();
};
