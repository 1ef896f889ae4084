/*
 * Keeps each background job, with its thread and token, in one process-wide list under one mutex.
 * A job marks itself done when its work ends, and the next start, idle query or shutdown joins its
 * thread and drops it. Shutdown cancels the tokens, waits until the jobs are done or the bound
 * passes, and lets go of the rest. A job makes its request cancellable by attaching the reply to
 * its token, and must detach it before the reply is deleted.
 */
#include "base/online/send_threads.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkReply>

#include <condition_variable>
#include <exception>
#include <list>
#include <memory>
#include <thread>

#include "base/settings/logger.h"

namespace online {

bool SendToken::cancelled() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancelled;
}

void SendToken::cancel()
{
    // Held until the abort is posted: detach() waits for it, so the pointer cannot be withdrawn
    // between the test and the call.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled = true;
    // The reply lives on the job's thread: ask that thread's event loop to abort it.
    // Should the reply be deleted first, Qt drops the posted call with it.
    if (m_reply)
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

bool SendToken::attach(QNetworkReply *reply)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Flag and pointer share one lock, so a cancel either came first and is seen here, or comes
    // later and finds the reply.
    if (m_cancelled)
        return false;
    m_reply = reply;
    return true;
}

void SendToken::detach()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_reply = nullptr;
}

namespace {

struct Job
{
    std::thread thread;
    SendToken token;
    bool done = false; // guarded by Registry::mutex
};

// Never destroyed: a job left running at exit may still touch it.
struct Registry
{
    std::mutex mutex;
    std::condition_variable finished;
    std::list<std::unique_ptr<Job>> jobs;
    bool stopping = false;
    bool post_routine_added = false;
};

Registry &registry()
{
    static Registry *instance = new Registry;
    return *instance;
}

// Joins the threads whose job has ended. Caller holds the lock.
void reap_locked(Registry &reg)
{
    for (auto it = reg.jobs.begin(); it != reg.jobs.end();) {
        // The join is short: the thread set `done` under this lock and does not take it again, so
        // it has only its notification left.
        if ((*it)->done) {
            (*it)->thread.join();
            it = reg.jobs.erase(it);
        } else {
            ++it;
        }
    }
}

void shutdown_at_application_exit()
{
    shutdown_send_threads();
}

void run_job(Job *job, const std::function<void(SendToken &)> &work)
{
    // An exception that left the thread's function would end the whole process.
    try {
        work(job->token);
    } catch (const std::exception &e) {
        vdlog::warning(QStringLiteral("Error en envío en segundo plano: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        vdlog::warning(QStringLiteral("Error en envío en segundo plano: desconocido"));
    }
    Registry &reg = registry();
    {
        // Changing the flag under the lock keeps the waiting shutdown from missing the wake-up.
        // From here on the job may be reaped, so it is not touched again.
        const std::lock_guard<std::mutex> lock(reg.mutex);
        job->done = true;
    }
    reg.finished.notify_all();
}

} // namespace

bool start_send_thread(std::function<void(SendToken &)> job)
{
    Registry &reg = registry();
    const std::lock_guard<std::mutex> lock(reg.mutex);
    if (reg.stopping)
        return false;
    reap_locked(reg);
    if (!reg.post_routine_added) {
        qAddPostRoutine(shutdown_at_application_exit);
        reg.post_routine_added = true;
    }
    auto owned = std::make_unique<Job>();
    Job *raw = owned.get();
    try {
        // A very quick job cannot be missed: to mark itself done it needs the lock held here, and
        // by then it is in the list. If the thread cannot start, `owned` frees the job.
        raw->thread = std::thread(run_job, raw, std::move(job));
    } catch (const std::system_error &e) {
        vdlog::warning(QStringLiteral("No se pudo iniciar el envío en segundo plano: ") + QString::fromUtf8(e.what()));
        return false;
    }
    reg.jobs.push_back(std::move(owned));
    return true;
}

void shutdown_send_threads(std::chrono::milliseconds bound)
{
    Registry &reg = registry();
    std::unique_lock<std::mutex> lock(reg.mutex);
    // Set before the wait, which gives up the lock and would otherwise let new jobs in.
    reg.stopping = true;
    for (const auto &job : reg.jobs)
        job->token.cancel();
    const auto all_done = [&reg] {
        for (const auto &job : reg.jobs)
            if (!job->done)
                return false;
        return true;
    };
    // The wait releases the lock that run_job needs to set `done`. Its result is not needed,
    // because reaping shows which jobs remain.
    reg.finished.wait_for(lock, bound, all_done);
    reap_locked(reg);
    if (reg.jobs.empty())
        return;
    // Still running past the bound: leave them; the registry outlives them.
    vdlog::warning(QStringLiteral("Envíos en segundo plano sin terminar al salir: ")
                   + QString::number(reg.jobs.size()));
    for (auto &job : reg.jobs) {
        job->thread.detach();
        (void)job.release(); // left to the thread, which still uses it
    }
    reg.jobs.clear();
}

bool send_threads_idle()
{
    Registry &reg = registry();
    const std::lock_guard<std::mutex> lock(reg.mutex);
    reap_locked(reg);
    return reg.jobs.empty();
}

void resume_send_threads()
{
    Registry &reg = registry();
    const std::lock_guard<std::mutex> lock(reg.mutex);
    reg.stopping = false;
}

} // namespace online
