#pragma once
// The signal objects that carry results from other threads to the GUI thread.
// Each is created on the GUI thread, so a signal emitted on a pool thread or on
// the folder watch's thread is queued and its receivers run on the GUI thread.
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <source_location>

#include "base/core/json_metatype.h"

// The controller's own: the folder watch and the start-up fetches report here.
class OrchestratorSignals : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrchestratorSignals)
public:
    explicit OrchestratorSignals(QObject *parent = nullptr);

signals:
    void watchdog_triggered(const QString &path); // full path of the report file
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

// Logs, as a failed soft check, a task's payload of another type than its
// receiver takes: "Comprobación fallida: resultado de tipo <got> en lugar de
// <expected> en <receiver> (file:line)".
void report_wrong_result(QMetaType expected, QMetaType got, const std::source_location &where);

// The one way a receiver takes a task's payload: as the type it expects. A
// payload of another type is a fault of the program, not of the user's data:
// it is logged and the receiver gets T(), which for every result type is a
// failure (success false, no payload).
template <class T>
T take_result(const QVariant &payload, const std::source_location &where = std::source_location::current())
{
    if (payload.metaType() == QMetaType::fromType<T>())
        return payload.value<T>();
    report_wrong_result(QMetaType::fromType<T>(), payload.metaType(), where);
    return T();
}
