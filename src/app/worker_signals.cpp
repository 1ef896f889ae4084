/*
 * Makes each signal object register the payload types before it can emit, and reports a payload of
 * the wrong type as a failed soft check.
 */
#include "app/worker_signals.h"

#include "base/core/check.h"

#include <QByteArray>

OrchestratorSignals::OrchestratorSignals(QObject *parent) : QObject(parent)
{
    register_worker_types();
}

WorkerSignals::WorkerSignals(QObject *parent) : QObject(parent)
{
    register_worker_types();
}

GenericSignals::GenericSignals(QObject *parent) : QObject(parent)
{
    register_worker_types();
}

void register_worker_types()
{
    // The initialiser of a local static runs once, even with several threads calling, so every
    // constructor may call this.
    static const bool done = [] {
        qRegisterMetaType<Json>("Json");
        return true;
    }();
    (void)done;
}

void report_wrong_result(QMetaType expected, QMetaType got, const std::source_location &where)
{
    // An empty QVariant has an invalid type without a name, hence "vacío".
    const QByteArray condition = QByteArrayLiteral("resultado de tipo ") + (got.isValid() ? got.name() : "vacío")
        + " en lugar de " + expected.name() + " en " + where.function_name();
    vd_soft_check_failed(condition.constData(), where.file_name(), int(where.line()));
}
