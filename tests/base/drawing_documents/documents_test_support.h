#pragma once
// Pieces and files for the drawing-document tests.
#include "base/core/json.h"
#include "base/drawing/planos_documentos.h"
#include "base/drawing/planos_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace documents_test {

// A 600 x 400 panel with `drills` bores along its middle.
Json panel_data(int drills = 2);
drawing::DrawingPieceSnapshot pieza(const QString &id, const QString &etiq = {}, int drills = 2);

QByteArray read_file(const QString &path);
void write_file(const QString &path, const QByteArray &bytes);
// Names of the files of a folder, sorted (hidden ones included).
QStringList files_in(const QString &folder);

// Collects what an export run reports, from any thread.
class ExportWatch
{
public:
    drawing::PlanosExportCallbacks callbacks();
    // Waits for the run's end; false after `timeout_ms`.
    bool wait(int timeout_ms = 60000);
    drawing::PlanosExportReport report;
    std::vector<int> progress;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
};

} // namespace documents_test
