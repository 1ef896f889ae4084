#pragma once
// The export of the drawings: "00_PLANOS_UNIFICADOS.pdf" with a page per
// piece, then one file per piece, into one folder. The consolidated document
// is drawn once (or taken from the cache) and each piece's one-page document
// is cut from its pages (PdfPages), or from the cache; only when the
// consolidated document cannot be drawn is each piece drawn on its own. The
// files are written side by side on a thread pool into temporary files,
// flushed to disk together, once for the run, and only then put in place
// strictly in list order, and the folder flushed once. A kill or a power cut
// at any moment leaves each file old or new, whole. A drawing that fails is
// logged and skipped, and the run goes on; a denied write stops it, and
// nothing after that file is put in place.
#include "base/drawing/planos_documentos.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QThreadPool;

namespace drawing {

class PlanoCache;

// The consolidated file's name.
QString planos_unificados_name(); // "00_PLANOS_UNIFICADOS.pdf"

// The file stem of a piece's drawing: its id through
// exports::safe_file_name_part (no separator, nothing that leaves the
// folder), cut to its first kPlanoStemMax characters (fewer when their
// UTF-8 form passes kPlanoStemMaxBytes) and trimmed, "M-XX" when nothing
// is left. The unique suffix and the extension come after the cut.
inline constexpr int kPlanoStemMax = 120;
inline constexpr int kPlanoStemMaxBytes = 200;
QString plano_file_stem(const QString &id_mecanizado);

// The file names of one export: the consolidated name, then one per piece in
// order, names equal ignoring case told apart by " (2)", " (3)", ...
QStringList planos_export_names(const std::vector<DrawingPieceSnapshot> &piezas);

struct PlanosExportReport
{
    QString folder;
    int total = 0; // files the export meant to write: pieces + 1
    int written = 0; // files put in place
    QStringList failed; // names of the files whose drawing failed, in order
    bool denied = false; // a denied write stopped the run
    QString error; // when denied: plano_permission_advice()
    QString cause; // when denied: the target and the system's reason
};

struct PlanosExportCallbacks
{
    // Per-piece files dealt with so far (1..n, in order): drawn and written
    // to their temporary files, or failed. They are put in place afterwards,
    // together (PlanosExportReport::written counts those).
    std::function<void(int done)> progress;
    // Once, when every other task of the run has ended and the files are in
    // place (no temporary file is left); its own task then only lets go of
    // the files they replaced.
    std::function<void(const PlanosExportReport &report)> finished;
};

// Test seam: called on the task that writes the consolidated file, just
// before it writes it, while the lanes write the pieces' files. Empty: nothing.
void set_consolidated_write_hook(std::function<void()> hook);

// Starts the export and returns at once. `folder` is absolute and exists.
// The callbacks run on pool threads, one at a time. The run takes one task on
// `pool` for the consolidated document, then at most pool.maxThreadCount()
// tasks at once, and one core fewer than the machine has, for the pieces.
void start_planos_export(QThreadPool &pool, std::vector<DrawingPieceSnapshot> piezas, const QString &folder,
                         std::shared_ptr<PlanoCache> cache, PlanosExportCallbacks callbacks);

} // namespace drawing
