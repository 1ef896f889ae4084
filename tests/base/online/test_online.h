/*
 * Declares the test classes that the online test program runs, and the helper with which they make
 * blocking requests against servers living in the test's own thread. Qt Test calls the private
 * slots by name, in the order of declaration, and treats a slot ending in _data as the table for
 * the slot without that ending. The definitions are spread over several source files, so a new
 * slot needs both a declaration here and a body there.
 */
#pragma once
#include <QObject>

#include <functional>
#include <memory>

#include "support/loopback_http_server.h"
#include "support/test_env.h"

namespace online {
// A forward declaration is enough, since the token is only passed by reference here.
class SendToken;
}

// Runs `request` on a thread of its own, as the program's callers do, while
// this thread serves the loopback servers (at most 20 s).
void serve_while(const std::function<void(online::SendToken &)> &request);

class TestServiceSettings : public QObject
{
    Q_OBJECT
private slots:
    void missingFileGivesBuildDefaults();
    void valuesFromFile();
    void usableUrl_data();
    void usableUrl();
};

class TestHttpExchange : public QObject
{
    Q_OBJECT
private slots:
    void bodyCap_data();
    void bodyCap();
};

class TestNoRedirect : public QObject
{
    Q_OBJECT
private slots:
    void exchange_data();
    void exchange();
    void everyRequest_data();
    void everyRequest();
};

class TestDeviceId : public QObject
{
    Q_OBJECT
private slots:
    void stableAndStored();
    void followsTheUserFolder();
    void damagedFileIsReplaced();
    void concurrentFirstUseAgrees();
};

class TestUsageReporter : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init before and cleanup after each test slot, and again for each row of a
    // table, so no row sees the queue or the requests of another.
    void init();
    void cleanup();

    void constructorMakesFolderAndSendsNothing();
    void immediateEventKeysAndHeaders();
    void lookupCountry_data();
    void lookupCountry();
    void lookupTimesOut();
    void immediateReply_data();
    void immediateReply();
    void immediateRefused();
    void immediateTimesOut();
    void emptyEndpointSendsNothing();

    void queueEntryKeys();
    void queueReplacesForeignValue();
    void queueNeedsAnEndpoint();
    void queueKeepsTheNewest_data();
    void queueKeepsTheNewest();
    void queuePostedForm();
    void queueSecondOfThreeFails();
    void queueKeptAcrossFailedSends();
    void queueEmptyOrAbsentSendsAndWritesNothing_data();
    void queueEmptyOrAbsentSendsAndWritesNothing();
    void queueRefusedKeepsEntries();
    void queueEntryAddedDuringSendStays();
    void queueRemovesOneEqualEntryPerDelivery();
    void queueSendsOneAtATimeAndReruns();
    void queueConcurrentWritersLoseNothing();
    void queueFinalCycleIsLocked();

    void shutdownAbortsAndJoinsQuickly();
    void helpers_data();
    void helpers();

private:
    void write_service(const QString &usage, const QString &geoip);
    // Declared before the server, so that even without cleanup the server is destroyed first and
    // the environment last.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<LoopbackHttpServer> m_server;
};
