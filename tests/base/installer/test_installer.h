/*
 * Declares the QtTest classes of the installer tests, whose bodies live in the matching source
 * files. QtTest finds the tests through Q_OBJECT and runs the private slots in the order they are
 * declared. A slot ending in _data fills a table of rows, and the slot with the same name minus
 * that suffix runs once for each row, so the two must be renamed together.
 */
#pragma once
#include <QObject>

class TestDiscovery : public QObject
{
    Q_OBJECT
private slots:
    void installedVersions_data();
    void installedVersions();
    void libraryParent_data();
    void libraryParent();
    void libraryFolder_data();
    void libraryFolder();
    void polyboardRunning_data();
    void polyboardRunning();
};

class TestDownload : public QObject
{
    Q_OBJECT
private slots:
    void requestBodyAndHeaders();
    void replies_data();
    void replies();
    void polyboardRunningSendsNothing();
};

class TestUnpack : public QObject
{
    Q_OBJECT
private slots:
    void entryNames_data();
    void entryNames();
    void limits_data();
    void limits();
    void linksBecomeFiles();
    void wholePackage_data();
    void wholePackage();
    void runMessages_data();
    void runMessages();
};

class TestRegFile : public QObject
{
    Q_OBJECT
private slots:
    void utf16WithBomByteForByte();
    void encodings_data();
    void encodings();
    void retarget_data();
    void retarget();
    void allowList_data();
    void allowList();
    void regExe_data();
    void regExe();
};

class TestMerge : public QObject
{
    Q_OBJECT
private slots:
    void registryFilesAndSubfolders();
    void passedOver_data();
    void passedOver();
    void replacesLinksAndKeepsStamps();
    void exportFolderFailureIsTold();
};
