/*
 * Declares two Qt Test classes whose private slots are found through the meta-object and run in
 * declaration order. A slot ending in _data fills the rows for the slot of the same name without
 * that suffix, which then runs once per row. The special slots init and cleanup run around every
 * test and every row.
 */
#pragma once
#include <QObject>

class TestProposalModels : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void areaSignals_data();
    void areaSignals();
    void bankSignals();
    void proposalSignals_data();
    void proposalSignals();
    void investmentReading_data();
    void investmentReading();
    void duplicateIds();
    void startValues_data();
    void startValues();
    void newProposalDatesAndNumber_data();
    void newProposalDatesAndNumber();
    void pdfRequestRemembersTheNumber();
    void issuedNumber_data();
    void issuedNumber();
    void storedNumber_data();
    void storedNumber();
    void totals();
    void logoSetter_data();
    void logoSetter();
    void storedFileUrlLogo();
    void freshStartGolden();
    void roundTrip();
    void outsideShapes_data();
    void outsideShapes();
    void pdfRecord();
};

/* There is no init here: initTestCase runs once before the first test, and what it sets up is
   shared by the tests. */
class TestPdfQuote : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void money_data();
    void money();
    void smallRecord();
    void taxRow_data();
    void taxRow();
    void footerOnEveryPage();
    void longCompanyNameStaysReadable_data();
    void longCompanyNameStaysReadable();
    void logos_data();
    void logos();
    void fonts_data();
    void fonts();
    void facesStayRegistered();
    void missingFolder();
    void deniedWrite();
    void tallGroupSplits();
    void longWordsStayInTheirCell();
    void longAreaNameWrapsInItsBar_data();
    void longAreaNameWrapsInItsBar();
    void tool();
};
