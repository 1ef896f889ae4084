#pragma once
// Carries the results of the panel's previews and export from the pool to
// the GUI thread: made on the GUI thread, so its signals, emitted on pool
// threads, reach the panel queued. One relay serves a panel and every job it
// starts; each job holds it by shared_ptr until its last signal has been
// emitted, so it is never deleted while a pool thread emits from it (the
// last holder hands it to the GUI thread's event loop for deletion).
#include "base/drawing/planos_documentos.h"
#include "base/drawing/planos_export.h"

#include <QObject>
#include <QString>

#include <memory>

Q_DECLARE_METATYPE(drawing::PlanoResult)
Q_DECLARE_METATYPE(drawing::PlanosExportReport)

class PlanosJobRelay : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlanosJobRelay)

public:
    static std::shared_ptr<PlanosJobRelay> make()
    {
        qRegisterMetaType<drawing::PlanoResult>();
        qRegisterMetaType<drawing::PlanosExportReport>();
        return std::shared_ptr<PlanosJobRelay>(new PlanosJobRelay, [](PlanosJobRelay *relay) { relay->deleteLater(); });
    }

signals:
    void preview_written(quint64 job, const QString &path, const drawing::PlanoResult &result);
    void export_progress(int done);
    void export_finished(const drawing::PlanosExportReport &report);

private:
    PlanosJobRelay() = default;
};
