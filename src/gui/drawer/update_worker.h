#pragma once
// The drawer's on-demand update check: one GET of "/api/version.json" on a
// thread of its own. It touches no widget; its one result leaves through
// finished_signal, queued to the drawer on the GUI thread.
#include "base/core/json_metatype.h"
#include "base/online/send_threads.h"

#include <QString>
#include <QThread>

class UpdateWorker : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateWorker)

public:
    explicit UpdateWorker(QObject *parent = nullptr);

    // Any thread: aborts the request in flight; the run then ends without a result.
    void cancel();

signals:
    // Exactly once per run, unless cancelled: the reply object, true and an
    // empty text; or an empty map, false and "Error HTTP <status>" or the error met.
    void finished_signal(const Json &data, bool success, const QString &error_msg);

protected:
    void run() override;

private:
    online::SendToken m_token;
};
