#pragma once
// The catalogue fetch of the install page: one GET of "/api/recursos.json" on
// the maker's service, on a thread of its own. Emits finished_signal exactly
// once: the catalogue object and true after a good reply, an empty map and
// false otherwise (no address, no connection, time-out, a status other than
// 200, a body over 1 MiB, not JSON, or not a JSON object). Logs nothing.
#include <QThread>

#include "base/core/json_metatype.h"
#include "base/online/send_threads.h"

class WorkerRecursos : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkerRecursos)

public:
    explicit WorkerRecursos(QObject *parent = nullptr);
    ~WorkerRecursos() override;

    static constexpr int TIMEOUT_MS = 8000;
    static constexpr qint64 MAX_BODY = 1024 * 1024;

    // Any thread: aborts the request in flight; the run then reports a failure.
    void cancel();

signals:
    void finished_signal(const Json &data, bool success);

protected:
    void run() override;

private:
    online::SendToken m_token;
};
