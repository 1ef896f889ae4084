#pragma once
// The signal objects that carry results from other threads to the GUI thread.
// Each is created on the GUI thread, so a signal emitted on a pool thread or on
// the folder watch's thread is queued and its receivers run on the GUI thread.
#include <QObject>
#include <QString>
#include <QVariant>

#include "base/core/json_metatype.h"

// The controller's own: the folder watch and the start-up fetches report here.
class OrchestratorSignals : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrchestratorSignals)
public:
    explicit OrchestratorSignals(QObject *parent = nullptr);

signals:
    void watchdog_triggered(const QString &path);      // full path of the report file
    void update_available(const Json &version_record);
    void announcement_available(const Json &announcement);
};

// A finished-or-error pair: each task emits exactly one of the two.
class WorkerSignals : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkerSignals)
public:
    explicit WorkerSignals(QObject *parent = nullptr);

signals:
    void finished(bool success, const QVariant &payload);
    void error(const QString &message);
};

// A single result, emitted once at the end of the task, success or failure.
class GenericSignals : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GenericSignals)
public:
    explicit GenericSignals(QObject *parent = nullptr);

signals:
    void update_data(const QVariant &value);
};

// Registers the payload types with Qt's meta-type system (idempotent).
void register_worker_types();
