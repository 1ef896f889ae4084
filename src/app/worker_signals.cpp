#include "app/worker_signals.h"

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
    static const bool done = [] {
        qRegisterMetaType<Json>("Json");
        return true;
    }();
    (void)done;
}
