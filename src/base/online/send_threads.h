#pragma once
// Background threads of the online services that may still run at exit.
// Each runs one job on a std::thread owned by a process-wide registry; at exit
// the registry cancels every job (its network request is aborted) and joins it
// within a bound, so the program never waits long and no job is cut off in the
// middle of a settings write.
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <mutex>

class QNetworkReply;

namespace online {

// Cancellation of one job, shared between its thread and the registry.
class SendToken
{
public:
    bool cancelled() const;
    // Any thread: marks the job cancelled and aborts its request in flight.
    void cancel();
    // The job's thread: the request in flight, so cancel() can abort it.
    // Returns false (attaching nothing) once the job is cancelled.
    bool attach(QNetworkReply *reply);
    void detach();

private:
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    QNetworkReply *m_reply = nullptr;
};

// Starts `job` on a thread of its own. Returns false, running nothing, once
// shutdown_send_threads has begun. Exceptions escaping `job` are logged.
bool start_send_thread(std::function<void(SendToken &)> job);

// Cancels every running job and joins them within `bound`; a job still running
// after it is left behind (logged). Later starts are refused. Also run, with a
// 2 s bound, when the QCoreApplication is destroyed.
void shutdown_send_threads(std::chrono::milliseconds bound = std::chrono::milliseconds(2000));

// True when no job is running (finished threads are joined here).
bool send_threads_idle();

// Tests: allows starts again after a shutdown.
void resume_send_threads();

} // namespace online
