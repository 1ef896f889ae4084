#pragma once
// The start-up fetches of the maker's service, tasks of the controller's pool.
// Each reports only a usable record through update_data (a Json): the version
// record when its version is newer than this program's, the announcement when
// it is an object. Every other outcome ends in a warning line of the log, or,
// for a status other than 200 and for a cancelled fetch, in nothing.
#include "app/worker_signals.h"

#include <QRunnable>

#include <memory>

namespace online {
class SendToken;
}

class WorkerUpdateCheck : public QRunnable
{
public:
    WorkerUpdateCheck();
    void run() override;

    // Cancelled by the controller when it shuts down: the request is aborted.
    const std::shared_ptr<online::SendToken> token;
    const std::unique_ptr<GenericSignals> worker_signals;
};

class WorkerAnnouncements : public QRunnable
{
public:
    WorkerAnnouncements();
    void run() override;

    const std::shared_ptr<online::SendToken> token;
    const std::unique_ptr<GenericSignals> worker_signals;
};
