/*
 * Declares the Qt Test classes the test program runs and the loop its child process runs instead.
 * A slot ending in _data fills the table for the slot it is named after, which then runs once per
 * row, so the two must be renamed together.
 */
#pragma once
#include <QObject>

class TestProjectLimits : public QObject
{
    Q_OBJECT
private slots:
    void readRefusesDeepJson_data();
    void readRefusesDeepJson();
    void writeRefusesWhatReadWouldRefuse_data();
    void writeRefusesWhatReadWouldRefuse();
    void bigIntegersKept_data();
    void bigIntegersKept();
    void syntaxErrorLoggedWithTheFilesText_data();
    void syntaxErrorLoggedWithTheFilesText();
};

class TestKilledSaves : public QObject
{
    Q_OBJECT
private slots:
    void killedSavesLeaveAWholeFile();
};

class TestProjectMembers : public QObject
{
    Q_OBJECT
private slots:
    void estimateMember_data();
    void estimateMember();
    void otherMembersLeftAlone_data();
    void otherMembersLeftAlone();
};

// The child of TestKilledSaves: saves to `path` again and again until killed.
int run_save_loop(const QString &path);

class TestProjectMachining : public QObject
{
    Q_OBJECT
private slots:
    void handMadeProjectOpens();
    void limitsOfStoredMachining_data();
    void limitsOfStoredMachining();
};
